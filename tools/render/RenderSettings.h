#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

// What the command line asked for; files not given are left as juce::File().
struct RenderSettings
{
    juce::Array<juce::File> inputs; // files and folders, in the order given
    juce::File output, sidechain, midi, midiOut, png, state, saveState;
    std::map<int, juce::File> curves;                                   // by slot, 0-based
    std::map<int, juce::String> presets;                                // by slot, 0-based
    juce::String wholePreset;                                           // a whole preset: factory or user name, or a file
    juce::File savePreset;
    juce::String format;                                                // for outputs written into a folder; empty: each input's own
    std::vector<std::pair<juce::String, juce::String>> parameterValues; // option name, text
    double tempoBpm = 120.0;
    int blockSize = 512;
    int jobs = 0;                // 0: one per core
    bool outputIsFolder = false; // several inputs, a folder, or -o naming a folder
    bool demo = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool listPresets = false;
};
