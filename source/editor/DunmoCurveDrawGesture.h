#pragma once

#include "DunmoCurveTool.h"
#include "curve/DunmoCurveDrawing.h"

// One press-drag-release of the line, pencil or paint tool, in the curve's own units. It keeps the
// curve as it was at the press, so every step of the drag redraws from there and the whole gesture
// is one edit.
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
    };

    void begin (const DunmoCurve& curveAtPress, DunmoCurveDrawing::Spot at, const Settings& settings);
    // The curve the gesture makes with the mouse at `at`; a refusal leaves the last good one shown.
    DunmoCurveDrawing::Result moveTo (DunmoCurveDrawing::Spot at);
    void end();
    bool isActive() const noexcept { return active; }

private:
    DunmoCurve startCurve;
    Settings settings;
    bool active = false;
};
