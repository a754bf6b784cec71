#include "VelmoDunmoEditor.h"

#include "core/ParamIDs.h"
#include "curve/FactoryCurves.h"
#include "look/Palette.h"
#include "look/VelmoBackdrop.h"

#include <BinaryData.h>

#include <cmath>
#include <limits>

namespace
{
const AccentColours editorAccents{juce::Colour (0xffb8ff6a), juce::Colour (0xff4fcb3a), juce::Colour (0xff93e86f)};

constexpr int refreshIntervalMs = 33;
constexpr int triggerRadioGroup = 1;
constexpr int bandRadioGroup = 2;
constexpr int stereoRadioGroup = 3;
constexpr float activeAlpha = 1.0f;
constexpr float inactiveAlpha = 0.4f;

juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

juce::Image decodeImage (const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom (data, size);
}

juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height)
{
    return {area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height};
}

// Grid divisions of one cycle: one per beat up to eight, and quarters for cycles shorter than a beat.
// A free cycle has no beats, so it gets quarters of itself. Swing stretches the first cycle of each
// pair and squeezes the second, each evenly: one set of lines in the view of a single cycle could
// mark straight time for one of the two at most, so a swung cycle shows only its start and end.
int gridDivisionsFor (int rate, bool freeRate, bool swung)
{
    if (swung)
        return 1;
    if (freeRate)
        return 4;

    const auto beats = rateDivisionBeats (rate);
    return beats >= 1.0 ? (int) std::lround (juce::jmin (beats, 8.0)) : 4;
}

// Box item id of a preset index; a foreign state can hold any int, and the id must not overflow.
int presetItemId (int presetIndex)
{
    if (presetIndex < 0)
        return customItemId;

    return (int) juce::jmin ((juce::int64) presetIndex + 2, (juce::int64) std::numeric_limits<int>::max());
}

juce::String modeHint (int trigger)
{
    if (trigger == 0)
        return "SYNC: la curva sigue el tempo y la posicion del DAW.";
    if (trigger == 1)
        return "MIDI: cada nota dispara la curva una vez. Mandale las notas del kick.";
    return "AUDIO: detecta el kick en el sidechain del plugin (o en la entrada si no esta activo).";
}

void setKnobActive (juce::Slider& slider, juce::Label& label, bool active)
{
    slider.setEnabled (active);
    slider.setAlpha (active ? activeAlpha : inactiveAlpha);
    label.setAlpha (active ? activeAlpha : inactiveAlpha);
}

// The delay the host compensates: in samples, and in milliseconds once the sample rate is known.
juce::String latencyText (int samples, double sampleRate)
{
    auto text = juce::String (samples) + " smp";
    if (sampleRate > 0.0)
        text << "\n" << juce::String (1000.0 * samples / sampleRate, 1) << " ms";
    return text;
}

// A pill centred on where a knob's dial sits in a cell of the same size, below its caption's row.
juce::Rectangle<int> pillInKnobCell (juce::Rectangle<int> cell)
{
    return cell.withTrimmedTop (16).withSizeKeepingCentre (cell.getWidth(), 30);
}
} // namespace

