#include "DunmoPumpEngine.h"

#include "PumpDspKernels.h"

DunmoPumpEngine::DunmoPumpEngine()
{
    setKernelSet (KernelSet::avx2);
}

void DunmoPumpEngine::prepare (double newSampleRate, int newMaximumBlockSize, float outputTrimDb, bool bypassed,
                               double maximumLookaheadSeconds)
{
    sampleRate = newSampleRate;
    maximumBlockSize = newMaximumBlockSize;

    clock.prepare (sampleRate);
    detector.prepare (sampleRate);
    gains.prepare (sampleRate);
    delay.prepare (sampleRate, maximumLookaheadSeconds);
    apply.prepare (sampleRate, outputTrimDb, bypassed);
    phaseLevels.reset();
    curveCapture.prepare (sampleRate);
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
    // A bypassed engine runs on as if it were not bypassed, and only its output is the delayed
    // input: every clock, trigger, follower, filter and delay line is where an engine that never
    // bypassed would have it, so coming out of bypass fades into the sound at that point of the
    // cycle, whatever the lookahead, and bypassing never moves the track in time.
    const auto bypassedThrough = settings.bypass && apply.isBypassComplete();
    const auto detecting = settings.triggerMode == audioTrigger;
    const auto midi = settings.triggerMode == midiTrigger;

    DunmoClockStage::Timing timing;
    timing.sync = settings.triggerMode == syncTrigger;
    timing.cycleBeats = settings.cycleBeats;
    timing.nudgeMs = settings.nudgeMs;
    timing.freeRate = settings.freeRate;
    timing.freeLengthSeconds = settings.freeLengthSeconds;
    timing.spreadCycles = settings.spreadCycles;
    timing.swingFraction = settings.swingFraction;
    timing.patternSlot = settings.patternSlot;
    timing.patternSlotFrom = settings.patternSlotFrom;
    timing.triggerTimes = midi ? block.triggerTimes : nullptr;
    timing.triggerCount = midi ? block.triggerCount : 0;
    clock.startBlock (timing, position);

    gains.startBlock (settings.smoothMs, settings.depthFraction, settings.stereoMode);
    delay.startBlock (detecting && settings.listen);

    DunmoDetectorStage::Listening listening;
    listening.thresholdDb = settings.thresholdDb;
    listening.lowCutHz = settings.triggerLowCutHz;
    listening.highCutHz = settings.triggerHighCutHz;
    listening.holdMs = settings.triggerHoldMs;
    listening.listen = settings.listen;
    listening.reportKicks = settings.reportKicks;
    const auto sidechain = block.sidechainLeft != nullptr;
    detector.startBlock (detecting, sidechain ? block.sidechainLeft : block.left, sidechain ? block.sidechainRight : block.right,
                         block.detectorSilent, listening, delay.getLookahead(), gains.getSmoothingCoefficient(),
                         DunmoClockStage::triggerDelaySamples (settings.nudgeMs, sampleRate));

    DunmoApplyStage::Mix mix;
    mix.bandMode = settings.bandMode;
    mix.crossoverHz = settings.crossoverHz;
    mix.stereoMode = settings.stereoMode;
    mix.mixFraction = settings.mixFraction;
    mix.delta = settings.delta;
    mix.outputTrimDb = settings.outputTrimDb;
    mix.bypass = settings.bypass;
    apply.startBlock (mix);

    // One loop per kernel set and clock: Sync, MIDI and Audio each leave out what they do not use.
    auto forClock = [&] (auto kernels)
    {
        using Kernels = decltype (kernels);

        if (timing.sync)
            processChunks<Kernels, syncTrigger> (block);
        else if (detecting)
            processChunks<Kernels, audioTrigger> (block);
        else
            processChunks<Kernels, midiTrigger> (block);
    };

#if DUNMO_AVX2
    if (kernelSet == KernelSet::avx2)
        forClock (PumpDsp::Avx2Kernels {});
    else
#endif
        forClock (PumpDsp::Sse2Kernels {});

    clock.finishBlock (position, block.numSamples);
    gains.finishBlock();
    apply.finishBlock();
    detector.finishBlock();

    // A bypassed block reports no pumping: unity gain, and the phase of the last pumped block.
    Readout readout;

    if (bypassedThrough)
    {
        readout.phase = lastPumpedPhase;
        return readout;
    }

    lastPumpedPhase = clock.getLastPhase();
    readout.pumped = true;
    readout.phase = lastPumpedPhase;
    readout.gain = gains.getGain();
    return readout;
}

template <typename Kernels, int trigger>
void DunmoPumpEngine::processChunks (const Block& block) noexcept
{
    constexpr auto sync = trigger == syncTrigger;
    constexpr auto detecting = trigger == audioTrigger;
    constexpr auto chunkSize = PumpDsp::chunkSize;
    DunmoClockStage::Phases phases;
    DunmoClockStage::Arrivals kicks;
    alignas (32) float gainsLeft[chunkSize], gainsRight[chunkSize], heard[chunkSize];

    const auto* heardOut = detector.isListening() ? heard : nullptr;
    // What the detector hears, in every trigger mode, for a capture of the cycle.
    const auto capturing = curveCapture.isArmed();
    const auto* levelLeft = detecting ? detector.getSourceLeft() : block.left;
    const auto* levelRight = detecting ? detector.getSourceRight() : block.right;

    for (int chunkStart = 0; chunkStart < block.numSamples; chunkStart += chunkSize)
    {
        const auto length = std::min (chunkSize, block.numSamples - chunkStart);
        auto* left = block.left + chunkStart;
        auto* right = block.right + chunkStart;

        if constexpr (detecting)
            detector.process (chunkStart, length, kicks, heard);

        clock.process<Kernels, sync> (chunkStart, length, detecting ? &kicks : nullptr, phases);

        // What drives the pump, by phase, for the editor to draw; read before the gains change the
        // input in place and before the lookahead delays it.
        phaseLevels.accumulate (phases.left, levelLeft + chunkStart, levelRight + chunkStart, length);

        if (capturing)
            curveCapture.accumulate (phases.left, detector.getSourceLeft() + chunkStart, detector.getSourceRight() + chunkStart,
                                     block.detectorSilent, length);

        delay.delayAudio (left, right, heard, length);
        gains.process<Kernels> (phases, length, gainsLeft, gainsRight);
        delay.delayGains (gainsLeft, gainsRight, length, ! detecting);
        apply.process<Kernels> (left, right, gainsLeft, gainsRight, heardOut, length);
    }
}
