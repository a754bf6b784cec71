#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rounded choice button whose on state mirrors a parameter; the owner sets that state and acts on
// clicks, so clicking never toggles it by itself.
class VelmoPillButton : public juce::Button
{
public:
    explicit VelmoPillButton (const juce::String& buttonText);
    ~VelmoPillButton() override;

    bool largeText = false;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoPillButton)
};
