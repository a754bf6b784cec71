#include "DunmoHostTransport.h"

#include <cmath>

void DunmoHostTransport::prepare (double newSampleRate) noexcept
{
    preparedRate = newSampleRate;
    secondsPerSample = 1.0 / newSampleRate;
}

DunmoPumpEngine::Position DunmoHostTransport::read (juce::AudioPlayHead* head, double fallbackBpm, int numSamples, bool freeRate,
                                                    bool swinging)
{
    DunmoPumpEngine::Position host;
    host.tempoBpm = fallbackBpm;

    if (const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo> {})
    {
        heldHost.valid = true;
        heldHost.hasTempo = false;

        // An infinite or NaN tempo would make every phase and the free-running clock NaN.
        if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 1.0)
        {
            host.tempoBpm = *bpm;
            heldHost.hasTempo = true;
            heldHost.tempoBpm = *bpm;
        }

        if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        {
            host.playing = position->getIsPlaying();
            host.ppq = host.playing ? followHostBeats (*position, *ppq, host.tempoBpm) : *ppq;
            // Only the free cycle runs on seconds.
            if (freeRate)
                host.seconds = transportSeconds (*position, host.ppq, host.tempoBpm, secondsPerSample);

            // Only swing counts from the bar.
            if (swinging)
            {
                if (const auto bar = position->getPpqPositionOfLastBarStart(); bar.hasValue() && std::isfinite (*bar))
                    host.barStartPpq = *bar;

                if (const auto metre = position->getTimeSignature();
                    metre.hasValue() && metre->numerator > 0 && metre->denominator > 0)
                    host.barBeats = 4.0 * metre->numerator / metre->denominator;
            }
        }

        heldHost.barStartPpq = host.barStartPpq;
        heldHost.barBeats = host.barBeats;
        heldHost.secondsKnown = freeRate;
    }
    else if (heldHost.valid)
    {
        // The host's transport goes on between the positions it sends.
        if (heldHost.hasTempo)
            host.tempoBpm = heldHost.tempoBpm;

        host.playing = heldHost.playing;
        host.ppq = heldHost.anchoredPpq();
        host.barStartPpq = heldHost.barStartPpq;
        host.barBeats = heldHost.barBeats;

        // Switched to the free cycle while the host sends no position: the beats stand in for
        // the seconds until it sends one.
        if (freeRate)
            host.seconds = heldHost.secondsKnown ? heldHost.nextSeconds : host.ppq * 60.0 / host.tempoBpm;
    }

    heldHost.playing = host.playing;

    if (host.playing)
    {
        // A block that follows the host's samples has its beats from the anchor already.
        if (heldHost.anchorBpm != host.tempoBpm || heldHost.anchorRate != preparedRate)
            heldHost.anchor (host.ppq, host.tempoBpm, preparedRate);

        heldHost.samplesSinceAnchor += numSamples;
        heldHost.nextHostSamples += numSamples;

        if (freeRate)
        {
            heldHost.nextSeconds = host.seconds + numSamples * secondsPerSample;
            heldHost.secondsKnown = true;
        }
    }

    return host;
}

double DunmoHostTransport::followHostBeats (const juce::AudioPlayHead::PositionInfo& position, double ppq, double tempoBpm)
{
    // Hosts round their beats (Ardour to 1/1920 of one): read afresh each block, the cycles would
    // step back and forth by that much. Twice the coarsest rounding seen still tells it from a
    // jump in the beats alone.
    constexpr double beatRounding = 2.0 / 1920.0;

    const auto samples = position.getTimeInSamples();
    const auto followed = heldHost.anchoredPpq();
    const auto runsOn = samples.hasValue() && heldHost.playing && heldHost.hostSamplesKnown && *samples == heldHost.nextHostSamples
                        && tempoBpm == heldHost.anchorBpm && preparedRate == heldHost.anchorRate
                        && std::abs (ppq - followed) <= beatRounding;

    heldHost.hostSamplesKnown = samples.hasValue();
    if (samples.hasValue())
        heldHost.nextHostSamples = *samples;

    if (runsOn)
        return followed;

    heldHost.anchor (ppq, tempoBpm, preparedRate);
    return ppq;
}

double DunmoHostTransport::transportSeconds (const juce::AudioPlayHead::PositionInfo& position, double ppq, double tempoBpm,
                                              double secondsPerSample)
{
    // The sample count is exact where the host gives it; seconds come next; a position in beats
    // alone is read at the current tempo.
    if (const auto samples = position.getTimeInSamples())
        return (double) *samples * secondsPerSample;

    if (const auto seconds = position.getTimeInSeconds(); seconds.hasValue() && std::isfinite (*seconds))
        return *seconds;

    return ppq * 60.0 / tempoBpm;
}
