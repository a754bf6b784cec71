#pragma once

#include "DunmoApplyStage.h"
#include "DunmoClockStage.h"
#include "DunmoCurveCapture.h"
#include "DunmoDelayStage.h"
#include "DunmoDetectorStage.h"
#include "DunmoGainStage.h"
#include "DunmoPhaseLevels.h"
#include "PumpDsp.h"

#include <array>
#include <vector>

// The pump itself: turns audio, trigger times and a musical position into pumped audio, block by
// block. A block runs in chunks through its stages in order: the detector finds kicks (Audio
// mode), the clock turns the position or the restarts into phases, the delay holds the audio back
// by the lookahead, the gain stage turns phases into smoothed gains, the delay holds those back
// where the clock does not look ahead, and the apply stage puts them on the audio. Each stage owns
// its state and what prepare and bypass do to it; the engine adds the phase levels and runs the
// fastest kernel set the CPU supports. It knows nothing of a host: the caller converts its parameters into Settings, its
// transport into a Position and its MIDI into trigger times, and hands over plain sample views.
//
// Everything here runs on the audio thread, except getPhaseLevels().snapshot(), which any thread
// may call.
class DunmoPumpEngine
{
public:
    using CurveTable = std::array<float, curveTableSize>;

    enum TriggerMode
    {
        syncTrigger = 0,
        midiTrigger = 1,
        audioTrigger = 2
    };

    enum BandMode
    {
        fullBand = 0,
        lowBand = 1,
        highBand = 2
    };

    enum StereoMode
    {
        stereoLeftRight = 0,
        stereoMid = 1,
        stereoSide = 2
    };

    enum class KernelSet
    {
        sse2,
        avx2
    };

    // What the parameters ask for in one block, in the units the engine works in.
    struct Settings
    {
        double cycleBeats = 1.0;
        double nudgeMs = 0.0;
        float depthFraction = 1.0f;
        float mixFraction = 1.0f;
        float smoothMs = 3.0f;
        // -0.5..0.5 of a cycle: how far the right channel runs ahead of the left in Sync.
        float spreadCycles = 0.0f;
        int triggerMode = syncTrigger;
        float thresholdDb = -24.0f;
        int bandMode = fullBand;
        float crossoverHz = 150.0f;
        float outputTrimDb = 0.0f;
        bool bypass = false;
        // The detector's band; a low cut of 0 or below is none.
        float triggerLowCutHz = 0.0f;
        float triggerHighCutHz = 200.0f;
        float triggerHoldMs = 60.0f;
        // Audio mode: the output is what the detector hears.
        bool listen = false;
        // The output is what the pump removes.
        bool delta = false;
        // Audio mode: the block's restarts are kept for getKickRestarts(), with a velocity each.
        bool reportKicks = false;
        // A cycle of a fixed time instead of `cycleBeats`: in Sync it runs on the transport's
        // seconds, and it is the one-shot's length in MIDI and Audio.
        bool freeRate = false;
        double freeLengthSeconds = 0.5;
        // 0..1: how late the second cycle of each pair starts in Sync, from none to the first
        // taking three quarters of the pair.
        float swingFraction = 0.0f;
        // What the pump shapes: both channels, or only their mid or only their side.
        int stereoMode = stereoLeftRight;
        // The slot to play, 0..slotCount - 1. A new choice waits for the next cycle start at or
        // after the block's sample `patternSlotFrom`, so no cycle is cut short.
        int patternSlot = 0;
        int patternSlotFrom = 0;
    };

    // The musical position at the block's first sample.
    using Position = DunmoClockStage::Position;

    // One block's samples. The main channels are pumped in place; the sidechain, when given, is
    // what the kick detector listens to instead of the main input. `triggerTimes` are the sample
    // offsets, in order, at which MIDI triggers arrive.
    struct Block
    {
        float* left = nullptr;
        float* right = nullptr;
        int numSamples = 0;
        const float* sidechainLeft = nullptr;
        const float* sidechainRight = nullptr;
        const int* triggerTimes = nullptr;
        int triggerCount = 0;
        // The detector hears silence: it was told to listen to a sidechain the host does not give.
        bool detectorSilent = false;
    };

    // What a block leaves for the editor, beside the output itself. A bypassed block is not pumped:
    // it reports unity gain, and its phase is the last pumped block's.
    struct Readout
    {
        bool pumped = false;
        float phase = 0.0f;
        float gain = 1.0f;
    };

