#pragma once

#include "DunmoCurveEditor.h"

// Draws the curve editor: its well and grid, the driving signal behind the curve, the curve and the
// curve as applied at the depth, the playhead, the bend handles, the points, the selection's frame
// and the marquee.
class DunmoCurveEditorPainter
{
public:
    static void paint (DunmoCurveEditor& editor, juce::Graphics& g);

private:
    // The curve itself, or the curve as the engine applies it at the current depth, through a range
    // of the vertices that sample it.
    static juce::Path curvePath (const DunmoCurveEditor& editor, bool applied, juce::Range<int> vertices);
    // The vertices whose segments can touch an area of the component.
    static juce::Range<int> verticesReaching (const DunmoCurveEditor& editor, juce::Rectangle<int> area);
    static void paintSignal (const DunmoCurveEditor& editor, juce::Graphics& g);
};
