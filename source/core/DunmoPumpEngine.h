#pragma once

#include "../curve/DunmoCurve.h"
#include "DunmoPhaseLevels.h"
#include "PumpDsp.h"
#include "VelmoCrossover.h"

#include <array>
#include <vector>

// The pump itself: turns audio, trigger times and a musical position into pumped audio, block by
// block. It owns the cycle clocks, the pending trigger, the kick detector, the gain followers, the
// band split, the output trim and the phase levels, and runs the fastest kernel set the CPU
// supports. It knows nothing of a host: the caller converts its parameters into Settings, its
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

    // The musical position at the block's first sample. When the transport is not playing the
    // engine's own free-running clock stands in for `ppq`.
    struct Position
    {
        double tempoBpm = 120.0;
        double ppq = 0.0;
        bool playing = false;
        // The transport's time since its start, for the free cycle; its free-running clock stands
        // in when the transport is not playing.
        double seconds = 0.0;
        // Where the bar that holds `ppq` starts and how long bars are, in beats: swing pairs cycles
        // from bar lines (see PumpDsp::SwingPairs).
        double barStartPpq = 0.0;
        double barBeats = 4.0;
    };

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

    // A detected kick's note: at its restart's sample in the (delayed) output of the block, or
    // later where the kick's level was still being measured, with a velocity from that level.
    struct KickRestart
    {
        int sample = 0;
        int velocity = 0;
    };
    static constexpr int maxKickRestartsPerBlock = 256;

    // Curves the engine holds at once, one of which plays.
    static constexpr int slotCount = curveSlotCount;

    // How long switching bypass takes: a crossfade instead of a jump.
    static constexpr double bypassFadeSeconds = 0.01;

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
        if (samples != lookaheadSamples)
            changeLookahead (samples);
    }
    int getLookaheadSamples() const noexcept
    {
        return lookaheadSamples;
    }
    // Bypassed, and past the fade into it: a block now only passes the input on.
    bool isBypassComplete() const noexcept
    {
        return bypassMix >= 1.0f;
    }

    // A slot's lookup table (curveTableSize entries, level by phase 0..1), copied; the first
    // slot's without a slot.
    void setSlotTable (int slot, const CurveTable& table) noexcept;
    void setCurveTable (const CurveTable& table) noexcept
    {
        setSlotTable (0, table);
    }
    // The slot the left channel plays; the right one follows at its own next cycle start where
    // spread moves it.
    int getPlayingSlot() const noexcept
    {
        return playingSlotLeft;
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
        return slots[(size_t) playingSlotLeft].table;
    }
    const CurveTable& getSlotTable (int slot) const noexcept
    {
        return slots[(size_t) std::clamp (slot, 0, slotCount - 1)].table;
    }
    const DunmoPhaseLevels& getPhaseLevels() const noexcept
    {
        return phaseLevels;
    }
    // The cutoff the band split runs at; -1 until a Low or High block after prepare sets one.
    float getCrossoverHz() const noexcept
    {
        return crossoverHz;
    }
    bool isDetectorArmed() const noexcept
    {
        return detector.armed;
    }
    // The kicks of the last block, when its settings asked for them; in order.
    const KickRestart* getKickRestarts() const noexcept
    {
        return kickRestarts.data();
    }
    int getKickRestartCount() const noexcept
    {
        return kickRestartCount;
    }

