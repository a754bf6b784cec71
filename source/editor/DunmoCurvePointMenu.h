#pragma once

#include "curve/DunmoCurveSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The menu a right click on a curve point opens: the shape and count of the segments that start at
// the points it acts on (the clicked point, or the selection it belongs to), and deleting them.
class DunmoCurvePointMenu
{
public:
    enum Item
    {
        deleteItem = 1,
        // Shape n (DunmoSegmentShape's order) is this plus n.
        firstShapeItem = 10,
        // Count n is this plus n.
        firstCountItem = 100
    };

    static constexpr int counts[] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };

    // `language`: 0 English, 1 Spanish.
    static juce::PopupMenu create (const DunmoCurve& curve, const DunmoCurveSelection::Indices& targets, int language);
    // The curve with a chosen item applied; nothing when the item changes nothing.
    static std::optional<DunmoCurve> apply (const DunmoCurve& curve, const DunmoCurveSelection::Indices& targets, int item);
    static juce::String shapeName (DunmoSegmentShape shape, int language);
};
