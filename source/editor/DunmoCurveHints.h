#pragma once

#include "DunmoCurveTool.h"

#include <juce_core/juce_core.h>

// What the status line under the curve says: a tool's hint while the mouse is over the curve, and
// where a dragged point is. `language`: 0 English, 1 Spanish.
class DunmoCurveHints
{
public:
    static juce::String toolName (DunmoCurveTool tool, int language);
    static juce::String toolHint (DunmoCurveTool tool, int language);
    // "Edit: 3/8 of the cycle (37.5 %), level 80 %": the fraction when the phase is on the grid.
    static juce::String pointStatus (DunmoCurveTool tool, float phase, float level, int gridDivisions, int language);
};
