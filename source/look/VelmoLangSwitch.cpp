/*
 * Draws a two-cell EN/ES switch whose highlighted cell follows displayedLanguage, and gives screen
 * readers a button whose value is the shown language. The accessibility handler's press action
 * goes through triggerClick, so it reaches the owner by the same path as a mouse click. Its
 * read-only text value calls accessibleValue on each query.
 */
#include "VelmoLangSwitch.h"

#include "Palette.h"
#include "VelmoLookAndFeel.h"

VelmoLangSwitch::VelmoLangSwitch (const juce::String& name)
    : juce::Button (name)
{
}

VelmoLangSwitch::~VelmoLangSwitch() = default;

juce::String VelmoLangSwitch::accessibleValue() const
{
    // Any value other than 0 or 1 reads as an empty string, matching paint, which then highlights
    // neither cell.
    return displayedLanguage == 1 ? "Spanish" : (displayedLanguage == 0 ? "English" : juce::String());
}

namespace
{
// A button that a screen reader can press, and whose value is the language it shows rather than the
// on/off state of a toggle.
class LangSwitchAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit LangSwitchAccessibilityHandler (VelmoLangSwitch& switchToWrap)
        : juce::AccessibilityHandler (switchToWrap, juce::AccessibilityRole::button,
                                      juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                              [&switchToWrap]
                                                                              { switchToWrap.triggerClick(); }),
                                      {std::make_unique<LanguageValue> (switchToWrap)})
    {
    }

private:
    class LanguageValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit LanguageValue (VelmoLangSwitch& s)
            : languageSwitch (s)
        {
        }

        bool isReadOnly() const override
        {
            return true;
        }
        juce::String getCurrentValueAsString() const override
        {
            return languageSwitch.accessibleValue();
        }
        // Ignored: isReadOnly reports true, so the value is only ever read.
        void setValueAsString (const juce::String&) override {}

    private:
        VelmoLangSwitch& languageSwitch;
    };
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> VelmoLangSwitch::createAccessibilityHandler()
{
    return std::make_unique<LangSwitchAccessibilityHandler> (*this);
}

void VelmoLangSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    // Inset by 1 px on each side so the 1 px outline drawn last stays inside the bounds.
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);

    g.setColour (shouldDrawButtonAsHighlighted ? Palette::field.brighter (0.15f) : Palette::field);
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 4.0f);

    // Falls back to the current font at a smaller height when another look-and-feel is in use.
    if (auto* lnf = dynamic_cast<VelmoLookAndFeel*> (&getLookAndFeel()))
        g.setFont (lnf->monoFont (13.0f));
    else
        g.setFont (g.getCurrentFont().withHeight (12.0f));

    const auto half = juce::jmin (w, w * 0.5f);

    struct Cell
    {
        const char* text;
        juce::Rectangle<float> area;
        juce::Rectangle<float> tint;
    };

    // Each cell owns half the width, and its tint is inset a further 1.5 px. Example: width 62
    // gives w = 60 and half = 30, so EN spans x 1 to 31 and ES spans 31 to 61.
    const Cell cells[] = {
        {"EN", {1.0f, 1.0f, half, h}, {2.5f, 2.5f, juce::jmax (half - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f)}},
        {"ES", {half + 1.0f, 1.0f, w - half, h}, {half + 2.5f, 2.5f, juce::jmax (w - half - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f)}},
    };

    for (int i = 0; i < 2; ++i)
    {
        // Index i matches the values of displayedLanguage, so at most one cell is active.
        const auto active = displayedLanguage == i;

        if (active)
        {
            g.setColour (Palette::accentBright.withAlpha (0.22f));
            g.fillRoundedRectangle (cells[i].tint, 3.0f);
        }

        g.setColour (active ? Palette::accentBright : Palette::muted);
        g.drawText (cells[i].text, cells[i].area, juce::Justification::centred, true);
    }

    g.setColour (Palette::muted.withAlpha (0.55f));
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, 4.0f, 1.0f);
}