VelmoDunmoEditor::VelmoDunmoEditor (VelmoDunmoProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processorRef (p)
    , shownParameters { { p.getParameterState(), ParamIDs::trigger }, { p.getParameterState(), ParamIDs::band }, { p.getParameterState(), ParamIDs::rate }, { p.getParameterState(), ParamIDs::depth }, { p.getParameterState(), ParamIDs::listen }, { p.getParameterState(), ParamIDs::delta }, { p.getParameterState(), ParamIDs::rateMode }, { p.getParameterState(), ParamIDs::swing }, { p.getParameterState(), ParamIDs::stereoMode }, { p.getParameterState(), ParamIDs::triggerSource } }
    , lookAndFeel (editorAccents)
    , curveActions (
          p.getCurveSlots(), [this] (const DunmoCurve& curve, int presetIndex, int version)
          {
              // Undo and redo make the step's slot the edited one before they show it.
              shownSlot = processorRef.getCurveSlots().getEditedSlot();
              showCurve (curve, presetIndex, version);
              refreshSlotButtons();
          },
          [this] (const juce::String& message)
          { curveNotice.show (message); },
          [this]
          { return tooltips.getLanguage(); })
    , tooltips (*this)
{
    setLookAndFeel (&lookAndFeel);

    wordmarkImage = decodeImage (BinaryData::wordmark_png, (size_t) BinaryData::wordmark_pngSize);
    dogImage = decodeImage (BinaryData::dog_png, (size_t) BinaryData::dog_pngSize);

    curveEditor.onCurveChanged = [this] (const DunmoCurve& edited)
    { curveEdited (edited); };
    // Repainted under the playhead on every tick: opaque, so the backdrop behind it is left alone.
    curveEditor.setOpaque (true);
    addAndMakeVisible (curveEditor);

    // Undo, clipboard and files: the keys work wherever the focus is inside the window.
    curveEditor.onNewEdit = [this]
    { curveActions.recordStep (shownSlot, lastCurveVersion); };
    curveEditor.onMenuRequested = [this]
    { curveActions.showMenu (curveEditor); };
    curveEditor.addChildComponent (curveNotice);
    setWantsKeyboardFocus (true);
    addKeyListener (&curveActions);

    presetBox.addItem ("Custom", customItemId);
    for (int i = 0; i < factoryCurveCount(); ++i)
        presetBox.addItem (factoryCurveName (i), i + 2);
    presetBox.onChange = [this]
    { presetBoxChanged(); };
    addAndMakeVisible (presetBox);

    shownSlot = processorRef.getCurveSlots().getEditedSlot();
    const auto stored = processorRef.getCurveSlots().getSnapshot (shownSlot);
    showCurve (stored.curve, stored.presetIndex, stored.version);

    setupCaption (slotLabel, "SLOT", juce::Justification::centredRight, Palette::muted);
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
    {
        auto* button = slotButtons.add (new DunmoSlotButton (slot));
        button->onClick = [this, slot]
        { slotClicked (slot, juce::ModifierKeys::currentModifiers.isAltDown()); };
        // The first click of the two has already made it the edited slot.
        button->onDoubleClick = [this, slot]
        { processorRef.getCurveSlots().requestPlayingSlot (slot); };
        addAndMakeVisible (button);
    }
    refreshSlotButtons();

    prevButton.onClick = [this]
    { stepFactoryCurve (-1); };
    nextButton.onClick = [this]
    { stepFactoryCurve (1); };
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    setupCaption (curveLabel, "CURVA", juce::Justification::centredRight, Palette::muted);

    for (int row = 0; row < rateDivisionCount(); ++row)
        rateBox.addItem (rateDivisionLabel (row), row + 1);
    addAndMakeVisible (rateBox);
    if (processorRef.getParameterState().getParameter (ParamIDs::rate) != nullptr)
        rateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processorRef.getParameterState(), ParamIDs::rate, rateBox);

    // Dragged sideways or clicked to type, like a knob's value box; the timer decides which of the
    // two boxes shows.
    freeLengthSlider.setSliderStyle (juce::Slider::LinearBar);
    freeLengthSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 0, 0);
    addChildComponent (freeLengthSlider);
    if (processorRef.getParameterState().getParameter (ParamIDs::freeLength) != nullptr)
        freeLengthAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.getParameterState(), ParamIDs::freeLength, freeLengthSlider);
    // After the attachment, which sets the text functions: the unit is shown and typed with or without.
    freeLengthSlider.setTextValueSuffix (" ms");
    rateModeButton.setClickingTogglesState (true);
    addAndMakeVisible (rateModeButton);
    if (processorRef.getParameterState().getParameter (ParamIDs::rateMode) != nullptr)
        rateModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.getParameterState(), ParamIDs::rateMode, rateModeButton);

    bindChoiceButton (syncButton, ParamIDs::trigger, 0.0f);
    bindChoiceButton (midiButton, ParamIDs::trigger, 1.0f);
    bindChoiceButton (audioButton, ParamIDs::trigger, 2.0f);
    bindChoiceButton (fullButton, ParamIDs::band, 0.0f);
    bindChoiceButton (lowButton, ParamIDs::band, 1.0f);
    bindChoiceButton (highButton, ParamIDs::band, 2.0f);
    bindChoiceButton (lrButton, ParamIDs::stereoMode, 0.0f);
    bindChoiceButton (midButton, ParamIDs::stereoMode, 1.0f);
    bindChoiceButton (sideButton, ParamIDs::stereoMode, 2.0f);

    // A disclosure rather than a parameter: lit while the detector's panel is open.
    detectorButton.setClickingTogglesState (false);
    detectorButton.onClick = [this]
    { showDetectorPanel (!detectorButton.getToggleState()); };
    addAndMakeVisible (detectorButton);
    for (auto* pill : {&listenButton, &deltaButton})
    {
        pill->setClickingTogglesState (true);
        addAndMakeVisible (*pill);
    }
    triggerSourceButton.setClickingTogglesState (false);
    triggerSourceButton.onClick = [this]
    {
        if (auto* parameter = processorRef.getParameterState().getParameter (ParamIDs::triggerSource))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) ((triggerSourceShown() + 1) % 3)));
    };
    addAndMakeVisible (triggerSourceButton);
    setupCaption (triggerSourceCaption, "FUENTE", juce::Justification::centred, Palette::muted);

    setupKnob (depthKnob, ParamIDs::depth, "DEPTH");
    setupKnob (mixKnob, ParamIDs::mix, "MIX");
    setupKnob (smoothKnob, ParamIDs::smooth, "SMOOTH");
    setupKnob (nudgeKnob, ParamIDs::nudge, "NUDGE");
    setupKnob (spreadKnob, ParamIDs::spread, "ST SPREAD");
    setupKnob (bpmKnob, ParamIDs::bpm, "TEMPO (sin host)");
    setupKnob (midiNoteKnob, ParamIDs::midiNote, "NOTA MIDI");
    setupKnob (thresholdKnob, ParamIDs::threshold, "UMBRAL AUDIO");
    setupKnob (crossoverKnob, ParamIDs::crossover, "CROSSOVER");
    setupKnob (lowCutKnob, ParamIDs::triggerLowCut, "LOW CUT");
    setupKnob (highCutKnob, ParamIDs::triggerHighCut, "HIGH CUT");
    setupKnob (holdKnob, ParamIDs::triggerHold, "HOLD");
    setupKnob (lookaheadKnob, ParamIDs::lookahead, "LOOKAHEAD");
    setupKnob (midiOutKnob, ParamIDs::midiOutNote, "MIDI OUT");
    setupKnob (swingKnob, ParamIDs::swing, "SWING");

    setupCaption (triggerCaption, "[ DISPARO ]", juce::Justification::centredLeft, Palette::text);
    setupCaption (bandCaption, "[ BANDA QUE BOMBEA ]", juce::Justification::centredLeft, Palette::text);
    setupCaption (stereoCaption, "[ STEREO ]", juce::Justification::centredLeft, Palette::text);
    setupCaption (detectorCaption, "[ DETECTOR ]", juce::Justification::centredLeft, Palette::text);
    setupCaption (latencyCaption, "LATENCIA", juce::Justification::centred, Palette::muted);
    setupCaption (latencyLabel, {}, juce::Justification::centred, Palette::text);
    latencyLabel.setMinimumHorizontalScale (1.0f);
    refreshLatency();
    setupCaption (modeHintLabel, {}, juce::Justification::topLeft, Palette::muted);
    // The longest hint takes two lines; the framework would otherwise squeeze it onto one.
    modeHintLabel.setMinimumHorizontalScale (1.0f);

    outputTrimSlider.setSliderStyle (juce::Slider::LinearVertical);
    outputTrimSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
    addAndMakeVisible (outputTrimSlider);

    setupCaption (outputCaption, "[ OUTPUT ]", juce::Justification::centred, Palette::text);
    addAndMakeVisible (ladderMeter);
    addAndMakeVisible (vuArc);
    // Its lamp pulses on every tick: opaque, it draws the backdrop behind itself within the lamp alone.
    bypassToggle.setOpaque (true);
    addAndMakeVisible (bypassToggle);

    if (processorRef.getParameterState().getParameter (ParamIDs::outputTrim) != nullptr)
        outputTrimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.getParameterState(), ParamIDs::outputTrim, outputTrimSlider);
    if (processorRef.getParameterState().getParameter (ParamIDs::bypass) != nullptr)
        bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.getParameterState(), ParamIDs::bypass, bypassToggle);
    if (processorRef.getParameterState().getParameter (ParamIDs::listen) != nullptr)
        listenAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.getParameterState(), ParamIDs::listen, listenButton);
    if (processorRef.getParameterState().getParameter (ParamIDs::delta) != nullptr)
        deltaAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.getParameterState(), ParamIDs::delta, deltaButton);
    showDetectorPanel (false);

    addAndMakeVisible (tooltips.languageSwitch);

    tooltips.add (curveEditor,
                  "Pumping curve. Drag a point to move it, drag the diamond of a segment to bend it, double-click an empty spot to add a point, double-click (or right-click) a point to delete it. Hold Shift to snap to the grid. Right-click an empty spot to undo, copy, paste, save or load the curve.",
                  es ("Curva de bombeo. Arrastrá un punto para moverlo, arrastrá el rombo de un tramo para curvarlo, doble click en un lugar vacío agrega un punto, doble click (o click derecho) sobre un punto lo borra. Con Shift se pega a la grilla. Click derecho en un lugar vacío para deshacer, copiar, pegar, guardar o cargar la curva."));
    tooltips.add (presetBox,
                  "Factory curves: Classic Pump, Hard Pump, Soft Pump, Tight Kick, and more. Editing the curve switches this to Custom.",
                  es ("Curvas de fábrica: Classic Pump, Hard Pump, Soft Pump, Tight Kick y más. Si editás la curva pasa a Custom."));
    tooltips.add (prevButton,
                  "Previous preset.",
                  es ("Preset anterior."));
    tooltips.add (nextButton,
                  "Next preset.",
                  es ("Preset siguiente."));
    tooltips.add (rateBox,
                  "How long one cycle of the curve lasts, in musical time (1/4 = one beat, 1 bar, triplets, dotted...).",
                  es ("Cuánto dura un ciclo de la curva, en tiempo musical (1/4 = un beat, 1 compás, tresillos, con puntillo...)."));
    tooltips.add (freeLengthSlider,
                  "Free length, 5 to 4000 ms: how long one cycle lasts, in milliseconds instead of a note value. With the host playing it counts from the transport's start, so a loop plays the same each time. Drag sideways or click to type.",
                  es ("Largo libre, 5 a 4000 ms: cuánto dura un ciclo, en milisegundos en vez de una figura musical. Con el host en play cuenta desde el inicio del transporte, así un loop suena igual cada vez. Arrastrá de costado o hacé click para escribirlo."));
    tooltips.add (rateModeButton,
                  "Rate mode. Tempo: a cycle lasts a note value of the tempo. Free: it lasts a length in milliseconds (sound design, tracks without a tempo map). Click to switch.",
                  es ("Modo del rate. Tempo: un ciclo dura una figura musical del tempo. Free: dura un largo en milisegundos (diseño de sonido, temas sin mapa de tempo). Click para cambiar."));
    tooltips.add (depthKnob.slider,
                  "Depth, 0 to 100 %: how far the volume dips. The dotted curve is what is really applied.",
                  es ("Depth, 0 a 100 %: cuánto se hunde el volumen. La curva punteada es la que realmente se aplica."));
    tooltips.add (mixKnob.slider,
                  "Mix, 0 to 100 %: dry / wet.",
                  es ("Mix, 0 a 100 %: dry / wet."));
    tooltips.add (smoothKnob.slider,
                  "Smooth, 0 to 50 ms: softens the gain changes so an abrupt curve doesn't click.",
                  es ("Smooth, 0 a 50 ms: suaviza los cambios de ganancia para que una curva brusca no haga click."));
    tooltips.add (nudgeKnob.slider,
                  "Nudge, +/-50 ms: moves the curve earlier or later so the dip lands right on the kick. In MIDI and Audio modes only positive values apply.",
                  es ("Nudge, +/-50 ms: adelanta o atrasa la curva para que el hueco caiga justo con el bombo. En MIDI y Audio solo aplican valores positivos."));
    tooltips.add (spreadKnob.slider,
                  "Stereo spread: offsets the right channel against the left by up to half a cycle (ping-pong pumping). Sync mode only.",
                  es ("Stereo spread: desfasa el canal derecho del izquierdo hasta medio ciclo (bombeo ping-pong). Solo en modo Sync."));
    tooltips.add (bpmKnob.slider,
                  "Tempo used when there is no host (standalone). With a host the DAW tempo wins.",
                  es ("Tempo que se usa cuando no hay host (standalone). Con host manda el tempo del DAW."));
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
    tooltips.add (fullButton,
                  "Full: the dip affects the whole signal.",
                  es ("Full: el hueco afecta a toda la señal."));
    tooltips.add (lowButton,
                  "Low: only the lows (below the crossover) dip, so the bass breathes and its highs don't.",
                  es ("Low: solo bajan los graves (debajo del crossover), así el bajo respira y sus agudos no."));
    tooltips.add (highButton,
                  "High: only the highs (above the crossover) dip.",
                  es ("High: solo bajan los agudos (arriba del crossover)."));
    tooltips.add (lrButton,
                  "L/R: both channels pump, the right one offset by the stereo spread.",
                  es ("L/R: bombean los dos canales, el derecho desfasado por el stereo spread."));
    tooltips.add (midButton,
                  "Mid: only the centre (L+R)/2 pumps and the sides pass untouched: duck the bass and the vocal, keep the wide pads. Spread does nothing here: one signal pumps.",
                  es ("Mid: solo bombea el centro (L+R)/2 y los costados pasan sin tocarse: baja el bajo y la voz, deja los pads abiertos. El spread no hace nada acá: bombea una sola señal."));
    tooltips.add (sideButton,
                  "Side: only the sides (L-R)/2 pump and the centre passes untouched: duck the wide pads, keep the centred bass. Spread does nothing here: one signal pumps.",
                  es ("Side: solo bombean los costados (L-R)/2 y el centro pasa sin tocarse: baja los pads abiertos, deja el bajo centrado. El spread no hace nada acá: bombea una sola señal."));
    tooltips.add (crossoverKnob.slider,
                  "Crossover frequency, 40 to 400 Hz: the split between lows and highs for the Low / High bands.",
                  es ("Frecuencia de crossover, 40 a 400 Hz: el corte entre graves y agudos para las bandas Low / High."));
    tooltips.add (outputTrimSlider,
                  "Output trim, -24 to +12 dB.",
                  es ("Ganancia de salida, -24 a +12 dB."));
    tooltips.add (bypassToggle,
                  "Bypass: the audio passes through untouched (the dot goes grey). It stays delayed by the lookahead, so bypassing never moves the track in time.",
                  es ("Bypass: el audio pasa sin tocarse (el punto se pone gris). Sigue atrasado por el lookahead, así el bypass nunca corre la pista en el tiempo."));
    tooltips.add (detectorButton,
                  "Opens the detector's settings in place of the knobs: trigger band, hold, listen, lookahead, delta and MIDI out. Click again for the knobs.",
                  es ("Abre los ajustes del detector en lugar de las perillas: banda del disparo, hold, listen, lookahead, delta y salida MIDI. Otro click vuelve a las perillas."));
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
    for (auto* button : slotButtons)
        tooltips.add (*button,
                      "Slot " + button->getButtonText() + " of 8: click to show and edit its curve (the preset box, copy, paste, save and load act on it). Double-click or Alt-click to play it from the next cycle start, without moving the Pattern parameter, so the host's automation keeps control. The red dot marks the slot that plays.",
                      es ("Slot ") + button->getButtonText() + es (" de 8: click para ver y editar su curva (el preset, copiar, pegar, guardar y cargar actúan sobre él). Doble click o Alt-click para que suene desde el próximo inicio de ciclo, sin mover el parámetro Pattern, así la automatización del host sigue mandando. El punto rojo marca el slot que suena."));
    tooltips.add (triggerSourceButton,
                  "Source: what the detector listens to. AUTO: the sidechain when the host feeds one, else the track's own input (an LV2 host always has the sidechain inputs: there the track's input until the sidechain carries any sound). INPUT: always the track's input. S/CHAIN: only the sidechain, nothing without one. Click for the next. Audio mode only.",
                  es ("Fuente: lo que escucha el detector. AUTO: el sidechain cuando el host le manda uno, si no la entrada de la pista (un host LV2 siempre tiene las entradas de sidechain: ahí la entrada de la pista hasta que el sidechain trae algún sonido). INPUT: siempre la entrada de la pista. S/CHAIN: solo el sidechain, nada si no hay. Click para la siguiente. Solo en modo Audio."));
    setupAccessibility();

    setSize (1100, 640);
    setResizable (true, true);
    setResizeLimits (960, 600, 1800, 1100);

    startTimer (refreshIntervalMs);
}

