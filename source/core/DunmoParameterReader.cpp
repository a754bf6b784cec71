/*
 * Binds each host parameter, by its ID, to a lock-free value at construction, then once per block
 * turns those raw values into the engine's Settings. Percentages become fractions and milliseconds
 * become seconds; choice parameters are cast to int and switches read as on above 0.5. Fields that
 * a mode does not use keep whatever a fresh Settings holds.
 */
#include "DunmoParameterReader.h"

#include "ParamIDs.h"

DunmoParameterReader::DunmoParameterReader (const juce::AudioProcessorValueTreeState& state)
    : rate (state, ParamIDs::rate),
      depth (state, ParamIDs::depth),
      mix (state, ParamIDs::mix),
      smooth (state, ParamIDs::smooth),
      nudge (state, ParamIDs::nudge),
      spread (state, ParamIDs::spread),
      trigger (state, ParamIDs::trigger),
      midiNote (state, ParamIDs::midiNote),
      threshold (state, ParamIDs::threshold),
      band (state, ParamIDs::band),
      crossover (state, ParamIDs::crossover),
      bpmValue (state, ParamIDs::bpm),
      outputTrim (state, ParamIDs::outputTrim),
      bypassValue (state, ParamIDs::bypass),
      lookahead (state, ParamIDs::lookahead),
      triggerLowCut (state, ParamIDs::triggerLowCut),
      triggerHighCut (state, ParamIDs::triggerHighCut),
      triggerHold (state, ParamIDs::triggerHold),
      listen (state, ParamIDs::listen),
      delta (state, ParamIDs::delta),
      midiOut (state, ParamIDs::midiOutNote),
      rateMode (state, ParamIDs::rateMode),
      freeLength (state, ParamIDs::freeLength),
      swing (state, ParamIDs::swing),
      stereoMode (state, ParamIDs::stereoMode),
      patternValue (state, ParamIDs::pattern),
      patternChannelValue (state, ParamIDs::patternChannel),
      triggerSourceValue (state, ParamIDs::triggerSource)
{
}

DunmoPumpEngine::Settings DunmoParameterReader::readSettings (bool hostBypassed) const noexcept
{
    DunmoPumpEngine::Settings s;
    // Either the host's bypass or the plug-in's own bypass switch bypasses the engine; s.bypass is
    // set first because reportKicks below depends on it.
    s.bypass = hostBypassed || bypass();

    // The choice index is cast to int, which truncates, and rateDivisionBeats maps it to the cycle
    // length in beats.
    s.cycleBeats = rateDivisionBeats ((int) rate.load());
    s.nudgeMs = (double) nudge.load();
    // Depth, mix, spread and swing are held in percent: a depth of 75 becomes 0.75.
    s.depthFraction = depth.load() * 0.01f;
    s.mixFraction = mix.load() * 0.01f;
    s.smoothMs = smooth.load();
    s.spreadCycles = spread.load() * 0.01f;
    s.triggerMode = (int) trigger.load();
    s.thresholdDb = threshold.load();
    s.bandMode = (int) band.load();
    s.crossoverHz = crossover.load();
    s.outputTrimDb = outputTrim.load();
    s.delta = delta.load() > 0.5f;
    // The parameters' ranges bound these, and the engine takes anything else as its default.
    s.freeRate = rateMode.load() > 0.5f;
    if (s.freeRate)
        s.freeLengthSeconds = (double) freeLength.load() * 0.001;
    s.swingFraction = swing.load() * 0.01f;
    s.stereoMode = (int) stereoMode.load();

    // The detector's own settings matter only where it runs.
    if (s.triggerMode == DunmoPumpEngine::audioTrigger)
    {
        const auto lowCut = triggerLowCut.load();
        // A low cut at or below triggerLowCutOffHz is sent as 0 Hz.
        s.triggerLowCutHz = lowCut > triggerLowCutOffHz ? lowCut : 0.0f;
        s.triggerHighCutHz = triggerHighCut.load();
        s.triggerHoldMs = triggerHold.load();
        s.listen = listen.load() > 0.5f;
        // A bypassed plug-in sends no kick notes of its own.
        s.reportKicks = ! s.bypass && midiOutNote() >= 0;
    }

    return s;
}
