#pragma once

#include "RenderSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class Console;
class VelmoDunmoProcessor;

// Renders one input file (or the demo) to one output file with the command line's settings. One
// instance serves every worker of a batch: it reads the sidechain once and converts it once per
// sample rate the inputs need.
class FileRenderer
{
public:
    // Reads the sidechain and checks the MIDI file, so their errors come before any rendering.
    FileRenderer (const RenderSettings& settings, Console& console);

    struct Outcome
    {
        double seconds = 0.0; // length of the rendered audio
        double elapsed = 0.0; // wall-clock time of the render
        juce::String summary; // one line for standard output
    };

    // Throws a RenderError when the file cannot be rendered; the output is then left untouched.
    // `input` is juce::File() for the demo. `progress` gets fractions of the file done and may throw
    // to stop the render.
    Outcome render (VelmoDunmoProcessor& processor, const juce::File& input, const juce::File& output,
                    const std::function<void (double)>& progress);

private:
    std::shared_ptr<const juce::AudioBuffer<float>> sidechainAt (double sampleRate);

    const RenderSettings& settings;
    Console& console;

    juce::AudioBuffer<float> sidechain;
    double sidechainRate = 0.0;
    std::mutex sidechainLock;
    std::map<double, std::shared_ptr<const juce::AudioBuffer<float>>> convertedSidechains;
};
