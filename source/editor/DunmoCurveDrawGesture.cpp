/*
 * Turns one press-drag-release of the line, pencil or paint tool into curves, always redrawn from
 * the curve held at the press. begin clamps the settings and the press spot, and for paint gives
 * the pressed cell its floor; moveTo clamps each mouse spot and dispatches by tool; end only
 * clears the active flag. Pencil keeps the path in stroke, paint keeps one floor per grid cell in
 * cellFloors, and lastAt carries the previous mouse spot from one paintTo to the next.
 */
#include "DunmoCurveDrawGesture.h"

#include <cmath>

namespace
{
constexpr int maxGridDivisions = 64;

// A NaN or infinite coordinate becomes 0 rather than reaching the curve.
float unit (float v)
{
    return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
}
} // namespace

void DunmoCurveDrawGesture::begin (const DunmoCurve& curveAtPress, DunmoCurveDrawing::Spot at, const Settings& newSettings)
{
    startCurve = curveAtPress;
    settings = newSettings;
    settings.gridDivisions = juce::jlimit (1, maxGridDivisions, settings.gridDivisions);
    tension = std::isfinite (settings.tension) ? juce::jlimit (-1.0f, 1.0f, settings.tension) : 0.0f;
    pressedAt = { unit (at.phase), unit (at.level) };
    lastAt = pressedAt;
    stroke.clear();
    cellFloors.clear();
    active = true;

    if (settings.tool == DunmoCurveTool::paint)
        cellFloors[cellAt (pressedAt.phase)] = onGrid (pressedAt).level;
}

DunmoCurveDrawing::Result DunmoCurveDrawGesture::moveTo (DunmoCurveDrawing::Spot at)
{
    if (! active)
        return {};

    at = { unit (at.phase), unit (at.level) };

    switch (settings.tool)
    {
        case DunmoCurveTool::line:
            return DunmoCurveDrawing::withLine (startCurve, onGrid (pressedAt), onGrid (at));

        case DunmoCurveTool::pencil:
            if (stroke.empty())
                stroke.push_back (pressedAt);
            stroke.push_back (at);
            return DunmoCurveDrawing::withStroke (startCurve, stroke);

        case DunmoCurveTool::paint:
            if (settings.rightButton)
                tension = juce::jlimit (-1.0f, 1.0f, settings.tension + 2.0f * (at.level - pressedAt.level));
            else
                paintTo (at);

            return DunmoCurveDrawing::withStamps (startCurve, settings.stamp, settings.gridDivisions, cellFloors, tension);

        case DunmoCurveTool::edit:
            break;
    }

    return {};
}

void DunmoCurveDrawGesture::end()
{
    active = false;
}

DunmoCurveDrawing::Spot DunmoCurveDrawGesture::onGrid (DunmoCurveDrawing::Spot spot) const
{
    if (! settings.snap)
        return spot;

    const auto divisions = (float) settings.gridDivisions;
    // With 4 divisions, phase 0.3 becomes round(1.2) / 4 = 0.25.
    return { std::round (spot.phase * divisions) / divisions, DunmoCurve::snapLevelToGrid (spot.level) };
}

int DunmoCurveDrawGesture::cellAt (float phase) const
{
    // Phase 1.0 with 4 divisions gives floor(4) = 4, clamped into the last cell, 3.
    return juce::jlimit (0, settings.gridDivisions - 1, (int) std::floor (phase * (float) settings.gridDivisions));
}

void DunmoCurveDrawGesture::paintTo (DunmoCurveDrawing::Spot at)
{
    // A fast sweep skips cells between two mouse events: each takes the level the mouse crossed
    // it at, along the straight path between them.
    const auto from = cellAt (lastAt.phase);
    const auto to = cellAt (at.phase);
    const auto step = to >= from ? 1 : -1;

    for (auto cell = from;; cell += step)
    {
        const auto centre = ((float) cell + 0.5f) / (float) settings.gridDivisions;
        const auto span = at.phase - lastAt.phase;
        const auto t = std::abs (span) > 1.0e-6f ? juce::jlimit (0.0f, 1.0f, (centre - lastAt.phase) / span) : 1.0f;
        const auto level = cell == to ? at.level : lastAt.level + (at.level - lastAt.level) * t;

        // The cell the last move ended in already has its floor, so it is only rewritten when the
        // mouse stays in it. With 4 divisions, going from phase 0.1 to 0.9 writes cell 1 at t =
        // (0.375 − 0.1) / 0.8 ≈ 0.34, cell 2 likewise, and cell 3 at the mouse's level.
        if (cell != from || cell == to)
            cellFloors[cell] = onGrid ({ centre, level }).level;

        if (cell == to)
            break;
    }

    lastAt = at;
}
