/*
 * Exposes the curve editor to assistive tools as an image whose value is the editor's accessible
 * text, read afresh on each request. Writes are refused, so the curve can be read but not set this
 * way.
 */
#include "DunmoCurveAccessibilityHandler.h"

#include "DunmoCurveEditor.h"

namespace
{
class CurveValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit CurveValue (DunmoCurveEditor& e)
        : editor (e)
    {
    }

    bool isReadOnly() const override
    {
        return true;
    }
    juce::String getCurrentValueAsString() const override
    {
        return editor.accessibleValue();
    }
    // Ignored, since isReadOnly already tells the screen reader there is nothing to set.
    void setValueAsString (const juce::String&) override {}

private:
    DunmoCurveEditor& editor;
};
} // namespace

DunmoCurveAccessibilityHandler::DunmoCurveAccessibilityHandler (DunmoCurveEditor& editorToWrap)
    : juce::AccessibilityHandler (editorToWrap, juce::AccessibilityRole::image, {},
                                  { std::make_unique<CurveValue> (editorToWrap) })
{
}
