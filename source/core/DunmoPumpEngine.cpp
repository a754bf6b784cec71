#include "DunmoPumpEngine.h"

#include "PumpDspAvx2.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// The engine's kernel sets as types, so that the sample loop is compiled once for each: SSE2, which
// every x86-64 processor has, and AVX2 with FMA where the processor has them.
struct Sse2Kernels
{
    static constexpr auto syncPhases = &PumpDsp::syncPhases;
    static constexpr auto targetGains = &PumpDsp::targetGains;
    static constexpr auto smoothGains = &PumpDsp::smoothGains;
    static constexpr auto applyGains = &PumpDsp::applyGains;
    static constexpr auto applyBandGains = &PumpDsp::applyBandGains;
    static constexpr auto splitBands = &VelmoCrossover::process;
};

#if DUNMO_AVX2
struct Avx2Kernels
{
    static constexpr auto syncPhases = &PumpDsp::Avx2::syncPhases;
    static constexpr auto targetGains = &PumpDsp::Avx2::targetGains;
    static constexpr auto smoothGains = &PumpDsp::Avx2::smoothGains;
    static constexpr auto applyGains = &PumpDsp::Avx2::applyGains;
    static constexpr auto applyBandGains = &PumpDsp::Avx2::applyBandGains;
    static constexpr auto splitBands = &VelmoCrossover::processAvx2;
};
#endif
} // namespace

DunmoPumpEngine::DunmoPumpEngine() noexcept
{
    setKernelSet (KernelSet::avx2);
}

void DunmoPumpEngine::prepare (double newSampleRate, int newMaximumBlockSize, float outputTrimDb) noexcept
{
    sampleRate = newSampleRate;
    maximumBlockSize = newMaximumBlockSize;

    crossoverFilter.prepare (sampleRate);
    crossoverFilter.setCutoffFrequency (150.0f);

    // The trim starts at its setting: a glide from unity here would play the first 20 ms of every
    // render or restart at the wrong level.
    outputGain.prepare (sampleRate, 0.02, PumpDsp::decibelsToGain (outputTrimDb));

    crossoverHz = -1.0f;
    oneShotPhase = 1.0;
    gainLeft = gainRight = 1.0f;
    pendingTriggerSamples = -1;
    detectorLow1 = detectorLow2 = detectorEnvelope = 0.0f;
    detectorArmed = true;
    detectorHold = 0;
    phaseLevels.reset();
}

void DunmoPumpEngine::setCurveTable (const CurveTable& newTable) noexcept
{
    table = newTable;
    segments.fill (table.data());
}

void DunmoPumpEngine::publishPhaseLevels() noexcept
{
    phaseLevels.publish();
}

void DunmoPumpEngine::setKernelSet (KernelSet set) noexcept
{
    kernelSet = KernelSet::sse2;

#if DUNMO_AVX2
    if (set == KernelSet::avx2 && PumpDsp::Avx2::available())
        kernelSet = KernelSet::avx2;
#else
    (void) set;
#endif
}

DunmoPumpEngine::Readout DunmoPumpEngine::process (const Settings& settings, const Position& position, const Block& block) noexcept
{
    Readout readout;

    if (settings.bypass)
    {
        // No clock advances, no trigger counts down and no detector or filter state changes.
        readout.phase = lastPhase;
        return readout;
    }

    const auto beatsPerSample = position.tempoBpm / 60.0 / sampleRate;
    const auto nudgeBeats = settings.nudgeMs / 1000.0 * position.tempoBpm / 60.0;
    const auto smoothCoefficient = PumpDsp::smoothingCoefficient (settings.smoothMs, (float) sampleRate);

    const auto detecting = settings.triggerMode == audioTrigger;
    const auto* detectorLeft = block.sidechainLeft != nullptr ? block.sidechainLeft : block.left;
    const auto* detectorRight = block.sidechainLeft != nullptr ? block.sidechainRight : block.right;
    const auto kick = detecting ? PumpDsp::kickCoefficients (sampleRate, settings.thresholdDb) : PumpDsp::KickCoefficients {};

    // A negative nudge cannot make a trigger restart the cycle before it arrives.
    const auto triggerDelaySamples = (int) (std::max (settings.nudgeMs, 0.0) * 0.001 * sampleRate);

    if (settings.bandMode != fullBand)
        updateCrossover (settings.crossoverHz);

    const SampleLoop loop { block.left, block.right, detecting ? detectorLeft : nullptr, detecting ? detectorRight : nullptr,
                            block.triggerTimes, settings.triggerMode == midiTrigger ? block.triggerCount : 0, triggerDelaySamples,
                            block.numSamples, beatsPerSample, nudgeBeats, settings.cycleBeats, beatsPerSample / settings.cycleBeats,
                            settings.depthFraction, settings.mixFraction, settings.spreadCycles, smoothCoefficient, kick };

    const auto result = runSampleLoop (loop, settings.triggerMode, settings.bandMode, position.playing ? position.ppq : freeRunBeats);

    if (position.playing)
        freeRunBeats = result.position;
    else
        freeRunBeats += block.numSamples * beatsPerSample;

    recoverFromNonFiniteInput (settings.bandMode != fullBand, detecting);

    outputGain.setTarget (PumpDsp::decibelsToGain (settings.outputTrimDb));
    outputGain.process (block.left, block.right, block.numSamples);

    lastPhase = result.lastPhaseLeft;

    readout.pumped = true;
    readout.phase = lastPhase;
    readout.gain = gainLeft;
    return readout;
}

