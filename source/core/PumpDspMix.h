#pragma once

#include "PumpDspBase.h"

// Mixing the pumped signal: mid and side, delta and the bypass crossfade.
namespace PumpDsp
{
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
} // namespace PumpDsp
