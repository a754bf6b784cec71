/*
 * Panel for choosing how the curve is fired. Three pills each set one value of the trigger choice
 * parameter, one knob serves each mode, a hint label explains the mode, and a disclosure button
 * asks the owner to show or hide the detector panel. refresh(), run repeatedly, reads the
 * parameter and sets the pills, which knob is active and the hint. The detector button's lit state
 * is set only from outside, through showDetectorPanelOpen.
 */
#include "DunmoTriggerPanel.h"

#include "core/ParamIDs.h"
#include "look/Palette.h"

namespace
{
// Any non-zero id works; only the three trigger pills share it.
constexpr int triggerRadioGroup = 1;

juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// Value 0 gives the sync hint, 1 the MIDI hint, and any other value the audio hint. The hints are
// Spanish-only, unlike the tooltips.
juce::String modeHint (int trigger)
{
    if (trigger == 0)
        return "SYNC: la curva sigue el tempo y la posicion del DAW.";
    if (trigger == 1)
        return "MIDI: cada nota dispara la curva una vez. Mandale las notas del kick.";
    return "AUDIO: detecta el kick en el sidechain del plugin (o en la entrada si no esta activo).";
}
} // namespace

DunmoTriggerPanel::DunmoTriggerPanel (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : DunmoEditorPanel (p, t, look),
      trigger (p.getParameterState(), ParamIDs::trigger)
{
    // Each pill is bound to one value of the same parameter: 0, 1 and 2, the values refresh()
    // tests.
    bindChoiceButton (syncButton, ParamIDs::trigger, 0.0f);
    bindChoiceButton (midiButton, ParamIDs::trigger, 1.0f);
    bindChoiceButton (audioButton, ParamIDs::trigger, 2.0f);

    // A disclosure rather than a parameter: lit while the detector's panel is open.
    detectorButton.setClickingTogglesState (false);
    // The click does not toggle the button. It asks the owner for the opposite of the shown state
    // and waits for showDetectorPanelOpen to light it, and nothing happens if no callback is set.
    detectorButton.onClick = [this]
    {
        if (onDetectorPanelRequested != nullptr)
            onDetectorPanelRequested (! detectorButton.getToggleState());
    };
    addAndMakeVisible (detectorButton);

    setupKnob (midiNoteKnob, ParamIDs::midiNote, "NOTA MIDI");
    setupKnob (thresholdKnob, ParamIDs::threshold, "UMBRAL AUDIO");
    setupKnob (swingKnob, ParamIDs::swing, "SWING");

    setupCaption (triggerCaption, "[ DISPARO ]", juce::Justification::centredLeft, Palette::text);
    setupCaption (modeHintLabel, {}, juce::Justification::topLeft, Palette::muted);
    // The longest hint takes two lines; the framework would otherwise squeeze it onto one.
    modeHintLabel.setMinimumHorizontalScale (1.0f);

    tooltips.add (syncButton,
                  "Sync: the curve follows the DAW tempo and position, anchored to the bar.",
                  es ("Sync: la curva sigue el tempo y la posición del DAW, anclada al compás."));
    tooltips.add (midiButton,
                  "MIDI: every incoming note fires the curve once. Send it the kick's notes.",
                  es ("MIDI: cada nota que llega dispara la curva una vez. Mandale las notas del bombo."));
    tooltips.add (audioButton,
                  "Audio: detects the kick in the plugin's sidechain (or in its input if the sidechain is off) and fires the curve on every hit.",
                  es ("Audio: detecta el bombo en el sidechain del plugin (o en su entrada si el sidechain no está activo) y dispara la curva con cada golpe."));
    tooltips.add (midiNoteKnob.slider,
                  "MIDI note that fires the curve (or Any). MIDI mode only.",
                  es ("Nota MIDI que dispara la curva (o Any). Solo en modo MIDI."));
    tooltips.add (swingKnob.slider,
                  "Swing, 0 to 100 %: cycles go in pairs counted from the bar, and the second of each pair starts late, up to the first taking three quarters of the pair. Sync mode only.",
                  es ("Swing, 0 a 100 %: los ciclos van de a pares contados desde el compás, y el segundo de cada par arranca tarde, hasta que el primero ocupa tres cuartos del par. Solo en modo Sync."));
    tooltips.add (thresholdKnob.slider,
                  "Audio threshold: the level the kick has to cross to fire the curve. Audio mode only.",
                  es ("Umbral de audio: el nivel que tiene que cruzar el bombo para disparar la curva. Solo en modo Audio."));
    tooltips.add (detectorButton,
                  "Opens the detector's settings in place of the knobs: trigger band, hold, listen, lookahead, delta and MIDI out. Click again for the knobs.",
                  es ("Abre los ajustes del detector en lugar de las perillas: banda del disparo, hold, listen, lookahead, delta y salida MIDI. Otro click vuelve a las perillas."));

    detectorButton.setTitle ("Detector settings");
    // Screen readers get the parameter's own name plus the mode for each pill.
    const auto triggerName = parameterName (ParamIDs::trigger);
    syncButton.setTitle (triggerName + " Sync");
    midiButton.setTitle (triggerName + " MIDI");
    audioButton.setTitle (triggerName + " Audio");
    // The pills read as radio buttons with the chosen one checked. The timer sets every pill, so
    // the group's own switching-off of the others changes nothing.
    for (auto* pill : { &syncButton, &midiButton, &audioButton })
        pill->setRadioGroupId (triggerRadioGroup, juce::dontSendNotification);
    // Runs after every control exists, since it uses the list from focusOrder().
    setupFocusOrder();
}

std::vector<juce::Component*> DunmoTriggerPanel::focusOrder()
{
    // The detector button comes first, then the pills top to bottom, then the knobs in their
    // left-to-right layout order (swing, note, threshold) rather than their setup order.
    return { &detectorButton, &syncButton, &midiButton, &audioButton, &swingKnob.slider, &midiNoteKnob.slider, &thresholdKnob.slider };
}

void DunmoTriggerPanel::showDetectorPanelOpen (bool open)
{
    // Without a notification, setting the state does not run onClick, so the owner's report does
    // not send another request back.
    detectorButton.setToggleState (open, juce::dontSendNotification);
}

void DunmoTriggerPanel::resized()
{
    // A caption row 16 pixels tall, with the 112-wide detector button on its right. Below it, a
    // 98-pixel row: a 104-wide pill column, an 8-pixel gap, then three knob cells. The 34-pixel
    // hint row comes last.
    auto mode = getLocalBounds().withTrimmedTop (margin).reduced (margin, 0);
    auto triggerCaptionRow = mode.removeFromTop (16);
    detectorButton.setBounds (triggerCaptionRow.removeFromRight (112));
    triggerCaptionRow.removeFromRight (4);
    triggerCaption.setBounds (triggerCaptionRow);
    auto triggerRow = mode.removeFromTop (98);
    layoutButtonColumn (triggerRow.removeFromLeft (104), syncButton, midiButton, audioButton);
    triggerRow.removeFromLeft (8);
    // Each trigger mode's own knob, in the order of the pills: swing, note, threshold.
    const auto triggerCell = triggerRow.getWidth() / 3;
    layoutKnob (swingKnob, triggerRow.removeFromLeft (triggerCell).reduced (2));
    layoutKnob (midiNoteKnob, triggerRow.removeFromLeft (triggerCell).reduced (2));
    layoutKnob (thresholdKnob, triggerRow.reduced (2));
    // Two lines of the label font fit, so the longest hint wraps instead of being squeezed.
    modeHintLabel.setBounds (mode.removeFromTop (34).reduced (2, 1));
}

void DunmoTriggerPanel::refresh()
{
    // The parameter value is cast to an int mode. A value other than 0, 1 or 2 lights no pill and
    // enables no knob, and the hint falls to the audio text.
    const auto mode = (int) trigger.load();
    syncButton.setToggleState (mode == 0, juce::dontSendNotification);
    midiButton.setToggleState (mode == 1, juce::dontSendNotification);
    audioButton.setToggleState (mode == 2, juce::dontSendNotification);
    // Only the current mode's knob is active; the other two are shown inactive but stay in place.
    setKnobActive (swingKnob, mode == 0);
    setKnobActive (midiNoteKnob, mode == 1);
    setKnobActive (thresholdKnob, mode == 2);
    modeHintLabel.setText (modeHint (mode), juce::dontSendNotification);
}
