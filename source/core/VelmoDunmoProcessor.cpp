#include "VelmoDunmoProcessor.h"

#include "../curve/DunmoState.h"
#include "../editor/VelmoDunmoEditor.h"
#include "ParamIDs.h"
#include "PumpDsp.h"
#include "PumpDspAvx2.h"

namespace
{
enum TriggerMode
{
    syncTrigger = 0,
    midiTrigger = 1,
    audioTrigger = 2
};

enum BandMode
{
    fullBand = 0,
    lowBand = 1,
    highBand = 2
};

// The engine's kernel sets as types, so that the sample loop is compiled once for each: SSE2, which
// every x86-64 processor has, and AVX2 with FMA where the processor has them.
struct Sse2Kernels
{
    static constexpr auto syncPhases = &PumpDsp::syncPhases;
    static constexpr auto targetGains = &PumpDsp::targetGains;
    static constexpr auto smoothGains = &PumpDsp::smoothGains;
    static constexpr auto applyGains = &PumpDsp::applyGains;
    static constexpr auto applyBandGains = &PumpDsp::applyBandGains;
    static constexpr auto splitBands = &VelmoCrossover::process;
};

#if DUNMO_AVX2
struct Avx2Kernels
{
    static constexpr auto syncPhases = &PumpDsp::Avx2::syncPhases;
    static constexpr auto targetGains = &PumpDsp::Avx2::targetGains;
    static constexpr auto smoothGains = &PumpDsp::Avx2::smoothGains;
    static constexpr auto applyGains = &PumpDsp::Avx2::applyGains;
    static constexpr auto applyBandGains = &PumpDsp::Avx2::applyBandGains;
    static constexpr auto splitBands = &VelmoCrossover::processAvx2;
};
#endif

juce::String midiNoteText (int value, int /*maximumStringLength*/)
{
    if (value < 0)
        return "Any";

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[value % 12]) + juce::String (value / 12 - 1);
}

// The inverse of midiNoteText for typed text: "Any", a note name with sharps ("C-1" to "G9", in
// any case), or a plain number; whatever the range cannot hold reads as its nearest end.
int midiNoteFromText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("Any"))
        return -1;

    static const juce::String pitchLetters ("C D EF G A B");
    const auto pitch = trimmed.isNotEmpty() ? pitchLetters.indexOfChar (juce::CharacterFunctions::toUpperCase (trimmed[0])) : -1;

    if (pitch >= 0)
    {
        auto octave = trimmed.substring (1);
        const auto sharp = octave.startsWithChar ('#');
        if (sharp)
            octave = octave.substring (1);

        const auto digits = octave.startsWithChar ('-') ? octave.substring (1) : octave;
        if (digits.length() >= 1 && digits.length() <= 2 && digits.containsOnly ("0123456789"))
            return juce::jlimit (-1, 127, (octave.getIntValue() + 1) * 12 + pitch + (sharp ? 1 : 0));
    }

    const auto number = trimmed.getDoubleValue();
    return number >= 127.0 ? 127 : (number > -1.0 ? juce::roundToInt (number) : -1);
}

} // namespace

VelmoDunmoProcessor::VelmoDunmoProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, DunmoState::rootTag, createParameterLayout()),
      raw (parameters)
{
    curve.fillTable (curveTable.data());
    audioTable = curveTable;
    audioTableVersion = curveVersion;
    audioSegments.fill (audioTable.data());

#if DUNMO_AVX2
    useAvx2 = PumpDsp::Avx2::available();
#endif
}

VelmoDunmoProcessor::~VelmoDunmoProcessor() = default;

VelmoDunmoProcessor::RawParameters::RawParameters (const juce::AudioProcessorValueTreeState& state)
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
      bpm (state, ParamIDs::bpm),
      outputTrim (state, ParamIDs::outputTrim),
      bypass (state, ParamIDs::bypass)
{
}

