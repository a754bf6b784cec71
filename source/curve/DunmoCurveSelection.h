#pragma once

#include "DunmoCurveTransforms.h"

#include <optional>
#include <set>
#include <vector>

// Edits of a set of a curve's points (by index) as the curve editor's selection makes them, as plain
// functions of a sanitised curve that return a new sanitised curve. Indices past the curve are
// ignored. The selected points move as one group:
// - In time, every selected point stays between the unselected points beside it and the selected
//   points keep their order, all at least the curve's minimum gap (0.004) apart. The end points keep
//   their phases of 0 and 1, so a group holding an end cannot move in time at all, and scales in
//   time only around that end. A move that would break these rules goes as far as it can, for the
//   whole group alike, so the group keeps its shape.
// - In level, a move stops for the whole group at 0 or 1; a scale or skew clamps each level to 0..1.
class DunmoCurveSelection
{
public:
    using Indices = std::set<int>;
    using Result = DunmoCurveTransforms::Result;
    using Refusal = DunmoCurveTransforms::Refusal;

    static constexpr float minimumGap = 0.004f;

    // The selected indices that name a point of the curve.
    static Indices clipped (const DunmoCurve& curve, const Indices& selection);
    static Indices all (const DunmoCurve& curve);
    // A box of phases (left..right) and levels (bottom..top).
    struct Box
    {
        float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    };

    // The points inside a box (edges included).
    static Indices inside (const DunmoCurve& curve, const Box& box);
    // The box around the selected points; nothing for no selection.
    static std::optional<Box> bounds (const DunmoCurve& curve, const Indices& selection);

    // The group moved by `phaseOffset` and `levelOffset`, as far as it can go.
    static DunmoCurve moved (const DunmoCurve& curve, const Indices& selection, float phaseOffset, float levelOffset);
    // Phases scaled by `factor` (not below 0) around `anchorPhase`, as far as they can go.
    static DunmoCurve scaledInTime (const DunmoCurve& curve, const Indices& selection, float anchorPhase, float factor);
    // Each level tilted by `slope` times its phase's distance from `anchorPhase`.
    static DunmoCurve skewed (const DunmoCurve& curve, const Indices& selection, float anchorPhase, float slope);
    // Levels scaled by `factor` (not below 0) around `anchorLevel`.
    static DunmoCurve scaledInLevel (const DunmoCurve& curve, const Indices& selection, float anchorLevel, float factor);

    // The segments that start at the selected points take a shape, and a count when one is given.
    // The last point starts no segment and is left alone.
    static DunmoCurve shaped (const DunmoCurve& curve, const Indices& selection, DunmoSegmentShape shape,
                              std::optional<int> count);
    // The selected points but the two ends removed.
    static DunmoCurve deleted (const DunmoCurve& curve, const Indices& selection);

    // A copied group of points: their phases counted from the first one, which is at 0.
    struct Fragment
    {
        std::vector<DunmoCurve::Point> points;
        float length = 0.0f;
    };

    static std::optional<Fragment> fragmentOf (const DunmoCurve& curve, const Indices& selection);
    // A fragment as curve text: a curve whose ends are the fragment's first and last points, stretched
    // to the whole cycle, with the fragment's length as an attribute. Pasted where fragments are not
    // known, it is an ordinary curve; a fragment of one point is that point at both ends, length 0.
    static juce::String toText (const Fragment& fragment);
    // The fragment a text holds, or nothing when the text is not a fragment (or not a curve at all).
    static std::optional<Fragment> fragmentFromText (const juce::String& text);
    // The fragment put in with its first point at `phase` (moved earlier as far as it must to fit the
    // cycle), replacing the points in its span. A fragment point that lands within the minimum gap of
    // an end takes the end's place. Refused when the curve would hold more than
    // DunmoCurveTransforms::maxPoints points.
    // `pastedAt` receives the indices of the pasted points.
    static Result pasted (const DunmoCurve& curve, const Fragment& fragment, float phase, Indices* pastedAt = nullptr);
};
