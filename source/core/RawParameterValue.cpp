/*
 * Looks up the parameter once, keeping its atomic value and its default converted from normalised
 * to plain units.
 */
#include "RawParameterValue.h"

RawParameterValue::RawParameterValue (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    : value (state.getRawParameterValue (parameterID))
{
    const auto* parameter = state.getParameter (parameterID);
    fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
}
