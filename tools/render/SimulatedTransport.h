#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host transport that plays from PPQ 0 at a fixed tempo, so Sync lines up with the file's start.
class SimulatedTransport : public juce::AudioPlayHead
{
public:
    SimulatedTransport (double sampleRate, double tempoBpm);

    void moveTo (juce::int64 samplePosition) noexcept;
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate;
    double tempoBpm;
    juce::int64 sample = 0;
};
