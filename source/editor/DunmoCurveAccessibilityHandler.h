#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DunmoCurveEditor;

// To a screen reader the curve is a read-only text of its points: it is edited with the mouse, and
// with keys that act on points the mouse has selected.
class DunmoCurveAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit DunmoCurveAccessibilityHandler (DunmoCurveEditor& editorToWrap);
};
