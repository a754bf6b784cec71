#pragma once

#include "PumpDsp.h"

#include <algorithm>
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
    void accumulate (const float* phases, const float* left, const float* right, int length) noexcept
    {
        if (length <= 0)
            return;

        const auto first = phases[0];
        const auto last = phases[length - 1];

        // Almost always the phase just rises through the chunk: one pass over the samples, and the
        // peak goes to each bin the chunk touches. Where the chunk crosses into the next bin, a
        // peak may show in both, a blur of at most one chunk.
        if (first <= last && inCycle (first) && inCycle (last))
        {
            const auto peak = peakOf (left, right, length, chunkStride);

            for (auto bin = binOf (first); bin <= binOf (last); ++bin)
                add (bin, peak);
        }
        else
        {
            accumulateRuns (phases, left, right, length);
        }
    }

    void publish() noexcept;

    // Any thread: linear peak levels of the last cycles, bin i covering phases [i, i + 1) / binCount.
    Levels snapshot() const noexcept;

private:
    // Four samples in every sixteen are read for a chunk's peak, all of them for a run's.
    static constexpr int chunkStride = 16;
    // Non-finite input must not leave a bin stuck at infinity; this is 60 dB over full scale.
    static constexpr float maxLevel = 1000.0f;
    // A bin keeps half its level each time the cycle comes back to it, so what shows is the last
    // few cycles, and a kick that moved fades from its old place within a few cycles.
    static constexpr float passDecay = 0.5f;

    void accumulateRuns (const float* phases, const float* left, const float* right, int length) noexcept;

    void add (int bin, float peak) noexcept
    {
        auto& level = peaks[(size_t) bin];

        if (bin != lastBin)
        {
            level *= passDecay;
            lastBin = bin;
        }

        changedFirst = std::min (changedFirst, bin);
        changedLast = std::max (changedLast, bin);

        // A NaN peak compares false and is dropped.
        if (peak > level)
            level = std::min (peak, maxLevel);
    }

    static bool inCycle (float phase) noexcept
    {
        // Also false for NaN.
        return phase >= 0.0f && phase < 1.0f;
    }

    static int binOf (float phase) noexcept
    {
        return std::min ((int) (phase * (float) DunmoPhaseLevels::binCount), DunmoPhaseLevels::binCount - 1);
    }

    // The largest magnitude in two channels, from four samples in every `stride`: the trace only
    // shows where the level lies in the cycle, and every sample read here is read a second time on
    // the audio thread. A kick's peak, milliseconds wide, is found to a fraction of a decibel; a
    // click shorter than the stride may be missed.
    static float peakOf (const float* left, const float* right, int length, int stride) noexcept
    {
        auto peak = 0.0f;
        int k = 0;

#if DUNMO_SSE2
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto a = _mm_setzero_ps(), b = _mm_setzero_ps();

        for (; k + 4 <= length; k += stride)
        {
            a = _mm_max_ps (a, _mm_and_ps (_mm_loadu_ps (left + k), magnitude));
            b = _mm_max_ps (b, _mm_and_ps (_mm_loadu_ps (right + k), magnitude));
        }

        // The four lanes folded in registers: a store and four loads would wait on each other.
        auto m = _mm_max_ps (a, b);
        m = _mm_max_ps (m, _mm_movehl_ps (m, m));
        m = _mm_max_ss (m, _mm_shuffle_ps (m, m, 1));
        peak = _mm_cvtss_f32 (m);

        // Only a run shorter than four samples is read sample by sample.
        if (length >= 4)
            return peak;
#endif

        for (; k < length; ++k)
            peak = std::max ({ peak, std::abs (left[k]), std::abs (right[k]) });

        return peak;
    }

    // Audio thread only.
    Levels peaks {};
    int lastBin = -1;
    // The bins changed since the last publish: a block touches one or two of them, and storing all
    // of them every block would cost more than the block's own accumulation.
    int changedFirst = 0, changedLast = binCount - 1;

    std::array<std::atomic<float>, binCount> published;
};