VelmoDunmoEditor::~VelmoDunmoEditor()
{
    removeKeyListener (&curveActions);
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
void VelmoDunmoEditor::setupCaption (juce::Label& label, const juce::String& text, juce::Justification justification, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
    addAndMakeVisible (label);
}

void VelmoDunmoEditor::setupKnob (Knob& knob, const juce::String& parameterId, const juce::String& caption)
{
    knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
    addAndMakeVisible (knob.slider);

    setupCaption (knob.label, caption, juce::Justification::centred, Palette::muted);

    if (processorRef.getParameterState().getParameter (parameterId) != nullptr)
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.getParameterState(), parameterId, knob.slider);
}

void VelmoDunmoEditor::setupAccessibility()
{
    // Screen readers name a control by its parameter, so the window reads like the host's own list.
    const auto parameterName = [this] (const juce::String& id) -> juce::String
    {
        if (auto* parameter = processorRef.getParameterState().getParameter (id))
            return parameter->getName (64);
        return id;
    };

    for (auto& [knob, id] : knobParameters())
        knob->slider.setTitle (parameterName (id));
    listenButton.setTitle (parameterName (ParamIDs::listen));
    deltaButton.setTitle (parameterName (ParamIDs::delta));
    triggerSourceButton.setTitle (parameterName (ParamIDs::triggerSource));
    detectorButton.setTitle ("Detector settings");
    outputTrimSlider.setTitle (parameterName (ParamIDs::outputTrim));
    bypassToggle.setTitle (parameterName (ParamIDs::bypass));
    rateBox.setTitle (parameterName (ParamIDs::rate));
    freeLengthSlider.setTitle (parameterName (ParamIDs::freeLength));
    rateModeButton.setTitle (parameterName (ParamIDs::rateMode));
    presetBox.setTitle ("Preset");
    prevButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");
    curveEditor.setTitle ("Pump curve");
    for (auto* button : slotButtons)
        button->setTitle ("Slot " + button->getButtonText());
    tooltips.languageSwitch.setTitle ("Tooltip language");

    const auto trigger = parameterName (ParamIDs::trigger), band = parameterName (ParamIDs::band);
    syncButton.setTitle (trigger + " Sync");
    midiButton.setTitle (trigger + " MIDI");
    audioButton.setTitle (trigger + " Audio");
    fullButton.setTitle (band + " Full");
    lowButton.setTitle (band + " Low");
    highButton.setTitle (band + " High");
    const auto stereo = parameterName (ParamIDs::stereoMode);
    lrButton.setTitle (stereo + " L/R");
    midButton.setTitle (stereo + " Mid");
    sideButton.setTitle (stereo + " Side");

    // Each group of pills reads as radio buttons with the chosen one checked. The timer sets every
    // pill of a group, so the group's own switching-off of the others changes nothing.
    for (auto* pill : {&syncButton, &midiButton, &audioButton})
        pill->setRadioGroupId (triggerRadioGroup, juce::dontSendNotification);
    for (auto* pill : {&fullButton, &lowButton, &highButton})
        pill->setRadioGroupId (bandRadioGroup, juce::dontSendNotification);
    for (auto* pill : {&lrButton, &midButton, &sideButton})
        pill->setRadioGroupId (stereoRadioGroup, juce::dontSendNotification);

    // Tab walks the window in reading order: header, curve row, knobs, modes, output, footer. Knobs and
    // the trim take the arrow keys once focused; the curve editor is reached by screen readers only.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    int order = 0;
    for (auto* control : focusOrder())
    {
        control->setExplicitFocusOrder (++order);
        if (dynamic_cast<juce::Slider*> (control) != nullptr)
            control->setWantsKeyboardFocus (true);
    }
}

