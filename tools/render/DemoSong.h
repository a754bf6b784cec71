#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few bars of music made in memory: a four-on-the-floor kick and a sustained pad chord, kept
// apart so the pad can be pumped and the kick mixed back in afterwards.
class DemoSong
{
public:
    DemoSong (double sampleRate, double tempoBpm, int bars = 4);

    const juce::AudioBuffer<float>& getPad() const noexcept { return pad; }
    const juce::AudioBuffer<float>& getKick() const noexcept { return kick; }
    juce::int64 getLength() const noexcept { return pad.getNumSamples(); }

private:
    void synthesiseKick (double sampleRate, double tempoBpm, int beats);
    void synthesisePad (double sampleRate);

    juce::AudioBuffer<float> pad, kick;
};
