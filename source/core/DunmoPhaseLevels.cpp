#include "DunmoPhaseLevels.h"

namespace
{
// Chunks in which the cycle wraps or restarts are measured in runs this long, each going to the bin
// of its last sample.
constexpr int runLength = 8;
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
    changedFirst = 0;
    changedLast = binCount - 1;
    publish();
}

void DunmoPhaseLevels::accumulateRuns (const float* phases, const float* left, const float* right, int length) noexcept
{
    // A one-shot cycle that has ended: the signal between cycles belongs to none.
    if (phases[0] >= 1.0f && phases[length - 1] >= 1.0f)
        return;

    // The cycle wraps or restarts here: a run goes to the bin of its last sample, so the run in
    // which a trigger restarts the cycle counts at the cycle's start, where the kick belongs.
    for (int start = 0; start < length; start += runLength)
    {
        const auto count = std::min (runLength, length - start);
        const auto phase = phases[start + count - 1];

        if (inCycle (phase))
            add (binOf (phase), peakOf (left + start, right + start, count, 4));
    }
}

void DunmoPhaseLevels::publish() noexcept
{
    for (auto i = changedFirst; i <= changedLast; ++i)
        published[(size_t) i].store (peaks[(size_t) i], std::memory_order_relaxed);

    changedFirst = binCount;
    changedLast = -1;
}

DunmoPhaseLevels::Levels DunmoPhaseLevels::snapshot() const noexcept
{
    Levels levels;
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = published[i].load (std::memory_order_relaxed);
    return levels;
}
