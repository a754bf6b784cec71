/*
 * Lays out the detector's controls and keeps them in step with the processor's parameters: four
 * knobs, plus the lookahead knob, go through the base panel's setup and layout, the listen and
 * delta pills are attached to their parameters, a source button steps a three-way choice, and a
 * label shows the reported latency. The panel reads the trigger mode, listen, delta and source
 * through its own parameter readers. Each `refresh` enables the controls that work only in audio
 * mode, labels the source button, calls `onOutputReplaced` when listen or delta starts replacing
 * the output, and updates the latency label.
 */
#include "DunmoDetectorPanel.h"

#include "core/ParamIDs.h"
#include "look/Palette.h"

namespace
{
juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// The delay the host compensates: in samples, and in milliseconds once the sample rate is known.
juce::String latencyText (int samples, double sampleRate)
{
    // Worked: 480 samples at 48000 Hz give "480 smp" over "10.0 ms"; with no sample rate yet (0),
    // only the sample count shows.
    auto text = juce::String (samples) + " smp";
    if (sampleRate > 0.0)
        text << "\n"
             << juce::String (1000.0 * samples / sampleRate, 1) << " ms";
    return text;
}

// A pill centred on where a knob's dial sits in a cell of the same size, below its caption's row.
juce::Rectangle<int> pillInKnobCell (juce::Rectangle<int> cell)
{
    // Worked: in a 100 by 80 cell, the pill is 100 by 30, centred in the 64 pixels below the
    // caption row, so its top is 16 + 17 = 33.
    return cell.withTrimmedTop (16).withSizeKeepingCentre (cell.getWidth(), 30);
}
} // namespace

