#pragma once

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define DUNMO_SSE2 1
#else
    #define DUNMO_SSE2 0
#endif

// The engine's per-sample and per-block arithmetic, as plain functions that tests can drive
// without a host.
namespace PumpDsp
{
// -100 dB and below stand for silence in both directions.
inline float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

inline float gainToDecibels (float gain) noexcept
{
    return gain > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

// One-pole follower coefficient for a time constant in milliseconds; tiny times follow at once.
inline float smoothingCoefficient (float smoothMs, float sampleRate) noexcept
{
    return smoothMs < 0.05f ? 1.0f : 1.0f - std::exp (-1.0f / (sampleRate * smoothMs * 0.001f));
}

// Linear interpolation in a 1025-entry table; phase 1 reads the last entry exactly.
inline float lookupCurve (const float* table, float phase) noexcept
{
    // Written so that a NaN phase reads entry 0 instead of indexing outside the table.
    phase = phase > 0.0f ? (phase < 1.0f ? phase : 1.0f) : 0.0f;
    const auto position = phase * 1024.0f;
    const auto i = std::min ((int) position, 1023);
    return table[i] + (table[i + 1] - table[i]) * (position - (float) i);
}

// Depth scales the dip below unity.
inline float targetGain (float curveValue, float depthFraction) noexcept
{
    return 1.0f - (1.0f - curveValue) * depthFraction;
}

// The one-pole gain follower of both channels over a run of targets, replaced in place by the
// smoothed gains, g += (t - g) c, eight samples per step.
//
// From the gain g before a step, the k-th gain of the step is g + T_k - g S_k, where T_k is the
// running one-pole sum of c t over the step's targets (no chain between steps) and
// S_k = c (1 + a + ... + a^(k-1)), a = 1 - c, the same sum for a constant 1. Both sums use the same
// c and a, so a settled gain stays exactly where the one-sample rule leaves it; the form
// g a^k + T_k would let the rounding of a move the settled gain by up to 1e-4 at long smoothing
// times. The chain between steps is one multiply and two adds per eight samples.
struct GainSmoother
{
    float coefficient;
    float left;
    float right;

    // S_1 .. S_8 and a^1 .. a^4 for the coefficient.
    struct Sums
    {
        alignas (32) float s[8];
        alignas (16) float powers[4];

        explicit Sums (float c) noexcept
        {
            const auto a = 1.0 - (double) c;
            double sum = 0.0, power = 1.0;
            for (int k = 0; k < 8; ++k)
            {
                sum += power;
                power *= a;
                s[k] = (float) ((double) c * sum);
            }

            const auto af = 1.0f - c;
            powers[0] = af;
            powers[1] = af * af;
            powers[2] = powers[1] * af;
            powers[3] = powers[2] * af;
        }
    };

    void process (float* targetsLeft, float* targetsRight, int length) noexcept
    {
        const auto c = coefficient;
        int k = 0;

#if DUNMO_SSE2
        if (length >= 8)
        {
            const Sums sums (c);
            const auto cc = _mm_set1_ps (c);
            const auto a1 = _mm_set1_ps (sums.powers[0]);
            const auto a2 = _mm_set1_ps (sums.powers[1]);
            const auto powers = _mm_load_ps (sums.powers);
            const auto s14 = _mm_load_ps (sums.s);
            const auto s58 = _mm_load_ps (sums.s + 4);

            // The running sums of c t over four targets: [u0, a u0 + u1, ..., a^3 u0 + ... + u3].
            auto prefix = [&] (const float* t)
            {
                const auto u = _mm_mul_ps (cc, _mm_loadu_ps (t));
                const auto p = _mm_add_ps (u, _mm_mul_ps (a1, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (u), 4))));
                return _mm_add_ps (p, _mm_mul_ps (a2, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (p), 8))));
            };

            auto channel = [&] (float* t, __m128 g)
            {
                const auto t14 = prefix (t);
                const auto t58 = _mm_add_ps (prefix (t + 4), _mm_mul_ps (powers, _mm_shuffle_ps (t14, t14, _MM_SHUFFLE (3, 3, 3, 3))));
                const auto g14 = _mm_add_ps (g, _mm_sub_ps (t14, _mm_mul_ps (g, s14)));
                const auto g58 = _mm_add_ps (g, _mm_sub_ps (t58, _mm_mul_ps (g, s58)));
                _mm_storeu_ps (t, g14);
                _mm_storeu_ps (t + 4, g58);
                return _mm_shuffle_ps (g58, g58, _MM_SHUFFLE (3, 3, 3, 3));
            };

