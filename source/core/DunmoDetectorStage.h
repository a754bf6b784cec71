#pragma once

#include "DunmoClockStage.h"
#include "PumpDspKick.h"

#include <array>

// The kick detector of Audio mode: listens to the trigger source through its band, fires on a
// kick's rise past the threshold and holds off for the hold time, and turns each kick into a
// restart of the one-shot cycle, placed ahead of the delayed kick where there is a lookahead. It
// also gives what it hears for Listen, and each kick's note with a velocity from its level.
//
// Its state carries across prepare: a host that prepares again in the middle of a kick must not
// have it found a second time.
class DunmoDetectorStage
{
public:
    static constexpr int chunkSize = PumpDsp::chunkSize;

    // A detected kick's note: at its restart's sample in the (delayed) output of the block, or
    // later where the kick's level was still being measured, with a velocity from that level.
    struct KickRestart
    {
        int sample = 0;
        int velocity = 0;
    };
    static constexpr int maxKickRestartsPerBlock = 256;

    // What a block asks of the detector.
    struct Listening
    {
        float thresholdDb = -24.0f;
        // The detector's band; a low cut of 0 or below is none.
        float lowCutHz = 0.0f;
        float highCutHz = 200.0f;
        float holdMs = 60.0f;
        // The output is what the detector hears.
        bool listen = false;
        // The block's restarts are kept, with a velocity each.
        bool reportKicks = false;
    };

    void prepare (double sampleRate) noexcept;
    // Forgets any kick it was in.
    void reset() noexcept;

    // A block that does not detect leaves the state alone. The source is the block's, from its
    // first sample; `smoothCoefficient` is the gain follower's, whose half-way time places a
    // restart ahead of its kick.
    void startBlock (bool detecting, const float* sourceLeft, const float* sourceRight, bool sourceSilent,
                     const Listening& listening, int lookaheadSamples, float smoothCoefficient, int triggerDelaySamples) noexcept;

    bool isDetecting() const noexcept
    {
        return detecting;
    }
    bool isListening() const noexcept
    {
        return listen;
    }
    const float* getSourceLeft() const noexcept
    {
        return sourceLeft;
    }
    const float* getSourceRight() const noexcept
    {
        return sourceRight;
    }

    // The kicks found in the chunk from `chunkStart`, and what the detector heard there while
    // Listen is on.
    void process (int chunkStart, int length, DunmoClockStage::Arrivals& kicks, float* heard) noexcept
    {
        kicks.count = 0;

        if (track)
            trackedChunk (chunkStart, length, kicks, heard);
        else
            plainChunk (chunkStart, length, kicks);
    }

    void finishBlock() noexcept
    {
        // One NaN or infinite input sample would otherwise poison the state for good: the trigger
        // would stay silent until the host prepares again.
        if (detecting && ! state.isFinite())
            reset();
    }

    bool isArmed() const noexcept
    {
        return state.armed;
    }
    const KickRestart* getKickRestarts() const noexcept
    {
        return kickRestarts.data();
    }
    int getKickRestartCount() const noexcept
    {
        return kickRestartCount;
    }

private:
    DUNMO_SCALAR_LOOP void trackedChunk (int chunkStart, int length, DunmoClockStage::Arrivals& kicks, float* heard) noexcept;
    DUNMO_SCALAR_LOOP void plainChunk (int chunkStart, int length, DunmoClockStage::Arrivals& kicks) noexcept;

    double sampleRate = 44100.0;
    PumpDsp::KickDetectorState state;

    std::array<KickRestart, maxKickRestartsPerBlock> kickRestarts {};
    int kickRestartCount = 0;

    bool detecting = false;
    const float* sourceLeft = nullptr;
    const float* sourceRight = nullptr;
    PumpDsp::KickCoefficients coefficients;
    // The settings `coefficients` were worked out for, at this sample rate.
    Listening coefficientsFor;
    bool coefficientsCurrent = false;
    // Low cut, listen, onset and level tracking: the detector's slower path.
    bool track = false, listen = false, reportKicks = false;
    int lookahead = 0, triggerDelay = 0, noteWindowSamples = 0, onsetLagSamples = 1;
    // What the mono sum of the source's two channels is scaled by: a half, or 0 for silence.
    float sourceScale = 0.5f;
    // How many samples before a kick's onset the smoothed dip is half down.
    int leadSamples = 0;
};
