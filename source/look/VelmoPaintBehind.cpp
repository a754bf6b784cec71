/*
 * Marks grouping components with a property. For a component painting over its own bounds, it
 * walks up past marked groups to the first unmarked ancestor and calls that ancestor's paint()
 * with the origin shifted by the summed positions, so the ancestor's backdrop lines up under the
 * component.
 */
#include "VelmoPaintBehind.h"

namespace
{
const juce::Identifier seeThroughProperty ("velmoSeeThrough");
} // namespace

void setSeeThrough (juce::Component& group)
{
    group.getProperties().set (seeThroughProperty, true);
}

void paintParentBehind (juce::Graphics& g, juce::Component& component, int roundedCornerSize)
{
    auto* parent = component.getParentComponent();
    auto offset = component.getPosition();
    while (parent != nullptr && parent->getParentComponent() != nullptr && (bool) parent->getProperties()[seeThroughProperty])
    {
        offset += parent->getPosition();
        parent = parent->getParentComponent();
    }
    if (parent == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);

    if (roundedCornerSize > 0)
    {
        const auto bounds = component.getLocalBounds();
        // Removing the two strips leaves only four corner squares. Example: corner size 6 on a 100
        // × 40 component keeps just the four 6 × 6 squares.
        g.excludeClipRegion (bounds.reduced (roundedCornerSize, 0));
        g.excludeClipRegion (bounds.reduced (0, roundedCornerSize));
    }

    // The parent's paint() alone, in its own coordinates: painting the whole parent would paint
    // this component again.
    g.setOrigin (-offset);
    parent->paint (g);
}