std::vector<std::pair<VelmoDunmoEditor::Knob*, juce::String>> VelmoDunmoEditor::knobParameters()
{
    return {{&depthKnob, ParamIDs::depth}, {&mixKnob, ParamIDs::mix}, {&smoothKnob, ParamIDs::smooth}, {&nudgeKnob, ParamIDs::nudge}, {&spreadKnob, ParamIDs::spread}, {&bpmKnob, ParamIDs::bpm}, {&midiNoteKnob, ParamIDs::midiNote}, {&thresholdKnob, ParamIDs::threshold}, {&crossoverKnob, ParamIDs::crossover}, {&lowCutKnob, ParamIDs::triggerLowCut}, {&highCutKnob, ParamIDs::triggerHighCut}, {&holdKnob, ParamIDs::triggerHold}, {&lookaheadKnob, ParamIDs::lookahead}, {&midiOutKnob, ParamIDs::midiOutNote}, {&swingKnob, ParamIDs::swing}};
}

std::vector<juce::Component*> VelmoDunmoEditor::focusOrder()
{
    return {&bypassToggle,
            &prevButton, &presetBox, &nextButton, &rateBox, &freeLengthSlider, &rateModeButton,
            slotButtons[0], slotButtons[1], slotButtons[2], slotButtons[3], slotButtons[4], slotButtons[5], slotButtons[6], slotButtons[7],
            &curveEditor,
            &depthKnob.slider, &mixKnob.slider, &smoothKnob.slider, &nudgeKnob.slider, &spreadKnob.slider, &bpmKnob.slider,
            &lowCutKnob.slider, &highCutKnob.slider, &holdKnob.slider, &triggerSourceButton, &listenButton, &lookaheadKnob.slider, &midiOutKnob.slider, &deltaButton,
            &detectorButton, &syncButton, &midiButton, &audioButton, &swingKnob.slider, &midiNoteKnob.slider, &thresholdKnob.slider,
            &fullButton, &lowButton, &highButton, &crossoverKnob.slider, &lrButton, &midButton, &sideButton,
            &outputTrimSlider,
            &tooltips.languageSwitch};
}