            auto gl = _mm_set1_ps (left);
            auto gr = _mm_set1_ps (right);

            for (; k + 8 <= length; k += 8)
            {
                gl = channel (targetsLeft + k, gl);
                gr = channel (targetsRight + k, gr);
            }

            left = _mm_cvtss_f32 (gl);
            right = _mm_cvtss_f32 (gr);
        }
#endif

        for (; k < length; ++k)
        {
            left += (targetsLeft[k] - left) * c;
            right += (targetsRight[k] - right) * c;
            targetsLeft[k] = left;
            targetsRight[k] = right;
        }
    }
};

inline void smoothGains (GainSmoother& smoother, float* targetsLeft, float* targetsRight, int length) noexcept
{
    smoother.process (targetsLeft, targetsRight, length);
}

inline float mixDryWet (float dry, float wet, float mixFraction) noexcept
{
    return dry + (wet - dry) * mixFraction;
}

// Applies a run of gains to one channel, mixed with the dry signal.
inline void applyGains (float* __restrict io, const float* __restrict gains, float mixFraction, int length) noexcept
{
    for (int k = 0; k < length; ++k)
        io[k] = mixDryWet (io[k], io[k] * gains[k], mixFraction);
}

// The same with the signal split into bands: the pumped band takes the gains, the other passes at
// unity, and the sum is mixed with the dry signal.
inline void applyBandGains (float* __restrict io, const float* __restrict pumped, const float* __restrict other,
                            const float* __restrict gains, float mixFraction, int length) noexcept
{
    for (int k = 0; k < length; ++k)
        io[k] = mixDryWet (io[k], pumped[k] * gains[k] + other[k], mixFraction);
}

// The output trim: a gain that glides linearly to each new setting over a fixed number of samples
// and is applied to both channels in place. It keeps no buffer, so a block of any length needs
// no more memory or stack than a short one.
struct GainRamp
{
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    int remaining = 0;
    int rampSamples = 0;

    // Sets the glide length and puts the gain at `gain` at once, with no glide pending.
    void prepare (double sampleRate, double rampSeconds, float gain) noexcept
    {
        rampSamples = (int) std::floor (rampSeconds * sampleRate);
        current = target = gain;
        remaining = 0;
        step = 0.0f;
    }

    // A new setting starts a glide from where the gain is now; the same setting changes nothing.
    void setTarget (float gain) noexcept
    {
        if (gain == target)
            return;

        target = gain;

        if (rampSamples <= 0)
        {
            current = gain;
            remaining = 0;
            return;
        }

        remaining = rampSamples;
        step = (target - current) / (float) remaining;
    }

    bool isGliding() const noexcept { return remaining > 0; }

    // Each sample of the glide moves the gain by one step, and its last lands on the target exactly.
    void process (float* left, float* right, int length) noexcept
    {
        int k = 0;

        for (; k < length && remaining > 0; ++k)
        {
            --remaining;
            current = remaining > 0 ? current + step : target;
            left[k] *= current;
            right[k] *= current;
        }

        // A settled unity gain would multiply every sample by exactly 1.
        if (k == length || target == 1.0f)
            return;

        const auto gain = target;
        for (int i = k; i < length; ++i)
            left[i] *= gain;
        for (int i = k; i < length; ++i)
            right[i] *= gain;
    }
};

// The largest magnitude in a run of samples, 0 for an empty run.
inline float peakMagnitude (const float* samples, int length) noexcept
{
    auto peak = 0.0f;
    int k = 0;

#if DUNMO_SSE2
    // Four running maxima side by side; a magnitude is the sample with its sign bit cleared.
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto a = _mm_setzero_ps(), b = _mm_setzero_ps();

    for (; k + 8 <= length; k += 8)
    {
        a = _mm_max_ps (a, _mm_and_ps (_mm_loadu_ps (samples + k), magnitude));
        b = _mm_max_ps (b, _mm_and_ps (_mm_loadu_ps (samples + k + 4), magnitude));
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (a, b));
    peak = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
#endif

    for (; k < length; ++k)
        peak = std::max (peak, std::abs (samples[k]));

    return peak;
}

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

