#pragma once

#include "core/VelmoDunmoProcessor.h"
#include "editor/VelmoTooltips.h"
#include "look/VelmoPillButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// One group of the plug-in window: its controls, their attachments and tips, how they sit in the
// group's bounds and what the window's timer refreshes. A group paints nothing of its own: the
// window's backdrop shows through, and clicks between its controls reach the window.
class DunmoEditorPanel : public juce::Component
{
public:
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    DunmoEditorPanel (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);
    ~DunmoEditorPanel() override;

    // The panel's controls in the order Tab and a screen reader visit them.
    virtual std::vector<juce::Component*> focusOrder() = 0;
    // A tick of the window's timer: the controls follow the processor.
    virtual void refresh() {}

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    void setupCaption (juce::Label& label, const juce::String& text, juce::Justification justification, juce::Colour colour);
    void setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& caption);
    // A pill of a group of three that sets a choice parameter and is lit only by the timer.
    void bindChoiceButton (VelmoPillButton& button, const juce::String& parameterId, float choiceIndex);
    // The parameter's name as the host lists it, which screen readers read for its control.
    juce::String parameterName (const juce::String& parameterId) const;
    // Numbers the focus order; sliders take the arrow keys once focused.
    void setupFocusOrder();

    static void setKnobActive (Knob& knob, bool active);
    static void layoutKnob (Knob& knob, juce::Rectangle<int> cell);
    static void layoutButtonColumn (juce::Rectangle<int> r, juce::Component& a, juce::Component& b, juce::Component& c);

    static constexpr float activeAlpha = 1.0f;
    static constexpr float inactiveAlpha = 0.4f;

    VelmoDunmoProcessor& processorRef;
    VelmoTooltips& tooltips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoEditorPanel)
};
