#include "SimulatedTransport.h"

SimulatedTransport::SimulatedTransport (double rate, double tempo)
    : sampleRate (rate), tempoBpm (tempo)
{
}

void SimulatedTransport::moveTo (juce::int64 samplePosition) noexcept
{
    sample = samplePosition;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SimulatedTransport::getPosition() const
{
    const auto seconds = (double) sample / sampleRate;

    PositionInfo info;
    info.setBpm (tempoBpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setIsPlaying (true);
    info.setTimeInSamples (sample);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (seconds * tempoBpm / 60.0);
    return info;
}
