#pragma once

#include "core/RawParameterValue.h"
#include "editor/DunmoEditorPanel.h"
#include "look/VelmoPillButton.h"

#include <functional>

// The detector's settings, shown in place of the knobs while open: the trigger's band and hold,
// what it listens to, listen, the lookahead with the latency it reports, delta and the MIDI out
// note.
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
    // "Trigger Source" as shown: 0 Auto, 1 Input, 2 Sidechain.
    int triggerSourceShown() const;

    const RawParameterValue trigger, listen, delta, triggerSource;
    juce::Label detectorCaption, latencyCaption, latencyLabel, triggerSourceCaption;
    Knob lowCutKnob, highCutKnob, holdKnob, lookaheadKnob, midiOutKnob;
    VelmoPillButton listenButton { "LISTEN" }, deltaButton { "DELTA" };
    // What the detector hears: each click takes the next choice; lit where it is not Auto.
    VelmoPillButton triggerSourceButton { "AUTO" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> listenAttachment, deltaAttachment;
    bool shownOutputReplaced = false;
    int shownLatencySamples = -1;
    double shownSampleRate = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoDetectorPanel)
};
