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

// One detector step on the block's mono trigger source with the low cut, the onset and level
// tracking and what the detector hears. Returns whether a kick fired. `onsetLag` is how many
// samples the envelope leaves quiet after a kick's true onset.
inline bool trackedKickStep (float x, const PumpDsp::KickCoefficients& k, int onsetLag, PumpDsp::KickDetectorState& d,
                             float& heard) noexcept
{
    if (k.highPass > 0.0f)
        x = PumpDsp::kickLowCut (x, k.highPass, d.high1, d.high2);

    const auto fired = PumpDsp::kickDetectorStep (x, k, d.low1, d.low2, d.envelope, d.armed, d.hold);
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
constexpr double kickNoteWindowSeconds = 0.01;

// One sample of the pending kick note, handing each note due here to `send` with its peak: a note
// still waiting when the next kick fires goes out at once, and a note goes out once its restart
// has come and its level window has closed (at the kick's own sample where neither waits).
template <typename Send>
inline void kickNoteStep (PumpDsp::KickDetectorState& d, bool fired, int restartDelay, int windowSamples, Send&& send) noexcept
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

// The envelope leaves quiet this long after a kick's true onset (the band filter's and the
// envelope's own rise), so the onset is taken as that much before.
constexpr double kickOnsetLagSeconds = 0.0012;
} // namespace

DunmoPumpEngine::DunmoPumpEngine() : slots ((size_t) slotCount)
{
    setKernelSet (KernelSet::avx2);
}

void DunmoPumpEngine::prepare (double newSampleRate, int newMaximumBlockSize, float outputTrimDb, bool bypassed,
                               double maximumLookaheadSeconds)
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
    // The detector keeps its state: a host that prepares again in the middle of a kick must not
    // have it found a second time.
    phaseLevels.reset();
    kickRestartCount = 0;
    bypassMix = bypassed ? 1.0f : 0.0f;
    bypassFadeStep = (float) (1.0 / (bypassFadeSeconds * sampleRate));
    secondsPerSample = 1.0 / sampleRate;
    smoothMsInUse = -1.0f;
    trimDbInUse = outputTrimDb;
    trimGainInUse = PumpDsp::decibelsToGain (outputTrimDb);

    // Five rings of a power of two each, long enough for the longest lookahead.
    const auto longest = std::max (0, (int) std::ceil (maximumLookaheadSeconds * sampleRate));
    int ringSize = 1;
    while (ringSize <= longest)
        ringSize *= 2;

    delayStorage.assign ((size_t) ringSize * 5, 0.0f);
    PumpDsp::DelayRing* rings[] = { &delayLeft, &delayRight, &delayHeard, &delayGainLeft, &delayGainRight };
    for (size_t i = 0; i < std::size (rings); ++i)
        *rings[i] = { delayStorage.data() + i * (size_t) ringSize, ringSize - 1, 0 };
    lookaheadSamples = 0;
    heardDelayRunning = false;
    previousPhaseLeft = previousPhaseRight = 2.0f;
}

void DunmoPumpEngine::changeLookahead (int samples) noexcept
{
    samples = std::clamp (samples, 0, delayLeft.mask);

    // The rings stood still while there was no lookahead: what they hold is from long ago.
    if (lookaheadSamples == 0 && samples > 0)
    {
        delayLeft.clear();
        delayRight.clear();
        delayHeard.clear();
        delayGainLeft.fill (1.0f);
        delayGainRight.fill (1.0f);
    }

    lookaheadSamples = samples;
}

