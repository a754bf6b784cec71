/*
 * Runs one press-drag-release on a selection: each begin method records the gesture's kind and
 * what the drag needs from the press, and the matching `...To` method rebuilds the result from
 * that record on every mouse move. `groupTo` and `handleTo` return the stored press curve
 * untouched when the gesture is of another kind. `marqueeTo` also stores the marquee's latest
 * corner, which `getMarquee` reads back. `end` clears the kind, the grabbed point and the handle,
 * so the getters then report none.
 */
#include "DunmoCurveSelectionGesture.h"

void DunmoCurveSelectionGesture::beginGroup (const DunmoCurve& curve, int grabbedPoint, juce::Point<float> press)
{
    kind = Kind::group;
    curveAtPress = curve;
    grabbed = grabbedPoint;
    pressSpot = press;
}

void DunmoCurveSelectionGesture::beginHandle (const DunmoCurve& curve, const Indices& selection, Handle h, juce::Point<float> press)
{
    // A selection with no bounds, or a press on no handle, ends any gesture instead of starting
    // one, so `getKind` then reports none.
    const auto box = DunmoCurveSelection::bounds (curve, selection);
    if (! box || h == Handle::none)
    {
        end();
        return;
    }

    kind = Kind::handle;
    curveAtPress = curve;
    boxAtPress = *box;
    handle = h;
    pressSpot = press;
}

void DunmoCurveSelectionGesture::beginMarquee (const Indices& base, juce::Point<float> pressOnScreen)
{
    kind = Kind::marquee;
    marqueeBase = base;
    marqueeFrom = marqueeEnd = pressOnScreen;
}

void DunmoCurveSelectionGesture::end()
{
    kind = Kind::none;
    grabbed = -1;
    handle = Handle::none;
}

DunmoCurve DunmoCurveSelectionGesture::groupTo (const Indices& selection, juce::Point<float> now,
                                                const std::function<juce::Point<float> (juce::Point<float>)>& snap) const
{
    if (kind != Kind::group || grabbed < 0 || (size_t) grabbed >= curveAtPress.points.size())
        return curveAtPress;

    const auto& point = curveAtPress.points[(size_t) grabbed];
    // The grabbed point follows the mouse's offset since the press: a point at (0.25, 0.5),
    // pressed at (0.3, 0.5) and dragged to (0.4, 0.6), targets (0.35, 0.6), and the whole
    // selection moves by the snapped target's offset.
    auto target = juce::Point<float> (point.x, point.y) + now - pressSpot;
    if (snap)
        target = snap (target);

    return DunmoCurveSelection::moved (curveAtPress, selection, target.x - point.x, target.y - point.y);
}

DunmoCurve DunmoCurveSelectionGesture::handleTo (const Indices& selection, juce::Point<float> now, bool skew) const
{
    if (kind != Kind::handle)
        return curveAtPress;

    return DunmoCurveSelectionBox::dragged (curveAtPress, selection, boxAtPress, handle, pressSpot, now, skew);
}

DunmoCurveSelectionGesture::Indices DunmoCurveSelectionGesture::marqueeTo (const DunmoCurve& curve, juce::Point<float> nowOnScreen,
                                                                           const std::function<juce::Point<float> (juce::Point<float>)>& toPhaseLevel)
{
    marqueeEnd = nowOnScreen;
    const auto from = toPhaseLevel (marqueeFrom);
    const auto to = toPhaseLevel (marqueeEnd);

    auto selection = marqueeBase;
    // Each axis is ordered, so a marquee dragged up or left selects the same points, and indices
    // from `marqueeBase` stay selected even outside it.
    for (const auto index : DunmoCurveSelection::inside (curve, { std::min (from.x, to.x), std::max (from.x, to.x),
                                                                  std::min (from.y, to.y), std::max (from.y, to.y) }))
        selection.insert (index);

    return selection;
}
