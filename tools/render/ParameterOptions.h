#pragma once

#include "core/VelmoDunmoProcessor.h"

#include <vector>

// The command-line face of the plug-in's parameters: one option per parameter, read and checked
// with the parameter's own range and texts.
class ParameterOptions
{
public:
    struct Option
    {
        juce::String name; // without the leading dashes
        juce::String parameterId;
        bool isSwitch;      // given without a value
        juce::String about; // what it does, for --help
    };

    static const std::vector<Option>& all();
    static const Option* find (const juce::String& name);

    // Sets the parameter from the option's text; throws a RenderError naming the valid values.
    static void apply (VelmoDunmoProcessor& processor, const Option& option, const juce::String& text);

    // "0 to 100 %", "Sync, MIDI, Audio", ...: for errors and --help.
    static juce::String validValues (VelmoDunmoProcessor& processor, const Option& option);
    static juce::String defaultText (VelmoDunmoProcessor& processor, const Option& option);

    // Note names as the plug-in prints them (C4 is 60, so 36 is C2); -1 when the text is no note name.
    static int noteNumberFromName (const juce::String& text);
};
