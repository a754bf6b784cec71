#pragma once

#include "PumpDspBase.h"

// The cycle clock: Sync phases from a musical position, the one-shot cycle, swing and where
// cycles start.
namespace PumpDsp
{
// std::floor for any musical position, without a library call per sample.
inline double floorOf (double v) noexcept
{
    // From 2^52 up every double is whole, and past 2^63 the cast below would be undefined; NaN
    // and infinities pass through.
    if (! (std::abs (v) < 4503599627370496.0))
        return v;

    const auto truncated = (double) (long long) v;
    return truncated > v ? truncated - 1.0 : truncated;
}

// The right channel runs `spreadCycles` (-0.5..0.5) ahead of the left, wrapped to 0..1. For sums in
// -0.5..1.5 these are exactly p - floor (p). Without a spread the right phase is the left one: a
// left phase that rounds up to 1 just before a wrap must not put the right channel at 0.
inline float spreadPhase (float phaseLeft, float spreadCycles) noexcept
{
    if (spreadCycles == 0.0f)
        return phaseLeft;

    const auto p = phaseLeft + spreadCycles;
    return p < 0.0f ? p + 1.0f : (p >= 1.0f ? p - 1.0f : p);
}

// A cycle count this share of a sample below a whole number is that whole number: a position
// summed from beats and sample counts lands a few units in the last place off, and a cycle that
// begins exactly on a sample must start on that sample, not on the next one.
inline constexpr double cycleStartSnap = 1.0 / 1024.0;

// The cycle count of a run's first sample, and the whole cycles in it as syncPhases takes them.
inline double syncCycleCount (double positionBeats, double nudgeBeats, double cycleBeats) noexcept
{
    return (positionBeats - nudgeBeats) / cycleBeats;
}

inline double syncWholeCycles (double count, double increment) noexcept
{
    return floorOf (count + increment * cycleStartSnap);
}

// A cycle count's fraction, given its whole cycles from syncWholeCycles; never below 0.
inline float syncFraction (double count, double whole) noexcept
{
    const auto fraction = count - whole;
    return (float) (fraction > 0.0 ? fraction : 0.0);
}

// Sync phases of a run of samples, the first at `positionBeats`. Each sample's cycle count is
// taken from the run's start plus a whole number of increments instead of a running sum, so no
// sample waits for the previous one and the loop vectorises; the two differ only by rounding.
inline void syncPhases (double positionBeats, double nudgeBeats, double cycleBeats, double beatsPerSample,
                        float spreadCycles, float* left, float* right, int length) noexcept
{
    const auto start = syncCycleCount (positionBeats, nudgeBeats, cycleBeats);
    const auto increment = beatsPerSample / cycleBeats;
    const auto end = start + (double) length * increment;

    int k = 0;

#if DUNMO_SSE2
    // Within int range a 32-bit truncation gives the floor, two samples at a time.
    if (std::abs (start) < 1.0e9 && std::abs (end) < 1.0e9)
    {
        const auto first = _mm_set1_pd (start);
        const auto step = _mm_set1_pd (increment);
        const auto snap = _mm_set1_pd (increment * cycleStartSnap);
        const auto oneD = _mm_set1_pd (1.0);
        const auto zeroD = _mm_setzero_pd();
        auto index = _mm_setr_pd (0.0, 1.0);
        const auto two = _mm_set1_pd (2.0);

        for (; k + 2 <= length; k += 2)
        {
            const auto p = _mm_add_pd (first, _mm_mul_pd (index, step));
            const auto snapped = _mm_add_pd (p, snap);
            auto whole = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (snapped));
            whole = _mm_sub_pd (whole, _mm_and_pd (_mm_cmpgt_pd (whole, snapped), oneD));
            _mm_storel_pi (reinterpret_cast<__m64*> (left + k), _mm_cvtpd_ps (_mm_max_pd (_mm_sub_pd (p, whole), zeroD)));
            index = _mm_add_pd (index, two);
        }
    }

    const auto zero = _mm_setzero_ps();
    const auto one = _mm_set1_ps (1.0f);
    const auto spread = _mm_set1_ps (spreadCycles);
    const auto unspread = spreadCycles == 0.0f;
    int r = 0;

    for (; r + 4 <= k; r += 4)
    {
        // p + 1 below 0, p - 1 from 1 up, else p: the same results as spreadPhase.
        const auto phases = _mm_loadu_ps (left + r);
        const auto p = _mm_add_ps (phases, spread);
        const auto wrapped = _mm_sub_ps (_mm_add_ps (p, _mm_and_ps (_mm_cmplt_ps (p, zero), one)),
                                         _mm_and_ps (_mm_cmpge_ps (p, one), one));
        _mm_storeu_ps (right + r, unspread ? phases : wrapped);
    }

