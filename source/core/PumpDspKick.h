#pragma once

#include "PumpDspGains.h"

// The detector's chain from sample to sample is its cost: packing its two filter sections into
// one vector register, as the compiler's straight-line vectoriser may, only lengthens it. The loop
// starts on a cache line, so that how its lines fall does not depend on the code placed before it.
#if defined(__GNUC__) && ! defined(__clang__)
    #define DUNMO_SCALAR_LOOP __attribute__ ((optimize ("no-tree-slp-vectorize"), aligned (64)))
#elif defined(__clang__)
    #define DUNMO_SCALAR_LOOP __attribute__ ((aligned (64)))
#else
    #define DUNMO_SCALAR_LOOP
#endif

// The kick detector: its band, envelope, hold and the velocity of its notes.
namespace PumpDsp
{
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
        return std::isfinite (low1) && std::isfinite (low2) && std::isfinite (envelope) && std::isfinite (high1) && std::isfinite (high2) && std::isfinite (peak) && std::isfinite (notePeak) && std::isfinite (recentPeak) && std::isfinite (earlierPeak);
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

// One detector step on the mono trigger source with the low cut, the onset and level tracking and
// what the detector hears. Returns whether a kick fired. `onsetLag` is how many samples the
// envelope leaves quiet after a kick's true onset.
inline bool trackedKickStep (float x, const KickCoefficients& k, int onsetLag, KickDetectorState& d, float& heard) noexcept
{
    if (k.highPass > 0.0f)
        x = kickLowCut (x, k.highPass, d.high1, d.high2);

    const auto fired = kickDetectorStep (x, k, d.low1, d.low2, d.envelope, d.armed, d.hold);
    heard = d.low2;

    const auto magnitude = std::abs (x);

    // The loudest input of the last one or two onset lags, kept in stretches of that length: a
    // beater's click is often the kick's peak, and it is over before the low band has risen.
    d.recentPeak = std::max (d.recentPeak, magnitude);
    if (++d.recentSamples >= onsetLag)
    {
        d.earlierPeak = d.recentPeak;
        d.recentPeak = 0.0f;
        d.recentSamples = 0;
    }

    if (d.envelope < k.floor)
    {
        d.rising = 0;
        d.peak = 0.0f;
    }
    else
    {
        // Rising out of quiet: the kick's level counts from its true onset.
        if (d.rising == 0)
            d.peak = std::max ({ d.earlierPeak, d.recentPeak, magnitude });

        ++d.rising;
        d.peak = std::max (d.peak, magnitude);
    }

    return fired;
}

// Where a kick's restart goes after its detection: as far ahead of the delayed kick as the dip
// needs to be half down at its onset, never before the detection itself. With no lookahead that
// is at once, as it always was.
inline int kickRestartDelay (int lookahead, int lead, int rising, int triggerDelay) noexcept
{
    return triggerDelay + std::max (0, lookahead - lead - rising);
}

// A kick note's velocity is the kick's peak over this long from its onset, whatever the block
// size or lookahead; the note goes out at the kick's restart, or when this window closes if that
// is later.
inline constexpr double kickNoteWindowSeconds = 0.01;

// The envelope leaves quiet this long after a kick's true onset (the band filter's and the
// envelope's own rise), so the onset is taken as that much before.
inline constexpr double kickOnsetLagSeconds = 0.0012;

// One sample of the pending kick note, handing each note due here to `send` with its peak: a note
// still waiting when the next kick fires goes out at once, and a note goes out once its restart
// has come and its level window has closed (at the kick's own sample where neither waits).
template <typename Send>
inline void kickNoteStep (KickDetectorState& d, bool fired, int restartDelay, int windowSamples, Send&& send) noexcept
{
    if (fired)
    {
        if (d.noteWait >= 0)
            send (d.notePeak);

        d.noteWait = restartDelay;
        d.noteWindow = std::max (0, windowSamples - d.rising);
        d.notePeak = d.peak;
    }
    else if (d.noteWait < 0)
    {
        return;
    }
    else
    {
        if (d.noteWindow > 0)
        {
            d.notePeak = std::max (d.notePeak, d.peak);
            --d.noteWindow;
        }

        if (d.noteWait > 0)
            --d.noteWait;
    }

    if (d.noteWait == 0 && d.noteWindow == 0)
    {
        d.noteWait = -1;
        send (d.notePeak);
    }
}
} // namespace PumpDsp