    // A detected kick's note, with a velocity from its level.
    using KickRestart = DunmoDetectorStage::KickRestart;
    static constexpr int maxKickRestartsPerBlock = DunmoDetectorStage::maxKickRestartsPerBlock;

    // Curves the engine holds at once, one of which plays.
    static constexpr int slotCount = curveSlotCount;

    // How long switching bypass takes: a crossfade instead of a jump.
    static constexpr double bypassFadeSeconds = DunmoApplyStage::bypassFadeSeconds;

    DunmoPumpEngine();

    // Resets every state that carries from block to block, except the free-running clock (a host
    // that prepares again goes on from where its musical position was) and the kick detector's. The trim starts at
    // `outputTrimDb` with no glide.
    // Allocates the delay lines for lookaheads up to `maximumLookaheadSeconds`, so call it off the
    // audio thread. A bypassed engine starts bypassed, with no fade.
    void prepare (double sampleRate, int maximumBlockSize, float outputTrimDb, bool bypassed = false,
                  double maximumLookaheadSeconds = 0.0);

    // How far the audio runs behind its input, in samples, within what prepare allowed. The kick
    // detector reads the input undelayed, so a restart can be placed before the kick it found.
    void setLookaheadSamples (int samples) noexcept
    {
        if (samples != delay.getLookahead())
            delay.setLookahead (samples);
    }
    int getLookaheadSamples() const noexcept
    {
        return delay.getLookahead();
    }
    // Bypassed, and past the fade into it: a block now only passes the input on.
    bool isBypassComplete() const noexcept
    {
        return apply.isBypassComplete();
    }

    // A slot's lookup table (curveTableSize entries, level by phase 0..1), copied; the first
    // slot's without a slot.
    void setSlotTable (int slot, const CurveTable& table) noexcept
    {
        gains.setSlotTable (slot, table);
    }
    void setCurveTable (const CurveTable& table) noexcept
    {
        setSlotTable (0, table);
    }
    // The slot the left channel plays; the right one follows at its own next cycle start where
    // spread moves it.
    int getPlayingSlot() const noexcept
    {
        return clock.getPlayingSlot();
    }

    Readout process (const Settings& settings, const Position& position, const Block& block) noexcept;

    // Makes the phase levels of the blocks pumped so far readable from other threads. Called after
    // the caller has published its own values: a sequentially consistent store waits until every
    // store before it has landed, and these are one per level.
    void publishPhaseLevels() noexcept;

    // The AVX2 set is taken only where the CPU has it; otherwise the SSE2 set stays.
    void setKernelSet (KernelSet set) noexcept;
    KernelSet getKernelSet() const noexcept
    {
        return kernelSet;
    }

    double getSampleRate() const noexcept
    {
        return sampleRate;
    }
    int getMaximumBlockSize() const noexcept
    {
        return maximumBlockSize;
    }
    // The table of the slot that plays, and any slot's.
    const CurveTable& getCurveTable() const noexcept
    {
        return gains.getSlotTable (clock.getPlayingSlot());
    }
    const CurveTable& getSlotTable (int slot) const noexcept
    {
        return gains.getSlotTable (slot);
    }
    const DunmoPhaseLevels& getPhaseLevels() const noexcept
    {
        return phaseLevels;
    }
    // The capture of a cycle of the driving signal: started, polled and taken on the message
    // thread, recorded in process().
    DunmoCurveCapture& getCurveCapture() noexcept
    {
        return curveCapture;
    }
    // The cutoff the band split runs at; -1 until a Low or High block after prepare sets one.
    float getCrossoverHz() const noexcept
    {
        return apply.getCrossoverHz();
    }
    bool isDetectorArmed() const noexcept
    {
        return detector.isArmed();
    }
    // The kicks of the last block, when its settings asked for them; in order.
    const KickRestart* getKickRestarts() const noexcept
    {
        return detector.getKickRestarts();
    }
    int getKickRestartCount() const noexcept
    {
        return detector.getKickRestartCount();
    }

private:
    template <typename Kernels, int trigger>
    void processChunks (const Block& block) noexcept;

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;

    DunmoClockStage clock;
    DunmoDetectorStage detector;
    DunmoGainStage gains;
    DunmoDelayStage delay;
    DunmoApplyStage apply;

    float lastPumpedPhase = 0.0f;

    DunmoPhaseLevels phaseLevels;
    DunmoCurveCapture curveCapture;

    // The eight-lane kernels run where the CPU has them; the SSE2 ones everywhere else.
    KernelSet kernelSet = KernelSet::sse2;
};
