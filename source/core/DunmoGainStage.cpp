/*
 * Allocates every slot's table once, restarts the gain followers at unity, and copies each new
 * table together with its rebuilt segments.
 */
#include "DunmoGainStage.h"

DunmoGainStage::DunmoGainStage()
    : slots ((size_t) slotCount)
{
}

void DunmoGainStage::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void DunmoGainStage::reset() noexcept
{
    gainLeft = gainRight = 1.0f;
    // Makes the next startBlock recompute the smoothing coefficient for any smoothing time other
    // than -1.
    smoothMsInUse = -1.0f;
}

void DunmoGainStage::setSlotTable (int slot, const CurveTable& table) noexcept
{
    auto& target = slots[(size_t) std::clamp (slot, 0, slotCount - 1)];
    target.table = table;
    target.segments.fill (target.table.data());
}
