#pragma once

#include "RenderSettings.h"

#include <atomic>
#include <memory>
#include <vector>

class Console;
class FileRenderer;
class VelmoDunmoProcessor;

// Several inputs rendered with the same settings into one output folder, on worker threads that
// each own a processor.
class Batch
{
public:
    struct Item
    {
        juce::File input, output;
    };

    // The files to render (folders give their audio files) and where each goes. Throws a usage
    // RenderError when two inputs would write the same file; whether an output would replace a
    // file the run reads is for the caller, which knows them all.
    static std::vector<Item> plan (const RenderSettings& settings);

    // Renders every item, one per worker at a time, each worker with its own processor. A failed
    // file is reported in one line and the others go on. Returns the exit status: 0 when all were
    // written, 1 when any failed, 130 when interrupted.
    static int run (const std::vector<Item>& items, std::vector<std::unique_ptr<VelmoDunmoProcessor>>& processors,
                    FileRenderer& renderer, Console& console, const std::atomic<bool>& interrupted);
};
