#pragma once

#include "curve/DunmoShapeLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The shape library as a menu of thumbnails, factory shapes apart from the user's. Item ids are the
// shapes' indexes in the listing plus one.
class DunmoShapeMenu
{
public:
    static juce::PopupMenu create (const DunmoShapeLibrary::Listing& listing, int tickedIndex);
    // The shape an item id chose, if any.
    static const DunmoShapeLibrary::Shape* shapeOf (const DunmoShapeLibrary::Listing& listing, int itemId);
    // A curve's outline filled to the floor, in the curve panel's colours.
    static void paintThumbnail (juce::Graphics& g, const DunmoCurve& curve, juce::Rectangle<float> area);
};
