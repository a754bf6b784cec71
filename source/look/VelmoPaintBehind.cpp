#include "VelmoPaintBehind.h"

void paintParentBehind (juce::Graphics& g, juce::Component& component, int roundedCornerSize)
{
    auto* parent = component.getParentComponent();
    if (parent == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);

    if (roundedCornerSize > 0)
    {
        const auto bounds = component.getLocalBounds();
        g.excludeClipRegion (bounds.reduced (roundedCornerSize, 0));
        g.excludeClipRegion (bounds.reduced (0, roundedCornerSize));
    }

    // The parent's paint() alone, in its own coordinates: painting the whole parent would paint
    // this component again.
    g.setOrigin (-component.getPosition());
    parent->paint (g);
}