// The lookup table's intervals, each as its start value and its slope to the next entry:
// value + slope * fraction is exactly the interpolation of lookupCurve.
inline constexpr int curveSegmentCount = 1024;
inline constexpr int segmentWindow = 8;

struct CurveSegments
{
    // (value, slope) pairs: one load per lookup for the SSE2 kernels.
    alignas (16) float pairs[2 * curveSegmentCount];
    // The same, split into values and slopes and padded so that a window of eight entries from any
    // interval stays inside: the AVX2 kernels look up within such a window with one permute.
    alignas (32) float values[curveSegmentCount + segmentWindow];
    alignas (32) float slopes[curveSegmentCount + segmentWindow];

    void fill (const float* table) noexcept
    {
        for (int i = 0; i < curveSegmentCount; ++i)
        {
            values[i] = pairs[2 * i] = table[i];
            slopes[i] = pairs[2 * i + 1] = table[i + 1] - table[i];
        }

        for (int i = curveSegmentCount; i < curveSegmentCount + segmentWindow; ++i)
        {
            values[i] = table[curveSegmentCount];
            slopes[i] = 0.0f;
        }
    }
};

// Target gains of a run of phases: the table lookup and the depth scaling.
inline void targetGains (const float* table, const CurveSegments& segments, const float* phases, float* targets, int length,
                         float depthFraction) noexcept
{
    int k = 0;

#if DUNMO_SSE2
    // Four lookups at a time; the same arithmetic as lookupCurve, lane by lane.
    const auto zero = _mm_setzero_ps();
    const auto one = _mm_set1_ps (1.0f);
    const auto scale = _mm_set1_ps (1024.0f);
    const auto lastInterval = _mm_set1_ps (1023.0f);
    const auto depth = _mm_set1_ps (depthFraction);

    auto pairAt = [&segments] (int i) { return reinterpret_cast<const __m64*> (segments.pairs + 2 * i); };

    for (; k + 4 <= length; k += 4)
    {
        // max first: a NaN phase becomes 0, as in lookupCurve.
        const auto phase = _mm_min_ps (_mm_max_ps (_mm_loadu_ps (phases + k), zero), one);
        const auto position = _mm_mul_ps (phase, scale);
        const auto i = _mm_cvttps_epi32 (_mm_min_ps (position, lastInterval));
        const auto fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (i));

        const auto i0 = _mm_cvtsi128_si32 (i);
        const auto i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, 0x55));
        const auto i2 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, 0xaa));
        const auto i3 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, 0xff));
        const auto pairs01 = _mm_loadh_pi (_mm_loadl_pi (zero, pairAt (i0)), pairAt (i1));
        const auto pairs23 = _mm_loadh_pi (_mm_loadl_pi (zero, pairAt (i2)), pairAt (i3));
        const auto values = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
        const auto slopes = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));

        const auto value = _mm_add_ps (values, _mm_mul_ps (slopes, fraction));
        _mm_storeu_ps (targets + k, _mm_sub_ps (one, _mm_mul_ps (_mm_sub_ps (one, value), depth)));
    }
#else
    (void) segments;
#endif

    for (; k < length; ++k)
        targets[k] = targetGain (lookupCurve (table, phases[k]), depthFraction);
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

struct KickCoefficients
{
    float low = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float threshold = 0.0f;
    int holdSamples = 0;
    // The low cut's coefficient; 0 where the detector has none.
    float highPass = 0.0f;
    // Below this the envelope counts as quiet: the start of its last rise from here is taken as
    // the kick's onset.
    float floor = 0.0f;
};

// A one-pole section's coefficient for a cutoff. At the detector's own 200 Hz the product is the
// exact constant the detector has always used, so its band stays sample-identical.
inline float onePoleCoefficient (float cutoffHz, double sampleRate) noexcept
{
    return 1.0f - std::exp (-1256.637f * (cutoffHz / 200.0f) / (float) sampleRate);
}

