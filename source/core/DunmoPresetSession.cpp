/*
 * Holds the loaded preset, the active A/B side and the other side's setting behind one critical
 * section, and each getter returns a copy taken under that lock. switchSide and copyToOtherSide
 * capture the live setting before taking the lock. switchSide swaps the sides under the lock and
 * applies the previous other side only after releasing it. write adds one child element to the
 * saved parameter XML when the session holds anything. restore reads that child back, strips every
 * such child from the document, and then replaces all three fields at once.
 */
#include "DunmoPresetSession.h"

std::optional<DunmoPresetSession::Loaded> DunmoPresetSession::getLoaded() const
{
    const juce::ScopedLock sl (lock);
    return loaded;
}

void DunmoPresetSession::setLoaded (std::optional<Loaded> newLoaded)
{
    const juce::ScopedLock sl (lock);
    loaded = std::move (newLoaded);
}

int DunmoPresetSession::getActiveSide() const
{
    const juce::ScopedLock sl (lock);
    return activeSide;
}

std::optional<DunmoPreset> DunmoPresetSession::getOtherSide() const
{
    const juce::ScopedLock sl (lock);
    return otherSide;
}

void DunmoPresetSession::switchSide (juce::AudioProcessorValueTreeState& state, DunmoCurveSlots& slots)
{
    // The capture happens before the lock is taken, so the lock is held only for the swap.
    auto live = DunmoPreset::capture (state, slots);
    std::optional<DunmoPreset> next;
    {
        const juce::ScopedLock sl (lock);
        next = std::move (otherSide);
        otherSide = std::move (live);
        // The side flips even when the other side was empty; then nothing is applied and the live
        // setting simply becomes the stored other side.
        activeSide = 1 - activeSide;
    }

    // Applied outside the lock: the parameters call back into the host.
    if (next.has_value())
        next->applyTo (state, slots);
}

void DunmoPresetSession::copyToOtherSide (const juce::AudioProcessorValueTreeState& state, const DunmoCurveSlots& slots)
{
    auto live = DunmoPreset::capture (state, slots);
    const juce::ScopedLock sl (lock);
    otherSide = std::move (live);
}

void DunmoPresetSession::write (juce::XmlElement& parameterXml) const
{
    const juce::ScopedLock sl (lock);

    // An empty session on side A writes nothing, so its saved state is the same as one that never
    // had a session.
    if (! loaded.has_value() && ! otherSide.has_value() && activeSide == 0)
        return;

    auto* element = parameterXml.createNewChildElement (tag);
    element->setAttribute ("active", activeSide);

    if (loaded.has_value())
    {
        auto preset = loaded->preset.toXml();
        preset->setAttribute ("role", "loaded");
        preset->setAttribute ("key", loaded->key);
        element->addChildElement (preset.release());
    }

    if (otherSide.has_value())
    {
        auto preset = otherSide->toXml();
        preset->setAttribute ("role", "other");
        element->addChildElement (preset.release());
    }
}

void DunmoPresetSession::restore (juce::XmlElement& document)
{
    std::optional<Loaded> newLoaded;
    std::optional<DunmoPreset> newOther;
    auto newActive = 0;

    // Read through the preset's own reader: the state's scan has already bounded the document.
    if (auto* element = document.getChildByName (tag))
    {
        // Any value other than 1, including a missing attribute, reads as side A.
        newActive = element->getIntAttribute ("active", 0) == 1 ? 1 : 0;

        for (auto* child : element->getChildIterator())
        {
            // A child that yields no preset is skipped. For each role only the first valid child
            // is kept.
            auto read = DunmoPreset::fromText (child->toString());
            if (! read.preset.has_value())
                continue;

            const auto role = child->getStringAttribute ("role");
            if (role == "loaded" && ! newLoaded.has_value())
                newLoaded = Loaded { std::move (*read.preset), child->getStringAttribute ("key") };
            else if (role == "other" && ! newOther.has_value())
                newOther = std::move (*read.preset);
        }
    }

    // Every child with the tag is removed, not just the first, so duplicates never reach the
    // parameter tree.
    while (auto* element = document.getChildByName (tag))
        document.removeChildElement (element, true);

    // All three fields are replaced together under the lock; a document without the element resets
    // them to no preset, an empty other side and side A.
    const juce::ScopedLock sl (lock);
    loaded = std::move (newLoaded);
    otherSide = std::move (newOther);
    activeSide = newActive;
}
