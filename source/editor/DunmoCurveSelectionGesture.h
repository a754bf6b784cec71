#pragma once

#include "DunmoCurveSelectionBox.h"

#include <functional>

// One press-drag-release of the edit tool on a selection: dragging one of its points (the group
// moves as one), one of its frame's handles, or a marquee over empty space. A drag redraws from the
// curve as it was at the press, so a clamp on the way does not stick once the mouse comes back.
// Positions are phases and levels except the marquee's, which are on screen.
class DunmoCurveSelectionGesture
{
public:
    using Indices = DunmoCurveSelection::Indices;
    using Handle = DunmoCurveSelectionBox::Handle;

    enum class Kind
    {
        none,
        group,
        handle,
        marquee
    };

    void beginGroup (const DunmoCurve& curve, int grabbedPoint, juce::Point<float> press);
    void beginHandle (const DunmoCurve& curve, const Indices& selection, Handle handle, juce::Point<float> press);
    // `base` stays selected whatever the marquee holds (Shift adds to the selection).
    void beginMarquee (const Indices& base, juce::Point<float> pressOnScreen);
    void end();

    // The grabbed point at `now` (passed through `snap` when given), the others keeping their distance.
    DunmoCurve groupTo (const Indices& selection, juce::Point<float> now,
                        const std::function<juce::Point<float> (juce::Point<float>)>& snap) const;
    DunmoCurve handleTo (const Indices& selection, juce::Point<float> now, bool skew) const;
    // The selection with the marquee to `nowOnScreen`; `toPhaseLevel` maps the screen to the curve.
    Indices marqueeTo (const DunmoCurve& curve, juce::Point<float> nowOnScreen,
                       const std::function<juce::Point<float> (juce::Point<float>)>& toPhaseLevel);

    Kind getKind() const noexcept
    {
        return kind;
    }
    int getGrabbedPoint() const noexcept
    {
        return kind == Kind::group ? grabbed : -1;
    }
    Handle getHandle() const noexcept
    {
        return kind == Kind::handle ? handle : Handle::none;
    }
    juce::Rectangle<float> getMarquee() const noexcept
    {
        return { marqueeFrom, marqueeEnd };
    }

private:
    Kind kind = Kind::none;
    DunmoCurve curveAtPress;
    DunmoCurveSelection::Box boxAtPress;
    juce::Point<float> pressSpot;
    int grabbed = -1;
    Handle handle = Handle::none;
    Indices marqueeBase;
    juce::Point<float> marqueeFrom, marqueeEnd;
};