    for (; r < k; ++r)
        right[r] = spreadPhase (left[r], spreadCycles);
#else
    (void) end;
#endif

    for (; k < length; ++k)
    {
        const auto p = start + (double) k * increment;
        left[k] = syncFraction (p, syncWholeCycles (p, increment));
        right[k] = spreadPhase (left[k], spreadCycles);
    }
}

// Phases of one run of the one-shot cycle from `start`, advancing by `increment` per sample and
// holding at the cycle's end.
inline void fillOneShotRun (double start, double increment, float* phases, int length) noexcept
{
    int k = 0;

#if DUNMO_SSE2
    // min (p, 1) is p < 1 ? p : 1, lane by lane.
    const auto first = _mm_set1_pd (start);
    const auto step = _mm_set1_pd (increment);
    const auto one = _mm_set1_pd (1.0);
    const auto two = _mm_set1_pd (2.0);
    auto index = _mm_setr_pd (0.0, 1.0);

    for (; k + 4 <= length; k += 4)
    {
        const auto lower = _mm_cvtpd_ps (_mm_min_pd (_mm_add_pd (first, _mm_mul_pd (index, step)), one));
        index = _mm_add_pd (index, two);
        const auto upper = _mm_cvtpd_ps (_mm_min_pd (_mm_add_pd (first, _mm_mul_pd (index, step)), one));
        index = _mm_add_pd (index, two);
        _mm_storeu_ps (phases + k, _mm_movelh_ps (lower, upper));
    }
#endif

    for (; k < length; ++k)
    {
        const auto p = start + (double) k * increment;
        phases[k] = (float) (p < 1.0 ? p : 1.0);
    }
}

// The one-shot cycle (MIDI and Audio) over a run of samples. `arrivals` holds, in order, the
// samples of the run at which triggers arrive; arrival i sets the restart `delayOf (i)` samples
// later, replacing any restart still pending, and a pending restart counts down across runs.
// Between restarts the phases are filled a stretch at a time, so only the events are handled one
// by one.
template <typename DelayOf>
inline void oneShotPhases (double& phase, int& pending, const int* arrivals, int arrivalCount, DelayOf delayOf, double increment,
                           float* phases, int length) noexcept
{
    int next = 0;

    for (int k = 0; k < length;)
    {
        while (next < arrivalCount && arrivals[next] <= k)
        {
            pending = delayOf (next);
            ++next;
        }

        if (pending == 0)
        {
            phase = 0.0;
            pending = -1;
        }

        // The stretch ends at the next arrival or where the pending restart falls due.
        auto end = length;
        if (next < arrivalCount)
            end = std::min (end, arrivals[next]);
        if (pending > 0)
            end = std::min (end, k + pending);

        const auto count = end - k;
        fillOneShotRun (phase, increment, phases + k, count);

        if (phase < 1.0)
            phase = std::min (1.0, phase + (double) count * increment);
        if (pending > 0)
            pending -= count;

        k = end;
    }
}

// The same with one delay for every arrival.
inline void oneShotPhases (double& phase, int& pending, const int* arrivals, int arrivalCount, int delay, double increment,
                           float* phases, int length) noexcept
{
    oneShotPhases (
        phase, pending, arrivals, arrivalCount, [delay] (int) { return delay; }, increment, phases, length);
}

// Swing: bends the phases of a pair of cycles (0..1 over the pair, `pairOffset` + half a cycle's
// phase) into the phases of its two cycles, the first taking `firstShare` of the pair and the
// second the rest.
inline void swingPhases (float* phases, int length, float pairOffset, float firstShare) noexcept
{
    const auto first = 1.0f / firstShare;
    const auto second = 1.0f / (1.0f - firstShare);
    // Rounding must not reach 1, which is the next cycle's start.
    constexpr auto belowOne = 0.99999994f;

    int k = 0;

#if DUNMO_SSE2
    // The same operations four at a time: the compiler leaves the select below scalar.
    const auto share = _mm_set1_ps (firstShare);
    const auto firstScale = _mm_set1_ps (first);
    const auto secondScale = _mm_set1_ps (second);
    const auto ceiling = _mm_set1_ps (belowOne);
    const auto offset = _mm_set1_ps (pairOffset);
    const auto half = _mm_set1_ps (0.5f);

    for (; k + 4 <= length; k += 4)
    {
        const auto p = _mm_add_ps (offset, _mm_mul_ps (half, _mm_loadu_ps (phases + k)));
        const auto inFirst = _mm_cmplt_ps (p, share);
        const auto bent = _mm_or_ps (_mm_and_ps (inFirst, _mm_mul_ps (p, firstScale)),
                                     _mm_andnot_ps (inFirst, _mm_mul_ps (_mm_sub_ps (p, share), secondScale)));
        _mm_storeu_ps (phases + k, _mm_min_ps (bent, ceiling));
    }
#endif

    for (; k < length; ++k)
    {
        const auto p = pairOffset + 0.5f * phases[k];
        phases[k] = std::min (belowOne, p < firstShare ? p * first : (p - firstShare) * second);
    }
}