void VelmoDunmoEditor::bindChoiceButton (VelmoPillButton& button, const juce::String& parameterId, float choiceIndex)
{
    // The on state comes only from the timer, so each group of three follows its parameter like
    // radio buttons.
    button.setClickingTogglesState (false);
    button.onClick = [this, parameterId, choiceIndex]
    {
        if (auto* parameter = processorRef.getParameterState().getParameter (parameterId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (choiceIndex));
    };
    addAndMakeVisible (button);
}

//==============================================================================
void VelmoDunmoEditor::curveEdited (const DunmoCurve& edited)
{
    // The edit was made on the curve shown, so it goes only over that one: a state restored since
    // stays, and the next tick shows it and ends the gesture.
    if (const auto stored = processorRef.getCurveSlots().setCurveIfUnchanged (shownSlot, lastCurveVersion, edited, customPresetIndex))
    {
        // Already shown: the timer must not pull this curve back into the curve editor.
        lastCurveVersion = *stored;
        showPresetInBox (customPresetIndex);
    }
}

void VelmoDunmoEditor::presetBoxChanged()
{
    if (suppressPresetBoxChange)
        return;

    const auto id = presetBox.getSelectedId();
    if (id >= 2)
        loadFactoryCurve (id - 2);
}

void VelmoDunmoEditor::stepFactoryCurve (int delta)
{
    // Anything but a factory index steps as Custom: a foreign state may hold any int.
    const auto current = processorRef.getCurveSlots().getPresetIndex();
    loadFactoryCurve (delta > 0 ? nextFactoryCurveIndex (current) : previousFactoryCurveIndex (current));
}

void VelmoDunmoEditor::loadFactoryCurve (int index)
{
    curveActions.apply (DunmoCurve::fromFactory (index), index);
}

void VelmoDunmoEditor::showCurve (const DunmoCurve& curve, int presetIndex, int version)
{
    curveEditor.setCurve (curve);
    lastCurveVersion = version;
    showPresetInBox (presetIndex);
    lastPresetIndex = presetIndex;
}

void VelmoDunmoEditor::slotClicked (int slot, bool playInstead)
{
    if (playInstead)
    {
        processorRef.getCurveSlots().requestPlayingSlot (slot);
        return;
    }

    processorRef.getCurveSlots().setEditedSlot (slot);
    shownSlot = processorRef.getCurveSlots().getEditedSlot();
    const auto stored = processorRef.getCurveSlots().getSnapshot (shownSlot);
    showCurve (stored.curve, stored.presetIndex, stored.version);
    refreshSlotButtons();
}

void VelmoDunmoEditor::refreshSlotButtons()
{
    const auto playing = processorRef.getCurveSlots().getPlayingSlot();
    for (int slot = 0; slot < slotButtons.size(); ++slot)
    {
        slotButtons[slot]->setToggleState (slot == shownSlot, juce::dontSendNotification);
        slotButtons[slot]->setPlaying (slot == playing);
    }
}

void VelmoDunmoEditor::showPresetInBox (int index)
{
    const juce::ScopedValueSetter<bool> suppress (suppressPresetBoxChange, true);
    presetBox.setSelectedId (presetItemId (index), juce::dontSendNotification);
}

//==============================================================================
void VelmoDunmoEditor::paint (juce::Graphics& g)
{
    // The backdrop changes only with the size, yet the framework redraws it behind every child that
    // repaints, and the curve editor and the meters repaint on every tick. Its gradients drawn that
    // often cost more than the rest of the refresh, so it is drawn once per size and scale and blitted.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    if (backdropCache.getWidth() != width || backdropCache.getHeight() != height || backdropCacheScale != scale)
    {
        backdropCache = juce::Image (juce::Image::ARGB, width, height, true);
        backdropCacheScale = scale;
        juce::Graphics cacheGraphics (backdropCache);
        cacheGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintBackdrop (cacheGraphics, getWidth(), getHeight(), {headerPanel, curvePanel, knobPanel, modePanel, outputPanel, titleArea}, dogImage, wordmarkImage, &lookAndFeel);
    }

    // Only the part under the clip is handed over: the framework sizes its work for an image by the
    // image's area on the target, and most repaints (a pulse of the lamp, a meter) are small.
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());
    const auto source = (clip.toFloat() * scale).getSmallestIntegerContainer().getIntersection (backdropCache.getBounds());
    if (!source.isEmpty())
        g.drawImageTransformed (backdropCache.getClippedImage (source),
                                juce::AffineTransform::translation ((float) source.getX(), (float) source.getY()).scaled (1.0f / scale));
}

