#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Whole-signal sample-rate conversion with libsamplerate's best sinc converter.
class SampleRateConverter
{
public:
    // Each channel of `source` at `toRate`, round (length * toRate / fromRate) samples long.
    static juce::AudioBuffer<float> convert (const juce::AudioBuffer<float>& source, double fromRate, double toRate);
};
