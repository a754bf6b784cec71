#pragma once

#include "DunmoCurve.h"
#include "DunmoCurveHistory.h"
#include "DunmoState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

// The eight curves ("slots") of an instance, one of which plays, and the one the editor edits.
// Each slot has its curve, its preset index, its lookup table and a version of its own, so an edit
// of one slot never collides with another's. Restoring a state counts as a restore: undo steps read
// before it are refused, and stores made against a slot's version the restore replaced are refused.
//
// The message thread (and a host restoring state on its own thread) stores curves under the lock;
// the audio thread only tries it, in takeChangedTables, and never waits. Calls without a slot act
// on the edited slot.
class DunmoCurveSlots
{
public:
    static constexpr int slotCount = curveSlotCount;
    using Table = std::array<float, curveTableSize>;

    // Every slot starts as a new instance has it: its factory curve.
    DunmoCurveSlots();

    // The edited slot, 0-based; saved with the state.
    int getEditedSlot() const noexcept;
    void setEditedSlot (int slot);

    // The slot the audio thread last played, and a slot the editor asks it to play from the next
    // cycle start, as a pattern note does. Any thread.
    int getPlayingSlot() const noexcept;
    void requestPlayingSlot (int slot) noexcept;
    // Audio thread: the slot asked for since the last call (-1: none), and the slot it plays.
    int takePlayingRequest() noexcept
    {
        // Nearly every block finds no request: a plain read first spares it the exchange.
        return playingRequest.load (std::memory_order_relaxed) >= 0 ? playingRequest.exchange (-1) : -1;
    }
    void publishPlayingSlot (int slot) noexcept
    {
        playingSlot.store (slot, std::memory_order_relaxed);
    }

    // A slot's curve with its version, preset index and the restore count, read together: a restore
    // landing between separate reads would pair a newer version with an older curve.
    struct Snapshot
    {
        DunmoCurve curve;
        int version = 0;
        int presetIndex = -1;
        int restoreCount = 0;
    };
    Snapshot getSnapshot (int slot) const;
    Snapshot getSnapshot() const;

    DunmoCurve getCurve (int slot) const;
    DunmoCurve getCurve() const;
    int getPresetIndex (int slot) const noexcept;
    int getPresetIndex() const noexcept;
    int getVersion (int slot) const;
    int getVersion() const;
    // The version of the latest store into any slot.
    int getLatestVersion() const;
    int getRestoreCount() const;

    // Stores a sanitised copy and returns the slot's new version.
    int setCurve (int slot, const DunmoCurve& newCurve, int newPresetIndex);
    int setCurve (const DunmoCurve& newCurve, int newPresetIndex);
    // Stores only while the slot is still at expectedVersion and returns its new version; nothing
    // when another curve, a restored state, arrived since that version was read. An edit or an undo
    // step made against what the editor showed never overwrites a restore.
    std::optional<int> setCurveIfUnchanged (int slot, int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex);
    std::optional<int> setCurveIfUnchanged (int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex);

    // Every slot's curve and the edited slot at once, as a preset sets them: one undo step takes
    // them all back. Returns false, storing nothing, when the step is refused (see recordStep).
    bool setAllCurves (const std::array<DunmoState::CurveAndPreset, slotCount>& all, int newEditedSlot);

    // Undo and redo of curve edits, kept here so they outlive the editor window; message thread.
    // A step read before the last restore is refused (false). `current` is the step's own slot as
    // it is now; the slots that change with it are added here.
    bool recordStep (DunmoCurveHistory::Entry before);
    std::optional<DunmoCurveHistory::Entry> takeUndoStep (DunmoCurveHistory::Entry current);
    std::optional<DunmoCurveHistory::Entry> takeRedoStep (DunmoCurveHistory::Entry current);
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    std::optional<int> getUndoSlot() const noexcept;
    std::optional<int> getRedoSlot() const noexcept;

    // The slots and the edited slot into a state's parameter element, and the whole into the
    // state's binary envelope.
    void writeState (juce::XmlElement& parameterXml, juce::MemoryBlock& destination) const;
    // Takes the slots out of a saved state, or sets them as a new instance has them where the state
    // holds none (a state from before the slots holds only the first). Any thread. A slot the
    // restore leaves as it was keeps its version, so that the editor sees no change.
    void restoreState (juce::XmlElement& document);

    // Audio thread: hands `receive (slot, table)` the table of every slot whose version moved since
    // the last call; when the message thread holds the lock, the next block tries again.
    template <typename Receive>
    void takeChangedTables (Receive&& receive) noexcept
    {
        const juce::SpinLock::ScopedTryLockType lock (curveLock);

        if (! lock.isLocked() || audioLatestVersion == latestVersion)
            return;

        for (size_t slot = 0; slot < (size_t) slotCount; ++slot)
        {
            if (audioVersions[slot] != versions[slot])
            {
                receive ((int) slot, tables[slot]);
                audioVersions[slot] = versions[slot];
            }
        }

        audioLatestVersion = latestVersion;
    }

private:
    friend class VelmoDunmoProcessorTestAccess;

    // With curveLock held.
    int store (int slot, DunmoCurve&& sanitised, int newPresetIndex);

    mutable juce::SpinLock curveLock;
    std::array<DunmoCurve, slotCount> curves;
    // Allocated once: the audio thread copies a slot's table from here when its version moved.
    std::vector<Table> tables;
    // Versions come from one counter, so that a version names one store of one slot.
    int latestVersion = 1;
    std::array<int, slotCount> versions {};
    int restoreCount = 0;
    // Stored under curveLock with the curves; read without it by getPresetIndex.
    std::array<std::atomic<int>, slotCount> presets {};
    std::atomic<int> editedSlot { 0 };

    std::atomic<int> playingSlot { 0 };
    std::atomic<int> playingRequest { -1 };

    // Audio thread: the versions of the tables it took last.
    int audioLatestVersion = 0;
    std::array<int, slotCount> audioVersions {};

    DunmoCurveHistory history;

    JUCE_DECLARE_NON_COPYABLE (DunmoCurveSlots)
};
