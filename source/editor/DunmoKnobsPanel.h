#pragma once

#include "core/RawParameterValue.h"
#include "editor/DunmoEditorPanel.h"

// The six knobs that shape the pump in every mode: depth, mix, smooth, nudge, spread and the tempo
// used without a host.
class DunmoKnobsPanel : public DunmoEditorPanel
{
public:
    DunmoKnobsPanel (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);

    std::vector<juce::Component*> focusOrder() override;
    void refresh() override;
    void resized() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    const RawParameterValue stereoMode;
    Knob depthKnob, mixKnob, smoothKnob, nudgeKnob, spreadKnob, bpmKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoKnobsPanel)
};
