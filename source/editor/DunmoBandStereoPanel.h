#pragma once

#include "core/RawParameterValue.h"
#include "editor/DunmoEditorPanel.h"
#include "look/VelmoPillButton.h"

// What pumps: the band (full, lows or highs with their crossover), and beside it the part of the
// stereo image (left and right, mid or side).
class DunmoBandStereoPanel : public DunmoEditorPanel
{
public:
    DunmoBandStereoPanel (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);

    std::vector<juce::Component*> focusOrder() override;
    void refresh() override;
    void resized() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    const RawParameterValue band, stereoMode;
    juce::Label bandCaption, stereoCaption;
    VelmoPillButton fullButton { "FULL" }, lowButton { "LOW" }, highButton { "HIGH" };
    VelmoPillButton lrButton { "L/R" }, midButton { "MID" }, sideButton { "SIDE" };
    Knob crossoverKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoBandStereoPanel)
};