juce::AudioProcessorValueTreeState::ParameterLayout VelmoDunmoProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    using FloatAttributes = juce::AudioParameterFloatAttributes;

    auto percent = [] (const juce::String& id, const juce::String& name, float start, float end, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, Range (start, end, 0.1f, 1.0f),
                                                            defaultValue, FloatAttributes().withLabel ("%"));
    };

    juce::StringArray rateLabels;
    for (const auto& row : rateDivisions)
        rateLabels.add (row.label);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::rate, 1 }, "Rate", rateLabels, 4));
    layout.add (percent (ParamIDs::depth, "Depth", 0.0f, 100.0f, 100.0f));
    layout.add (percent (ParamIDs::mix, "Mix", 0.0f, 100.0f, 100.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::smooth, 1 }, "Smooth", Range (0.0f, 50.0f, 0.1f, 0.5f),
                                                             3.0f, FloatAttributes().withLabel ("ms")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::nudge, 1 }, "Nudge", Range (-50.0f, 50.0f, 0.1f, 1.0f),
                                                             0.0f, FloatAttributes().withLabel ("ms")));
    layout.add (percent (ParamIDs::spread, "Stereo Spread", -50.0f, 50.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::trigger, 1 }, "Trigger",
                                                              juce::StringArray { "Sync", "MIDI", "Audio" }, 0));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { ParamIDs::midiNote, 1 }, "MIDI Note", -1, 127, -1,
                                                           juce::AudioParameterIntAttributes()
                                                               .withStringFromValueFunction (midiNoteText)
                                                               .withValueFromStringFunction (midiNoteFromText)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::threshold, 1 }, "Audio Threshold",
                                                             Range (-60.0f, 0.0f, 0.1f, 1.0f), -24.0f, FloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::band, 1 }, "Band",
                                                              juce::StringArray { "Full", "Low", "High" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::crossover, 1 }, "Crossover",
                                                             Range (40.0f, 400.0f, 1.0f, 0.5f), 150.0f, FloatAttributes().withLabel ("Hz")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::bpm, 1 }, "Tempo (no host)",
                                                             Range (40.0f, 240.0f, 0.1f, 1.0f), 128.0f, FloatAttributes().withLabel ("BPM")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::outputTrim, 1 }, "Output",
                                                             Range (-24.0f, 12.0f, 0.1f, 1.0f), 0.0f, FloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::bypass, 1 }, "Bypass", false));

    return layout;
}

const juce::String VelmoDunmoProcessor::getName() const
{
    return "Korrand Dunmo";
}

void VelmoDunmoProcessor::prepareToPlay (double sampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    currentSampleRate = sampleRate;

    crossoverFilter.prepare (sampleRate);
    crossoverFilter.setCutoffFrequency (150.0f);

    // The trim starts at its setting: a glide from unity here would play the first 20 ms of every
    // render or restart at the wrong level.
    outputGain.prepare (sampleRate, 0.02, PumpDsp::decibelsToGain (raw.outputTrim.load()));

    lastCrossoverHz = -1.0f;
    oneShotPhase = 1.0;
    gainLeft = gainRight = 1.0f;
    pendingTriggerSamples = -1;
    detectorLow1 = detectorLow2 = detectorEnvelope = 0.0f;
    detectorArmed = true;
    detectorHold = 0;
    phaseLevels.reset();
}

void VelmoDunmoProcessor::releaseResources() {}

void VelmoDunmoProcessor::refreshAudioTable()
{
    const juce::SpinLock::ScopedTryLockType lock (curveLock);

    if (lock.isLocked() && audioTableVersion != curveVersion)
    {
        audioTable = curveTable;
        audioTableVersion = curveVersion;
        audioSegments.fill (audioTable.data());
    }
}

void VelmoDunmoProcessor::publishOutputLevel (const juce::AudioBuffer<float>& mainBus)
{
    const auto n = mainBus.getNumSamples();
    const auto peak = std::max (PumpDsp::peakMagnitude (mainBus.getReadPointer (0), n),
                                PumpDsp::peakMagnitude (mainBus.getReadPointer (1), n));
    outputLevelDb.store (PumpDsp::gainToDecibels (peak));
}

VelmoDunmoProcessor::HostPosition VelmoDunmoProcessor::readHostPosition (int numSamples)
{
    HostPosition host;
    host.tempoBpm = (double) raw.bpm.load();

    auto* head = getPlayHead();

    if (const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo> {})
    {
        heldHost.valid = true;
        heldHost.hasTempo = false;

        // An infinite or NaN tempo would make every phase and the free-running clock NaN.
        if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 1.0)
        {
            host.tempoBpm = *bpm;
            heldHost.hasTempo = true;
            heldHost.tempoBpm = *bpm;
        }

        if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        {
            host.ppq = *ppq;
            host.playing = position->getIsPlaying();
        }
    }
    else if (heldHost.valid)
    {
        // The host's transport goes on between the positions it sends.
        if (heldHost.hasTempo)
            host.tempoBpm = heldHost.tempoBpm;

        host.playing = heldHost.playing;
        host.ppq = heldHost.nextPpq;
    }

    heldHost.playing = host.playing;

    if (host.playing)
        heldHost.nextPpq = host.ppq + numSamples * host.tempoBpm / (60.0 * currentSampleRate);

    return host;
}

