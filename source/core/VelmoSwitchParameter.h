#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// An on/off parameter that holds only 0 or 1. The framework's switch keeps whatever in-between
// value a host sets and reads it back, while a saved and restored state holds the switch's
// position: the host would then see a different value after a restore than before it.
class VelmoSwitchParameter : public juce::AudioParameterBool
{
public:
    VelmoSwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue);

    float getValue() const override;
    void setValue (float newValue) override;

private:
    std::atomic<float> position;
};