// Which cycles swing pairs. Pairs restart with each bar that holds at least two cycles: the first
// cycle starting at or after the bar line begins a pair, and a last cycle left without a partner
// before the next bar's first one plays straight. Cycles that run over bar lines, or bars too short
// for a pair, pair from the clock's zero. Only the clock's cycle count decides, so where a pair
// starts does not depend on how the blocks fall, and no cycle is ever cut short.
struct SwingPairs
{
    enum Role
    {
        firstOfPair,
        secondOfPair,
        unpaired
    };

    // A bar line and the bars' length, in cycles; a length below two cycles pairs from zero.
    double barStart = 0.0, barLength = 0.0;

    Role roleOf (double cycle) const noexcept
    {
        // Bar lines a rounding away from a cycle start are on it.
        constexpr auto nearlyWhole = 1.0e-9;
        auto isOdd = [] (double whole) { return whole - 2.0 * floorOf (0.5 * whole) == 1.0; };

        if (! (std::abs (cycle) < 4503599627370496.0))
            return unpaired;

        if (! (barLength >= 2.0 - nearlyWhole))
            return isOdd (cycle) ? secondOfPair : firstOfPair;

        const auto line = barStart + floorOf ((cycle - barStart) / barLength + nearlyWhole) * barLength;
        const auto first = -floorOf (nearlyWhole - line);
        const auto nextFirst = -floorOf (nearlyWhole - line - barLength);

        if (isOdd (cycle - first))
            return secondOfPair;

        return cycle + 1.0 < nextFirst ? firstOfPair : unpaired;
    }

    // The last cycle asked about and its role: a cycle spans many runs of samples.
    struct Memo
    {
        double cycle = -1.0e300;
        Role role = unpaired;
    };

    Role roleOf (double cycle, Memo& memo) const noexcept
    {
        if (cycle != memo.cycle)
            memo = { cycle, roleOf (cycle) };
        return memo.role;
    }
};

// Bends one cycle's phases (0..1) by its role in a swung pair; an unpaired cycle stays straight.
inline void swingCyclePhases (float* phases, int length, SwingPairs::Role role, float firstShare) noexcept
{
    if (role != SwingPairs::unpaired && length > 0)
        swingPhases (phases, length, role == SwingPairs::secondOfPair ? 0.5f : 0.0f, firstShare);
}

// Swing over a run of Sync phases whose first sample is in cycle `firstCycle`: each cycle is
// bent by its role. A phase below the one before it starts the next cycle, as syncPhases counts.
inline void swingRun (float* phases, int length, double firstCycle, const SwingPairs& pairs, float firstShare,
                      SwingPairs::Memo& memo) noexcept
{
    // Most runs lie within one cycle: a pass that vectorises finds out.
    auto wraps = false;
    for (int k = 1; k < length; ++k)
        wraps |= phases[k] < phases[k - 1];

    int from = 0;

    for (int k = 1; wraps && k < length; ++k)
    {
        if (phases[k] < phases[k - 1])
        {
            swingCyclePhases (phases + from, k - from, pairs.roleOf (firstCycle, memo), firstShare);
            firstCycle += 1.0;
            from = k;
        }
    }

    swingCyclePhases (phases + from, length - from, pairs.roleOf (firstCycle, memo), firstShare);
}

// The first sample at or after `from` where a cycle starts: where the phase falls below the one
// before it (`previous` for the first sample). `length` where none does.
inline int firstCycleStart (const float* phases, int length, float previous, int from) noexcept
{
    for (int k = from; k < length; ++k)
        if (phases[k] < (k == 0 ? previous : phases[k - 1]))
            return k;

    return length;
}
} // namespace PumpDsp
