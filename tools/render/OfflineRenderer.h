#pragma once

#include "core/VelmoDunmoProcessor.h"

#include <functional>

class GainPlot;

// Runs a prepared-from-scratch processor over a whole signal, block by block, as a host would,
// and compensates the latency it reports as a host's delay compensation does: the output (and the
// MIDI it sends) is in time with the input and as long as it.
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
        juce::MidiMessageSequence* midiOut = nullptr; // gets the events the processor adds, in output samples
        GainPlot* plot = nullptr;
        std::function<void (double fraction)> progress;
    };

    struct Result
    {
        float peak = 0.0f;
        int latency = 0; // samples
    };

    static Result render (VelmoDunmoProcessor& processor, const Job& job);
};
