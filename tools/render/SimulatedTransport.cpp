/*
 * Reports a transport that is always playing at a fixed tempo in 4/4, counted from sample 0. The
 * position is derived only from the last moveTo call.
 */
#include "SimulatedTransport.h"

#include <cmath>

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
    // Quarter notes are seconds × bpm / 60, and a 4/4 bar is 240 / bpm seconds. At 120 bpm and 3 s
    // this gives PPQ 6, bar 1, and the last bar started at PPQ 4.
    info.setPpqPosition (seconds * tempoBpm / 60.0);
    // Bars of 4/4 from the file's start, where swing counts its pairs from.
    const auto bars = std::floor (seconds * tempoBpm / 240.0);
    info.setBarCount ((juce::int64) bars);
    info.setPpqPositionOfLastBarStart (bars * 4.0);
    return info;
}
