#pragma once

#include "DunmoClockStage.h"
#include "PumpDspGains.h"

#include <array>
#include <vector>

// The gains: each sample's phase looked up in the curve of the slot that plays, scaled by the
// depth, routed to the channel that pumps and smoothed by the gain follower. Holds every slot's
// table, so that a switch costs no copy on the audio thread.
class DunmoGainStage
{
public:
    using CurveTable = std::array<float, curveTableSize>;
    static constexpr int slotCount = DunmoClockStage::slotCount;

    enum StereoMode
    {
        stereoLeftRight = 0,
        stereoMid = 1,
        stereoSide = 2
    };

    DunmoGainStage();

    // The followers start at unity.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // A slot's table, copied.
    void setSlotTable (int slot, const CurveTable& table) noexcept;
    const CurveTable& getSlotTable (int slot) const noexcept
    {
        return slots[(size_t) std::clamp (slot, 0, slotCount - 1)].table;
    }

    // Smoothing rarely moves: its exponential is worked out again only when it does.
    void startBlock (float smoothMs, float depth, int mode) noexcept
    {
        if (smoothMs != smoothMsInUse)
        {
            smoothMsInUse = smoothMs;
            coefficientInUse = PumpDsp::smoothingCoefficient (smoothMs, (float) sampleRate);
        }

        smoother = { coefficientInUse, gainLeft, gainRight };
        depthFraction = depth;
        stereoMode = mode == stereoMid || mode == stereoSide ? mode : stereoLeftRight;
    }
    float getSmoothingCoefficient() const noexcept
    {
        return coefficientInUse;
    }

    // The smoothed gains of a chunk's phases, into `gainsLeft` and `gainsRight`. With mid or side
    // alone, the first carries the mid's gains and the second the side's.
    template <typename Kernels>
    DUNMO_CHUNK_INLINE void process (const DunmoClockStage::Phases& phases, int length, float* gainsLeft, float* gainsRight) noexcept
    {
        // Almost every chunk plays one slot throughout, in both channels.
        if (stereoMode == stereoLeftRight && phases.slotsLeft.switchAt == 0 && phases.slotsRight.switchAt == 0)
        {
            const auto& left = slots[(size_t) phases.slotsLeft.after];
            Kernels::targetGains (left.table.data(), left.segments, phases.left, gainsLeft, length, depthFraction);

            if (phases.stereo)
            {
                const auto& right = slots[(size_t) phases.slotsRight.after];
                Kernels::targetGains (right.table.data(), right.segments, phases.right, gainsRight, length, depthFraction);
            }
            else
            {
                std::copy (gainsLeft, gainsLeft + length, gainsRight);
            }

            Kernels::smoothGains (smoother, gainsLeft, gainsRight, length);
        }
        else
        {
            processSwitchingOrOneSided<Kernels> (phases, length, gainsLeft, gainsRight);
        }
    }

    void finishBlock() noexcept
    {
        gainLeft = smoother.left;
        gainRight = smoother.right;
    }

    // The gain of the channel that pumps, at the last sample.
    float getGain() const noexcept
    {
        return stereoMode == stereoSide ? gainRight : gainLeft;
    }

private:
    // A chunk that switches slots, or pumps only the mid or the side.
    template <typename Kernels>
    DUNMO_RARE void processSwitchingOrOneSided (const DunmoClockStage::Phases& phases, int length, float* gainsLeft,
                                                float* gainsRight) noexcept
    {
        lookUp<Kernels> (phases.left, phases.slotsLeft, gainsLeft, length);

        // Both channels share one phase outside Sync, so one lookup serves both.
        if (phases.stereo)
            lookUp<Kernels> (phases.right, phases.slotsRight, gainsRight, length);
        else
            std::copy (gainsLeft, gainsLeft + length, gainsRight);

        // Mid or side alone: only one of them pumps, on the unspread phase.
        if (stereoMode == stereoMid)
        {
            std::fill (gainsRight, gainsRight + length, 1.0f);
        }
        else if (stereoMode == stereoSide)
        {
            std::copy (gainsLeft, gainsLeft + length, gainsRight);
            std::fill (gainsLeft, gainsLeft + length, 1.0f);
        }

        Kernels::smoothGains (smoother, gainsLeft, gainsRight, length);
    }

    template <typename Kernels>
    void lookUp (const float* phases, const DunmoClockStage::SlotRun& run, float* gains, int length) const noexcept
    {
        if (run.switchAt > 0)
        {
            const auto& before = slots[(size_t) run.before];
            Kernels::targetGains (before.table.data(), before.segments, phases, gains, run.switchAt, depthFraction);
        }

        if (run.switchAt < length)
        {
            const auto& after = slots[(size_t) run.after];
            Kernels::targetGains (after.table.data(), after.segments, phases + run.switchAt, gains + run.switchAt,
                                  length - run.switchAt, depthFraction);
        }
    }

    struct SlotTable
    {
        CurveTable table {};
        // The table's intervals, rebuilt with every copy: the lookups read these.
        PumpDsp::CurveSegments segments {};
    };
    // Allocated once, with the stage: a switch only moves which one the lookups read.
    std::vector<SlotTable> slots;

    double sampleRate = 44100.0;
    float smoothMsInUse = -1.0f, coefficientInUse = 1.0f;
    float gainLeft = 1.0f, gainRight = 1.0f;
    PumpDsp::GainSmoother smoother { 1.0f, 1.0f, 1.0f };
    float depthFraction = 1.0f;
    int stereoMode = stereoLeftRight;
};