private:
    struct SampleLoop
    {
        float* left;
        float* right;
        const float* detectorLeft;
        const float* detectorRight;
        // What the mono sum of the detector's two channels is scaled by: a half, or 0 for silence.
        float detectorScale;
        const int* triggerTimes;
        int triggerCount;
        int triggerDelaySamples;
        int numSamples;
        // The clock's units per sample, its nudge, its cycle and the one-shot's step per sample;
        // the units are beats, or seconds for the free cycle.
        double beatsPerSample, nudgeBeats, cycleBeats, oneShotIncrement;
        // Which cycles swing pairs.
        PumpDsp::SwingPairs swingPairs;
        float depthFraction, mixFraction, spreadCycles, smoothCoefficient;
        PumpDsp::KickCoefficients kick;
        // How many samples before a kick's onset the smoothed dip is half down; the detector's
        // restarts are placed by it.
        int kickLeadSamples;
        // Low cut, listen, onset and level tracking: the detector's slower path.
        bool trackKicks, listen, delta, reportKicks;
        int kickNoteWindowSamples, kickOnsetLagSamples;
        float bypassTarget, bypassStep;
        // The first cycle's share of a swung pair (0.5 is no swing), and what the pump shapes.
        float swingShare;
        int stereoMode;
        // Whether any of the above is in use: a block with none runs a loop without them.
        bool extras;
    };

    // The clock a block runs on: the tempo's beats, or seconds for the free cycle.
    struct CycleClock
    {
        double perSample = 0.0, nudge = 0.0, cycle = 1.0, position = 0.0;
        PumpDsp::SwingPairs pairs;
    };
    CycleClock cycleClock (const Settings& settings, const Position& position, double beatsPerSample) noexcept;

    struct LoopResult
    {
        double position;
        float lastPhaseLeft;
    };

    void updateCrossover (float hz) noexcept;
    LoopResult runSampleLoop (const SampleLoop& loop, int triggerMode, int bandMode, double position) noexcept;
    template <bool sync, bool detect, int band, bool extras, typename Kernels>
    LoopResult processSamples (const SampleLoop& loop, double position) noexcept;
    inline void recoverFromNonFiniteInput (bool crossoverRan, bool detectorRan) noexcept;
    void changeLookahead (int samples) noexcept;

    double sampleRate = 44100.0;
    double secondsPerSample = 1.0 / 44100.0;
    float bypassFadeStep = 1.0f / 441.0f;
    float smoothMsInUse = -1.0f, smoothCoefficientInUse = 1.0f;
    float trimDbInUse = 0.0f, trimGainInUse = 1.0f;
    int maximumBlockSize = 0;

    struct SlotTable
    {
        CurveTable table {};
        // The table's intervals, rebuilt with every copy: the lookups read these.
        PumpDsp::CurveSegments segments {};
    };
    // Allocated once, with the engine: a switch only moves which one the lookups read.
    std::vector<SlotTable> slots;
    int playingSlotLeft = 0, playingSlotRight = 0;
    int requestedSlot = 0, requestedFrom = 0;
    // Each channel's last phase: a phase below it starts a cycle. Above any phase after prepare,
    // so that the first sample counts as a start.
    float previousPhaseLeft = 2.0f, previousPhaseRight = 2.0f;

    double freeRunBeats = 0.0;
    double freeRunSeconds = 0.0;
    // The host's last bars, in beats, that swing goes on pairing by while the transport stops;
    // no length until a playing block brings them.
    double lastBarStart = 0.0, lastBarBeats = 0.0;
    double oneShotPhase = 1.0;
    int pendingTriggerSamples = -1;

    float gainLeft = 1.0f, gainRight = 1.0f;

    PumpDsp::KickDetectorState detector;

    std::array<KickRestart, maxKickRestartsPerBlock> kickRestarts {};
    int kickRestartCount = 0;

    // The lookahead's delay lines: the two main channels, what the detector hears, and the gains
    // of the clocks that do not look ahead (Sync and MIDI pump the delayed audio with the gains
    // they had for it when it came in).
    std::vector<float> delayStorage;
    PumpDsp::DelayRing delayLeft, delayRight, delayHeard, delayGainLeft, delayGainRight;
    int lookaheadSamples = 0;
    bool heardDelayRunning = false;

    // 0 plays the engine's output, 1 the delayed input; between the two while bypass switches.
    float bypassMix = 0.0f;

    float lastPhase = 0.0f, lastPumpedPhase = 0.0f;

    DunmoPhaseLevels phaseLevels;

    // The eight-lane kernels run where the CPU has them; the SSE2 ones everywhere else.
    KernelSet kernelSet = KernelSet::sse2;

    VelmoCrossover crossoverFilter;
    float crossoverHz = -1.0f;
    PumpDsp::GainRamp outputGain;
};