void DunmoPumpEngine::updateCrossover (float hz) noexcept
{
    if (hz != crossoverHz)
    {
        crossoverFilter.setCutoffFrequency (hz);
        crossoverHz = hz;
    }
}

template <bool sync, bool detect, int band, typename Kernels>
DunmoPumpEngine::LoopResult DunmoPumpEngine::processSamples (const SampleLoop& loop, double position) noexcept
{
    // Members live in locals for the loop: the output pointers could alias them otherwise, and
    // every sample would reload and store them.
    auto oneShot = oneShotPhase;
    auto pending = pendingTriggerSamples;
    auto low1 = detectorLow1, low2 = detectorLow2, envelope = detectorEnvelope;
    auto armed = detectorArmed;
    auto hold = detectorHold;
    const auto* lookupTable = table.data();
    const auto& lookupSegments = segments;

    // The block runs in short chunks, one stage at a time: the clock, then the table lookups, then
    // the gain smoothing, then the band split where one is chosen, then the gains are applied.
    // Stages without a chain between samples vectorise, and the chains of the smoothing and the
    // split are taken several samples per step.
    constexpr int chunkSize = 64;
    float phaseLeft[chunkSize], phaseRight[chunkSize];
    float gainsLeft[chunkSize], gainsRight[chunkSize];

    PumpDsp::GainSmoother smoother { loop.smoothCoefficient, gainLeft, gainRight };
    int nextTrigger = 0;
    float lastPhaseLeft = 0.0f;

    for (int chunkStart = 0; chunkStart < loop.numSamples; chunkStart += chunkSize)
    {
        const auto length = std::min (chunkSize, loop.numSamples - chunkStart);

        if constexpr (sync)
        {
            Kernels::syncPhases (position + chunkStart * loop.beatsPerSample, loop.nudgeBeats, loop.cycleBeats,
                                 loop.beatsPerSample, loop.spreadCycles, phaseLeft, phaseRight, length);
        }
        else
        {
            // The samples of this chunk at which triggers arrive: kicks found by the detector, or
            // the block's note-ons.
            int arrivals[chunkSize];
            int arrivalCount = 0;

            if constexpr (detect)
            {
                for (int k = 0; k < length; ++k)
                {
                    const auto j = chunkStart + k;
                    const auto x = (loop.detectorLeft[j] + loop.detectorRight[j]) * 0.5f;
                    if (PumpDsp::kickDetectorStep (x, loop.kick, low1, low2, envelope, armed, hold))
                        arrivals[arrivalCount++] = k;
                }
            }
            else
            {
                for (; nextTrigger < loop.triggerCount && loop.triggerTimes[nextTrigger] < chunkStart + length; ++nextTrigger)
                    arrivals[arrivalCount++] = std::max (0, loop.triggerTimes[nextTrigger] - chunkStart);
            }

            PumpDsp::oneShotPhases (oneShot, pending, arrivals, arrivalCount, loop.triggerDelaySamples, loop.oneShotIncrement,
                                    phaseLeft, length);
        }

        lastPhaseLeft = phaseLeft[length - 1];

        // What drives the pump, by phase, for the editor to draw; read before the gains change the
        // input in place.
        if constexpr (detect)
            phaseLevels.accumulate (phaseLeft, loop.detectorLeft + chunkStart, loop.detectorRight + chunkStart, length);
        else
            phaseLevels.accumulate (phaseLeft, loop.left + chunkStart, loop.right + chunkStart, length);

        Kernels::targetGains (lookupTable, lookupSegments, phaseLeft, gainsLeft, length, loop.depthFraction);

        // Both channels share one phase outside Sync, so one lookup serves both.
        if constexpr (sync)
        {
            Kernels::targetGains (lookupTable, lookupSegments, phaseRight, gainsRight, length, loop.depthFraction);
        }
        else
        {
            std::copy (gainsLeft, gainsLeft + length, gainsRight);
        }

        Kernels::smoothGains (smoother, gainsLeft, gainsRight, length);

        auto* left = loop.left + chunkStart;
        auto* right = loop.right + chunkStart;

        if constexpr (band == fullBand)
        {
            Kernels::applyGains (left, gainsLeft, loop.mixFraction, length);
            Kernels::applyGains (right, gainsRight, loop.mixFraction, length);
        }
        else
        {
            float lowL[chunkSize], highL[chunkSize], lowR[chunkSize], highR[chunkSize];
            (crossoverFilter.*Kernels::splitBands) (left, right, lowL, highL, lowR, highR, length);

            // Only the chosen band pumps; the other passes at unity.
            if constexpr (band == lowBand)
            {
                Kernels::applyBandGains (left, lowL, highL, gainsLeft, loop.mixFraction, length);
                Kernels::applyBandGains (right, lowR, highR, gainsRight, loop.mixFraction, length);
            }
            else
            {
                Kernels::applyBandGains (left, highL, lowL, gainsLeft, loop.mixFraction, length);
                Kernels::applyBandGains (right, highR, lowR, gainsRight, loop.mixFraction, length);
            }
        }
    }

    if constexpr (sync)
        position += loop.numSamples * loop.beatsPerSample;

    gainLeft = smoother.left;
    gainRight = smoother.right;
    oneShotPhase = oneShot;
    pendingTriggerSamples = pending;
    detectorLow1 = low1;
    detectorLow2 = low2;
    detectorEnvelope = envelope;
    detectorArmed = armed;
    detectorHold = hold;

    return { position, lastPhaseLeft };
}

