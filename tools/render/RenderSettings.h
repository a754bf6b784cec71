#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// What the command line asked for; files not given are left as juce::File().
struct RenderSettings
{
    juce::File input, output, sidechain, midi, png, curve, state, saveState;
    juce::String preset;
    std::vector<std::pair<juce::String, juce::String>> parameterValues; // option name, text
    double tempoBpm = 120.0;
    int blockSize = 512;
    bool demo = false;
    bool quiet = false;
    bool help = false;
};
