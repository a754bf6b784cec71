/*
 * The constructor builds and titles the trim slider, resized puts the caption at the bottom with
 * the meter left of the slider, and refresh feeds the meter each tick.
 */
#pragma once

#include "editor/DunmoEditorPanel.h"
#include "look/VelmoLadderMeter.h"

// The window's right-hand column: the output level's ladder meter beside the output trim.
class DunmoOutputStrip : public DunmoEditorPanel
{
public:
    DunmoOutputStrip (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);

    std::vector<juce::Component*> focusOrder() override;
    void refresh() override;
    void resized() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    juce::Slider outputTrimSlider;
    juce::Label outputCaption;
    VelmoLadderMeter ladderMeter;
    // Null when the trim parameter is missing.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputTrimAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoOutputStrip)
};
