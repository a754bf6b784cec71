#pragma once

#include <algorithm>
#include <cmath>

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

// Depth scales the dip below unity, then the smoothed gain follows the target.
inline float targetGain (float curveValue, float depthFraction) noexcept
{
    return 1.0f - (1.0f - curveValue) * depthFraction;
}

inline void followGain (float& gain, float target, float coefficient) noexcept
{
    gain += (target - gain) * coefficient;
}

// The one-pole gain follower of both channels over a run of targets, replaced in place by the
// smoothed gains. g += (t - g) c is rewritten as g = a g + c t with a = 1 - c, two samples per
// step, so that the serial chain is one multiply and one add per two samples; the result matches
// the one-sample form to rounding.
struct GainSmoother
{
    float coefficient;
    float left;
    float right;

    void process (float* targetsLeft, float* targetsRight, int length) noexcept
    {
        const auto c = coefficient;
        const auto a = 1.0f - c;
        const auto a2 = a * a;
        int k = 0;

        for (; k + 1 < length; k += 2)
        {
            const auto uL0 = c * targetsLeft[k], uL1 = c * targetsLeft[k + 1];
            const auto uR0 = c * targetsRight[k], uR1 = c * targetsRight[k + 1];

            targetsLeft[k] = a * left + uL0;
            targetsRight[k] = a * right + uR0;
            left = a2 * left + (a * uL0 + uL1);
            right = a2 * right + (a * uR0 + uR1);
            targetsLeft[k + 1] = left;
            targetsRight[k + 1] = right;
        }

        if (k < length)
        {
            left = a * left + c * targetsLeft[k];
            right = a * right + c * targetsRight[k];
            targetsLeft[k] = left;
            targetsRight[k] = right;
        }
    }
};

inline float mixDryWet (float dry, float wet, float mixFraction) noexcept
{
    return dry + (wet - dry) * mixFraction;
}

// std::floor for any musical position (|v| < 2^63), without a library call per sample.
inline double floorOf (double v) noexcept
{
    const auto truncated = (double) (long long) v;
    return truncated > v ? truncated - 1.0 : truncated;
}

// Phase of the musical position within a cycle (Sync), 0..1.
inline float syncPhase (double positionBeats, double nudgeBeats, double cycleBeats) noexcept
{
    const auto p = (positionBeats - nudgeBeats) / cycleBeats;
    return (float) (p - floorOf (p));
}

// The right channel runs `spreadCycles` (-0.5..0.5) ahead of the left, wrapped to 0..1. For sums in
// -0.5..1.5 these are exactly p - floor (p).
inline float spreadPhase (float phaseLeft, float spreadCycles) noexcept
{
    const auto p = phaseLeft + spreadCycles;
    return p < 0.0f ? p + 1.0f : (p >= 1.0f ? p - 1.0f : p);
}

// One-shot cycle (MIDI and Audio): counts a pending restart down, returns this sample's phase
// and advances the cycle, holding at its end.
inline float stepOneShot (double& oneShotPhase, int& pendingTriggerSamples, double phaseIncrement) noexcept
{
    if (pendingTriggerSamples == 0)
    {
        oneShotPhase = 0.0;
        pendingTriggerSamples = -1;
    }
    else if (pendingTriggerSamples > 0)
    {
        --pendingTriggerSamples;
    }

    const auto phase = (float) oneShotPhase;

    if (oneShotPhase < 1.0)
        oneShotPhase = std::min (1.0, oneShotPhase + phaseIncrement);

    return phase;
}

struct KickCoefficients
{
    float low = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float threshold = 0.0f;
    int holdSamples = 0;
};

inline KickCoefficients kickCoefficients (double sampleRate, float thresholdDb) noexcept
{
    const auto sr = (float) sampleRate;
    return { 1.0f - std::exp (-1256.637f / sr),
             1.0f - std::exp (-1.0f / (sr * 0.0005f)),
             1.0f - std::exp (-1.0f / (sr * 0.05f)),
             decibelsToGain (thresholdDb),
             (int) (sampleRate * 0.06) };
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
} // namespace PumpDsp
