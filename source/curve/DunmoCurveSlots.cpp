/*
 * Keeps each slot's sanitised curve, lookup table, preset index and version, and sends every
 * change through one private store that refills the table and takes the next value of a shared
 * version counter. Readers take the spin lock to get a curve and its version together, while the
 * edited slot and preset indices are atomics that can be read without it. Whole-set loads and
 * restores first record or clear undo history, then store only the slots whose points or preset
 * index differ. Untouched slots therefore keep their versions, and the audio thread's
 * takeChangedTables skips them.
 */
#include "DunmoCurveSlots.h"

#include "FactoryCurves.h"

namespace
{
// Every slot argument passes through here, so an out-of-range slot from the editor or a saved
// state acts on the nearest slot instead of indexing past the arrays: -1 becomes 0, and one past
// the last becomes the last.
int clampSlot (int slot) noexcept
{
    return std::clamp (slot, 0, DunmoCurveSlots::slotCount - 1);
}

DunmoCurve factoryCurveOfSlot (int slot)
{
    // A negative factory index means the slot has no factory curve, so it starts from a
    // default-constructed curve.
    const auto preset = slotDefaultFactoryIndex (slot);
    return preset < 0 ? DunmoCurve() : DunmoCurve::fromFactory (preset);
}

DunmoCurve sanitisedCopy (const DunmoCurve& curve)
{
    auto copy = curve;
    copy.sanitise();
    return copy;
}

} // namespace

// Tables are sized once here, so store only refills them. Versions start at latestVersion (1)
// while audioLatestVersion starts at 0, so the audio thread's first takeChangedTables hands over
// every slot's table.
DunmoCurveSlots::DunmoCurveSlots()
    : tables ((size_t) slotCount)
{
    for (size_t slot = 0; slot < (size_t) slotCount; ++slot)
    {
        curves[slot] = factoryCurveOfSlot ((int) slot);
        curves[slot].fillTable (tables[slot].data());
        // A slot without a factory curve reports preset 0.
        presets[slot] = std::max (0, slotDefaultFactoryIndex ((int) slot));
        versions[slot] = latestVersion;
    }
}

int DunmoCurveSlots::getEditedSlot() const noexcept
{
    return editedSlot.load();
}

void DunmoCurveSlots::setEditedSlot (int slot)
{
    editedSlot.store (clampSlot (slot));
}

int DunmoCurveSlots::getPlayingSlot() const noexcept
{
    // Relaxed, because this is a single value published by the audio thread and no other data is
    // ordered against it.
    return playingSlot.load (std::memory_order_relaxed);
}

void DunmoCurveSlots::requestPlayingSlot (int slot) noexcept
{
    playingRequest.store (clampSlot (slot));
}

DunmoCurveSlots::Snapshot DunmoCurveSlots::getSnapshot (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    const auto s = (size_t) clampSlot (slot);
    // restoreCount travels with the snapshot so that a later recordStep can tell whether the step
    // was read before a restore.
    return { curves[s], versions[s], presets[s].load(), restoreCount };
}

DunmoCurveSlots::Snapshot DunmoCurveSlots::getSnapshot() const
{
    return getSnapshot (getEditedSlot());
}

DunmoCurve DunmoCurveSlots::getCurve (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return curves[(size_t) clampSlot (slot)];
}

DunmoCurve DunmoCurveSlots::getCurve() const
{
    return getCurve (getEditedSlot());
}

int DunmoCurveSlots::getPresetIndex (int slot) const noexcept
{
    // Read without the lock, so the index may come from a different store than the curve read next
    // to it; getSnapshot pairs them.
    return presets[(size_t) clampSlot (slot)].load();
}

int DunmoCurveSlots::getPresetIndex() const noexcept
{
    return getPresetIndex (getEditedSlot());
}

int DunmoCurveSlots::getVersion (int slot) const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return versions[(size_t) clampSlot (slot)];
}

int DunmoCurveSlots::getVersion() const
{
    return getVersion (getEditedSlot());
}

