#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two-cell EN/ES switch for the hover-tip language. It only shows the language its owner sets;
// the owner also decides what a click does.
class VelmoLangSwitch : public juce::Button
{
public:
    explicit VelmoLangSwitch (const juce::String& name);
    ~VelmoLangSwitch() override;

    // 0 highlights "EN", 1 highlights "ES"; any other value highlights neither.
    int displayedLanguage = 0;

    // What a screen reader reads as the switch's value: the language it shows.
    juce::String accessibleValue() const;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoLangSwitch)
};
