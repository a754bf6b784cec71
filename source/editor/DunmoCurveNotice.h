#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A short message across the bottom of the curve editor's plot (a paste that was refused, a saved
// file) that goes away by itself. It places itself inside its parent and lets every click through.
class DunmoCurveNotice : public juce::Component,
                         private juce::Timer
{
public:
    DunmoCurveNotice();

    void show (const juce::String& message);
    const juce::String& getMessage() const noexcept
    {
        return message;
    }

    void paint (juce::Graphics& g) override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    static constexpr int shownForMs = 4000;

private:
    void timerCallback() override;
    void placeInParent();

    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoCurveNotice)
};
