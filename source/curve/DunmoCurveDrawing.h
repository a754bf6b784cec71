#pragma once

#include "DunmoCurveTransforms.h"

#include <map>
#include <vector>

// What the curve editor's drawing tools (line, pencil, paint) and the capture do to a curve, as
// plain functions of a sanitised curve in the curve's own units (phase 0..1, level 0..1). Each
// returns a new sanitised curve, or refuses whole (too many points) and says why.
class DunmoCurveDrawing
{
public:
    using Result = DunmoCurveTransforms::Result;
    using Refusal = DunmoCurveTransforms::Refusal;

    // The largest distance, in level, between a freehand stroke or a captured contour and the
    // points it becomes: 0.5 % of the height.
    static constexpr float defaultTolerance = 0.005f;

    // A place on the plot in the curve's units.
    struct Spot
    {
        float phase = 0.0f;
        float level = 1.0f;
    };

    // Line tool: a straight segment from one (phase, level) to another (either order in phase),
    // replacing the points between them (and any within the minimum gap of its ends). The points
    // outside keep their places and shapes; the segments beside the line join onto its ends. A
    // line shorter than that gap in phase leaves the curve as it is.
    static Result withLine (const DunmoCurve& curve, Spot from, Spot to);

    // Pencil: a freehand stroke (the mouse's (phase, level) samples in the order drawn) replaces the
    // curve over the phases it covers, as few points as keep it within `tolerance` of the stroke.
    // Where the stroke goes back over phases it has drawn, its last pass counts.
    static Result withStroke (const DunmoCurve& curve, const std::vector<Spot>& stroke,
                              float tolerance = defaultTolerance);

    // A whole cycle's contour (levels at evenly spaced phases, the first at 0 and the last at 1) as
    // a curve of at most the editor's points within `tolerance`: straight and bent segments, or,
    // for a pattern that repeats, one pulse or sine segment with a count. When nothing of that size
    // holds it, the tolerance is loosened step by step, so there is always a curve. The last level
    // is the next cycle's start and is not held to the tolerance.
    static Result fromContour (const std::vector<float>& levels, float tolerance = defaultTolerance);

    // Paint: stamps a shape (a one-cycle curve) into grid cells of 1 / divisions. Each painted cell
    // maps to its floor level, the level the stamp's 0 reaches there (its 1 stays 1); `tension`
    // (-1..1) is added to the bend of the stamp's curve and S-curve segments. A run of neighbouring
    // cells with one floor becomes one segment with a count where the stamp is a single pulse or
    // sine segment (up to a count of 64). Where neighbouring cells' levels differ at their shared
    // edge, the first holds its level for the minimum gap. Refused past the editor's points, or
    // when cells too narrow for the stamp would crowd its points together.
    static Result withStamps (const DunmoCurve& curve, const DunmoCurve& stamp, int divisions,
                              const std::map<int, float>& cellFloors, float tension);
};