VelmoDunmoProcessor::BlockSettings VelmoDunmoProcessor::readBlockSettings (double tempoBpm) const
{
    BlockSettings b;
    b.beatsPerSample = tempoBpm / 60.0 / currentSampleRate;
    b.cycleBeats = rateDivisionBeats ((int) raw.rate.load());
    b.nudgeMs = (double) raw.nudge.load();
    b.nudgeBeats = b.nudgeMs / 1000.0 * tempoBpm / 60.0;
    b.depthFraction = raw.depth.load() * 0.01f;
    b.mixFraction = raw.mix.load() * 0.01f;
    b.spreadCycles = raw.spread.load() * 0.01f;
    b.triggerMode = (int) raw.trigger.load();
    b.triggerNote = juce::roundToInt (raw.midiNote.load());
    b.bandMode = (int) raw.band.load();
    b.bypass = raw.bypass.load() > 0.5f;
    return b;
}

int VelmoDunmoProcessor::collectMidiTriggers (const juce::MidiBuffer& midi, int triggerNote, TriggerTimes& times) noexcept
{
    int count = 0;

    for (const auto event : midi)
    {
        if (count == maxTriggersPerBlock)
            break;

        // Note-on with non-zero velocity on any channel, read from the raw bytes.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0x90 || event.data[2] == 0)
            continue;

        if (triggerNote < 0 || event.data[1] == triggerNote)
            times[(size_t) count++] = event.samplePosition;
    }

    return count;
}

void VelmoDunmoProcessor::updateCrossover()
{
    const auto crossoverHz = raw.crossover.load();

    if (crossoverHz != lastCrossoverHz)
    {
        crossoverFilter.setCutoffFrequency (crossoverHz);
        lastCrossoverHz = crossoverHz;
    }
}

void VelmoDunmoProcessor::processBypass (const juce::AudioBuffer<float>& mainBus)
{
    currentGain.store (1.0f);
    publishOutputLevel (mainBus);
}

void VelmoDunmoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    // A host may hand over fewer channels than the layout promises.
    if (getChannelCountOfBus (true, 0) < 2 || buffer.getNumChannels() < 2)
        return;

    auto mainBus = getBusBuffer (buffer, true, 0);

    refreshAudioTable();

    const auto host = readHostPosition (numSamples);
    hostPlaying.store (host.playing);

    const auto block = readBlockSettings (host.tempoBpm);

    if (block.bypass)
    {
        processBypass (mainBus);
        return;
    }

    const auto smoothCoefficient = PumpDsp::smoothingCoefficient (raw.smooth.load(), (float) currentSampleRate);

    double position = host.playing ? host.ppq : freeRunBeats;

    TriggerTimes triggerTimes;
    const auto triggerCount = block.triggerMode == midiTrigger ? collectMidiTriggers (midi, block.triggerNote, triggerTimes) : 0;

    const auto detector = block.triggerMode == audioTrigger ? detectorInput (buffer, mainBus) : DetectorInput {};
    const auto kick = block.triggerMode == audioTrigger ? PumpDsp::kickCoefficients (currentSampleRate, raw.threshold.load())
                                                        : PumpDsp::KickCoefficients {};

    // A negative nudge cannot make a trigger restart the cycle before it arrives.
    const auto triggerDelaySamples = (int) (juce::jmax (block.nudgeMs, 0.0) * 0.001 * currentSampleRate);

    if (block.bandMode != fullBand)
        updateCrossover();

    const SampleLoop loop { mainBus.getWritePointer (0), mainBus.getWritePointer (1), detector.left, detector.right,
                            triggerTimes.data(), triggerCount, triggerDelaySamples, numSamples,
                            block.beatsPerSample, block.nudgeBeats, block.cycleBeats, block.beatsPerSample / block.cycleBeats,
                            block.depthFraction, block.mixFraction, block.spreadCycles, smoothCoefficient, kick };

    const auto result = runSampleLoop (loop, block.triggerMode, block.bandMode, position);
    position = result.position;

    if (host.playing)
        freeRunBeats = position;
    else
        freeRunBeats += numSamples * block.beatsPerSample;

    recoverFromNonFiniteInput (block.bandMode != fullBand, block.triggerMode == audioTrigger);
    applyOutputTrim (mainBus);

    currentPhase.store (result.lastPhaseLeft);
    currentGain.store (gainLeft);
    publishOutputLevel (mainBus);
    phaseLevels.publish();
}

