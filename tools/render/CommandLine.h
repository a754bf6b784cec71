#pragma once

#include "RenderSettings.h"

class VelmoDunmoProcessor;

// Reads dunmo-render's arguments; every mistake becomes a RenderError with a usage exit code.
class CommandLine
{
public:
    static RenderSettings parse (const juce::StringArray& arguments);
    static juce::String usage (VelmoDunmoProcessor& processor);
};
