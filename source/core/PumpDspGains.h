#pragma once

#include "PumpDspBase.h"

// Levels and gains: decibels, the curve lookup, the gain follower, applying gains and the trim.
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
} // namespace PumpDsp
