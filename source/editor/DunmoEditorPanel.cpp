/*
 * Shared plumbing for the window's groups. Derived panels call setupKnob, setupCaption and
 * bindChoiceButton from their constructors to make, attach and title their controls. Once those
 * controls exist they call setupFocusOrder, which walks their virtual focusOrder(). In resized()
 * they place knobs with layoutKnob and stacked pills with layoutButtonColumn, and in refresh()
 * they dim knobs with setKnobActive. The look is set at construction and cleared at destruction.
 */
#include "DunmoEditorPanel.h"

#include "look/Palette.h"
#include "look/VelmoPaintBehind.h"

DunmoEditorPanel::DunmoEditorPanel (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : processorRef (p),
      tooltips (t)
{
    // Set before any control is made: a slider builds its value box with the look it has then.
    setLookAndFeel (&look);
    // The panel itself takes no clicks; its child controls still do.
    setInterceptsMouseClicks (false, true);
    setSeeThrough (*this);
}

DunmoEditorPanel::~DunmoEditorPanel()
{
    // Drops the look so the component keeps no pointer to one that may be deleted after it.
    setLookAndFeel (nullptr);
}

std::unique_ptr<juce::AccessibilityHandler> DunmoEditorPanel::createAccessibilityHandler()
{
    // Screen readers see the window's controls as before the window had panels.
    return createIgnoredAccessibilityHandler (*this);
}

void DunmoEditorPanel::setupCaption (juce::Label& label, const juce::String& text, juce::Justification justification, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
    addAndMakeVisible (label);
}

void DunmoEditorPanel::setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& caption)
{
    knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
    addAndMakeVisible (knob.slider);

    setupCaption (knob.label, caption, juce::Justification::centred, Palette::muted);

    // Without this parameter the slider is left unattached, and its title falls back to the id.
    if (processorRef.getParameterState().getParameter (parameterId) != nullptr)
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.getParameterState(), parameterId, knob.slider);
    knob.slider.setTitle (parameterName (parameterId));
}

void DunmoEditorPanel::bindChoiceButton (VelmoPillButton& button, const juce::String& parameterId, float choiceIndex)
{
    // The on state comes only from the timer, so each group of three follows its parameter like
    // radio buttons.
    button.setClickingTogglesState (false);
    button.onClick = [this, parameterId, choiceIndex]
    {
        // The index is mapped into the parameter's 0 to 1 range and sent so the host records the
        // change; a missing parameter makes the click do nothing.
        if (auto* parameter = processorRef.getParameterState().getParameter (parameterId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (choiceIndex));
    };
    addAndMakeVisible (button);
}

juce::String DunmoEditorPanel::parameterName (const juce::String& parameterId) const
{
    if (auto* parameter = processorRef.getParameterState().getParameter (parameterId))
        return parameter->getName (64);
    return parameterId;
}

void DunmoEditorPanel::setupFocusOrder()
{
    int order = 0;
    for (auto* control : focusOrder())
    {
        // Numbering starts at 1 and follows the vector's order.
        control->setExplicitFocusOrder (++order);
        if (dynamic_cast<juce::Slider*> (control) != nullptr)
            control->setWantsKeyboardFocus (true);
    }
}

void DunmoEditorPanel::setKnobActive (Knob& knob, bool active)
{
    knob.slider.setEnabled (active);
    knob.slider.setAlpha (active ? activeAlpha : inactiveAlpha);
    knob.label.setAlpha (active ? activeAlpha : inactiveAlpha);
}

void DunmoEditorPanel::layoutKnob (Knob& knob, juce::Rectangle<int> cell)
{
    const auto labelH = juce::jmin (cell.getHeight(), 16);
    const auto rest = cell.getHeight() - labelH;
    // The slider is the dial's diameter plus 18 pixels, room for the 16-pixel value box; the
    // diameter is at least 40 and the box at least 56 wide. For a 100 by 120 cell: label 16, rest
    // 104, diameter 86, so the slider is 86 wide and 104 tall, 7 pixels in from each side, right
    // under the label.
    const auto diameter = juce::jmax (juce::jmin (rest - 18, cell.getWidth()), 40);
    const auto textW = juce::jmax (diameter, 56);

    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textW, 16);
    const juce::Rectangle<int> sliderBounds (cell.getX() + (cell.getWidth() - textW) / 2,
                                             cell.getY() + labelH + (rest - (diameter + 18)) / 2,
                                             textW,
                                             diameter + 18);
    knob.slider.setBounds (sliderBounds);
    // The caption sits right on top of the knob rather than at the top of its cell.
    knob.label.setBounds (cell.getX(), sliderBounds.getY() - 16, cell.getWidth(), 16);
}

void DunmoEditorPanel::layoutButtonColumn (juce::Rectangle<int> r, juce::Component& a, juce::Component& b, juce::Component& c)
{
    // Two 4-pixel gaps come off first; for an 80-pixel column each component gets 24.
    const auto each = (r.getHeight() - 8) / 3;
    a.setBounds (r.removeFromTop (each));
    r.removeFromTop (4);
    b.setBounds (r.removeFromTop (each));
    r.removeFromTop (4);
    c.setBounds (r.removeFromTop (each));
}
