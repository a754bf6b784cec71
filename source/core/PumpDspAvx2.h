#pragma once

#include "PumpDsp.h"

// Eight-lane forms of the engine's kernels for processors with AVX2 and FMA. They are compiled
// beside the SSE2 forms (which stay the baseline) and chosen once at run time, so the plug-in still
// loads on any x86-64 processor.
#if DUNMO_SSE2 && defined(__GNUC__)
    #include <immintrin.h>
    #define DUNMO_AVX2 1
    #define DUNMO_AVX2_TARGET __attribute__ ((target ("avx2,fma")))
#else
    #define DUNMO_AVX2 0
#endif

namespace PumpDsp::Avx2
{
#if DUNMO_AVX2
namespace detail
{
    // The samples left over after the eight-lane steps take the SSE2 forms, compiled as such. Inlined
    // into the eight-lane functions they would be compiled for FMA, and whether the compiler inlines
    // them depends on what else the file holds: the same samples could then round differently from
    // one build to the next.
    [[gnu::noinline]] inline void baselineTargetGains (const float* table, const CurveSegments& segments, const float* phases,
                                                       float* targets, int length, float depthFraction) noexcept
    {
        PumpDsp::targetGains (table, segments, phases, targets, length, depthFraction);
    }

    [[gnu::noinline]] inline void baselineSmoothGains (GainSmoother& smoother, float* targetsLeft, float* targetsRight,
                                                       int length) noexcept
    {
        smoother.process (targetsLeft, targetsRight, length);
    }
} // namespace detail

// True when the processor and the operating system support AVX2 and FMA.
inline bool available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

// targetGains, eight phases at a time. Phases that follow each other closely (every clocked run,
// whatever the rate, at common sample rates) fall within eight consecutive intervals, so one permute
// of a window of values and one of slopes replace eight separate loads; other runs gather.
DUNMO_AVX2_TARGET inline void targetGains (const float* table, const CurveSegments& segments, const float* phases,
                                           float* targets, int length, float depthFraction) noexcept
{
    const auto zero = _mm256_setzero_ps();
    const auto one = _mm256_set1_ps (1.0f);
    const auto scale = _mm256_set1_ps (1024.0f);
    const auto lastInterval = _mm256_set1_ps (1023.0f);
    const auto depth = _mm256_set1_ps (depthFraction);
    const auto lastLane = _mm256_set1_epi32 (segmentWindow - 1);
    const auto zeroLane = _mm256_setzero_si256();
    int k = 0;

    for (; k + 8 <= length; k += 8)
    {
        // max first: a NaN phase becomes 0, as in lookupCurve.
        const auto phase = _mm256_min_ps (_mm256_max_ps (_mm256_loadu_ps (phases + k), zero), one);
        const auto position = _mm256_mul_ps (phase, scale);
        const auto i = _mm256_cvttps_epi32 (_mm256_min_ps (position, lastInterval));
        const auto fraction = _mm256_sub_ps (position, _mm256_cvtepi32_ps (i));

        const auto first = _mm256_castsi256_si128 (i);
        const auto offset = _mm256_sub_epi32 (i, _mm256_broadcastd_epi32 (first));
        const auto outside = _mm256_or_si256 (_mm256_cmpgt_epi32 (offset, lastLane), _mm256_cmpgt_epi32 (zeroLane, offset));

        __m256 values, slopes;

        if (_mm256_testz_si256 (outside, outside))
        {
            const auto base = _mm_cvtsi128_si32 (first);
            values = _mm256_permutevar8x32_ps (_mm256_loadu_ps (segments.values + base), offset);
            slopes = _mm256_permutevar8x32_ps (_mm256_loadu_ps (segments.slopes + base), offset);
        }
        else
        {
            values = _mm256_i32gather_ps (segments.values, i, 4);
            slopes = _mm256_i32gather_ps (segments.slopes, i, 4);
        }

        const auto value = _mm256_add_ps (values, _mm256_mul_ps (slopes, fraction));
        _mm256_storeu_ps (targets + k, _mm256_sub_ps (one, _mm256_mul_ps (_mm256_sub_ps (one, value), depth)));
    }

    detail::baselineTargetGains (table, segments, phases + k, targets + k, length - k, depthFraction);
}

namespace detail
{
    // c t of four samples of each channel as [L | R], then each half's prefix:
    // [u0, a u0 + u1, a^2 u0 + a u1 + u2, a^3 u0 + ... + u3].
    DUNMO_AVX2_TARGET inline __m256 smoothingPrefix (const float* l, const float* r, __m256 c, __m256 a, __m256 aa) noexcept
    {
        const auto u = _mm256_mul_ps (c, _mm256_set_m128 (_mm_loadu_ps (r), _mm_loadu_ps (l)));
        const auto p = _mm256_fmadd_ps (a, _mm256_castsi256_ps (_mm256_slli_si256 (_mm256_castps_si256 (u), 4)), u);
        return _mm256_fmadd_ps (aa, _mm256_castsi256_ps (_mm256_slli_si256 (_mm256_castps_si256 (p), 8)), p);
    }

    DUNMO_AVX2_TARGET inline void storeHalves (__m256 v, float* l, float* r) noexcept
    {
        _mm_storeu_ps (l, _mm256_castps256_ps128 (v));
        _mm_storeu_ps (r, _mm256_extractf128_ps (v, 1));
    }

