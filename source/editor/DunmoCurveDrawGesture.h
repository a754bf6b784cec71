#pragma once

#include "DunmoCurveTool.h"
#include "curve/DunmoCurveDrawing.h"

#include <map>
#include <vector>

// One press-drag-release of the line, pencil or paint tool, in the curve's own units. It keeps the
// curve as it was at the press, so every step of the drag redraws from there and the whole gesture
// is one edit.
//
// - Line: from the press to the mouse, both on the grid (its vertical lines and twentieths of the
//   level) when snapping.
// - Pencil: the mouse's path so far becomes the curve over the phases it covers.
// - Paint: each grid cell the mouse passes takes the stamp, its floor at the mouse's level there
//   (on twentieths when snapping). A right-button drag paints the cell it was pressed in and bends
//   the stamp instead: up for a positive tension, half the height for a whole step.
class DunmoCurveDrawGesture
{
public:
    struct Settings
    {
        DunmoCurveTool tool = DunmoCurveTool::line;
        int gridDivisions = 4;
        bool snap = false;
        // The paint tool's stamp and whether the drag is the right button's (the stamp's tension).
        DunmoCurve stamp;
        bool rightButton = false;
        // The stamp's tension at the press, -1..1.
        float tension = 0.0f;
    };

    void begin (const DunmoCurve& curveAtPress, DunmoCurveDrawing::Spot at, const Settings& settings);
    // The curve the gesture makes with the mouse at `at`; a refusal leaves the last good one shown.
    // Outside a gesture, nothing (and no refusal).
    DunmoCurveDrawing::Result moveTo (DunmoCurveDrawing::Spot at);
    void end();
    bool isActive() const noexcept
    {
        return active;
    }

    // The paint tension as the last right-button drag left it.
    float getTension() const noexcept
    {
        return tension;
    }

private:
    DunmoCurveDrawing::Spot onGrid (DunmoCurveDrawing::Spot spot) const;
    int cellAt (float phase) const;
    void paintTo (DunmoCurveDrawing::Spot at);

    DunmoCurve startCurve;
    Settings settings;
    bool active = false;

    DunmoCurveDrawing::Spot pressedAt;
    DunmoCurveDrawing::Spot lastAt;
    std::vector<DunmoCurveDrawing::Spot> stroke;
    std::map<int, float> cellFloors;
    float tension = 0.0f;
};