template <bool sync, bool detect, int band, typename Kernels>
VelmoDunmoProcessor::LoopResult VelmoDunmoProcessor::processSamples (const SampleLoop& loop, double position)
{
    // Members live in locals for the loop: the output pointers could alias them otherwise, and
    // every sample would reload and store them.
    auto oneShot = oneShotPhase;
    auto pending = pendingTriggerSamples;
    auto low1 = detectorLow1, low2 = detectorLow2, envelope = detectorEnvelope;
    auto armed = detectorArmed;
    auto hold = detectorHold;
    const auto* table = audioTable.data();
    const auto& segments = audioSegments;

    // The block runs in short chunks, one stage at a time: the clock, then the table lookups, then
    // the gain smoothing, then the band split where one is chosen, then the gains are applied.
    // Stages without a chain between samples vectorise, and the chains of the smoothing and the
    // split are taken several samples per step.
    constexpr int chunkSize = 64;
    float phaseLeft[chunkSize], phaseRight[chunkSize];
    float gainsLeft[chunkSize], gainsRight[chunkSize];

    PumpDsp::GainSmoother smoother { loop.smoothCoefficient, gainLeft, gainRight };
    int nextTrigger = 0;
    float lastPhaseLeft = 0.0f;

    for (int chunkStart = 0; chunkStart < loop.numSamples; chunkStart += chunkSize)
    {
        const auto length = juce::jmin (chunkSize, loop.numSamples - chunkStart);

        if constexpr (sync)
        {
            Kernels::syncPhases (position + chunkStart * loop.beatsPerSample, loop.nudgeBeats, loop.cycleBeats,
                                 loop.beatsPerSample, loop.spreadCycles, phaseLeft, phaseRight, length);
        }
        else
        {
            // The samples of this chunk at which triggers arrive: kicks found by the detector, or
            // the block's note-ons.
            int arrivals[chunkSize];
            int arrivalCount = 0;

            if constexpr (detect)
            {
                for (int k = 0; k < length; ++k)
                {
                    const auto j = chunkStart + k;
                    const auto x = (loop.detectorLeft[j] + loop.detectorRight[j]) * 0.5f;
                    if (PumpDsp::kickDetectorStep (x, loop.kick, low1, low2, envelope, armed, hold))
                        arrivals[arrivalCount++] = k;
                }
            }
            else
            {
                for (; nextTrigger < loop.triggerCount && loop.triggerTimes[nextTrigger] < chunkStart + length; ++nextTrigger)
                    arrivals[arrivalCount++] = juce::jmax (0, loop.triggerTimes[nextTrigger] - chunkStart);
            }

            PumpDsp::oneShotPhases (oneShot, pending, arrivals, arrivalCount, loop.triggerDelaySamples, loop.oneShotIncrement,
                                    phaseLeft, length);
        }

        lastPhaseLeft = phaseLeft[length - 1];

        // What drives the pump, by phase, for the editor to draw; read before the gains change the
        // input in place.
        if constexpr (detect)
            phaseLevels.accumulate (phaseLeft, loop.detectorLeft + chunkStart, loop.detectorRight + chunkStart, length);
        else
            phaseLevels.accumulate (phaseLeft, loop.left + chunkStart, loop.right + chunkStart, length);

        Kernels::targetGains (table, segments, phaseLeft, gainsLeft, length, loop.depthFraction);

        // Both channels share one phase outside Sync, so one lookup serves both.
        if constexpr (sync)
        {
            Kernels::targetGains (table, segments, phaseRight, gainsRight, length, loop.depthFraction);
        }
        else
        {
            std::copy (gainsLeft, gainsLeft + length, gainsRight);
        }

        Kernels::smoothGains (smoother, gainsLeft, gainsRight, length);

        auto* left = loop.left + chunkStart;
        auto* right = loop.right + chunkStart;

        if constexpr (band == fullBand)
        {
            Kernels::applyGains (left, gainsLeft, loop.mixFraction, length);
            Kernels::applyGains (right, gainsRight, loop.mixFraction, length);
        }
        else
        {
            float lowL[chunkSize], highL[chunkSize], lowR[chunkSize], highR[chunkSize];
            (crossoverFilter.*Kernels::splitBands) (left, right, lowL, highL, lowR, highR, length);

            // Only the chosen band pumps; the other passes at unity.
            if constexpr (band == lowBand)
            {
                Kernels::applyBandGains (left, lowL, highL, gainsLeft, loop.mixFraction, length);
                Kernels::applyBandGains (right, lowR, highR, gainsRight, loop.mixFraction, length);
            }
            else
            {
                Kernels::applyBandGains (left, highL, lowL, gainsLeft, loop.mixFraction, length);
                Kernels::applyBandGains (right, highR, lowR, gainsRight, loop.mixFraction, length);
            }
        }
    }

    if constexpr (sync)
        position += loop.numSamples * loop.beatsPerSample;

    gainLeft = smoother.left;
    gainRight = smoother.right;
    oneShotPhase = oneShot;
    pendingTriggerSamples = pending;
    detectorLow1 = low1;
    detectorLow2 = low2;
    detectorEnvelope = envelope;
    detectorArmed = armed;
    detectorHold = hold;

    return { position, lastPhaseLeft };
}

