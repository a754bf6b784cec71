/*
 * Holds the switch's position as exactly 0 or 1 in an atomic, so a host reads back the same value
 * that a restored state gives.
 */
#include "VelmoSwitchParameter.h"

VelmoSwitchParameter::VelmoSwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue)
    : juce::AudioParameterBool (parameterID, parameterName, defaultValue),
      position (defaultValue ? 1.0f : 0.0f)
{
}

float VelmoSwitchParameter::getValue() const
{
    return position.load();
}

void VelmoSwitchParameter::setValue (float newValue)
{
    // Snaps at the midpoint, so a host setting 0.7 reads back 1 and 0.3 reads back 0.
    position.store (newValue >= 0.5f ? 1.0f : 0.0f);
}
