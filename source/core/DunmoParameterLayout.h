#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The host-automatable parameters: their IDs, ranges, defaults and the texts hosts show and type.
// New parameters go at the end with a higher version hint; hosts' saved automation depends on the
// existing ones as they are.
namespace DunmoParameterLayout
{
juce::AudioProcessorValueTreeState::ParameterLayout create();
} // namespace DunmoParameterLayout
