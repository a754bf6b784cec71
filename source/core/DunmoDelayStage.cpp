/*
 * Builds and runs the engine's lookahead lines: prepare cuts one buffer into five power-of-two
 * rings (audio left and right, what is heard, gains left and right), setLookahead clamps the delay
 * to them and refills them when lookahead turns on from none, and the two ahead methods delay a
 * chunk in place. Prepare must come first, since the clamp uses the rings' mask.
 */
#include "DunmoDelayStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void DunmoDelayStage::prepare (double sampleRate, double maximumLookaheadSeconds)
{
    // Five rings of a power of two each, long enough for the longest lookahead.
    const auto longest = std::max (0, (int) std::ceil (maximumLookaheadSeconds * sampleRate));
    // The smallest power of two above the longest lookahead: 4410 samples gives 8192, so each
    // ring's mask is 8191.
    int ringSize = 1;
    while (ringSize <= longest)
        ringSize *= 2;

    storage.assign ((size_t) ringSize * 5, 0.0f);
    PumpDsp::DelayRing* rings[] = { &audioLeft, &audioRight, &heardRing, &gainsLeft, &gainsRight };
    for (size_t i = 0; i < std::size (rings); ++i)
        *rings[i] = { storage.data() + i * (size_t) ringSize, ringSize - 1, 0 };

    lookaheadSamples = 0;
    heardRunning = false;
}

void DunmoDelayStage::setLookahead (int samples) noexcept
{
    // At most the mask, so the delay always fits within a ring.
    samples = std::clamp (samples, 0, audioLeft.mask);

    // The rings stood still while there was no lookahead: what they hold is from long ago.
    if (lookaheadSamples == 0 && samples > 0)
    {
        audioLeft.clear();
        audioRight.clear();
        heardRing.clear();
        // Gains start at 1 rather than 0, so the first delayed chunk passes unattenuated instead
        // of muted.
        gainsLeft.fill (1.0f);
        gainsRight.fill (1.0f);
    }

    lookaheadSamples = samples;
}

void DunmoDelayStage::delayAudioAhead (float* left, float* right, float* heard, int length) noexcept
{
    audioLeft.process (left, length, lookaheadSamples);
    audioRight.process (right, length, lookaheadSamples);

    if (heardRunning)
        heardRing.process (heard, length, lookaheadSamples);
}

void DunmoDelayStage::delayGainsAhead (float* left, float* right, int length, bool delayed) noexcept
{
    if (delayed)
    {
        gainsLeft.process (left, length, lookaheadSamples);
        gainsRight.process (right, length, lookaheadSamples);
    }
    else
    {
        // Pushing without reading keeps the rings current for a later switch to delayed gains.
        gainsLeft.push (left, length);
        gainsRight.push (right, length);
    }
}
