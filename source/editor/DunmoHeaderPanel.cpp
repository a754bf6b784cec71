#include "DunmoHeaderPanel.h"

#include "core/ParamIDs.h"
#include "look/VelmoLookAndFeel.h"

DunmoHeaderPanel::DunmoHeaderPanel (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : DunmoEditorPanel (p, t, look),
      presetBar (p, t)
{
    addAndMakeVisible (vuArc);
    addAndMakeVisible (presetBar);
    // Its lamp pulses on every tick: opaque, it draws the backdrop behind itself within the lamp alone.
    bypassToggle.setOpaque (true);
    addAndMakeVisible (bypassToggle);
    if (processorRef.getParameterState().getParameter (ParamIDs::bypass) != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.getParameterState(), ParamIDs::bypass, bypassToggle);

    tooltips.add (bypassToggle,
                  "Bypass: the audio passes through untouched (the dot goes grey). It stays delayed by the lookahead, so bypassing never moves the track in time.",
                  juce::String::fromUTF8 ("Bypass: el audio pasa sin tocarse (el punto se pone gris). Sigue atrasado por el lookahead, así el bypass nunca corre la pista en el tiempo."));
    bypassToggle.setTitle (parameterName (ParamIDs::bypass));
    setupFocusOrder();
    // The bar's buttons are its own children: the bar comes first among the header's.
    presetBar.setExplicitFocusOrder (1);
}

std::vector<juce::Component*> DunmoHeaderPanel::focusOrder()
{
    auto order = presetBar.focusOrder();
    order.push_back (&bypassToggle);
    return order;
}

void DunmoHeaderPanel::resized()
{
    auto header = getLocalBounds().reduced (10, 8);
    bypassToggle.setBounds (header.removeFromRight (110));
    vuArc.setBounds (header.removeFromRight (96).reduced (2));
    header.removeFromRight (10);
    // The bar takes what the title block can spare: the mascot, the wordmark and the name need
    // about 330 pixels.
    const auto barWidth = juce::jlimit (280, 400, header.getWidth() - 340);
    presetBar.setBounds (header.removeFromRight (barWidth).withSizeKeepingCentre (barWidth, 26));
    header.removeFromRight (10);
    titleArea = header;
}

void DunmoHeaderPanel::refresh()
{
    // The arc redraws only when what it shows moves by a pixel or a colour step.
    vuArc.setLevel (processorRef.getReadout().outputLevelDb);
    refreshBypassLamp();
    presetBar.refresh();
}

void DunmoHeaderPanel::refreshBypassLamp()
{
    // Only the REC lamp pulses, so only the lamp is redrawn, and only when its alpha byte changes.
    // While bypassed it is steady, and the toggle repaints itself when its state flips.
    const auto alpha = bypassToggle.getToggleState()
                           ? -1
                           : (int) Palette::hot.withAlpha (VelmoLookAndFeel::recLampAlpha (juce::Time::getMillisecondCounterHiRes())).getAlpha();

    if (alpha != shownLampAlpha)
    {
        shownLampAlpha = alpha;
        bypassToggle.repaint (VelmoLookAndFeel::toggleLampArea (bypassToggle.getLocalBounds().toFloat()).getSmallestIntegerContainer().expanded (1));
    }
}