void DunmoPumpEngine::setSlotTable (int slot, const CurveTable& newTable) noexcept
{
    auto& target = slots[(size_t) std::clamp (slot, 0, slotCount - 1)];
    target.table = newTable;
    target.segments.fill (target.table.data());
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

inline DunmoPumpEngine::CycleClock DunmoPumpEngine::cycleClock (const Settings& settings, const Position& position,
                                                        double beatsPerSample) noexcept
{
    CycleClock clock;

    if (settings.freeRate)
    {
        // Seconds from the transport's start, so that a loop plays the same every time.
        clock.perSample = secondsPerSample;
        clock.nudge = settings.nudgeMs / 1000.0;
        clock.cycle = std::max (settings.freeLengthSeconds, 0.001);
        clock.position = position.playing ? position.seconds : freeRunSeconds;
    }
    else
    {
        clock.perSample = beatsPerSample;
        clock.nudge = settings.nudgeMs / 1000.0 * position.tempoBpm / 60.0;
        clock.cycle = settings.cycleBeats;
        clock.position = position.playing ? position.ppq : freeRunBeats;

        // Swing pairs cycles from the bar lines, so the late cycle falls where swung drums play
        // theirs; the free-running clock goes on from the transport's last bars.
        if (settings.swingFraction > 0.0f)
        {
            if (position.playing && std::isfinite (position.barStartPpq) && std::isfinite (position.barBeats) && position.barBeats > 0.0)
            {
                lastBarStart = position.barStartPpq;
                lastBarBeats = position.barBeats;
            }

            if (lastBarBeats > 0.0)
                clock.pairs = { lastBarStart / clock.cycle, lastBarBeats / clock.cycle };
        }
    }

    return clock;
}

DunmoPumpEngine::Readout DunmoPumpEngine::process (const Settings& settings, const Position& position, const Block& block) noexcept
{
    Readout readout;
    kickRestartCount = 0;

    // A bypassed engine runs on as if it were not bypassed, and only its output is the delayed
    // input: every clock, trigger, follower, filter and delay line is where an engine that never
    // bypassed would have it, so coming out of bypass fades into the sound at that point of the
    // cycle, whatever the lookahead, and bypassing never moves the track in time.
    const auto bypassedThrough = settings.bypass && bypassMix >= 1.0f;

    // A slot asked for again is no new request: it keeps the sample it was first asked for at.
    if (const auto slot = std::clamp (settings.patternSlot, 0, slotCount - 1); slot != requestedSlot)
    {
        requestedSlot = slot;
        requestedFrom = settings.patternSlotFrom;
    }

    const auto beatsPerSample = position.tempoBpm / 60.0 / sampleRate;
    const auto clock = cycleClock (settings, position, beatsPerSample);
    // Smoothing and trim rarely move; their exponentials are worked out again only when they do.
    if (settings.smoothMs != smoothMsInUse)
    {
        smoothMsInUse = settings.smoothMs;
        smoothCoefficientInUse = PumpDsp::smoothingCoefficient (settings.smoothMs, (float) sampleRate);
    }

    if (settings.outputTrimDb != trimDbInUse)
    {
        trimDbInUse = settings.outputTrimDb;
        trimGainInUse = PumpDsp::decibelsToGain (settings.outputTrimDb);
    }

    const auto smoothCoefficient = smoothCoefficientInUse;

    const auto detecting = settings.triggerMode == audioTrigger;
    const auto* detectorLeft = block.sidechainLeft != nullptr ? block.sidechainLeft : block.left;
    const auto* detectorRight = block.sidechainLeft != nullptr ? block.sidechainRight : block.right;
    const auto kick = detecting ? PumpDsp::kickCoefficients (sampleRate, settings.thresholdDb, settings.triggerHighCutHz,
                                                             settings.triggerLowCutHz, settings.triggerHoldMs)
                                : PumpDsp::KickCoefficients {};

    // A negative nudge cannot make a trigger restart the cycle before it arrives.
    const auto triggerDelaySamples = (int) (std::max (settings.nudgeMs, 0.0) * 0.001 * sampleRate);

    if (settings.bandMode != fullBand)
        updateCrossover (settings.crossoverHz);

    const auto listening = detecting && settings.listen;
    if (listening != heardDelayRunning)
    {
        if (listening)
            delayHeard.clear();
        heardDelayRunning = listening;
    }

    const auto reportKicks = detecting && settings.reportKicks;
    // Without lookahead a restart comes at its detection, whatever the lead.
    const auto kickLead = detecting && lookaheadSamples > 0
                              ? PumpDsp::smoothingHalfSamples (smoothCoefficient) + (int) std::lround (kickOnsetLagSeconds * sampleRate)
                              : 0;

    const auto fadingBlock = bypassMix != 0.0f || settings.bypass;
    const auto swinging = settings.triggerMode == syncTrigger && settings.swingFraction > 0.0f;
    const auto stereoMode = settings.stereoMode == stereoMid || settings.stereoMode == stereoSide ? settings.stereoMode : stereoLeftRight;
    const auto trackKicks = detecting && (kick.highPass > 0.0f || listening || lookaheadSamples > 0 || reportKicks);

    const SampleLoop loop { block.left,
                            block.right,
                            detecting ? detectorLeft : nullptr,
                            detecting ? detectorRight : nullptr,
                            block.detectorSilent ? 0.0f : 0.5f,
                            block.triggerTimes,
                            settings.triggerMode == midiTrigger ? block.triggerCount : 0,
                            triggerDelaySamples,
                            block.numSamples,
                            clock.perSample,
                            clock.nudge,
                            clock.cycle,
                            clock.perSample / clock.cycle,
                            clock.pairs,
                            settings.depthFraction,
                            settings.mixFraction,
                            settings.spreadCycles,
                            smoothCoefficient,
                            kick,
                            kickLead,
                            trackKicks,
                            listening,
                            settings.delta,
                            reportKicks,
                            (int) std::lround (kickNoteWindowSeconds * sampleRate),
                            std::max (1, (int) std::lround (kickOnsetLagSeconds * sampleRate)),
                            settings.bypass ? 1.0f : 0.0f,
                            bypassFadeStep,
                            swinging ? 0.5f + 0.25f * std::min (settings.swingFraction, 1.0f) : 0.5f,
                            stereoMode,
                            lookaheadSamples > 0 || trackKicks || listening || settings.delta || fadingBlock || swinging
                                || stereoMode != stereoLeftRight };

    outputGain.setTarget (trimGainInUse);

    const auto result = runSampleLoop (loop, settings.triggerMode, settings.bandMode, clock.position);

    // A block with a bypass fade trimmed its chunks before fading them.
    if (! fadingBlock)
        outputGain.process (block.left, block.right, block.numSamples);

    // Both free-running clocks go on, so that either takes over where the transport stopped.
    const auto blockSeconds = block.numSamples * secondsPerSample;

    if (! position.playing)
    {
        freeRunBeats += block.numSamples * beatsPerSample;
        freeRunSeconds += blockSeconds;
    }
    else if (settings.freeRate)
    {
        freeRunSeconds = result.position;
        freeRunBeats = position.ppq + block.numSamples * beatsPerSample;
    }
    else
    {
        freeRunBeats = result.position;
        freeRunSeconds = position.seconds + blockSeconds;
    }

    recoverFromNonFiniteInput (settings.bandMode != fullBand, detecting);

    lastPhase = result.lastPhaseLeft;
    // A request waits past this block only for a cycle start, from the next block's first sample.
    requestedFrom = 0;

    // A bypassed block reports no pumping: unity gain, and the phase of the last pumped block.
    if (bypassedThrough)
    {
        readout.phase = lastPumpedPhase;
        return readout;
    }

    lastPumpedPhase = lastPhase;
    readout.pumped = true;
    readout.phase = lastPhase;
    readout.gain = stereoMode == stereoSide ? gainRight : gainLeft;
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

template <bool sync, bool detect, int band, bool extras, typename Kernels>
DunmoPumpEngine::LoopResult DunmoPumpEngine::processSamples (const SampleLoop& loop, double position) noexcept
{
    // Sync and MIDI compute each gain when its audio comes in and apply it when the audio leaves
    // the lookahead's delay, so their output is the output without lookahead, delayed. Audio mode
    // computes the gains for the delayed audio instead: its restarts go ahead of the kicks.
    constexpr auto delayGains = ! detect;

    // Members live in locals for the loop: the output pointers could alias them otherwise, and
    // every sample would reload and store them.
    auto oneShot = oneShotPhase;
    auto pending = pendingTriggerSamples;
    auto kickState = detector;
    auto fade = bypassMix;
    const auto* slotTables = slots.data();
    const auto requested = requestedSlot;
    const auto& steady = slotTables[requested];
    // Almost every block plays one slot throughout; only one that waits for a cycle start to
    // switch looks for it.
    auto switching = playingSlotLeft != requested || playingSlotRight != requested;
    // Without the extras (lookahead, listen, delta, the detector's slower path, a bypass fade)
    // everything they need folds away.
    const auto lookahead = extras ? lookaheadSamples : 0;
    const auto fadingBlock = extras && (fade != 0.0f || loop.bypassTarget != 0.0f);
    const auto trackKicks = extras && loop.trackKicks;
    const auto reportKicks = extras && loop.reportKicks;
    const auto listen = extras && loop.listen;
    const auto delta = extras && loop.delta;
    const auto swing = extras && loop.swingShare != 0.5f;
    const auto stereo = extras ? loop.stereoMode : (int) stereoLeftRight;

    // The block runs in short chunks, one stage at a time: the clock, then the table lookups, then
    // the gain smoothing, then the band split where one is chosen, then the gains are applied.
    // Stages without a chain between samples vectorise, and the chains of the smoothing and the
    // split are taken several samples per step.
    constexpr int chunkSize = 64;
    float phaseLeft[chunkSize], phaseRight[chunkSize];
    float gainsLeft[chunkSize], gainsRight[chunkSize];
    float heard[chunkSize], dryLeft[chunkSize], dryRight[chunkSize], dryMidSideLeft[chunkSize], dryMidSideRight[chunkSize];

    PumpDsp::GainSmoother smoother { loop.smoothCoefficient, gainLeft, gainRight };
    PumpDsp::SwingPairs::Memo swingLeft, swingRight;
    int nextTrigger = 0;
    float lastPhaseLeft = 0.0f;

    for (int chunkStart = 0; chunkStart < loop.numSamples; chunkStart += chunkSize)
    {
        const auto length = std::min (chunkSize, loop.numSamples - chunkStart);
        auto* left = loop.left + chunkStart;
        auto* right = loop.right + chunkStart;

        if constexpr (sync)
        {
            const auto chunkPosition = position + chunkStart * loop.beatsPerSample;
            Kernels::syncPhases (chunkPosition, loop.nudgeBeats, loop.cycleBeats, loop.beatsPerSample, loop.spreadCycles,
                                 phaseLeft, phaseRight, length);

            if (swing)
            {
                // Each cycle is bent by its place in a pair, counted as the kernel counts: its first
                // sample's whole cycles, then one more at each wrap. Spread moves the right channel
                // into the next or the previous cycle where it wrapped its first phase.
                const auto count = PumpDsp::syncCycleCount (chunkPosition, loop.nudgeBeats, loop.cycleBeats);
                const auto firstCycle = PumpDsp::syncWholeCycles (count, loop.beatsPerSample / loop.cycleBeats);
                const auto spreadSum = phaseLeft[0] + loop.spreadCycles;
                const auto firstRight = firstCycle + (spreadSum < 0.0f ? -1.0 : (spreadSum >= 1.0f ? 1.0 : 0.0));
                const auto spread = loop.spreadCycles != 0.0f;

                PumpDsp::swingRun (phaseLeft, length, firstCycle, loop.swingPairs, loop.swingShare, swingLeft);
                if (spread)
                    PumpDsp::swingRun (phaseRight, length, firstRight, loop.swingPairs, loop.swingShare, swingRight);
                else
                    std::copy (phaseLeft, phaseLeft + length, phaseRight);
            }
        }
        else
        {
            // The samples of this chunk at which triggers arrive: kicks found by the detector, or
            // the block's note-ons.
            int arrivals[chunkSize];
            int arrivalCount = 0;

            if constexpr (detect)
            {
                int delays[chunkSize];

                if (trackKicks)
                {
                    for (int k = 0; k < length; ++k)
                    {
                        const auto j = chunkStart + k;
                        const auto x = (loop.detectorLeft[j] + loop.detectorRight[j]) * loop.detectorScale;
                        const auto fired = trackedKickStep (x, loop.kick, loop.kickOnsetLagSamples, kickState, heard[k]);

                        if (fired)
                        {
                            delays[arrivalCount] = kickRestartDelay (lookahead, loop.kickLeadSamples, kickState.rising,
                                                                     loop.triggerDelaySamples);
                            arrivals[arrivalCount++] = k;
                        }

                        if (reportKicks)
                            kickNoteStep (kickState, fired, fired ? delays[arrivalCount - 1] : 0, loop.kickNoteWindowSamples,
                                          [&] (float peak)
                                          {
                                              if (kickRestartCount < maxKickRestartsPerBlock)
                                                  kickRestarts[(size_t) kickRestartCount++] = { j, PumpDsp::kickVelocity (peak) };
                                          });
                    }
                }
                else
                {
                    // The state in plain locals: the compiler keeps them in registers through the
                    // loop, which it does not do for the members of the whole struct.
                    auto low1 = kickState.low1, low2 = kickState.low2, envelope = kickState.envelope;
                    auto armed = kickState.armed;
                    auto hold = kickState.hold;

                    for (int k = 0; k < length; ++k)
                    {
                        const auto j = chunkStart + k;
                        const auto x = (loop.detectorLeft[j] + loop.detectorRight[j]) * loop.detectorScale;
                        if (PumpDsp::kickDetectorStep (x, loop.kick, low1, low2, envelope, armed, hold))
                            arrivals[arrivalCount++] = k;
                    }

                    kickState.low1 = low1;
                    kickState.low2 = low2;
                    kickState.envelope = envelope;
                    kickState.armed = armed;
                    kickState.hold = hold;
                }

                if (trackKicks)
                {
                    PumpDsp::oneShotPhases (
                        oneShot, pending, arrivals, arrivalCount, [&delays] (int i) { return delays[i]; }, loop.oneShotIncrement,
                        phaseLeft, length);
                }
                else
                {
                    PumpDsp::oneShotPhases (oneShot, pending, arrivals, arrivalCount, loop.triggerDelaySamples, loop.oneShotIncrement,
                                            phaseLeft, length);
                }
            }
            else
            {
                for (; nextTrigger < loop.triggerCount && loop.triggerTimes[nextTrigger] < chunkStart + length; ++nextTrigger)
                    arrivals[arrivalCount++] = std::max (0, loop.triggerTimes[nextTrigger] - chunkStart);

                PumpDsp::oneShotPhases (oneShot, pending, arrivals, arrivalCount, loop.triggerDelaySamples, loop.oneShotIncrement,
                                        phaseLeft, length);
            }
        }

        lastPhaseLeft = phaseLeft[length - 1];

        // What drives the pump, by phase, for the editor to draw; read before the gains change the
        // input in place and before the lookahead delays it.
        if constexpr (detect)
            phaseLevels.accumulate (phaseLeft, loop.detectorLeft + chunkStart, loop.detectorRight + chunkStart, length);
        else
            phaseLevels.accumulate (phaseLeft, left, right, length);

        if (lookahead > 0)
        {
            delayLeft.process (left, length, lookahead);
            delayRight.process (right, length, lookahead);

            if (listen)
                delayHeard.process (heard, length, lookahead);
        }

        // A channel plays its slot up to its next cycle start after a new slot was asked for, and
        // the new slot from there on.
        auto lookUp = [&] (const float* phases, float* gains, int& playing, float& previous)
        {
            auto switchAt = 0;

            if (playing != requested)
            {
                const auto from = std::max (0, requestedFrom - chunkStart);
                switchAt = PumpDsp::firstCycleStart (phases, length, previous, from);

                if (switchAt > 0)
                    Kernels::targetGains (slotTables[playing].table.data(), slotTables[playing].segments, phases, gains,
                                          switchAt, loop.depthFraction);
                if (switchAt < length)
                    playing = requested;
            }

            if (switchAt < length)
                Kernels::targetGains (slotTables[playing].table.data(), slotTables[playing].segments, phases + switchAt,
                                      gains + switchAt, length - switchAt, loop.depthFraction);

            previous = phases[length - 1];
        };

        // Both channels share one phase outside Sync, so one lookup serves both.
        if (! switching)
        {
            Kernels::targetGains (steady.table.data(), steady.segments, phaseLeft, gainsLeft, length, loop.depthFraction);

            if constexpr (sync)
                Kernels::targetGains (steady.table.data(), steady.segments, phaseRight, gainsRight, length, loop.depthFraction);
            else
                std::copy (gainsLeft, gainsLeft + length, gainsRight);
        }
        else
        {
            lookUp (phaseLeft, gainsLeft, playingSlotLeft, previousPhaseLeft);

            if constexpr (sync)
            {
                lookUp (phaseRight, gainsRight, playingSlotRight, previousPhaseRight);
            }
            else
            {
                std::copy (gainsLeft, gainsLeft + length, gainsRight);
                playingSlotRight = playingSlotLeft;
            }

            switching = playingSlotLeft != requested || playingSlotRight != requested;
        }

        // Mid or side alone: the first channel carries the mid and the second the side from here
        // to the gains' application, and only one of them pumps, on the unspread phase.
        if (stereo == stereoMid)
        {
            std::fill (gainsRight, gainsRight + length, 1.0f);
        }
        else if (stereo == stereoSide)
        {
            std::copy (gainsLeft, gainsLeft + length, gainsRight);
            std::fill (gainsLeft, gainsLeft + length, 1.0f);
        }

        Kernels::smoothGains (smoother, gainsLeft, gainsRight, length);

        if (lookahead > 0)
        {
            if constexpr (delayGains)
            {
                delayGainLeft.process (gainsLeft, length, lookahead);
                delayGainRight.process (gainsRight, length, lookahead);
            }
            else
            {
                // Kept current, so that a switch to Sync or MIDI takes up from recent gains.
                delayGainLeft.push (gainsLeft, length);
                delayGainRight.push (gainsRight, length);
            }
        }

        const auto fading = fadingBlock && (fade != 0.0f || loop.bypassTarget != 0.0f);
        const auto midSide = stereo != stereoLeftRight;

        // The dry signal stays left and right, so that a bypassed block gives the input back bit
        // for bit; delta takes its own copy in the domain the pump works in.
        if (fading || delta)
        {
            std::copy (left, left + length, dryLeft);
            std::copy (right, right + length, dryRight);
        }

        const float* deltaDryLeft = dryLeft;
        const float* deltaDryRight = dryRight;

        if (midSide)
        {
            PumpDsp::encodeMidSide (left, right, length);

            if (delta)
            {
                std::copy (left, left + length, dryMidSideLeft);
                std::copy (right, right + length, dryMidSideRight);
                deltaDryLeft = dryMidSideLeft;
                deltaDryRight = dryMidSideRight;
            }
        }

        if constexpr (band == fullBand)
        {
            Kernels::applyGains (left, gainsLeft, loop.mixFraction, length);
            Kernels::applyGains (right, gainsRight, loop.mixFraction, length);

            if (delta)
            {
                PumpDsp::subtractFrom (deltaDryLeft, left, length);
                PumpDsp::subtractFrom (deltaDryRight, right, length);
            }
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

            // The dry signal along the same path is the split bands summed, unpumped.
            if (delta)
            {
                PumpDsp::bandDelta (deltaDryLeft, lowL, highL, loop.mixFraction, left, length);
                PumpDsp::bandDelta (deltaDryRight, lowR, highR, loop.mixFraction, right, length);
            }
        }

        if (midSide)
            PumpDsp::decodeMidSide (left, right, length);

        // What the detector hears replaces the output, in both channels.
        if (listen)
        {
            std::copy (heard, heard + length, left);
            std::copy (heard, heard + length, right);
        }

        // The trim goes before the bypass fade, which blends in the untrimmed input; in a block
        // without a fade it runs over the whole block at the end.
        if (fadingBlock)
            outputGain.process (left, right, length);

        if (fading)
            fade = PumpDsp::crossfadeToDry (left, right, dryLeft, dryRight, fade, loop.bypassTarget, loop.bypassStep, length);
    }

    if constexpr (sync)
        position += loop.numSamples * loop.beatsPerSample;

    // The last phases, against which the next block finds a cycle start.
    if (loop.numSamples > 0)
    {
        const auto last = (loop.numSamples - 1) % chunkSize;
        previousPhaseLeft = phaseLeft[last];
        previousPhaseRight = sync ? phaseRight[last] : phaseLeft[last];
    }

    gainLeft = smoother.left;
    gainRight = smoother.right;
    oneShotPhase = oneShot;
    pendingTriggerSamples = pending;
    detector = kickState;
    bypassMix = fade;

    return { position, lastPhaseLeft };
}

// After processSamples: clang instantiates the specialisations named inside the generic lambdas
// below only when the template is already defined.
DunmoPumpEngine::LoopResult DunmoPumpEngine::runSampleLoop (const SampleLoop& loop, int triggerMode, int bandMode, double position) noexcept
{
    // One specialised loop per clock, detector, band and use of the extras keeps per-sample
    // branching, and per-chunk branching where no extra is on, out of the hot path.
    auto forExtras = [&] (auto sync, auto detect, auto band, auto kernels) -> LoopResult
    {
        using Kernels = decltype (kernels);
        constexpr auto clocked = decltype (sync)::value;
        constexpr auto detecting = decltype (detect)::value;
        constexpr auto bandChoice = decltype (band)::value;

        if (loop.extras)
            return processSamples<clocked, detecting, bandChoice, true, Kernels> (loop, position);

        return processSamples<clocked, detecting, bandChoice, false, Kernels> (loop, position);
    };

    auto forBand = [&] (auto sync, auto detect, auto kernels) -> LoopResult
    {
        switch (bandMode)
        {
            case lowBand:
                return forExtras (sync, detect, std::integral_constant<int, lowBand> {}, kernels);
            case highBand:
                return forExtras (sync, detect, std::integral_constant<int, highBand> {}, kernels);
            default:
                return forExtras (sync, detect, std::integral_constant<int, fullBand> {}, kernels);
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

inline void DunmoPumpEngine::recoverFromNonFiniteInput (bool crossoverRan, bool detectorRan) noexcept
{
    // One NaN or infinite input sample would otherwise poison these states for good: the split
    // bands and the audio trigger would stay silent until the host prepares again.
    if (crossoverRan && ! crossoverFilter.isFinite())
        crossoverFilter.reset();

    if (detectorRan && ! detector.isFinite())
        detector = {};

    // A host may report an absurd, finite tempo: block after block it runs the free-running clock
    // to infinity, so it starts again.
    if (! std::isfinite (freeRunBeats))
        freeRunBeats = 0.0;
    if (! std::isfinite (freeRunSeconds))
        freeRunSeconds = 0.0;
}
