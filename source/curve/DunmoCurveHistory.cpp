/*
 * Keeps undo steps in a deque capped at `capacity` and redo steps in a vector. Undo and redo push
 * the caller's current state onto the opposite stack and hand back the entry they pop. A clear
 * asked from another thread only raises the restore count and an atomic flag. The next record,
 * undo or redo on the message thread empties both stacks, and the can and slot queries already
 * report nothing while the flag is up.
 */
#include "DunmoCurveHistory.h"

bool DunmoCurveHistory::record (Entry before)
{
    applyPendingClear();

    // The check runs after the pending clear, so an entry read before a restore that has just
    // arrived is refused rather than left as the only step in the emptied stack.
    if (before.restoreCount < oldestValidRestore.load())
        return false;

    undoSteps.push_back (std::move (before));
    // The 201st step pushes the oldest one out of the front, which a deque does cheaply.
    if (undoSteps.size() > capacity)
        undoSteps.pop_front();

    redoSteps.clear();
    return true;
}

bool DunmoCurveHistory::canUndo() const noexcept
{
    return ! clearPending.load() && ! undoSteps.empty();
}

bool DunmoCurveHistory::canRedo() const noexcept
{
    return ! clearPending.load() && ! redoSteps.empty();
}

std::optional<int> DunmoCurveHistory::undoSlot() const noexcept
{
    if (! canUndo())
        return std::nullopt;
    return undoSteps.back().slot;
}

std::optional<int> DunmoCurveHistory::redoSlot() const noexcept
{
    if (! canRedo())
        return std::nullopt;
    return redoSteps.back().slot;
}

namespace
{
std::vector<int> slotsOf (const std::vector<DunmoCurveHistory::Entry>& together)
{
    std::vector<int> result;
    for (const auto& entry : together)
        result.push_back (entry.slot);
    return result;
}
} // namespace

std::vector<int> DunmoCurveHistory::undoTogetherSlots() const
{
    return canUndo() ? slotsOf (undoSteps.back().together) : std::vector<int> {};
}

std::vector<int> DunmoCurveHistory::redoTogetherSlots() const
{
    return canRedo() ? slotsOf (redoSteps.back().together) : std::vector<int> {};
}

std::optional<DunmoCurveHistory::Entry> DunmoCurveHistory::undo (Entry current)
{
    applyPendingClear();

    if (undoSteps.empty())
        return std::nullopt;

    auto previous = std::move (undoSteps.back());
    undoSteps.pop_back();
    redoSteps.push_back (std::move (current));
    return previous;
}

std::optional<DunmoCurveHistory::Entry> DunmoCurveHistory::redo (Entry current)
{
    applyPendingClear();

    if (redoSteps.empty())
        return std::nullopt;

    auto next = std::move (redoSteps.back());
    redoSteps.pop_back();
    undoSteps.push_back (std::move (current));
    return next;
}

void DunmoCurveHistory::clearFromAnyThread (int restoreCount) noexcept
{
    // Restores only count up: a late call with an older count never readmits stale steps.
    auto oldest = oldestValidRestore.load();
    // On failure compare_exchange_weak reloads `oldest`, so the loop ends once the stored count is
    // at least `restoreCount`, whichever thread raised it.
    while (oldest < restoreCount && ! oldestValidRestore.compare_exchange_weak (oldest, restoreCount))
    {
    }

    clearPending.store (true);
}

void DunmoCurveHistory::applyPendingClear()
{
    if (clearPending.exchange (false))
    {
        undoSteps.clear();
        redoSteps.clear();
    }
}
