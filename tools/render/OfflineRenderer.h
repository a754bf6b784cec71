#pragma once

#include "core/VelmoDunmoProcessor.h"

#include <functional>

class GainPlot;

// Runs a prepared-from-scratch processor over a whole signal, block by block, as a host would.
class OfflineRenderer
{
public:
    // Fills both channels of `stereo` with the samples from `start` on (silence past the end).
    using Source = std::function<void (juce::AudioBuffer<float>& stereo, juce::int64 start)>;
    // Takes the processed block, both channels, in order.
    using Sink = std::function<void (const juce::AudioBuffer<float>& stereo, int numSamples)>;

    struct Job
    {
        double sampleRate = 48000.0;
        juce::int64 length = 0;
        int blockSize = 512;
        double tempoBpm = 120.0;
        Source main;
        Source sidechain;               // empty: the sidechain bus stays disabled
        juce::MidiMessageSequence midi; // timestamps in samples
        const juce::AudioBuffer<float>* addAfterProcessing = nullptr;
        Sink output;
        GainPlot* plot = nullptr;
        std::function<void (double fraction)> progress;
    };

    struct Result
    {
        float peak = 0.0f;
    };

    static Result render (VelmoDunmoProcessor& processor, const Job& job);
};