// After processSamples: clang instantiates the specialisations named inside the generic lambdas
// below only when the template is already defined.
VelmoDunmoProcessor::LoopResult VelmoDunmoProcessor::runSampleLoop (const SampleLoop& loop, int triggerMode, int bandMode, double position)
{
    // One specialised loop per clock, detector and band keeps per-sample branching out of the hot path.
    auto forBand = [&] (auto sync, auto detect, auto kernels) -> LoopResult
    {
        using Kernels = decltype (kernels);
        constexpr auto clocked = decltype (sync)::value;
        constexpr auto detecting = decltype (detect)::value;

        switch (bandMode)
        {
            case lowBand:
                return processSamples<clocked, detecting, lowBand, Kernels> (loop, position);
            case highBand:
                return processSamples<clocked, detecting, highBand, Kernels> (loop, position);
            default:
                return processSamples<clocked, detecting, fullBand, Kernels> (loop, position);
        }
    };

    auto forTrigger = [&] (auto kernels) -> LoopResult
    {
        using Yes = std::true_type;
        using No = std::false_type;

        if (triggerMode == syncTrigger)
            return forBand (Yes {}, No {}, kernels);

        if (triggerMode == audioTrigger)
            return forBand (No {}, Yes {}, kernels);

        return forBand (No {}, No {}, kernels);
    };

#if DUNMO_AVX2
    if (useAvx2)
        return forTrigger (Avx2Kernels {});
#endif

    return forTrigger (Sse2Kernels {});
}

VelmoDunmoProcessor::DetectorInput VelmoDunmoProcessor::detectorInput (juce::AudioBuffer<float>& buffer,
                                                                       juce::AudioBuffer<float>& mainBus) const
{
    if (getBusCount (true) >= 2)
    {
        const auto sidechainChannels = getChannelCountOfBus (true, 1);
        const auto offset = getChannelIndexInProcessBlockBuffer (true, 1, 0);

        if (sidechainChannels >= 1 && offset + sidechainChannels <= buffer.getNumChannels())
        {
            const auto* l = buffer.getReadPointer (offset);
            return { l, sidechainChannels >= 2 ? buffer.getReadPointer (offset + 1) : l };
        }
    }

    return { mainBus.getReadPointer (0), mainBus.getReadPointer (1) };
}

