#pragma once

#include "core/RawParameterValue.h"
#include "editor/DunmoEditorPanel.h"
#include "look/VelmoPillButton.h"

#include <functional>

// The detector's settings, shown in place of the knobs while open: the trigger's band and hold,
// listen, the lookahead with the latency it reports, delta and the MIDI out note.
class DunmoDetectorPanel : public DunmoEditorPanel
{
public:
    DunmoDetectorPanel (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);

    // Called by a tick on which listen or delta has turned on from outside (the host, a restored
    // state, a window opened on it): the panel should open, so that its lit pill explains the sound.
    std::function<void()> onOutputReplaced;

    std::vector<juce::Component*> focusOrder() override;
    void refresh() override;
    void resized() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    void refreshLatency();

    const RawParameterValue trigger, listen, delta;
    juce::Label detectorCaption, latencyCaption, latencyLabel;
    Knob lowCutKnob, highCutKnob, holdKnob, lookaheadKnob, midiOutKnob;
    VelmoPillButton listenButton { "LISTEN" }, deltaButton { "DELTA" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> listenAttachment, deltaAttachment;
    bool shownOutputReplaced = false;
    int shownLatencySamples = -1;
    double shownSampleRate = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoDetectorPanel)
};
