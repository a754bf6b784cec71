#pragma once

#include "DunmoCurve.h"

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

// Undo and redo of curve edits. Each step is a slot's curve with its preset index as they were, so
// going back also shows the preset box as it was. Message thread only, except clearFromAnyThread.
class DunmoCurveHistory
{
public:
    struct Entry
    {
        DunmoCurve curve;
        int presetIndex = -1;
        // The slot the step belongs to, 0-based: undo and redo store it there.
        int slot = 0;
        // How many restores the slots had seen when the step was read: a step read before a
        // restore is refused.
        int restoreCount = 0;
        // Other slots that change with this one in the same step (a preset changes them all),
        // each as it was; empty for an edit of one slot.
        std::vector<Entry> together {};
    };

    // Oldest steps are dropped beyond this many.
    static constexpr size_t capacity = 200;

    // The state before an edit becomes one undo step; steps that could be redone are dropped.
    // A step read before the last restore is refused (false): undoing it would write the previous
    // project's curve into the restored one.
    bool record (Entry before);

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    // The slot the next undo or redo changes, if there is one: its current curve is what the
    // opposite step must keep.
    std::optional<int> undoSlot() const noexcept;
    std::optional<int> redoSlot() const noexcept;
    // The slots the next undo or redo changes beside its own, whose current curves the opposite
    // step must keep too.
    std::vector<int> undoTogetherSlots() const;
    std::vector<int> redoTogetherSlots() const;

    // The state to go back to, if any; `current` becomes the step that redo brings back.
    std::optional<Entry> undo (Entry current);
    // The state that was undone last, if any; `current` becomes an undo step again.
    std::optional<Entry> redo (Entry current);

    // A host may restore state on another thread: the history starts afresh at the next call on the
    // message thread, and steps read before restore `restoreCount` are refused from now on.
    void clearFromAnyThread (int restoreCount) noexcept;

private:
    void applyPendingClear();

    std::deque<Entry> undoSteps;
    std::vector<Entry> redoSteps;
    std::atomic<bool> clearPending { false };
    std::atomic<int> oldestValidRestore { 0 };
};
