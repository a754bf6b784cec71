#pragma once

#include "../curve/DunmoCurve.h"
#include "DunmoPhaseLevels.h"
#include "PumpDsp.h"
#include "VelmoCrossover.h"

#include <array>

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
    };

    // The musical position at the block's first sample. When the transport is not playing the
    // engine's own free-running clock stands in for `ppq`.
    struct Position
    {
        double tempoBpm = 120.0;
        double ppq = 0.0;
        bool playing = false;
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
    };

    // What a block leaves for the editor, beside the output itself. A bypassed block is not pumped:
    // it reports unity gain, and its phase is the last pumped block's.
    struct Readout
    {
        bool pumped = false;
        float phase = 0.0f;
        float gain = 1.0f;
    };

    DunmoPumpEngine() noexcept;

    // Resets every state that carries from block to block, except the free-running clock: a host
    // that prepares again goes on from where its musical position was. The trim starts at
    // `outputTrimDb` with no glide.
    void prepare (double sampleRate, int maximumBlockSize, float outputTrimDb) noexcept;

    // The curve's lookup table (curveTableSize entries, level by phase 0..1), copied.
    void setCurveTable (const CurveTable& table) noexcept;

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
    const CurveTable& getCurveTable() const noexcept
    {
        return table;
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
        return detectorArmed;
    }

private:
    struct SampleLoop
    {
        float* left;
        float* right;
        const float* detectorLeft;
        const float* detectorRight;
        const int* triggerTimes;
        int triggerCount;
        int triggerDelaySamples;
        int numSamples;
        double beatsPerSample, nudgeBeats, cycleBeats, oneShotIncrement;
        float depthFraction, mixFraction, spreadCycles, smoothCoefficient;
        PumpDsp::KickCoefficients kick;
    };

    struct LoopResult
    {
        double position;
        float lastPhaseLeft;
    };

    void updateCrossover (float hz) noexcept;
    LoopResult runSampleLoop (const SampleLoop& loop, int triggerMode, int bandMode, double position) noexcept;
    template <bool sync, bool detect, int band, typename Kernels>
    LoopResult processSamples (const SampleLoop& loop, double position) noexcept;
    void recoverFromNonFiniteInput (bool crossoverRan, bool detectorRan) noexcept;

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;

    CurveTable table {};
    // The table's intervals, rebuilt with every copy: the lookups read these.
    PumpDsp::CurveSegments segments {};

    double freeRunBeats = 0.0;
    double oneShotPhase = 1.0;
    int pendingTriggerSamples = -1;

    float gainLeft = 1.0f, gainRight = 1.0f;

    float detectorLow1 = 0.0f, detectorLow2 = 0.0f, detectorEnvelope = 0.0f;
    bool detectorArmed = true;
    int detectorHold = 0;

    float lastPhase = 0.0f;

    DunmoPhaseLevels phaseLevels;

    // The eight-lane kernels run where the CPU has them; the SSE2 ones everywhere else.
    KernelSet kernelSet = KernelSet::sse2;

    VelmoCrossover crossoverFilter;
    float crossoverHz = -1.0f;
    PumpDsp::GainRamp outputGain;
};
