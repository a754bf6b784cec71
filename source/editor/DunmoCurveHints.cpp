/*
 * Builds the text of the status line under the curve in English or Spanish: each tool's name and
 * hint, and where a dragged point sits. A shared helper picks the language, so any language value
 * other than 1 gives English. pointStatus joins the tool's name, the point's phase (as a grid
 * fraction when it falls on the grid) and its level, both written as percentages by the same
 * rounding.
 */
#include "DunmoCurveHints.h"

#include <cmath>

namespace
{
// Only the Spanish text is read as UTF-8, because it holds accented letters.
juce::String text (int language, const char* english, const char* spanish)
{
    return language == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
}

juce::String percent (float value)
{
    // One decimal where it says something: a 1/8 grid step is 12.5 %.
    const auto tenths = std::round (value * 1000.0f) / 10.0f;
    return (tenths == std::round (tenths) ? juce::String ((int) tenths) : juce::String (tenths, 1)) + " %";
}
} // namespace

juce::String DunmoCurveHints::toolName (DunmoCurveTool tool, int language)
{
    switch (tool)
    {
        case DunmoCurveTool::edit:
            return text (language, "Edit", "Editar");
        case DunmoCurveTool::line:
            return text (language, "Line", "Línea");
        case DunmoCurveTool::pencil:
            return text (language, "Pencil", "Lápiz");
        case DunmoCurveTool::paint:
            return text (language, "Paint", "Pintar");
    }

    // Reached only for a value outside the enum's cases, and gives an empty string.
    return {};
}

juce::String DunmoCurveHints::toolHint (DunmoCurveTool tool, int language)
{
    switch (tool)
    {
        case DunmoCurveTool::edit:
            return text (language,
                         "Edit: drag a point to move it, a diamond to bend; drag on empty space to select, Shift-click to add; double-click adds or deletes; right-click a point for its shape. Wheel: grid.",
                         "Editar: arrastrá un punto para moverlo, un rombo para curvar; arrastrá en un lugar vacío para seleccionar, Shift-click para sumar; doble click agrega o borra; click derecho en un punto para su forma. Rueda: grilla.");
        case DunmoCurveTool::line:
            return text (language,
                         "Line: drag to draw a straight line over the curve. Wheel: grid.",
                         "Línea: arrastrá para dibujar una línea recta sobre la curva. Rueda: grilla.");
        case DunmoCurveTool::pencil:
            return text (language,
                         "Pencil: drag to draw freehand over the curve. Wheel: grid.",
                         "Lápiz: arrastrá para dibujar a mano alzada sobre la curva. Rueda: grilla.");
        case DunmoCurveTool::paint:
            return text (language,
                         "Paint: drag to stamp the shape into each grid cell; the right button bends it. Wheel: grid.",
                         "Pintar: arrastrá para estampar la forma en cada celda de la grilla; el botón derecho la curva. Rueda: grilla.");
    }

    return {};
}

juce::String DunmoCurveHints::pointStatus (DunmoCurveTool tool, float phase, float level, int gridDivisions, int language)
{
    auto where = percent (phase);
    // The phase measured in grid steps: 0.375 on an 8-step grid is 3.0, so the text reads "3/8
    // (37.5 %)".
    const auto steps = phase * (float) gridDivisions;

    // A grid of one division is skipped, since only the ends of the cycle could match it. The
    // small tolerance absorbs float error in phase * divisions.
    if (gridDivisions > 1 && std::abs (steps - std::round (steps)) < 1.0e-4f)
        where = juce::String ((int) std::round (steps)) + "/" + juce::String (gridDivisions) + " (" + where + ")";

    return toolName (tool, language) + ": " + where + text (language, " of the cycle, level ", " del ciclo, nivel ") + percent (level);
}