int DunmoCurveSlots::getLatestVersion() const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return latestVersion;
}

int DunmoCurveSlots::getRestoreCount() const
{
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return restoreCount;
}

int DunmoCurveSlots::setCurve (int slot, const DunmoCurve& newCurve, int newPresetIndex)
{
    // Sanitised before the lock is taken, so the audio thread's try-lock is blocked only for the
    // assignment and the table fill.
    auto sanitised = sanitisedCopy (newCurve);
    const juce::SpinLock::ScopedLockType lock (curveLock);
    return store (clampSlot (slot), std::move (sanitised), newPresetIndex);
}

int DunmoCurveSlots::setCurve (const DunmoCurve& newCurve, int newPresetIndex)
{
    return setCurve (getEditedSlot(), newCurve, newPresetIndex);
}

std::optional<int> DunmoCurveSlots::setCurveIfUnchanged (int slot, int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex)
{
    auto sanitised = sanitisedCopy (newCurve);
    const auto s = clampSlot (slot);
    const juce::SpinLock::ScopedLockType lock (curveLock);

    // Any store since the caller read expectedVersion, a restore included, has moved this slot's
    // version, so the new curve is dropped instead of overwriting it.
    if (versions[(size_t) s] != expectedVersion)
        return std::nullopt;

    return store (s, std::move (sanitised), newPresetIndex);
}

std::optional<int> DunmoCurveSlots::setCurveIfUnchanged (int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex)
{
    return setCurveIfUnchanged (getEditedSlot(), expectedVersion, newCurve, newPresetIndex);
}

// Caller holds curveLock. Because every slot draws from one counter, a returned version is unique
// across slots and larger than any before it. For example, with latestVersion 5, storing slot 2
// sets versions[2] and latestVersion to 6.
int DunmoCurveSlots::store (int slot, DunmoCurve&& sanitised, int newPresetIndex)
{
    const auto s = (size_t) slot;
    curves[s] = std::move (sanitised);
    curves[s].fillTable (tables[s].data());
    presets[s].store (newPresetIndex);
    versions[s] = ++latestVersion;
    return latestVersion;
}

bool DunmoCurveSlots::recordStep (DunmoCurveHistory::Entry before)
{
    return history.record (std::move (before));
}

bool DunmoCurveSlots::setAllCurves (const std::array<DunmoState::CurveAndPreset, slotCount>& all, int newEditedSlot)
{
    std::array<DunmoCurve, slotCount> sanitised;
    for (size_t slot = 0; slot < (size_t) slotCount; ++slot)
        sanitised[slot] = sanitisedCopy (all[slot].curve);

    const auto edited = getEditedSlot();
    auto before = getSnapshot (edited);
    // The edited slot is the entry's main step and every other slot goes into `together`, so one
    // undo takes them all back; the entry carries the restore count from the snapshot.
    DunmoCurveHistory::Entry step { std::move (before.curve), before.presetIndex, edited, before.restoreCount };

    for (int slot = 0; slot < slotCount; ++slot)
        if (slot != edited)
            step.together.push_back ({ getCurve (slot), getPresetIndex (slot), slot, before.restoreCount });

    // A refused step stores nothing and leaves the edited slot as it was.
    if (! recordStep (std::move (step)))
        return false;

    {
        const juce::SpinLock::ScopedLockType lock (curveLock);
        // Only slots whose preset or points differ are stored, so the others keep their versions
        // and the audio thread does not fetch their tables again.
        for (size_t slot = 0; slot < (size_t) slotCount; ++slot)
            if (presets[slot].load() != all[slot].presetIndex || curves[slot].points != sanitised[slot].points)
                store ((int) slot, std::move (sanitised[slot]), all[slot].presetIndex);
    }

    setEditedSlot (newEditedSlot);
    return true;
}

