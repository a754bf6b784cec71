#pragma once

#include "core/RawParameterValue.h"
#include "core/VelmoDunmoProcessor.h"
#include "editor/DunmoCurveActions.h"
#include "editor/DunmoCurveEditor.h"
#include "editor/DunmoCurveNotice.h"
#include "editor/DunmoSlotButton.h"
#include "editor/VelmoTooltips.h"
#include "look/VelmoLadderMeter.h"
#include "look/VelmoLookAndFeel.h"
#include "look/VelmoPillButton.h"
#include "look/VelmoVuArc.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

// The plug-in window: every control bound to its parameter or to the processor's curve, laid out in
// five panels, refreshed from the processor every 33 ms.
class VelmoDunmoEditor : public juce::AudioProcessorEditor,
                         public juce::Timer
{
public:
    explicit VelmoDunmoEditor (VelmoDunmoProcessor&);
    ~VelmoDunmoEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void setupAccessibility();
    void refreshBypassLamp();
    // The detector's panel takes the knob panel's place while it is open.
    void showDetectorPanel (bool open);
    void refreshLatency();
    // "Trigger Source" as the timer shows it: 0 Auto, 1 Input, 2 Sidechain.
    int triggerSourceShown() const;
    std::vector<std::pair<Knob*, juce::String>> knobParameters();
    // Every control in the order Tab and a screen reader visit them.
    std::vector<juce::Component*> focusOrder();
    void setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& caption);
    void bindChoiceButton (VelmoPillButton& button, const juce::String& parameterId, float choiceIndex);
    void loadFactoryCurve (int index);
    // Shows a curve and preset index that the processor holds as the given version.
    void showCurve (const DunmoCurve& curve, int presetIndex, int version);
    void stepFactoryCurve (int delta);
    void curveEdited (const DunmoCurve& edited);
    void presetBoxChanged();
    void showPresetInBox (int index);
    // A slot button's click: shows the slot for editing, or with Alt held asks for it to play.
    void slotClicked (int slot, bool playInstead);
    void refreshSlotButtons();
    void setupCaption (juce::Label& label, const juce::String& text, juce::Justification justification, juce::Colour colour);

    void layoutCurveRow (juce::Rectangle<int> row);
    void layoutSlotRow (juce::Rectangle<int> row);
    int comboBoxWidthForItems (const juce::ComboBox& box);
    static void layoutKnob (Knob& knob, juce::Rectangle<int> cell);
    static void layoutButtonColumn (juce::Rectangle<int> r, juce::Component& a, juce::Component& b, juce::Component& c);
    void layoutDetectorPanel (juce::Rectangle<int> area);

    // Declaration order decides destruction: the look-and-feel outlives every control, each
    // attachment dies before the control it drives, and the tooltips (which point at the controls)
    // die first.
    VelmoDunmoProcessor& processorRef;
    // What the timer shows, read as the engine reads it: a value the host made NaN reads as the
    // default, never reaching a float-to-int conversion.
    struct ShownParameters
    {
        RawParameterValue trigger, band, rate, depth, listen, delta, rateMode, swing, stereoMode, triggerSource;
    };
    const ShownParameters shownParameters;
    VelmoLookAndFeel lookAndFeel;
    juce::Image wordmarkImage;
    juce::Image dogImage;
    juce::Rectangle<int> headerPanel, curvePanel, knobPanel, modePanel, outputPanel, titleArea;
    juce::Image backdropCache;
    float backdropCacheScale = 1.0f;

    DunmoCurveEditor curveEditor;
    DunmoCurveNotice curveNotice;
    DunmoCurveActions curveActions;
    juce::ComboBox presetBox;
    juce::Label slotLabel;
    juce::OwnedArray<DunmoSlotButton> slotButtons;
    juce::ComboBox rateBox;
    // Takes the rate box's place while the rate mode is Free.
    juce::Slider freeLengthSlider;
    // Lit and reading FREE while the rate mode is Free, reading TEMPO otherwise.
    VelmoPillButton rateModeButton{"TEMPO"};
    juce::Label curveLabel;
    juce::TextButton prevButton{"<"}, nextButton{">"};
    VelmoPillButton syncButton{"SYNC"}, midiButton{"MIDI"}, audioButton{"AUDIO"};
    VelmoPillButton fullButton{"FULL"}, lowButton{"LOW"}, highButton{"HIGH"};
    VelmoPillButton lrButton{"L/R"}, midButton{"MID"}, sideButton{"SIDE"};
    VelmoPillButton detectorButton{"DETECTOR..."};
    VelmoPillButton listenButton{"LISTEN"}, deltaButton{"DELTA"};
    // What the detector hears: each click takes the next choice; lit where it is not Auto.
    VelmoPillButton triggerSourceButton{"AUTO"};
    juce::Label triggerSourceCaption;
    Knob depthKnob, mixKnob, smoothKnob, nudgeKnob, spreadKnob, bpmKnob, midiNoteKnob, thresholdKnob, crossoverKnob;
    Knob lowCutKnob, highCutKnob, holdKnob, lookaheadKnob, midiOutKnob, swingKnob;
    juce::Label triggerCaption, bandCaption, stereoCaption, modeHintLabel, outputCaption;
    juce::Label detectorCaption, latencyCaption, latencyLabel;
    juce::Slider outputTrimSlider;
    juce::ToggleButton bypassToggle;
    VelmoLadderMeter ladderMeter;
    VelmoVuArc vuArc;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputTrimAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rateAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> freeLengthAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> rateModeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> listenAttachment, deltaAttachment;
    int lastPresetIndex = -2;
    int lastCurveVersion = -1;
    // The slot whose curve the curve editor holds: its edits go there even if a restored state
    // has meanwhile made another slot the edited one.
    int shownSlot = 0;
    bool suppressPresetBoxChange = false;
    int shownLampAlpha = -2;
    bool shownOutputReplaced = false;
    int shownLatencySamples = -1;
    double shownSampleRate = -1.0;
    VelmoTooltips tooltips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoDunmoEditor)
};
