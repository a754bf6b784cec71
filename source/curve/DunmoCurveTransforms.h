#pragma once

#include "DunmoCurve.h"

#include <optional>
#include <set>

// Whole-curve edits for the editor's tools, as plain functions of a sanitised curve that return a
// new sanitised curve. An edit that cannot be made as asked (more points than the editor allows,
// points that would meet) is refused whole: the result then holds no curve and says why.
class DunmoCurveTransforms
{
public:
    // As many points as the curve editor lets a user make.
    static constexpr int maxPoints = 24;

    enum class Refusal
    {
        none,
        tooManyPoints,
        // Two points would land on the same phase, or closer than the curve keeps points apart.
        pointsWouldMeet
    };

    struct Result
    {
        std::optional<DunmoCurve> curve;
        Refusal refusal = Refusal::none;
    };

    // Point indices; no selection means the whole curve. Indices past the curve are ignored.
    using Selection = std::optional<std::set<int>>;

    // Rotates the cycle by `steps` grid steps of 1 / gridDivisions (positive: later, to the right).
    // The cycle's ends keep their rule: a point at 0 and one at 1. Where the cut lands between
    // points, both new ends take the level there and the cut segment is split (its count shared
    // out, its bend kept: exact for a straight line and a hold, close for the others). Where the
    // old ends meet they become one point when their levels agree; otherwise the jump from the old
    // end's level to the old start's is kept as a hold onto a point the minimum gap (0.004) later,
    // which shortens the old first segment by as much. A curve drawn on the grid whose ends agree
    // shifts exactly, and shifting it back restores it.
    static Result shifted (const DunmoCurve& curve, int gridDivisions, int steps);

    // Level y becomes 1 - y; the shapes need no change.
    static DunmoCurve inverted (const DunmoCurve& curve, const Selection& selection = std::nullopt);

    // Plays the cycle backwards: phase x becomes 1 - x (the ends stay at 0 and 1, so the level at
    // the cycle's start is the old end's). Each segment keeps its shape and count;
    // the bend of a curve and a pulse is negated, which mirrors them exactly. A hold, read
    // backwards, would step at its start; it stays a hold (stepping at its end).
    static DunmoCurve reversed (const DunmoCurve& curve);

    // The cycle twice, each copy in half the time. The copies share a point where the end's level
    // is the start's, else the jump between them is kept as in `shifted`.
    static Result doubled (const DunmoCurve& curve);

    // Moves the level of the points in each grid cell by one offset of its own, drawn evenly from
    // -amount..amount (amount 0..1) by a generator seeded with `seed`: the same seed gives the
    // same curve, whatever the selection. Levels are clamped to 0..1.
    static DunmoCurve randomised (const DunmoCurve& curve, int gridDivisions, float amount, juce::int64 seed,
                                  const Selection& selection = std::nullopt);

    // Moves interior points to their nearest grid line (the ends are there already). Refused when
    // two points would share a line or an interior one would land on an end.
    static Result quantised (const DunmoCurve& curve, int gridDivisions, const Selection& selection = std::nullopt);
};
