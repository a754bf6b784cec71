#pragma once

#include <array>
#include <atomic>

// The peak level of the signal that drives the pump, by phase of the cycle, so the editor can draw
// where the kick lands. The audio thread adds each block's peaks and publishes them through
// atomics at the end of the block; any thread may read them.
class DunmoPhaseLevels
{
public:
    static constexpr int binCount = 64;
    using Levels = std::array<float, binCount>;

    DunmoPhaseLevels() noexcept;

    // Audio thread.
    void reset() noexcept;
    // Peaks of `left` and `right` (one chunk of at most a few hundred samples) by the phases of
    // the same samples. Samples whose phase is 1 belong to no cycle: a one-shot cycle has ended.
    void accumulate (const float* phases, const float* left, const float* right, int length) noexcept;
    void publish() noexcept;

    // Any thread: linear peak levels of the last cycles, bin i covering phases [i, i + 1) / binCount.
    Levels snapshot() const noexcept;

private:
    void add (float phase, float peak) noexcept;

    // Audio thread only.
    Levels peaks{};
    int lastBin = -1;

    std::array<std::atomic<float>, binCount> published;
};
