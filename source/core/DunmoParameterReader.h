#pragma once

#include "DunmoPumpEngine.h"
#include "RawParameterValue.h"

// Reads the parameters on the audio thread, every block, into what the engine and the MIDI side
// work with: the engine's Settings in its own units, and the few values outside them. Lock-free:
// each value is one atomic load.
class DunmoParameterReader
{
public:
    explicit DunmoParameterReader (const juce::AudioProcessorValueTreeState& state);

    // The settings of a block; `hostBypassed` where the host bypasses the plug-in itself.
    DunmoPumpEngine::Settings readSettings (bool hostBypassed) const noexcept;

    // The note the MIDI mode listens for (-1: any), and the note each kick sends (-1: none).
    int midiTriggerNote() const noexcept
    {
        return juce::roundToInt (midiNote.load());
    }
    int midiOutNote() const noexcept
    {
        return juce::jlimit (-1, 127, juce::roundToInt (midiOut.load()));
    }
    // "Pattern" as the host set it (1-based), and the channel of the pattern notes (0: off).
    float pattern() const noexcept
    {
        return patternValue.load();
    }
    int patternChannel() const noexcept
    {
        return juce::roundToInt (patternChannelValue.load());
    }
    // What the kick detector listens to: a DunmoTriggerSource choice.
    int triggerSource() const noexcept
    {
        return juce::roundToInt (triggerSourceValue.load());
    }
    float lookaheadMs() const noexcept
    {
        return lookahead.load();
    }
    float bpm() const noexcept
    {
        return bpmValue.load();
    }
    float outputTrimDb() const noexcept
    {
        return outputTrim.load();
    }
    bool bypass() const noexcept
    {
        return bypassValue.load() > 0.5f;
    }

private:
    RawParameterValue rate, depth, mix, smooth, nudge, spread, trigger, midiNote, threshold, band, crossover, bpmValue,
        outputTrim, bypassValue, lookahead, triggerLowCut, triggerHighCut, triggerHold, listen, delta, midiOut, rateMode,
        freeLength, swing, stereoMode, patternValue, patternChannelValue, triggerSourceValue;
};