// The detector's band runs from `lowCutHz` (0 or below: no low cut) to `highCutHz`.
inline KickCoefficients kickCoefficients (double sampleRate, float thresholdDb, float highCutHz = 200.0f, float lowCutHz = 0.0f,
                                          float holdMs = 60.0f) noexcept
{
    const auto sr = (float) sampleRate;
    const auto threshold = decibelsToGain (thresholdDb);
    return { onePoleCoefficient (highCutHz, sampleRate),
             1.0f - std::exp (-1.0f / (sr * 0.0005f)),
             1.0f - std::exp (-1.0f / (sr * 0.05f)),
             threshold,
             (int) (sampleRate * ((double) holdMs / 1000.0)),
             lowCutHz > 0.0f ? onePoleCoefficient (lowCutHz, sampleRate) : 0.0f,
             threshold * 0.125f };
}

// Everything the detector carries from sample to sample.
struct KickDetectorState
{
    float low1 = 0.0f, low2 = 0.0f, envelope = 0.0f;
    bool armed = true;
    int hold = 0;
    // The low cut's sections.
    float high1 = 0.0f, high2 = 0.0f;
    // Samples since the envelope last rose out of quiet, and the loudest input since then.
    int rising = 0;
    float peak = 0.0f;
    // The loudest input of the current stretch of the onset's lag and of the stretch before it,
    // and the samples in the current one: a kick's attack comes before its envelope rises.
    float recentPeak = 0.0f, earlierPeak = 0.0f;
    int recentSamples = 0;
    // The last kick's note, while it waits for its restart and for its level window to close:
    // samples left of each, and its loudest input so far (no note waits while `noteWait` < 0).
    int noteWait = -1, noteWindow = 0;
    float notePeak = 0.0f;

    bool isFinite() const noexcept
    {
        return std::isfinite (low1) && std::isfinite (low2) && std::isfinite (envelope) && std::isfinite (high1)
               && std::isfinite (high2) && std::isfinite (peak) && std::isfinite (notePeak) && std::isfinite (recentPeak)
               && std::isfinite (earlierPeak);
    }
};

// The low cut ahead of the detector: two one-pole high-pass sections, 12 dB per octave.
inline float kickLowCut (float x, float coefficient, float& state1, float& state2) noexcept
{
    state1 += (x - state1) * coefficient;
    const auto once = x - state1;
    state2 += (once - state2) * coefficient;
    return once - state2;
}

// One detector step on the mono source sample; true when a kick fires.
inline bool kickDetectorStep (float x, const KickCoefficients& k, float& low1, float& low2, float& envelope,
                              bool& armed, int& hold) noexcept
{
    low1 += (x - low1) * k.low;
    low2 += (low1 - low2) * k.low;

    const auto r = std::abs (low2);
    envelope += (r - envelope) * (r > envelope ? k.attack : k.release);

    bool fired = false;

    if (armed && hold <= 0 && envelope > k.threshold)
    {
        fired = true;
        armed = false;
        hold = k.holdSamples;
    }

    if (! armed && envelope < k.threshold * 0.5f)
        armed = true;

    if (hold > 0)
        --hold;

    return fired;
}

// Velocity of a kick note from its peak level: 0 dBFS plays 127, and each 48 dB below it takes
// the full range.
inline int kickVelocity (float peak) noexcept
{
    const auto level = 127.0f * (1.0f + gainToDecibels (peak) / 48.0f);
    return level >= 127.0f ? 127 : (level > 1.0f ? (int) (level + 0.5f) : 1);
}

