#include "DunmoDetectorStage.h"

void DunmoDetectorStage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    coefficientsCurrent = false;
    kickRestartCount = 0;
    noteWindowSamples = (int) std::lround (PumpDsp::kickNoteWindowSeconds * sampleRate);
    onsetLagSamples = std::max (1, (int) std::lround (PumpDsp::kickOnsetLagSeconds * sampleRate));
}

void DunmoDetectorStage::reset() noexcept
{
    state = {};
}

void DunmoDetectorStage::startBlock (bool detectingNow, const float* left, const float* right, bool sourceSilent,
                                     const Listening& listening, int lookaheadSamples, float smoothCoefficient,
                                     int triggerDelaySamples) noexcept
{
    kickRestartCount = 0;
    detecting = detectingNow;
    sourceLeft = left;
    sourceRight = right;
    sourceScale = sourceSilent ? 0.0f : 0.5f;

    if (! detecting)
    {
        listen = reportKicks = track = false;
        return;
    }

    // The band and threshold rarely move: their exponentials are worked out again only when they do.
    if (! coefficientsCurrent || listening.thresholdDb != coefficientsFor.thresholdDb || listening.highCutHz != coefficientsFor.highCutHz || listening.lowCutHz != coefficientsFor.lowCutHz || listening.holdMs != coefficientsFor.holdMs)
    {
        coefficients = PumpDsp::kickCoefficients (sampleRate, listening.thresholdDb, listening.highCutHz, listening.lowCutHz,
                                                  listening.holdMs);
        coefficientsFor = listening;
        coefficientsCurrent = true;
    }

    listen = listening.listen;
    reportKicks = listening.reportKicks;
    lookahead = lookaheadSamples;
    triggerDelay = triggerDelaySamples;
    track = (coefficients.highPass > 0.0f || listen || lookahead > 0 || reportKicks);

    // Without lookahead a restart comes at its detection, whatever the lead.
    leadSamples = lookahead > 0 ? PumpDsp::smoothingHalfSamples (smoothCoefficient) + (int) std::lround (PumpDsp::kickOnsetLagSeconds * sampleRate)
                                : 0;
}

void DunmoDetectorStage::trackedChunk (int chunkStart, int length, DunmoClockStage::Arrivals& kicks, float* heardOut) noexcept
{
    // The state and settings in locals for the loop: the arrivals and what is heard are written
    // through pointers that could alias the members, and every sample would reload and store them.
    // Restricted, the pointers let the settings stay in registers too.
    float* __restrict heard = heardOut;
    int* __restrict arrivals = kicks.at;
    int* __restrict delays = kicks.delay;
    KickRestart* __restrict notes = kickRestarts.data();
    auto d = state;
    const auto& k = coefficients;
    const auto* left = sourceLeft;
    const auto* right = sourceRight;
    const auto report = reportKicks;
    const auto lead = leadSamples, ahead = lookahead, delay = triggerDelay, window = noteWindowSamples, lag = onsetLagSamples;
    const auto scale = sourceScale;
    auto count = 0;
    auto restarts = kickRestartCount;

    for (int i = 0; i < length; ++i)
    {
        const auto j = chunkStart + i;
        const auto x = (left[j] + right[j]) * scale;
        const auto fired = PumpDsp::trackedKickStep (x, k, lag, d, heard[i]);
        auto restartDelay = 0;

        if (fired)
        {
            restartDelay = PumpDsp::kickRestartDelay (ahead, lead, d.rising, delay);
            delays[count] = restartDelay;
            arrivals[count++] = i;
        }

        if (report)
            PumpDsp::kickNoteStep (d, fired, restartDelay, window,
                                   [&] (float peak)
                                   {
                                       if (restarts < maxKickRestartsPerBlock)
                                           notes[restarts++] = { j, PumpDsp::kickVelocity (peak) };
                                   });
    }

    kicks.count = count;
    kickRestartCount = restarts;
    state = d;
}

void DunmoDetectorStage::plainChunk (int chunkStart, int length, DunmoClockStage::Arrivals& kicks) noexcept
{
    // The state in plain locals: the compiler keeps them in registers through the loop, which it
    // does not do for the members of the whole struct.
    auto low1 = state.low1, low2 = state.low2, envelope = state.envelope;
    auto armed = state.armed;
    auto hold = state.hold;
    const auto& c = coefficients;
    const auto* left = sourceLeft;
    const auto* right = sourceRight;
    const auto delay = triggerDelay;
    const auto scale = sourceScale;
    auto count = 0;

    for (int k = 0; k < length; ++k)
    {
        const auto j = chunkStart + k;
        const auto x = (left[j] + right[j]) * scale;
        if (PumpDsp::kickDetectorStep (x, c, low1, low2, envelope, armed, hold))
        {
            kicks.delay[count] = delay;
            kicks.at[count++] = k;
        }
    }

    kicks.count = count;

    state.low1 = low1;
    state.low2 = low2;
    state.envelope = envelope;
    state.armed = armed;
    state.hold = hold;
}
