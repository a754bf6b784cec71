/*
 * Draws and drives the frame around a curve selection, with four edge handles that scale the
 * selected points in time or level, or skew them. frame and handleCentre give the on-screen
 * positions, handleAt hit-tests a mouse position against them, and cursorFor picks the matching
 * cursor. dragged turns the press and the current mouse position into a new curve through
 * DunmoCurveSelection, measuring the whole drag from the press against the box's own width and
 * height.
 */
#include "DunmoCurveSelectionBox.h"

#include "look/Palette.h"

namespace
{
using Handle = DunmoCurveSelectionBox::Handle;
// The order of hit-testing: on a frame small enough for handles to overlap, the earliest handle
// here wins.
constexpr Handle handles[] = { Handle::left, Handle::right, Handle::bottom, Handle::top };
// A box narrower than this has no size to scale.
constexpr float minimumExtent = 1.0e-4f;
} // namespace

juce::Rectangle<float> DunmoCurveSelectionBox::frame (juce::Rectangle<float> pointsOnScreen)
{
    // Grows the points' bounds by margin on every side, so a single point or a flat row still gets
    // a frame with room for its handles.
    return pointsOnScreen.expanded (margin);
}

juce::Point<float> DunmoCurveSelectionBox::handleCentre (juce::Rectangle<float> f, Handle handle)
{
    switch (handle)
    {
        case Handle::left:
            return { f.getX(), f.getCentreY() };
        case Handle::right:
            return { f.getRight(), f.getCentreY() };
        case Handle::bottom:
            return { f.getCentreX(), f.getBottom() };
        case Handle::top:
            return { f.getCentreX(), f.getY() };
        case Handle::none:
            break;
    }

    // Handle::none falls back to the frame's centre.
    return f.getCentre();
}

Handle DunmoCurveSelectionBox::handleAt (juce::Rectangle<float> f, juce::Point<float> position)
{
    for (const auto handle : handles)
        if (position.getDistanceFrom (handleCentre (f, handle)) <= handleRadius + 2.0f)
            return handle;

    return Handle::none;
}

DunmoCurve DunmoCurveSelectionBox::dragged (const DunmoCurve& curve, const DunmoCurveSelection::Indices& selection,
                                            const DunmoCurveSelection::Box& box, Handle handle,
                                            juce::Point<float> press, juce::Point<float> now, bool skew)
{
    // press, now and box share one set of units, the curve's time and level, and each factor below
    // is a length after the drag divided by the length before it.
    const auto dx = now.x - press.x;
    const auto dy = now.y - press.y;
    const auto width = box.right - box.left;
    const auto height = box.top - box.bottom;
    const auto sideways = handle == Handle::left || handle == Handle::right;

    // A box with no width (all points at one time) or no height (all at one level) leaves the
    // curve unchanged in that direction rather than dividing by almost zero.
    if (sideways && width < minimumExtent)
        return curve;
    if (! sideways && height < minimumExtent)
        return curve;

    switch (handle)
    {
        case Handle::right:
            // Scales about the opposite edge: a box 0.25 wide dragged right by 0.05 gives (0.25 +
            // 0.05) / 0.25 = 1.2 around box.left. With skew held, the vertical drag over the width
            // is passed instead.
            return skew ? DunmoCurveSelection::skewed (curve, selection, box.left, dy / width)
                        : DunmoCurveSelection::scaledInTime (curve, selection, box.left, (width + dx) / width);
        case Handle::left:
            // Mirrors the right handle about box.right: dragging left by 0.05 (dx = -0.05) also
            // gives 1.2, and the skew's sign is flipped.
            return skew ? DunmoCurveSelection::skewed (curve, selection, box.right, -dy / width)
                        : DunmoCurveSelection::scaledInTime (curve, selection, box.right, (width - dx) / width);
        case Handle::top:
            // top lies above bottom in level, so dragging the top handle up (positive dy) grows
            // the box around box.bottom. The bottom handle mirrors this around box.top.
            return DunmoCurveSelection::scaledInLevel (curve, selection, box.bottom, (height + dy) / height);
        case Handle::bottom:
            return DunmoCurveSelection::scaledInLevel (curve, selection, box.top, (height - dy) / height);
        case Handle::none:
            break;
    }

    return curve;
}

void DunmoCurveSelectionBox::paint (juce::Graphics& g, juce::Rectangle<float> f, Handle active)
{
    g.setColour (Palette::muted.withAlpha (0.8f));
    const float dashes[] = { 4.0f, 3.0f };
    juce::Path outline;
    outline.addRectangle (f);
    juce::Path dashed;
    // Dashes 4 px long with 3 px gaps, stroked into a path and then filled.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.fillPath (dashed);

    for (const auto handle : handles)
    {
        const auto c = handleCentre (f, handle);
        const auto r = handle == active ? handleRadius : handleRadius - 2.0f;
        // A background square 1.5 px wider on each side sets each handle off from the dashed
        // outline and the curve under it. The active handle is 2 px larger in radius and drawn in
        // the text colour.
        g.setColour (Palette::background);
        g.fillRect (juce::Rectangle<float> (2.0f * r + 3.0f, 2.0f * r + 3.0f).withCentre (c));
        g.setColour (handle == active ? Palette::text : Palette::muted);
        g.fillRect (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c));
    }
}

juce::MouseCursor DunmoCurveSelectionBox::cursorFor (Handle handle, bool skew)
{
    switch (handle)
    {
        case Handle::left:
        case Handle::right:
            // A skew drag moves the points vertically, so while skew is held the side handles show
            // the up-down cursor.
            return skew ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::LeftRightResizeCursor;
        case Handle::bottom:
        case Handle::top:
            return juce::MouseCursor::UpDownResizeCursor;
        case Handle::none:
            break;
    }

    return juce::MouseCursor::NormalCursor;
}
