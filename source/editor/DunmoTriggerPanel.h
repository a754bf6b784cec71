#pragma once

#include "core/RawParameterValue.h"
#include "editor/DunmoEditorPanel.h"
#include "look/VelmoPillButton.h"

#include <functional>

// What fires the curve: the Sync, MIDI and Audio pills, each mode's own knob (swing, note,
// threshold), a line on the chosen mode, and the button that opens the detector's settings.
class DunmoTriggerPanel : public DunmoEditorPanel
{
public:
    DunmoTriggerPanel (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);

    // The detector button asks for the detector's panel to open or close.
    std::function<void (bool open)> onDetectorPanelRequested;
    // Lights the detector button while the detector's panel is open.
    void showDetectorPanelOpen (bool open);

    // The panel stands inside the mode panel's top edge and its sides by the margin; its rows take
    // the height below that.
    static constexpr int margin = 10;
    static constexpr int rowsHeight = 16 + 98 + 34;

    std::vector<juce::Component*> focusOrder() override;
    void refresh() override;
    void resized() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    const RawParameterValue trigger;
    juce::Label triggerCaption, modeHintLabel;
    VelmoPillButton syncButton { "SYNC" }, midiButton { "MIDI" }, audioButton { "AUDIO" };
    VelmoPillButton detectorButton { "DETECTOR..." };
    Knob swingKnob, midiNoteKnob, thresholdKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoTriggerPanel)
};
