#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

// One parameter's raw value, looked up once. A host can hand the framework a NaN normalised value,
// which its ranges pass straight through; that value reads as the parameter's default rather than
// reaching the clocks, gains and float-to-int conversions. The engine and the editor both read
// parameters through this, so that they agree on what a non-finite value means.
class RawParameterValue
{
public:
    RawParameterValue (const juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

    float load() const noexcept
    {
        const auto v = value->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : fallback;
    }

private:
    const std::atomic<float>* value;
    float fallback;
};