void VelmoDunmoEditor::resized()
{
    backdropCache = {};

    constexpr int footerHeight = 22;
    tooltips.languageSwitch.setBounds (centredIn (getLocalBounds().removeFromBottom (footerHeight), 60, 17));

    auto area = getLocalBounds().reduced (22, 18);
    area.removeFromBottom (8);
    headerPanel = area.removeFromTop (54);
    area.removeFromTop (8);

    auto header = headerPanel.reduced (10, 8);
    bypassToggle.setBounds (header.removeFromRight (110));
    vuArc.setBounds (header.removeFromRight (96).reduced (2));
    header.removeFromRight (10);
    titleArea = header;

    outputPanel = area.removeFromRight (112);
    area.removeFromRight (8);
    auto middle = area.removeFromRight (372);
    area.removeFromRight (8);
    curvePanel = area;
    knobPanel = middle.removeFromTop (236);
    middle.removeFromTop (8);
    modePanel = middle;

    auto curveArea = curvePanel.reduced (10);
    layoutCurveRow (curveArea.removeFromTop (30));
    curveArea.removeFromTop (6);
    layoutSlotRow (curveArea.removeFromTop (26));
    curveArea.removeFromTop (8);
    curveEditor.setBounds (curveArea);

    const auto grid = knobPanel.reduced (10);
    const auto cellW = grid.getWidth() / 3;
    const auto cellH = grid.getHeight() / 2;
    Knob* const knobs[2][3] = {{&depthKnob, &mixKnob, &smoothKnob}, {&nudgeKnob, &spreadKnob, &bpmKnob}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            layoutKnob (*knobs[r][c], juce::Rectangle<int> (grid.getX() + c * cellW, grid.getY() + r * cellH, cellW, cellH).reduced (2));

    layoutDetectorPanel (knobPanel.reduced (10));

    auto mode = modePanel.reduced (10);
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
    mode.removeFromTop (4);
    // What pumps: the band, and beside it the part of the stereo image.
    auto bandCaptionRow = mode.removeFromTop (16);
    auto bandRow = mode.removeFromTop (98);
    const auto stereoColumn = bandRow.removeFromRight (104);
    stereoCaption.setBounds (bandCaptionRow.removeFromRight (stereoColumn.getWidth()));
    bandCaption.setBounds (bandCaptionRow);
    layoutButtonColumn (stereoColumn, lrButton, midButton, sideButton);
    layoutButtonColumn (bandRow.removeFromLeft (104), fullButton, lowButton, highButton);
    bandRow.removeFromLeft (8);
    // The crossover keeps the cell it has always had: half of what lies right of the band pills.
    layoutKnob (crossoverKnob, bandRow.removeFromLeft ((bandRow.getWidth() + stereoColumn.getWidth()) / 2).reduced (2));

    auto output = outputPanel.reduced (10);
    outputCaption.setBounds (output.removeFromBottom (20));
    ladderMeter.setBounds (output.removeFromLeft (16));
    outputTrimSlider.setBounds (output);
}

void VelmoDunmoEditor::layoutDetectorPanel (juce::Rectangle<int> area)
{
    // Laid out whether open or not: it has the knob panel's fixed size at every window size.
    detectorCaption.setBounds (area.removeFromTop (16));
    const auto cellW = area.getWidth() / 4;
    const auto cellH = area.getHeight() / 2;
    const auto cell = [&area, cellW, cellH] (int row, int column)
    { return juce::Rectangle<int> (area.getX() + column * cellW, area.getY() + row * cellH, cellW, cellH).reduced (2); };

    layoutKnob (lowCutKnob, cell (0, 0));
    layoutKnob (highCutKnob, cell (0, 1));
    layoutKnob (holdKnob, cell (0, 2));
    listenButton.setBounds (pillInKnobCell (cell (0, 3)));
    // The source sits above the listen pill, captioned level with the knobs' captions.
    const auto sourceCell = cell (0, 3);
    triggerSourceCaption.setBounds (sourceCell.withHeight (16));
    triggerSourceButton.setBounds (sourceCell.withTrimmedTop (16).withBottom (listenButton.getY() - 3));

    layoutKnob (lookaheadKnob, cell (1, 0));
    // The latency sits beside the knob that sets it, captioned like a knob, its two lines level with the dial.
    const auto latencyCell = cell (1, 1);
    latencyCaption.setBounds (latencyCell.withHeight (16));
    latencyLabel.setBounds (latencyCell.withTrimmedTop (16).withHeight (lookaheadKnob.slider.getHeight() - 18).withSizeKeepingCentre (latencyCell.getWidth(), 36));
    layoutKnob (midiOutKnob, cell (1, 2));
    deltaButton.setBounds (pillInKnobCell (cell (1, 3)));
}

void VelmoDunmoEditor::layoutCurveRow (juce::Rectangle<int> row)
{
    constexpr int presetWidth = 200, rateWidth = 110, rateGap = 24, minimumRateGap = 10, rateModeWidth = 56;
    constexpr int fullWidth = 52 + 6 + 28 + 4 + presetWidth + 4 + 28 + rateGap + rateModeWidth + 6 + rateWidth;

    // A narrow window takes the missing width from the gap before RATE, then from the rate box down
    // to what its widest choice needs, then from the preset box: the rate stays choosable at every
    // size, while a long preset name can still be read in the list that opens.
    auto missing = juce::jmax (0, fullWidth - row.getWidth());
    const auto takeFrom = [&missing] (int width, int minimum)
    {
        const auto taken = juce::jlimit (0, juce::jmax (0, width - minimum), missing);
        missing -= taken;
        return width - taken;
    };
    const auto gap = takeFrom (rateGap, minimumRateGap);
    const auto rate = takeFrom (rateWidth, juce::jmin (rateWidth, comboBoxWidthForItems (rateBox)));
    const auto preset = takeFrom (presetWidth, 0);

    curveLabel.setBounds (row.removeFromLeft (52));
    row.removeFromLeft (6);
    prevButton.setBounds (row.removeFromLeft (28));
    row.removeFromLeft (4);
    presetBox.setBounds (row.removeFromLeft (preset));
    row.removeFromLeft (4);
    nextButton.setBounds (row.removeFromLeft (28));
    row.removeFromLeft (gap);
    // The rate mode's pill stands where a caption would, naming what the box beside it holds.
    rateModeButton.setBounds (row.removeFromLeft (rateModeWidth));
    row.removeFromLeft (6);
    rateBox.setBounds (row.removeFromLeft (rate));
    freeLengthSlider.setBounds (rateBox.getBounds());
}

void VelmoDunmoEditor::layoutSlotRow (juce::Rectangle<int> row)
{
    // Captioned and aligned like the curve row above it; the buttons narrow with the panel.
    constexpr int gap = 4, widest = 44;
    slotLabel.setBounds (row.removeFromLeft (52));
    row.removeFromLeft (6);
    const auto width = juce::jmin (widest, (row.getWidth() - gap * (slotButtons.size() - 1)) / slotButtons.size());
    for (auto* button : slotButtons)
    {
        button->setBounds (row.removeFromLeft (width));
        row.removeFromLeft (gap);
    }
}

int VelmoDunmoEditor::comboBoxWidthForItems (const juce::ComboBox& box)
{
    // The box shows its text in a label that leaves 30 px for the arrow and has its own border.
    juce::Label probe;
    const auto font = lookAndFeel.getLabelFont (probe);
    const auto border = probe.getBorderSize().getLeftAndRight();

    float widest = 0.0f;
    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (box.getItemText (i)));

    return (int) std::ceil (widest) + border + 30 + 2;
}

