#include "DunmoClockStage.h"

void DunmoClockStage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    secondsPerSample = 1.0 / sampleRate;
    reset();
}

void DunmoClockStage::reset() noexcept
{
    oneShotPhase = 1.0;
    pendingTriggerSamples = -1;
    previousPhaseLeft = previousPhaseRight = 2.0f;
}

void DunmoClockStage::startBlock (const Timing& timing, const Position& transport) noexcept
{
    // A slot asked for again is no new request: it keeps the sample it was first asked for at.
    if (const auto slot = std::clamp (timing.patternSlot, 0, slotCount - 1); slot != requestedSlot)
    {
        requestedSlot = slot;
        requestedFrom = timing.patternSlotFrom;
    }

    sync = timing.sync;
    freeRate = timing.freeRate;
    beatsPerSample = transport.tempoBpm / 60.0 / sampleRate;

    if (timing.freeRate)
    {
        // Seconds from the transport's start, so that a loop plays the same every time.
        perSample = secondsPerSample;
        nudge = timing.nudgeMs / 1000.0;
        cycle = std::max (timing.freeLengthSeconds, 0.001);
        position = transport.playing ? transport.seconds : freeRunSeconds;
    }
    else
    {
        perSample = beatsPerSample;
        nudge = timing.nudgeMs / 1000.0 * transport.tempoBpm / 60.0;
        cycle = timing.cycleBeats;
        position = transport.playing ? transport.ppq : freeRunBeats;

        // Swing pairs cycles from the bar lines, so the late cycle falls where swung drums play
        // theirs; the free-running clock goes on from the transport's last bars.
        if (timing.swingFraction > 0.0f)
        {
            pairs = {};

            if (transport.playing && std::isfinite (transport.barStartPpq) && std::isfinite (transport.barBeats) && transport.barBeats > 0.0)
            {
                lastBarStart = transport.barStartPpq;
                lastBarBeats = transport.barBeats;
            }

            if (lastBarBeats > 0.0)
                pairs = { lastBarStart / cycle, lastBarBeats / cycle };
        }
    }

    oneShotIncrement = perSample / cycle;
    spreadCycles = timing.spreadCycles;
    swingShare = 0.5f;

    if (timing.sync && timing.swingFraction > 0.0f)
    {
        swingShare = 0.5f + 0.25f * std::min (timing.swingFraction, 1.0f);
        // The free cycle pairs from the clock's zero.
        if (timing.freeRate)
            pairs = {};
        swingLeft = swingRight = {};
    }

    triggerDelay = triggerDelaySamples (timing.nudgeMs, sampleRate);
    triggerTimes = timing.triggerTimes;
    triggerCount = timing.triggerTimes != nullptr ? timing.triggerCount : 0;
    nextTrigger = 0;
    lastPhase = 0.0f;
}

void DunmoClockStage::swingChunk (double chunkPosition, int length, Phases& out) noexcept
{
    // Each cycle is bent by its place in a pair, counted as the kernel counts: its first sample's
    // whole cycles, then one more at each wrap. Spread moves the right channel into the next or the
    // previous cycle where it wrapped its first phase.
    const auto count = PumpDsp::syncCycleCount (chunkPosition, nudge, cycle);
    const auto firstCycle = PumpDsp::syncWholeCycles (count, perSample / cycle);
    const auto spreadSum = out.left[0] + spreadCycles;
    const auto firstRight = firstCycle + (spreadSum < 0.0f ? -1.0 : (spreadSum >= 1.0f ? 1.0 : 0.0));

    PumpDsp::swingRun (out.left, length, firstCycle, pairs, swingShare, swingLeft);
    if (spreadCycles != 0.0f)
        PumpDsp::swingRun (out.right, length, firstRight, pairs, swingShare, swingRight);
    else
        std::copy (out.left, out.left + length, out.right);
}

void DunmoClockStage::planSlots (int chunkStart, int length, Phases& out) noexcept
{
    // A channel plays its slot up to its next cycle start after a new slot was asked for, and the
    // new slot from there on.
    auto plan = [&] (const float* phases, int& playing, float& previous)
    {
        SlotRun run { playing, playing, 0 };

        if (playing != requestedSlot)
        {
            run.switchAt = PumpDsp::firstCycleStart (phases, length, previous, std::max (0, requestedFrom - chunkStart));
            if (run.switchAt < length)
                playing = run.after = requestedSlot;
        }

        previous = phases[length - 1];
        return run;
    };

    out.slotsLeft = plan (out.left, playingSlotLeft, previousPhaseLeft);

    if (out.stereo)
    {
        out.slotsRight = plan (out.right, playingSlotRight, previousPhaseRight);
    }
    else
    {
        // Both channels share one phase outside Sync.
        out.slotsRight = out.slotsLeft;
        playingSlotRight = playingSlotLeft;
        previousPhaseRight = previousPhaseLeft;
    }
}

void DunmoClockStage::finishBlock (const Position& transport, int numSamples) noexcept
{
    if (sync)
        position += numSamples * perSample;

    // Both free-running clocks go on, so that either takes over where the transport stopped.
    const auto blockSeconds = numSamples * secondsPerSample;

    if (! transport.playing)
    {
        freeRunBeats += numSamples * beatsPerSample;
        freeRunSeconds += blockSeconds;
    }
    else if (freeRate)
    {
        freeRunSeconds = position;
        freeRunBeats = transport.ppq + numSamples * beatsPerSample;
    }
    else
    {
        freeRunBeats = position;
        freeRunSeconds = transport.seconds + blockSeconds;
    }

    // A host may report an absurd, finite tempo: block after block it runs the free-running clock
    // to infinity, so it starts again.
    if (! std::isfinite (freeRunBeats))
        freeRunBeats = 0.0;
    if (! std::isfinite (freeRunSeconds))
        freeRunSeconds = 0.0;

    // A request waits past this block only for a cycle start, from the next block's first sample.
    requestedFrom = 0;
}