DunmoDetectorPanel::DunmoDetectorPanel (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : DunmoEditorPanel (p, t, look),
      trigger (p.getParameterState(), ParamIDs::trigger),
      listen (p.getParameterState(), ParamIDs::listen),
      delta (p.getParameterState(), ParamIDs::delta),
      triggerSource (p.getParameterState(), ParamIDs::triggerSource)
{
    for (auto* pill : { &listenButton, &deltaButton })
    {
        pill->setClickingTogglesState (true);
        addAndMakeVisible (*pill);
    }

    triggerSourceButton.setClickingTogglesState (false);
    triggerSourceButton.onClick = [this]
    {
        // The button does not toggle itself; a click writes the next source, 0 to 1 to 2 and back
        // to 0, normalised as the parameter expects, and `refresh` then shows it lit for any
        // source but AUTO.
        if (auto* parameter = processorRef.getParameterState().getParameter (ParamIDs::triggerSource))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) ((triggerSourceShown() + 1) % 3)));
    };
    addAndMakeVisible (triggerSourceButton);
    setupCaption (triggerSourceCaption, "FUENTE", juce::Justification::centred, Palette::muted);

    setupKnob (lowCutKnob, ParamIDs::triggerLowCut, "LOW CUT");
    setupKnob (highCutKnob, ParamIDs::triggerHighCut, "HIGH CUT");
    setupKnob (holdKnob, ParamIDs::triggerHold, "HOLD");
    setupKnob (lookaheadKnob, ParamIDs::lookahead, "LOOKAHEAD");
    setupKnob (midiOutKnob, ParamIDs::midiOutNote, "MIDI OUT");

    setupCaption (detectorCaption, "[ DETECTOR ]", juce::Justification::centredLeft, Palette::text);
    setupCaption (latencyCaption, "LATENCIA", juce::Justification::centred, Palette::muted);
    setupCaption (latencyLabel, {}, juce::Justification::centred, Palette::text);
    // A scale of 1 keeps the label from squeezing its text narrower to fit.
    latencyLabel.setMinimumHorizontalScale (1.0f);
    refreshLatency();

    // An attachment is made only when its parameter exists; otherwise the pill stays an unbound
    // toggle.
    if (processorRef.getParameterState().getParameter (ParamIDs::listen) != nullptr)
        listenAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.getParameterState(), ParamIDs::listen, listenButton);
    if (processorRef.getParameterState().getParameter (ParamIDs::delta) != nullptr)
        deltaAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.getParameterState(), ParamIDs::delta, deltaButton);

    tooltips.add (lowCutKnob.slider,
                  "Trigger low cut: the detector ignores what lies below this frequency (Off: no cut). Raise it with the high cut to fire on a snare or a hat instead of the kick. Audio mode only.",
                  es ("Corte de graves del disparo: el detector ignora lo que está debajo de esta frecuencia (Off: sin corte). Subilo junto con el corte de agudos para disparar con un redoblante o un hi-hat en vez del bombo. Solo en modo Audio."));
    tooltips.add (highCutKnob.slider,
                  "Trigger high cut: the detector ignores what lies above this frequency; at 200 Hz it hears the kick. Audio mode only.",
                  es ("Corte de agudos del disparo: el detector ignora lo que está arriba de esta frecuencia; en 200 Hz escucha el bombo. Solo en modo Audio."));
    tooltips.add (holdKnob.slider,
                  "Trigger hold, 10 to 1000 ms: the shortest time between two triggers. A hit that comes sooner does not restart the curve. Audio mode only.",
                  es ("Trigger hold, 10 a 1000 ms: el tiempo mínimo entre dos disparos. Un golpe que llega antes no reinicia la curva. Solo en modo Audio."));
    tooltips.add (listenButton,
                  "Listen: plays what the detector hears, after its low and high cut, instead of the output, so the band can be tuned by ear. Audio mode only.",
                  es ("Listen: en vez de la salida suena lo que escucha el detector, después de sus cortes de graves y agudos, para ajustar la banda de oído. Solo en modo Audio."));
    tooltips.add (triggerSourceButton,
                  "Source: what the detector listens to. AUTO: the sidechain when the host feeds one, else the track's own input (an LV2 host always has the sidechain inputs: there the track's input until the sidechain carries any sound). INPUT: always the track's input. S/CHAIN: only the sidechain, nothing without one. Click for the next. Audio mode only.",
                  es ("Fuente: lo que escucha el detector. AUTO: el sidechain cuando el host le manda uno, si no la entrada de la pista (un host LV2 siempre tiene las entradas de sidechain: ahí la entrada de la pista hasta que el sidechain trae algún sonido). INPUT: siempre la entrada de la pista. S/CHAIN: solo el sidechain, nada si no hay. Click para la siguiente. Solo en modo Audio."));
    tooltips.add (lookaheadKnob.slider,
                  "Lookahead, 0 to 10 ms: delays the audio by this much and reports the delay to the host, which compensates it, so the dip lands on the kick instead of just after it.",
                  es ("Lookahead, 0 a 10 ms: atrasa el audio este tiempo y le informa el atraso al host, que lo compensa, así el hueco cae justo sobre el bombo y no un poco después."));
    tooltips.add (latencyLabel,
                  "The latency the plug-in reports to the host: the lookahead in samples at the current sample rate. The host delays everything else to match.",
                  es ("La latencia que el plugin le informa al host: el lookahead en muestras a la frecuencia de muestreo actual. El host atrasa todo lo demás para compensarla."));
    tooltips.add (midiOutKnob.slider,
                  "MIDI out note: sends each detected kick as this note on MIDI channel 1, louder kicks with higher velocity (Off: no MIDI out). Audio mode only.",
                  es ("Nota MIDI de salida: manda cada bombo detectado como esta nota por el canal MIDI 1, con más velocity cuanto más fuerte el bombo (Off: sin salida MIDI). Solo en modo Audio."));
    tooltips.add (deltaButton,
                  "Delta: plays only what the pump removes (the dry signal minus the pumped one), to hear exactly what the dip takes away.",
                  es ("Delta: suena solo lo que el bombeo le saca a la señal (la señal seca menos la bombeada), para escuchar exactamente qué se lleva el hueco."));

    listenButton.setTitle (parameterName (ParamIDs::listen));
    deltaButton.setTitle (parameterName (ParamIDs::delta));
    triggerSourceButton.setTitle (parameterName (ParamIDs::triggerSource));
    setupFocusOrder();
}

std::vector<juce::Component*> DunmoDetectorPanel::focusOrder()
{
    // Follows the grid's reading order, except that the source button, which sits above the listen
    // pill in the same cell, comes before it.
    return { &lowCutKnob.slider, &highCutKnob.slider, &holdKnob.slider, &triggerSourceButton, &listenButton, &lookaheadKnob.slider, &midiOutKnob.slider, &deltaButton };
}