namespace
{
// Adds the present curve of each slot the history says changes with the step, so the opposite step
// can bring those slots back too.
void addTogether (DunmoCurveHistory::Entry& current, const std::vector<int>& slots, const DunmoCurveSlots& source)
{
    for (const auto slot : slots)
        current.together.push_back ({ source.getCurve (slot), source.getPresetIndex (slot), slot, current.restoreCount });
}
} // namespace

std::optional<DunmoCurveHistory::Entry> DunmoCurveSlots::takeUndoStep (DunmoCurveHistory::Entry current)
{
    addTogether (current, history.undoTogetherSlots(), *this);
    return history.undo (std::move (current));
}

std::optional<DunmoCurveHistory::Entry> DunmoCurveSlots::takeRedoStep (DunmoCurveHistory::Entry current)
{
    addTogether (current, history.redoTogetherSlots(), *this);
    return history.redo (std::move (current));
}

bool DunmoCurveSlots::canUndo() const noexcept
{
    return history.canUndo();
}

bool DunmoCurveSlots::canRedo() const noexcept
{
    return history.canRedo();
}

std::optional<int> DunmoCurveSlots::getUndoSlot() const noexcept
{
    return history.undoSlot();
}

std::optional<int> DunmoCurveSlots::getRedoSlot() const noexcept
{
    return history.redoSlot();
}

void DunmoCurveSlots::writeState (juce::XmlElement& parameterXml, juce::MemoryBlock& destination) const
{
    std::array<DunmoState::CurveAndPreset, slotCount> saved;
    {
        const juce::SpinLock::ScopedLockType lock (curveLock);
        for (size_t slot = 0; slot < saved.size(); ++slot)
            saved[slot] = { curves[slot], presets[slot].load() };
    }

    DunmoState::writeSlots (parameterXml, saved, getEditedSlot());
    // Slot 0 is also written as the state's single curve, which is where restoreState reads the
    // first slot from.
    DunmoState::write (parameterXml, saved[0].curve, saved[0].presetIndex, destination);
}

void DunmoCurveSlots::restoreState (juce::XmlElement& document)
{
    // Every slot starts at its factory default, so a slot the saved list lacks is reset instead of
    // kept.
    std::array<DunmoState::CurveAndPreset, slotCount> restored;
    for (int slot = 0; slot < slotCount; ++slot)
        restored[(size_t) slot] = { factoryCurveOfSlot (slot), slotDefaultFactoryIndex (slot) };

    // The first slot's curve is also where a state from before the slots keeps its one curve; a
    // state without it leaves the first slot as it is.
    const auto first = DunmoState::takeCurve (document);
    const auto saved = DunmoState::takeSlots (document);

    // Starts at 1: slot 0 comes only from the single curve read above.
    for (int slot = 1; slot < slotCount; ++slot)
        if (saved.has_value() && saved->curves[(size_t) slot].has_value())
            restored[(size_t) slot] = *saved->curves[(size_t) slot];

    for (auto& slot : restored)
        slot.curve.sanitise();

    auto firstCurve = first.has_value() ? std::optional<DunmoCurve> (sanitisedCopy (first->curve)) : std::nullopt;

    // All at once under the lock: a snapshot is either wholly before the restore or wholly after
    // it, and the history refuses any step read before it.
    const juce::SpinLock::ScopedLockType lock (curveLock);
    // Bumping restoreCount as the history is cleared lets the history refuse any step whose
    // snapshot came before this restore.
    history.clearFromAnyThread (++restoreCount);

    // Without a single curve in the state, slot 0 keeps its curve, preset and version.
    if (firstCurve.has_value())
        store (0, std::move (*firstCurve), first->presetIndex);

    for (size_t slot = 1; slot < (size_t) slotCount; ++slot)
        if (presets[slot].load() != restored[slot].presetIndex || curves[slot].points != restored[slot].curve.points)
            store ((int) slot, std::move (restored[slot].curve), restored[slot].presetIndex);

    // A state without slots edits slot 0; setEditedSlot clamps a saved index that is out of range.
    setEditedSlot (saved.has_value() ? saved->editedSlot : 0);
}