// After processSamples: clang instantiates the specialisations named inside the generic lambdas
// below only when the template is already defined.
DunmoPumpEngine::LoopResult DunmoPumpEngine::runSampleLoop (const SampleLoop& loop, int triggerMode, int bandMode, double position) noexcept
{
    // One specialised loop per clock, detector and band keeps per-sample branching out of the hot path.
    auto forBand = [&] (auto sync, auto detect, auto kernels) -> LoopResult
    {
        using Kernels = decltype (kernels);
        constexpr auto clocked = decltype (sync)::value;
        constexpr auto detecting = decltype (detect)::value;

        switch (bandMode)
        {
            case lowBand:
                return processSamples<clocked, detecting, lowBand, Kernels> (loop, position);
            case highBand:
                return processSamples<clocked, detecting, highBand, Kernels> (loop, position);
            default:
                return processSamples<clocked, detecting, fullBand, Kernels> (loop, position);
        }
    };

    auto forTrigger = [&] (auto kernels) -> LoopResult
    {
        using Yes = std::true_type;
        using No = std::false_type;

        if (triggerMode == syncTrigger)
            return forBand (Yes {}, No {}, kernels);

        if (triggerMode == audioTrigger)
            return forBand (No {}, Yes {}, kernels);

        return forBand (No {}, No {}, kernels);
    };

#if DUNMO_AVX2
    if (kernelSet == KernelSet::avx2)
        return forTrigger (Avx2Kernels {});
#endif

    return forTrigger (Sse2Kernels {});
}

void DunmoPumpEngine::recoverFromNonFiniteInput (bool crossoverRan, bool detectorRan) noexcept
{
    // One NaN or infinite input sample would otherwise poison these states for good: the split
    // bands and the audio trigger would stay silent until the host prepares again.
    if (crossoverRan && ! crossoverFilter.isFinite())
        crossoverFilter.reset();

    if (detectorRan && ! (std::isfinite (detectorLow1) && std::isfinite (detectorLow2) && std::isfinite (detectorEnvelope)))
    {
        detectorLow1 = detectorLow2 = detectorEnvelope = 0.0f;
        detectorArmed = true;
        detectorHold = 0;
    }

    // A host may report an absurd, finite tempo: block after block it runs the free-running clock
    // to infinity, so it starts again.
    if (! std::isfinite (freeRunBeats))
        freeRunBeats = 0.0;
}
