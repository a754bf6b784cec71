#include "ParameterOptions.h"

#include "RenderError.h"
#include "core/ParamIDs.h"

#include <cstdlib>

namespace
{
juce::String formatNumber (double value)
{
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Strict: the whole text must be a number, optionally followed by the parameter's unit.
bool parseNumber (juce::String text, const juce::String& unit, double& result)
{
    text = text.trim();
    if (unit.isNotEmpty() && text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trim();

    if (text.isEmpty())
        return false;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    result = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (result);
}

[[noreturn]] void refuse (const ParameterOptions::Option& option, const juce::String& text, const juce::String& valid)
{
    throw RenderError (("--" + option.name + ": \"" + text + "\" is not valid; use " + valid).toStdString(),
                       RenderError::usage);
}
} // namespace

const std::vector<ParameterOptions::Option>& ParameterOptions::all()
{
    static const std::vector<Option> options {
        { "rate", ParamIDs::rate, false },
        { "depth", ParamIDs::depth, false },
        { "mix", ParamIDs::mix, false },
        { "smooth", ParamIDs::smooth, false },
        { "nudge", ParamIDs::nudge, false },
        { "spread", ParamIDs::spread, false },
        { "trigger", ParamIDs::trigger, false },
        { "midi-note", ParamIDs::midiNote, false },
        { "threshold", ParamIDs::threshold, false },
        { "band", ParamIDs::band, false },
        { "crossover", ParamIDs::crossover, false },
        { "bpm", ParamIDs::bpm, false },
        { "output-trim", ParamIDs::outputTrim, false },
        { "bypass", ParamIDs::bypass, true },
    };
    return options;
}

const ParameterOptions::Option* ParameterOptions::find (const juce::String& name)
{
    for (const auto& option : all())
        if (option.name == name)
            return &option;

    return nullptr;
}

int ParameterOptions::noteNumberFromName (const juce::String& text)
{
    static const juce::String letters ("C D EF G A B");
    const auto name = text.trim().toUpperCase();
    if (name.isEmpty())
        return -1;

    auto pitch = letters.indexOfChar (name[0]);
    if (pitch < 0 || name[0] == ' ')
        return -1;

    auto rest = name.substring (1);
    if (rest.startsWithChar ('#') || (rest.startsWithChar ('B') && rest.length() > 1))
    {
        pitch += rest.startsWithChar ('#') ? 1 : -1;
        rest = rest.substring (1);
    }

    const auto digits = rest.startsWithChar ('-') ? rest.substring (1) : rest;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return -1;

    const auto note = (rest.getIntValue() + 1) * 12 + pitch;
    return note >= 0 && note <= 127 ? note : -1;
}

juce::String ParameterOptions::validValues (VelmoDunmoProcessor& processor, const Option& option)
{
    auto* parameter = processor.getParameterState().getParameter (option.parameterId);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        return choice->choices.joinIntoString (", ");

    if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
        return "any, a note number 0 to 127 or a note name such as C2 (36; C4 is 60)";

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return "on when given (takes no value)";

    const auto& range = parameter->getNormalisableRange();
    const auto unit = parameter->getLabel();
    return formatNumber (range.start) + " to " + formatNumber (range.end) + (unit.isNotEmpty() ? " " + unit : juce::String());
}

juce::String ParameterOptions::defaultText (VelmoDunmoProcessor& processor, const Option& option)
{
    auto* parameter = processor.getParameterState().getParameter (option.parameterId);
    const auto value = parameter->getDefaultValue();

    if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
        return formatNumber (parameter->convertFrom0to1 (value)) + (parameter->getLabel().isNotEmpty() ? " " + parameter->getLabel() : juce::String());

    return parameter->getText (value, 64);
}

void ParameterOptions::apply (VelmoDunmoProcessor& processor, const Option& option, const juce::String& text)
{
    auto* parameter = processor.getParameterState().getParameter (option.parameterId);
    const auto valid = validValues (processor, option);
    float value = 0.0f;

    if (option.isSwitch)
    {
        value = 1.0f;
    }
    else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const auto index = choice->choices.indexOf (text.trim(), true);
        if (index < 0)
            refuse (option, text, "one of " + valid);
        value = (float) index;
    }
    else if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
    {
        const auto trimmed = text.trim();
        int note = -1;
        if (trimmed.equalsIgnoreCase ("any"))
            note = -1;
        else if (trimmed.containsOnly ("-0123456789") && trimmed.isNotEmpty())
            note = trimmed.getIntValue();
        else if ((note = noteNumberFromName (trimmed)) < 0)
            refuse (option, text, valid);

        if (note < -1 || note > 127)
            refuse (option, text, valid);
        value = (float) note;
    }
    else
    {
        const auto& range = parameter->getNormalisableRange();
        double number = 0.0;
        if (! parseNumber (text, parameter->getLabel(), number))
            refuse (option, text, "a number from " + valid);
        if (number < range.start || number > range.end)
            throw RenderError (("--" + option.name + ": " + text.trim() + " is out of range; use " + valid).toStdString(),
                               RenderError::usage);
        value = (float) number;
    }

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
