#include "DunmoPhaseLevels.h"

#include "PumpDsp.h"

#include <algorithm>

namespace
{
// A bin keeps half its level each time the cycle comes back to it, so what shows is the last few
// cycles, and a kick that moved fades from its old place within a few cycles.
constexpr float passDecay = 0.5f;
// Chunks that cross bins or restart are measured in runs this long: peaks land within a run of
// their true phase, far less than a bin at any rate and sample rate the plug-in runs at.
constexpr int runLength = 8;
// Non-finite input must not leave a bin stuck at infinity; this is 60 dB over full scale.
constexpr float maxLevel = 1000.0f;

int binOf (float phase) noexcept
{
    return std::min ((int) (phase * (float) DunmoPhaseLevels::binCount), DunmoPhaseLevels::binCount - 1);
}

float peakOf (const float* left, const float* right, int length) noexcept
{
    return std::max (PumpDsp::peakMagnitude (left, length), PumpDsp::peakMagnitude (right, length));
}
} // namespace

DunmoPhaseLevels::DunmoPhaseLevels() noexcept
{
    for (auto& level : published)
        level.store (0.0f, std::memory_order_relaxed);
}

void DunmoPhaseLevels::reset() noexcept
{
    peaks.fill (0.0f);
    lastBin = -1;
    publish();
}

void DunmoPhaseLevels::accumulate (const float* phases, const float* left, const float* right, int length) noexcept
{
    if (length <= 0)
        return;

    const auto first = phases[0];
    const auto last = phases[length - 1];

    // The common case: the whole chunk lies in one bin, and one pass over it does.
    if (first <= last && binOf (first) == binOf (last))
    {
        add (last, peakOf (left, right, length));
        return;
    }

    // A run goes to the bin of its last sample, so the run in which a trigger restarts the cycle
    // counts at the cycle's start, where the kick that fired it belongs.
    for (int start = 0; start < length; start += runLength)
    {
        const auto count = std::min (runLength, length - start);
        add (phases[start + count - 1], peakOf (left + start, right + start, count));
    }
}

void DunmoPhaseLevels::add (float phase, float peak) noexcept
{
    // Also keeps NaN phases out of the bin arithmetic.
    if (!(phase >= 0.0f && phase < 1.0f))
        return;

    const auto bin = binOf (phase);
    auto& level = peaks[(size_t) bin];

    if (bin != lastBin)
    {
        level *= passDecay;
        lastBin = bin;
    }

    // A NaN peak compares false and is dropped.
    if (peak > level)
        level = std::min (peak, maxLevel);
}

void DunmoPhaseLevels::publish() noexcept
{
    for (size_t i = 0; i < peaks.size(); ++i)
        published[i].store (peaks[i], std::memory_order_relaxed);
}

DunmoPhaseLevels::Levels DunmoPhaseLevels::snapshot() const noexcept
{
    Levels levels;
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = published[i].load (std::memory_order_relaxed);
    return levels;
}