// Samples for a one-pole smoother of coefficient `c` to cover half of a step.
inline int smoothingHalfSamples (float c) noexcept
{
    return c >= 1.0f || c <= 0.0f ? 0 : (int) (std::log (0.5f) / std::log1p (-c) + 0.5f);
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

// Left and right into mid (L + R) / 2 and side (L - R) / 2, in place, and back. A signal that is
// pure mid or pure side goes there and back unchanged.
inline void encodeMidSide (float* __restrict left, float* __restrict right, int length) noexcept
{
    for (int k = 0; k < length; ++k)
    {
        const auto l = left[k], r = right[k];
        left[k] = (l + r) * 0.5f;
        right[k] = (l - r) * 0.5f;
    }
}

inline void decodeMidSide (float* __restrict mid, float* __restrict side, int length) noexcept
{
    for (int k = 0; k < length; ++k)
    {
        const auto m = mid[k], s = side[k];
        mid[k] = m + s;
        side[k] = m - s;
    }
}

// Delta, where the whole signal pumps: what the pump took away from the dry signal.
inline void subtractFrom (const float* __restrict dry, float* __restrict io, int length) noexcept
{
    for (int k = 0; k < length; ++k)
        io[k] = dry[k] - io[k];
}

// Delta with the band split: the dry path is the unpumped bands' sum, mixed as the pumped one was.
inline void bandDelta (const float* __restrict dry, const float* __restrict low, const float* __restrict high, float mixFraction,
                       float* __restrict io, int length) noexcept
{
    for (int k = 0; k < length; ++k)
        io[k] = mixDryWet (dry[k], low[k] + high[k], mixFraction) - io[k];
}

// The bypass crossfade: `fade` (0 the processed signal, 1 the dry one) moves by `step` a sample
// towards `target`; returns where it ended. Bypassed through, the dry signal comes out bit for bit.
inline float crossfadeToDry (float* __restrict left, float* __restrict right, const float* __restrict dryLeft,
                             const float* __restrict dryRight, float fade, float target, float step, int length) noexcept
{
    if (fade >= 1.0f && target >= 1.0f)
    {
        std::copy (dryLeft, dryLeft + length, left);
        std::copy (dryRight, dryRight + length, right);
        return 1.0f;
    }

    for (int k = 0; k < length; ++k)
    {
        fade = target > fade ? std::min (target, fade + step) : std::max (target, fade - step);
        left[k] += (dryLeft[k] - left[k]) * fade;
        right[k] += (dryRight[k] - right[k]) * fade;
    }

    return fade;
}

// A delay line over a power-of-two ring the caller owns; delays up to the ring's size less one.
struct DelayRing
{
    float* data = nullptr;
    int mask = 0;
    int write = 0;

    // Each sample goes in and the one `delay` samples older comes out, as if one sample at a time;
    // `delay` is at most `mask`.
    void process (float* io, int length, int delay) noexcept
    {
        const auto size = mask + 1;
        const auto from = (write - delay) & mask;

        // Almost every call: all of it comes from the ring, and the span read and the span written
        // neither wrap nor meet, so the input can go in before the output comes out.
        if (length <= delay && from + length <= size && write + length <= size
            && (from + length <= write || write + length <= from))
        {
            std::copy (io, io + length, data + write);
            std::copy (data + from, data + from + length, io);
            write = (write + length) & mask;
            return;
        }

        processInRuns (io, length, delay);
    }

    // Only writes: keeps the line's history current while its output is not wanted.
    void push (const float* in, int length) noexcept
    {
        const auto size = mask + 1;

        // Only the last ring's worth survives, at the places the one-sample rule leaves it.
        if (length > size)
        {
            write = (write + length - size) & mask;
            in += length - size;
            length = size;
        }

        const auto first = std::min (length, size - write);
        std::copy (in, in + first, data + write);
        std::copy (in + first, in + length, data);
        write = (write + length) & mask;
    }

    void fill (float value) noexcept
    {
        if (data != nullptr)
            std::fill (data, data + mask + 1, value);

        write = 0;
    }

    void clear() noexcept
    {
        fill (0.0f);
    }

private:
    // The longest run taken at once: what the ring hands out is kept on the stack meanwhile.
    static constexpr int runLength = 64;

    // Any delay, length and place in the ring, a run at a time: a sample older than the run comes
    // from the ring, a newer one straight from the run's own input.
    void processInRuns (float* io, int length, int delay) noexcept
    {
        for (int start = 0; start < length; start += runLength)
        {
            const auto n = std::min (runLength, length - start);
            auto* run = io + start;
            const auto fromRing = std::min (n, delay);
            float held[runLength];

            // Read before the run is written: near a full ring's delay, the two overlap.
            copyOut ((write - delay) & mask, held, fromRing);
            push (run, n);

            if (fromRing > 0)
            {
                std::copy_backward (run, run + n - fromRing, run + n);
                std::copy (held, held + fromRing, run);
            }
        }
    }

    // `count` samples from `from` on, wrapping at the ring's end; `count` is at most the ring.
    void copyOut (int from, float* out, int count) const noexcept
    {
        const auto first = std::min (count, mask + 1 - from);
        std::copy (data + from, data + from + first, out);
        std::copy (data, data + count - first, out + first);
    }
};
} // namespace PumpDsp