void VelmoDunmoProcessor::recoverFromNonFiniteInput (bool crossoverRan, bool detectorRan)
{
    // One NaN or infinite input sample would otherwise poison these states for good: the split
    // bands and the audio trigger would stay silent until the host prepares again.
    if (crossoverRan && ! crossoverFilter.isFinite())
        crossoverFilter.reset();

    if (detectorRan && ! (std::isfinite (detectorLow1) && std::isfinite (detectorLow2) && std::isfinite (detectorEnvelope)))
    {
        detectorLow1 = detectorLow2 = detectorEnvelope = 0.0f;
        detectorArmed = true;
        detectorHold = 0;
    }

    // Parameters read as their defaults when not finite, but a host may report an absurd, finite
    // tempo: block after block it runs the free-running clock to infinity, so it starts again.
    if (! std::isfinite (freeRunBeats))
        freeRunBeats = 0.0;
}

void VelmoDunmoProcessor::applyOutputTrim (juce::AudioBuffer<float>& mainBus)
{
    outputGain.setTarget (PumpDsp::decibelsToGain (raw.outputTrim.load()));
    outputGain.process (mainBus.getWritePointer (0), mainBus.getWritePointer (1), mainBus.getNumSamples());
}

double VelmoDunmoProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmoDunmoProcessor::acceptsMidi() const { return true; }
bool VelmoDunmoProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* VelmoDunmoProcessor::createEditor()
{
    return new VelmoDunmoEditor (*this);
}

bool VelmoDunmoProcessor::hasEditor() const { return true; }

int VelmoDunmoProcessor::getNumPrograms() { return 1; }
int VelmoDunmoProcessor::getCurrentProgram() { return 0; }
void VelmoDunmoProcessor::setCurrentProgram (int) {}
// Hosts list the one program by its name, and validators refuse a program without one.
const juce::String VelmoDunmoProcessor::getProgramName (int) { return "Default"; }
void VelmoDunmoProcessor::changeProgramName (int, const juce::String&) {}

void VelmoDunmoProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto tree = parameters.copyState();

    if (! tree.isValid())
        return;

    auto xml = tree.createXml();

    if (xml == nullptr)
        return;

    std::vector<DunmoState::PlayedValue> played;
    for (auto* parameter : getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        played.push_back ({ id, RawParameterValue (parameters, id).load() });
    }

    DunmoState::recordPlayedValues (*xml, played);

    const auto snapshot = getCurveSnapshot();
    DunmoState::write (*xml, snapshot.curve, snapshot.presetIndex, destination);
}

void VelmoDunmoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto document = DunmoState::read (data, sizeInBytes);

    if (document == nullptr)
        return;

    // Steps recorded against the previous state would undo into a different project or preset.
    // The history is marked before the curve's version moves on: an undo step the message thread
    // is storing right now then finds its version gone, and the history it came from is cleared.
    curveHistory.clearFromAnyThread();

    if (auto saved = DunmoState::takeCurve (*document))
        setCurve (saved->curve, saved->presetIndex);

    DunmoState::removeNonFiniteParameterValues (*document);
    parameters.replaceState (juce::ValueTree::fromXml (*document));
}

bool VelmoDunmoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();

    if (layouts.getMainOutputChannelSet() != stereo || layouts.getMainInputChannelSet() != stereo)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);
        if (! sidechain.isDisabled() && sidechain != stereo)
            return false;
    }

    return true;
}

DunmoCurve VelmoDunmoProcessor::getCurve() const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return curve;
}

int VelmoDunmoProcessor::setCurve (const DunmoCurve& newCurve, int newPresetIndex)
{
    auto sanitised = newCurve;
    sanitised.sanitise();

    const juce::SpinLock::ScopedLockType lock (curveLock);
    return storeCurve (std::move (sanitised), newPresetIndex);
}

std::optional<int> VelmoDunmoProcessor::setCurveIfUnchanged (int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex)
{
    auto sanitised = newCurve;
    sanitised.sanitise();

    const juce::SpinLock::ScopedLockType lock (curveLock);

    if (curveVersion != expectedVersion)
        return std::nullopt;

    return storeCurve (std::move (sanitised), newPresetIndex);
}

int VelmoDunmoProcessor::storeCurve (DunmoCurve&& sanitised, int newPresetIndex)
{
    curve = std::move (sanitised);
    curve.fillTable (curveTable.data());
    presetIndex.store (newPresetIndex);
    return ++curveVersion;
}

VelmoDunmoProcessor::CurveSnapshot VelmoDunmoProcessor::getCurveSnapshot() const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return { curve, curveVersion, presetIndex.load() };
}

int VelmoDunmoProcessor::getCurveVersion() const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return curveVersion;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoDunmoProcessor();
}