void VelmoDunmoEditor::layoutKnob (Knob& knob, juce::Rectangle<int> cell)
{
    const auto labelH = juce::jmin (cell.getHeight(), 16);
    const auto rest = cell.getHeight() - labelH;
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

void VelmoDunmoEditor::layoutButtonColumn (juce::Rectangle<int> r, juce::Component& a, juce::Component& b, juce::Component& c)
{
    const auto each = (r.getHeight() - 8) / 3;
    a.setBounds (r.removeFromTop (each));
    r.removeFromTop (4);
    b.setBounds (r.removeFromTop (each));
    r.removeFromTop (4);
    c.setBounds (r.removeFromTop (each));
}

//==============================================================================
void VelmoDunmoEditor::timerCallback()
{
    // A curve or preset set by the host (a restored state) arrives here; the editor's own edits
    // already moved lastCurveVersion and are not pulled back. The curve, its version and its preset
    // are read together: a version marked as shown always comes with its own curve.
    // A restored state may also change the edited slot, with or without a new curve.
    const auto edited = processorRef.getCurveSlots().getEditedSlot();
    const auto stored = processorRef.getCurveSlots().getSnapshot (edited);

    if (stored.version != lastCurveVersion || edited != shownSlot)
    {
        shownSlot = edited;
        showCurve (stored.curve, stored.presetIndex, stored.version);
    }
    else if (stored.presetIndex != lastPresetIndex)
    {
        lastPresetIndex = stored.presetIndex;
        showPresetInBox (stored.presetIndex);
    }

    refreshSlotButtons();

    const auto trigger = (int) shownParameters.trigger.load();
    const auto band = (int) shownParameters.band.load();
    const auto rate = (int) shownParameters.rate.load();

    curveEditor.setPlayhead (processorRef.getReadout().phase, processorRef.getReadout().gain);
    curveEditor.setDepth (shownParameters.depth.load() * 0.01f);
    const auto freeRate = shownParameters.rateMode.load() >= 0.5f;
    const auto swung = trigger == 0 && shownParameters.swing.load() > 0.0f;
    curveEditor.setGridDivisions (gridDivisionsFor (rate, freeRate, swung));
    // Set by the host as often as by the pill: the boxes follow the parameter, not the click.
    rateBox.setVisible (!freeRate);
    freeLengthSlider.setVisible (freeRate);
    rateModeButton.setButtonText (freeRate ? "FREE" : "TEMPO");
    curveEditor.setSignalLevels (processorRef.getReadout().phaseLevels.snapshot());

    syncButton.setToggleState (trigger == 0, juce::dontSendNotification);
    midiButton.setToggleState (trigger == 1, juce::dontSendNotification);
    audioButton.setToggleState (trigger == 2, juce::dontSendNotification);
    fullButton.setToggleState (band == 0, juce::dontSendNotification);
    lowButton.setToggleState (band == 1, juce::dontSendNotification);
    highButton.setToggleState (band == 2, juce::dontSendNotification);
    const auto stereo = (int) shownParameters.stereoMode.load();
    lrButton.setToggleState (stereo == 0, juce::dontSendNotification);
    midButton.setToggleState (stereo == 1, juce::dontSendNotification);
    sideButton.setToggleState (stereo == 2, juce::dontSendNotification);

    setKnobActive (swingKnob.slider, swingKnob.label, trigger == 0);
    setKnobActive (midiNoteKnob.slider, midiNoteKnob.label, trigger == 1);
    setKnobActive (thresholdKnob.slider, thresholdKnob.label, trigger == 2);
    setKnobActive (crossoverKnob.slider, crossoverKnob.label, band != 0);
    // Mid or side alone is one signal: there is no second channel for the spread to offset.
    setKnobActive (spreadKnob.slider, spreadKnob.label, stereo == 0);

    // The detector's band, hold, listen and MIDI out act only on the kicks it detects; the
    // lookahead and delta act in every mode.
    const auto audio = trigger == 2;
    for (auto* knob : {&lowCutKnob, &highCutKnob, &holdKnob, &midiOutKnob})
        setKnobActive (knob->slider, knob->label, audio);
    listenButton.setEnabled (audio);
    listenButton.setAlpha (audio ? activeAlpha : inactiveAlpha);
    static const char* const sourceTexts[] = { "AUTO", "INPUT", "S/CHAIN" };
    const auto source = triggerSourceShown();
    triggerSourceButton.setButtonText (sourceTexts[source]);
    triggerSourceButton.setToggleState (source != 0, juce::dontSendNotification);
    triggerSourceButton.setEnabled (audio);
    triggerSourceButton.setAlpha (audio ? activeAlpha : inactiveAlpha);
    triggerSourceCaption.setAlpha (audio ? activeAlpha : inactiveAlpha);

    // Listen and delta replace what is heard. When one turns on from outside (the host, a restored
    // state, a window opened on it) the panel opens, so that its lit pill explains the sound.
    const auto outputReplaced = (audio && shownParameters.listen.load() >= 0.5f) || shownParameters.delta.load() >= 0.5f;
    if (outputReplaced && !shownOutputReplaced)
        showDetectorPanel (true);
    shownOutputReplaced = outputReplaced;
    refreshLatency();

    // With the host's transport running the host's tempo wins; the knob stays draggable for later.
    const auto hostPlaying = processorRef.getReadout().hostPlaying;
    bpmKnob.slider.setAlpha (hostPlaying ? inactiveAlpha : activeAlpha);
    bpmKnob.label.setAlpha (hostPlaying ? inactiveAlpha : activeAlpha);
    bpmKnob.label.setText (hostPlaying ? "TEMPO (del host)" : "TEMPO (sin host)", juce::dontSendNotification);

    modeHintLabel.setText (modeHint (trigger), juce::dontSendNotification);

    // The meters and the lamp redraw only when what they show moves by a pixel or a colour step:
    // their repaints, with the backdrop behind them, were most of what an open window cost.
    const auto level = processorRef.getReadout().outputLevelDb;
    ladderMeter.setLevel (level);
    vuArc.setLevel (level);
    refreshBypassLamp();
}

void VelmoDunmoEditor::showDetectorPanel (bool open)
{
    detectorButton.setToggleState (open, juce::dontSendNotification);
    for (auto* knob : {&depthKnob, &mixKnob, &smoothKnob, &nudgeKnob, &spreadKnob, &bpmKnob})
    {
        knob->slider.setVisible (!open);
        knob->label.setVisible (!open);
    }
    for (auto* knob : {&lowCutKnob, &highCutKnob, &holdKnob, &lookaheadKnob, &midiOutKnob})
    {
        knob->slider.setVisible (open);
        knob->label.setVisible (open);
    }
    for (auto* component : std::initializer_list<juce::Component*>{&listenButton, &deltaButton, &detectorCaption, &latencyCaption, &latencyLabel, &triggerSourceButton, &triggerSourceCaption})
        component->setVisible (open);
}

int VelmoDunmoEditor::triggerSourceShown() const
{
    return juce::jlimit (0, 2, (int) shownParameters.triggerSource.load());
}

void VelmoDunmoEditor::refreshLatency()
{
    // Changes only with the lookahead or the sample rate; the label is set, and repainted, only then.
    const auto samples = processorRef.getLatencySamples();
    const auto sampleRate = processorRef.getSampleRate();
    if (samples == shownLatencySamples && sampleRate == shownSampleRate)
        return;

    shownLatencySamples = samples;
    shownSampleRate = sampleRate;
    latencyLabel.setText (latencyText (samples, sampleRate), juce::dontSendNotification);
}

void VelmoDunmoEditor::refreshBypassLamp()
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
