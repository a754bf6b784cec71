#include "DunmoOutputStrip.h"

#include "core/ParamIDs.h"
#include "look/Palette.h"

DunmoOutputStrip::DunmoOutputStrip (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : DunmoEditorPanel (p, t, look)
{
    outputTrimSlider.setSliderStyle (juce::Slider::LinearVertical);
    outputTrimSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
    addAndMakeVisible (outputTrimSlider);

    setupCaption (outputCaption, "[ OUTPUT ]", juce::Justification::centred, Palette::text);
    addAndMakeVisible (ladderMeter);

    if (processorRef.getParameterState().getParameter (ParamIDs::outputTrim) != nullptr)
        outputTrimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.getParameterState(), ParamIDs::outputTrim, outputTrimSlider);

    tooltips.add (outputTrimSlider,
                  "Output trim, -24 to +12 dB.",
                  juce::String::fromUTF8 ("Ganancia de salida, -24 a +12 dB."));
    outputTrimSlider.setTitle (parameterName (ParamIDs::outputTrim));
    setupFocusOrder();
}

std::vector<juce::Component*> DunmoOutputStrip::focusOrder()
{
    return { &outputTrimSlider };
}

void DunmoOutputStrip::resized()
{
    auto output = getLocalBounds().reduced (10);
    outputCaption.setBounds (output.removeFromBottom (20));
    ladderMeter.setBounds (output.removeFromLeft (16));
    outputTrimSlider.setBounds (output);
}

void DunmoOutputStrip::refresh()
{
    // The meter redraws only when what it shows moves by a pixel or a colour step: its repaints,
    // with the backdrop behind them, were most of what an open window cost.
    ladderMeter.setLevel (processorRef.getReadout().outputLevelDb);
}