    // Four phases from the cycle count at [index .. index + 3]: the fraction of each, as floats.
    DUNMO_AVX2_TARGET inline __m128 fractionsAt (__m256d index, __m256d step, __m256d first, __m256d snap) noexcept
    {
        const auto p = _mm256_fmadd_pd (index, step, first);
        const auto whole = _mm256_floor_pd (_mm256_add_pd (p, snap));
        return _mm256_cvtpd_ps (_mm256_max_pd (_mm256_sub_pd (p, whole), _mm256_setzero_pd()));
    }
} // namespace detail

// GainSmoother::process with both channels in one register, [L k..k+3 | R k..k+3].
DUNMO_AVX2_TARGET inline void smoothGains (GainSmoother& smoother, float* targetsLeft, float* targetsRight, int length) noexcept
{
    const auto c = smoother.coefficient;
    int k = 0;

    if (length >= 8)
    {
        const GainSmoother::Sums sums (c);
        const auto cc = _mm256_set1_ps (c);
        const auto a1 = _mm256_set1_ps (sums.powers[0]);
        const auto a2 = _mm256_set1_ps (sums.powers[1]);
        const auto powers = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (sums.powers));
        const auto s14 = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (sums.s));
        const auto s58 = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (sums.s + 4));
        auto g = _mm256_set_m128 (_mm_set1_ps (smoother.right), _mm_set1_ps (smoother.left));

        for (; k + 8 <= length; k += 8)
        {
            const auto t14 = detail::smoothingPrefix (targetsLeft + k, targetsRight + k, cc, a1, a2);
            const auto t58 = _mm256_fmadd_ps (powers, _mm256_permute_ps (t14, 0xff),
                                              detail::smoothingPrefix (targetsLeft + k + 4, targetsRight + k + 4, cc, a1, a2));
            const auto g14 = _mm256_add_ps (g, _mm256_fnmadd_ps (g, s14, t14));
            const auto g58 = _mm256_add_ps (g, _mm256_fnmadd_ps (g, s58, t58));
            detail::storeHalves (g14, targetsLeft + k, targetsRight + k);
            detail::storeHalves (g58, targetsLeft + k + 4, targetsRight + k + 4);
            g = _mm256_permute_ps (g58, 0xff);
        }

        smoother.left = _mm256_cvtss_f32 (g);
        smoother.right = _mm_cvtss_f32 (_mm256_extractf128_ps (g, 1));
    }

    // Fewer than eight left: the one-sample rule.
    detail::baselineSmoothGains (smoother, targetsLeft + k, targetsRight + k, length - k);
}

// syncPhases, four samples at a time in double precision with the processor's floor.
DUNMO_AVX2_TARGET inline void syncPhases (double positionBeats, double nudgeBeats, double cycleBeats, double beatsPerSample,
                                          float spreadCycles, float* left, float* right, int length) noexcept
{
    const auto start = syncCycleCount (positionBeats, nudgeBeats, cycleBeats);
    const auto increment = beatsPerSample / cycleBeats;
    const auto first = _mm256_set1_pd (start);
    const auto step = _mm256_set1_pd (increment);
    const auto snap = _mm256_set1_pd (increment * cycleStartSnap);
    const auto zero = _mm256_setzero_ps();
    const auto one = _mm256_set1_ps (1.0f);
    const auto spread = _mm256_set1_ps (spreadCycles);
    auto index = _mm256_setr_pd (0.0, 1.0, 2.0, 3.0);
    const auto four = _mm256_set1_pd (4.0);
    const auto unspread = spreadCycles == 0.0f;
    int k = 0;

    for (; k + 8 <= length; k += 8)
    {
        const auto lower = detail::fractionsAt (index, step, first, snap);
        const auto upper = detail::fractionsAt (_mm256_add_pd (index, four), step, first, snap);
        index = _mm256_add_pd (index, _mm256_add_pd (four, four));
        const auto phases = _mm256_set_m128 (upper, lower);
        _mm256_storeu_ps (left + k, phases);

        // p + 1 below 0, p - 1 from 1 up, else p: the same results as spreadPhase.
        const auto p = _mm256_add_ps (phases, spread);
        const auto wrapped = _mm256_sub_ps (_mm256_add_ps (p, _mm256_and_ps (_mm256_cmp_ps (p, zero, _CMP_LT_OQ), one)),
                                            _mm256_and_ps (_mm256_cmp_ps (p, one, _CMP_GE_OQ), one));
        _mm256_storeu_ps (right + k, unspread ? phases : wrapped);
    }

    for (; k < length; ++k)
    {
        const auto p = start + (double) k * increment;
        left[k] = syncFraction (p, syncWholeCycles (p, increment));
        right[k] = spreadPhase (left[k], spreadCycles);
    }
}

// applyGains and applyBandGains compiled for eight lanes.
DUNMO_AVX2_TARGET inline void applyGains (float* io, const float* gains, float mixFraction, int length) noexcept
{
    PumpDsp::applyGains (io, gains, mixFraction, length);
}

DUNMO_AVX2_TARGET inline void applyBandGains (float* io, const float* pumped, const float* other, const float* gains, float mixFraction,
                                              int length) noexcept
{
    PumpDsp::applyBandGains (io, pumped, other, gains, mixFraction, length);
}
#endif
} // namespace PumpDsp::Avx2
