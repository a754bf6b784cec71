#pragma once

#include "curve/DunmoCurveSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The frame around a selection of curve points and its four handles, on screen: the side handles
// scale the selection in time around the opposite side (with Alt they skew its levels instead,
// tilting around the opposite side), the top and bottom handles scale its levels around the
// opposite edge.
class DunmoCurveSelectionBox
{
public:
    enum class Handle
    {
        none,
        left,
        right,
        bottom,
        top
    };

    // Room between the points and the frame, so that a handle is not hidden under a point.
    static constexpr float margin = 14.0f;
    static constexpr float handleRadius = 7.0f;

    // The frame around the points' box, on screen.
    static juce::Rectangle<float> frame (juce::Rectangle<float> pointsOnScreen);
    static juce::Point<float> handleCentre (juce::Rectangle<float> frame, Handle handle);
    static Handle handleAt (juce::Rectangle<float> frame, juce::Point<float> position);

    // The curve as a drag of `handle` from the mouse's phase and level at the press to `now`
    // makes it from the curve at the press, whose selection had the box `box`.
    static DunmoCurve dragged (const DunmoCurve& curveAtPress, const DunmoCurveSelection::Indices& selection,
                               const DunmoCurveSelection::Box& box, Handle handle,
                               juce::Point<float> pressPhaseLevel, juce::Point<float> nowPhaseLevel, bool skew);

    static void paint (juce::Graphics& g, juce::Rectangle<float> frame, Handle active);
    static juce::MouseCursor cursorFor (Handle handle, bool skew);
};