void DunmoDetectorPanel::resized()
{
    // Laid out whether open or not: it has the knob panel's fixed size at every window size.
    auto area = getLocalBounds().reduced (10);
    detectorCaption.setBounds (area.removeFromTop (16));
    // Four columns and two rows of equal cells fill the area below the caption; each cell gives up
    // 2 pixels on every side.
    const auto cellW = area.getWidth() / 4;
    const auto cellH = area.getHeight() / 2;
    const auto cell = [&area, cellW, cellH] (int row, int column)
    { return juce::Rectangle<int> (area.getX() + column * cellW, area.getY() + row * cellH, cellW, cellH).reduced (2); };

    layoutKnob (lowCutKnob, cell (0, 0));
    layoutKnob (highCutKnob, cell (0, 1));
    layoutKnob (holdKnob, cell (0, 2));
    // The listen pill is placed before the source button, whose bottom is taken from the pill's
    // top.
    listenButton.setBounds (pillInKnobCell (cell (0, 3)));
    // The source sits above the listen pill, captioned level with the knobs' captions.
    const auto sourceCell = cell (0, 3);
    triggerSourceCaption.setBounds (sourceCell.withHeight (16));
    // The source button fills the cell from below its caption down to 3 pixels above the listen
    // pill.
    triggerSourceButton.setBounds (sourceCell.withTrimmedTop (16).withBottom (listenButton.getY() - 3));

    layoutKnob (lookaheadKnob, cell (1, 0));
    // The latency sits beside the knob that sets it, captioned like a knob, its two lines level with the dial.
    const auto latencyCell = cell (1, 1);
    latencyCaption.setBounds (latencyCell.withHeight (16));
    // This reads the lookahead slider's height, so it must come after that knob is laid out; the
    // label is 36 pixels tall, centred in the slider's height less 18, below the caption row.
    latencyLabel.setBounds (latencyCell.withTrimmedTop (16).withHeight (lookaheadKnob.slider.getHeight() - 18).withSizeKeepingCentre (latencyCell.getWidth(), 36));
    layoutKnob (midiOutKnob, cell (1, 2));
    deltaButton.setBounds (pillInKnobCell (cell (1, 3)));
}

void DunmoDetectorPanel::refresh()
{
    // The detector's band, hold, listen and MIDI out act only on the kicks it detects; the
    // lookahead and delta act in every mode.
    const auto audio = (int) trigger.load() == 2;
    for (auto* knob : { &lowCutKnob, &highCutKnob, &holdKnob, &midiOutKnob })
        setKnobActive (*knob, audio);
    listenButton.setEnabled (audio);
    listenButton.setAlpha (audio ? activeAlpha : inactiveAlpha);
    static const char* const sourceTexts[] = { "AUTO", "INPUT", "S/CHAIN" };
    const auto source = triggerSourceShown();
    // `triggerSourceShown` is clamped to 0 to 2, so it always indexes one of the three texts.
    triggerSourceButton.setButtonText (sourceTexts[source]);
    triggerSourceButton.setToggleState (source != 0, juce::dontSendNotification);
    triggerSourceButton.setEnabled (audio);
    triggerSourceButton.setAlpha (audio ? activeAlpha : inactiveAlpha);
    triggerSourceCaption.setAlpha (audio ? activeAlpha : inactiveAlpha);

    // Listen and delta replace what is heard.
    const auto outputReplaced = (audio && listen.load() >= 0.5f) || delta.load() >= 0.5f;
    // Fires only when replacement turns on, not on every refresh while it stays on.
    if (outputReplaced && ! shownOutputReplaced && onOutputReplaced != nullptr)
        onOutputReplaced();
    shownOutputReplaced = outputReplaced;
    refreshLatency();
}

int DunmoDetectorPanel::triggerSourceShown() const
{
    // A stored value outside 0 to 2 is clamped to the nearest end, so the source button's text
    // lookup stays within its three entries.
    return juce::jlimit (0, 2, (int) triggerSource.load());
}

void DunmoDetectorPanel::refreshLatency()
{
    // Changes only with the lookahead or the sample rate; the label is set, and repainted, only then.
    const auto samples = processorRef.getLatencySamples();
    const auto sampleRate = processorRef.getSampleRate();
    // Compared exactly, so the label is set, and repainted, only when the latency or the sample
    // rate moves.
    if (samples == shownLatencySamples && sampleRate == shownSampleRate)
        return;

    shownLatencySamples = samples;
    shownSampleRate = sampleRate;
    latencyLabel.setText (latencyText (samples, sampleRate), juce::dontSendNotification);
}
