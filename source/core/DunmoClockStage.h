#pragma once

#include "../curve/DunmoCurve.h"
#include "PumpDspClock.h"

// The pump's clock: each sample's phase in the cycle, on the tempo's beats or on seconds, swung in
// Sync, or the one-shot cycle that MIDI notes or detected kicks restart; and where each channel
// switches to a newly chosen slot, always at a cycle start. Between blocks it keeps the
// free-running clocks that stand in while the transport stops, the pending restart and the slots
// that play.
class DunmoClockStage
{
public:
    static constexpr int slotCount = curveSlotCount;
    static constexpr int chunkSize = PumpDsp::chunkSize;

    // The musical position at the block's first sample. When the transport is not playing the
    // clock's own free-running clock stands in for `ppq`.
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

    // What a block asks of the clock.
    struct Timing
    {
        // Sync runs on the position; otherwise the one-shot cycle runs from restarts.
        bool sync = true;
        double cycleBeats = 1.0;
        double nudgeMs = 0.0;
        bool freeRate = false;
        double freeLengthSeconds = 0.5;
        float spreadCycles = 0.0f;
        float swingFraction = 0.0f;
        int patternSlot = 0;
        int patternSlotFrom = 0;
        // MIDI triggers: sample offsets in order; none where restarts come from the detector.
        const int* triggerTimes = nullptr;
        int triggerCount = 0;
    };

    // The samples of one chunk at which restarts are asked for, each with how many samples later
    // the cycle restarts.
    struct Arrivals
    {
        int at[chunkSize];
        int delay[chunkSize];
        int count = 0;
    };

    // One channel's slots over a chunk: `before` up to sample `switchAt`, `after` from there on.
    struct SlotRun
    {
        int before = 0;
        int after = 0;
        int switchAt = 0;
    };

    // One chunk's phases. Outside Sync both channels share the left phase, and `right` is unused.
    struct Phases
    {
        alignas (32) float left[chunkSize];
        alignas (32) float right[chunkSize];
        bool stereo = false;
        SlotRun slotsLeft, slotsRight;
    };

    // A negative nudge cannot make a trigger restart the cycle before it arrives.
    static int triggerDelaySamples (double nudgeMs, double sampleRate) noexcept
    {
        return (int) (std::max (nudgeMs, 0.0) * 0.001 * sampleRate);
    }

    // The free-running clocks and the slots go on: a host that prepares again goes on from where
    // its musical position was.
    void prepare (double sampleRate) noexcept;
    // The one-shot cycle ends, no restart is pending, and the next sample counts as a cycle start.
    void reset() noexcept;

    void startBlock (const Timing& timing, const Position& position) noexcept;

    // The phases of the chunk from `chunkStart`, with restarts at `kicks` where the detector found
    // them, or else at the block's MIDI triggers. `syncClock` is whether the block runs in Sync.
    template <typename Kernels, bool syncClock>
    void process (int chunkStart, int length, const Arrivals* kicks, Phases& out) noexcept
    {
        out.stereo = syncClock;

        if constexpr (syncClock)
            syncChunk<Kernels> (chunkStart, length, out);
        else
            oneShotChunk (chunkStart, length, kicks, out.left);

        lastPhase = out.left[length - 1];

        // Almost every chunk plays one slot throughout; only one that waits for a cycle start to
        // switch looks for it.
        if (playingSlotLeft == requestedSlot && playingSlotRight == requestedSlot)
        {
            out.slotsLeft = out.slotsRight = { requestedSlot, requestedSlot, 0 };
            previousPhaseLeft = lastPhase;
            previousPhaseRight = syncClock ? out.right[length - 1] : lastPhase;
        }
        else
        {
            planSlots (chunkStart, length, out);
        }
    }

    void finishBlock (const Position& position, int numSamples) noexcept;

    bool isSync() const noexcept
    {
        return sync;
    }
    int getPlayingSlot() const noexcept
    {
        return playingSlotLeft;
    }
    // The left channel's phase at the last sample.
    float getLastPhase() const noexcept
    {
        return lastPhase;
    }

private:
    template <typename Kernels>
    void syncChunk (int chunkStart, int length, Phases& out) noexcept
    {
        const auto chunkPosition = position + chunkStart * perSample;
        Kernels::syncPhases (chunkPosition, nudge, cycle, perSample, spreadCycles, out.left, out.right, length);

        if (swingShare != 0.5f)
            swingChunk (chunkPosition, length, out);
    }

    void swingChunk (double chunkPosition, int length, Phases& out) noexcept;
    DUNMO_CHUNK_INLINE void oneShotChunk (int chunkStart, int length, const Arrivals* kicks, float* phases) noexcept
    {
        Arrivals notes;

        if (kicks == nullptr)
        {
            for (; nextTrigger < triggerCount && triggerTimes[nextTrigger] < chunkStart + length; ++nextTrigger)
            {
                notes.at[notes.count] = std::max (0, triggerTimes[nextTrigger] - chunkStart);
                notes.delay[notes.count++] = triggerDelay;
            }

            kicks = &notes;
        }

        // The cycle's state in locals: the phases are written through a pointer that could alias the
        // members, and every stretch would reload and store them.
        auto phase = oneShotPhase;
        auto pending = pendingTriggerSamples;
        const auto* delays = kicks->delay;
        PumpDsp::oneShotPhases (
            phase, pending, kicks->at, kicks->count, [delays] (int i)
            { return delays[i]; },
            oneShotIncrement, phases, length);
        oneShotPhase = phase;
        pendingTriggerSamples = pending;
    }
    void planSlots (int chunkStart, int length, Phases& out) noexcept;

    double sampleRate = 44100.0;
    double secondsPerSample = 1.0 / 44100.0;

    double freeRunBeats = 0.0;
    double freeRunSeconds = 0.0;
    // The host's last bars, in beats, that swing goes on pairing by while the transport stops;
    // no length until a playing block brings them.
    double lastBarStart = 0.0, lastBarBeats = 0.0;
    double oneShotPhase = 1.0;
    int pendingTriggerSamples = -1;

    int playingSlotLeft = 0, playingSlotRight = 0;
    int requestedSlot = 0, requestedFrom = 0;
    // Each channel's last phase: a phase below it starts a cycle. Above any phase after prepare,
    // so that the first sample counts as a start.
    float previousPhaseLeft = 2.0f, previousPhaseRight = 2.0f;
    float lastPhase = 0.0f;

    // The block's clock: its units per sample (beats, or seconds for the free cycle), nudge, cycle
    // and position at the first sample, and the one-shot's step per sample.
    bool sync = true, freeRate = false;
    double perSample = 0.0, nudge = 0.0, cycle = 1.0, position = 0.0, oneShotIncrement = 0.0;
    double beatsPerSample = 0.0;
    float spreadCycles = 0.0f;
    // Which cycles swing pairs, and the first cycle's share of a pair (0.5 is no swing).
    PumpDsp::SwingPairs pairs;
    float swingShare = 0.5f;
    PumpDsp::SwingPairs::Memo swingLeft, swingRight;
    int triggerDelay = 0;
    const int* triggerTimes = nullptr;
    int triggerCount = 0, nextTrigger = 0;
};
