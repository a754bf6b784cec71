#pragma once

#include "editor/DunmoEditorPanel.h"
#include "editor/DunmoPresetBar.h"
#include "look/VelmoVuArc.h"

// The window's top row: the title block (drawn by the backdrop), the preset bar, the VU arc and the
// bypass toggle with its REC lamp.
class DunmoHeaderPanel : public DunmoEditorPanel
{
public:
    DunmoHeaderPanel (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);

    // Where the backdrop draws the mascot, wordmark and name, in this panel's coordinates.
    juce::Rectangle<int> getTitleArea() const
    {
        return titleArea;
    }

    std::vector<juce::Component*> focusOrder() override;
    void refresh() override;
    void resized() override;

    DunmoPresetBar& getPresetBar() noexcept
    {
        return presetBar;
    }

private:
    friend class VelmoDunmoEditorTestAccess;

    void refreshBypassLamp();

    VelmoVuArc vuArc;
    DunmoPresetBar presetBar;
    juce::ToggleButton bypassToggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    juce::Rectangle<int> titleArea;
    int shownLampAlpha = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoHeaderPanel)
};
