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
    int midiTriggerNote() const noexcept;
    int midiOutNote() const noexcept;
    // "Pattern" as the host set it (1-based), and the channel of the pattern notes (0: off).
    float pattern() const noexcept;
    int patternChannel() const noexcept;
    // What the kick detector listens to: a DunmoTriggerSource choice.
    int triggerSource() const noexcept;
    float lookaheadMs() const noexcept;
    float bpm() const noexcept;
    float outputTrimDb() const noexcept;
    bool bypass() const noexcept;

private:
    RawParameterValue rate, depth, mix, smooth, nudge, spread, trigger, midiNote, threshold, band, crossover, bpmValue,
        outputTrim, bypassValue, lookahead, triggerLowCut, triggerHighCut, triggerHold, listen, delta, midiOut, rateMode,
        freeLength, swing, stereoMode, patternValue, patternChannelValue, triggerSourceValue;
};
