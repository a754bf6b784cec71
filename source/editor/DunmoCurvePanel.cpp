#include "DunmoCurvePanel.h"

#include "core/ParamIDs.h"
#include "curve/FactoryCurves.h"
#include "look/Palette.h"

#include <cmath>
#include <limits>

namespace
{
juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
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
} // namespace

DunmoCurvePanel::DunmoCurvePanel (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : DunmoEditorPanel (p, t, look),
      slots (p.getCurveSlots()),
      shownParameters { { p.getParameterState(), ParamIDs::trigger }, { p.getParameterState(), ParamIDs::rate }, { p.getParameterState(), ParamIDs::depth }, { p.getParameterState(), ParamIDs::rateMode }, { p.getParameterState(), ParamIDs::swing } },
      toolBar (t),
      curveActions (
          p.getCurveSlots(), [this] (const DunmoCurve& curve, int presetIndex, int version)
          {
              // Undo and redo make the step's slot the edited one before they show it.
              shownSlot = slots.getEditedSlot();
              showCurve (curve, presetIndex, version);
              refreshSlotButtons(); },
          [this] (const juce::String& message)
          { curveNotice.show (message); },
          [this]
          { return tooltips.getLanguage(); })
{
    curveEditor.onCurveChanged = [this] (const DunmoCurve& edited)
    { curveEdited (edited); };
    // Repainted under the playhead on every tick: opaque, so the backdrop behind it is left alone.
    curveEditor.setOpaque (true);
    addAndMakeVisible (curveEditor);

    curveEditor.onNewEdit = [this]
    { curveActions.recordStep (shownSlot, lastCurveVersion); };
    curveEditor.onMenuRequested = [this]
    { curveActions.showMenu (curveEditor); };
    curveEditor.addChildComponent (curveNotice);
    curveEditor.onGridWheel = [this] (int steps)
    { toolBar.stepGrid (steps); };
    curveEditor.onStatus = [this] (const juce::String& status)
    { showStatus (status); };

    toolBar.onChanged = [this]
    { toolsChanged(); };
    toolBar.onCapture = [this]
    { toggleCapture(); };
    addAndMakeVisible (toolBar);
    statusLine.setColour (juce::Label::textColourId, Palette::muted);
    statusLine.setFont (juce::Font (12.0f));
    statusLine.setJustificationType (juce::Justification::centredLeft);
    statusLine.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLine);
    toolsChanged();
    curveEditor.onNotice = [this] (const juce::String& message)
    { curveNotice.show (message); };
    curveEditor.language = [this]
    { return tooltips.getLanguage(); };
    curveActions.getSelection = [this]
    { return curveEditor.getSelection(); };
    curveActions.getPastePhase = [this]
    { return curveEditor.getPastePhase(); };
    curveActions.selectPoints = [this] (const DunmoCurveSelection::Indices& points)
    { curveEditor.setSelection (points); };
    curveActions.runCommand = [this] (DunmoCurveKeys::Command command)
    { curveEditor.perform (command); };
    curveEditor.onRefused = [this] (DunmoCurveDrawing::Refusal refusal)
    {
        const auto spanish = tooltips.getLanguage() == 1;
        if (refusal == DunmoCurveDrawing::Refusal::tooManyPoints)
            curveNotice.show (spanish ? es ("Demasiados puntos: una curva tiene hasta 24.") : juce::String ("Too many points: a curve holds up to 24."));
        else
            curveNotice.show (spanish ? es ("Las celdas son muy angostas para estos puntos.") : juce::String ("The cells are too narrow for these points."));
    };

    presetBox.addItem ("Custom", customItemId);
    for (int i = 0; i < factoryCurveCount(); ++i)
        presetBox.addItem (factoryCurveName (i), i + 2);
    presetBox.onChange = [this]
    { presetBoxChanged(); };
    addAndMakeVisible (presetBox);

    shownSlot = slots.getEditedSlot();
    const auto stored = slots.getSnapshot (shownSlot);
    showCurve (stored.curve, stored.presetIndex, stored.version);

    setupCaption (slotLabel, "SLOT", juce::Justification::centredRight, Palette::muted);
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
    {
        auto* button = slotButtons.add (new DunmoSlotButton (slot));
        button->onClick = [this, slot]
        { slotClicked (slot, juce::ModifierKeys::currentModifiers.isAltDown()); };
        // The first click of the two has already made it the edited slot.
        button->onDoubleClick = [this, slot]
        { slots.requestPlayingSlot (slot); };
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

    // The curve editor has no tooltip: its hints go to the status line under it, as the mouse moves.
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
    for (auto* button : slotButtons)
        tooltips.add (*button,
                      "Slot " + button->getButtonText() + " of 8: click to show and edit its curve (the preset box, copy, paste, save and load act on it). Double-click or Alt-click to play it from the next cycle start, without moving the Pattern parameter, so the host's automation keeps control. The red dot marks the slot that plays.",
                      es ("Slot ") + button->getButtonText() + es (" de 8: click para ver y editar su curva (el preset, copiar, pegar, guardar y cargar actúan sobre él). Doble click o Alt-click para que suene desde el próximo inicio de ciclo, sin mover el parámetro Pattern, así la automatización del host sigue mandando. El punto rojo marca el slot que suena."));

    rateBox.setTitle (parameterName (ParamIDs::rate));
    freeLengthSlider.setTitle (parameterName (ParamIDs::freeLength));
    rateModeButton.setTitle (parameterName (ParamIDs::rateMode));
    presetBox.setTitle ("Preset");
    prevButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");
    curveEditor.setTitle ("Pump curve");
    for (auto* button : slotButtons)
        button->setTitle ("Slot " + button->getButtonText());
    // The curve editor is reached by screen readers only.
    setupFocusOrder();
}

std::vector<juce::Component*> DunmoCurvePanel::focusOrder()
{
    return { &prevButton, &presetBox, &nextButton, &rateBox, &freeLengthSlider, &rateModeButton,
             slotButtons[0], slotButtons[1], slotButtons[2], slotButtons[3], slotButtons[4], slotButtons[5], slotButtons[6], slotButtons[7],
             &toolBar, &curveEditor };
}

//==============================================================================
void DunmoCurvePanel::curveEdited (const DunmoCurve& edited)
{
    // The edit was made on the curve shown, so it goes only over that one: a state restored since
    // stays, and the next tick shows it and ends the gesture.
    if (const auto stored = slots.setCurveIfUnchanged (shownSlot, lastCurveVersion, edited, customPresetIndex))
    {
        // Already shown: the timer must not pull this curve back into the curve editor.
        lastCurveVersion = *stored;
        showPresetInBox (customPresetIndex);
    }
}

void DunmoCurvePanel::presetBoxChanged()
{
    if (suppressPresetBoxChange)
        return;

    const auto id = presetBox.getSelectedId();
    if (id >= 2)
        loadFactoryCurve (id - 2);
}

void DunmoCurvePanel::stepFactoryCurve (int delta)
{
    // Anything but a factory index steps as Custom: a foreign state may hold any int.
    const auto current = slots.getPresetIndex();
    loadFactoryCurve (delta > 0 ? nextFactoryCurveIndex (current) : previousFactoryCurveIndex (current));
}

void DunmoCurvePanel::loadFactoryCurve (int index)
{
    curveActions.apply (DunmoCurve::fromFactory (index), index);
}

void DunmoCurvePanel::showCurve (const DunmoCurve& curve, int presetIndex, int version)
{
    curveEditor.setCurve (curve);
    lastCurveVersion = version;
    showPresetInBox (presetIndex);
    lastPresetIndex = presetIndex;
}

void DunmoCurvePanel::slotClicked (int slot, bool playInstead)
{
    if (playInstead)
    {
        slots.requestPlayingSlot (slot);
        return;
    }

    slots.setEditedSlot (slot);
    shownSlot = slots.getEditedSlot();
    const auto stored = slots.getSnapshot (shownSlot);
    showCurve (stored.curve, stored.presetIndex, stored.version);
    refreshSlotButtons();
}

void DunmoCurvePanel::toolsChanged()
{
    curveEditor.setTool (toolBar.getTool());
    curveEditor.setSnapToGrid (toolBar.getSnap());
    curveEditor.setNewPointShape (toolBar.getNewPointShape(), toolBar.getNewPointCount());
    curveEditor.setStamp (toolBar.getStamp());
    curveEditor.setGridDivisions (toolBar.getGridDivisions());
    showStatus ({});
}

void DunmoCurvePanel::toggleCapture()
{
    auto& capture = processorRef.getCurveCapture();
    const auto state = capture.getState();
    if (state == DunmoCurveCapture::State::waiting || state == DunmoCurveCapture::State::recording)
        capture.cancel();
    else
        capture.start();
    refreshCapture();
}

void DunmoCurvePanel::refreshCapture()
{
    auto& capture = processorRef.getCurveCapture();
    using State = DunmoCurveCapture::State;
    const auto state = capture.getState();

    if (state == State::done)
    {
        // The recorded cycle replaces the edited slot's curve, one step that undo takes back.
        if (const auto captured = capture.takeCurve())
            if (curveActions.apply (*captured, customPresetIndex))
                curveNotice.show (tooltips.getLanguage() == 1 ? es ("Ciclo capturado.") : juce::String ("Cycle captured."));
    }

    toolBar.setCaptureState (state == State::waiting ? DunmoCurveToolBar::CaptureState::waiting
                             : state == State::recording ? DunmoCurveToolBar::CaptureState::recording
                                                         : DunmoCurveToolBar::CaptureState::idle);
}

void DunmoCurvePanel::showStatus (const juce::String& status)
{
    statusLine.setText (status.isNotEmpty() ? status : toolBar.toolHint (tooltips.getLanguage()), juce::dontSendNotification);
}

void DunmoCurvePanel::refreshSlotButtons()
{
    const auto playing = slots.getPlayingSlot();
    for (int slot = 0; slot < slotButtons.size(); ++slot)
    {
        slotButtons[slot]->setToggleState (slot == shownSlot, juce::dontSendNotification);
        slotButtons[slot]->setPlaying (slot == playing);
    }
}

void DunmoCurvePanel::showPresetInBox (int index)
{
    const juce::ScopedValueSetter<bool> suppress (suppressPresetBoxChange, true);
    presetBox.setSelectedId (presetItemId (index), juce::dontSendNotification);
}

//==============================================================================
void DunmoCurvePanel::resized()
{
    auto curveArea = getLocalBounds().reduced (10);
    layoutCurveRow (curveArea.removeFromTop (30));
    curveArea.removeFromTop (6);
    layoutSlotRow (curveArea.removeFromTop (26));
    curveArea.removeFromTop (6);
    toolBar.setBounds (curveArea.removeFromTop (DunmoCurveToolBar::heightFor (curveArea.getWidth())));
    curveArea.removeFromTop (6);
    statusLine.setBounds (curveArea.removeFromBottom (16));
    curveArea.removeFromBottom (2);
    curveEditor.setBounds (curveArea);
}

void DunmoCurvePanel::layoutCurveRow (juce::Rectangle<int> row)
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

void DunmoCurvePanel::layoutSlotRow (juce::Rectangle<int> row)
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

int DunmoCurvePanel::comboBoxWidthForItems (const juce::ComboBox& box)
{
    // The box shows its text in a label that leaves 30 px for the arrow and has its own border.
    juce::Label probe;
    const auto font = getLookAndFeel().getLabelFont (probe);
    const auto border = probe.getBorderSize().getLeftAndRight();

    float widest = 0.0f;
    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (box.getItemText (i)));

    return (int) std::ceil (widest) + border + 30 + 2;
}

//==============================================================================
void DunmoCurvePanel::refresh()
{
    // A curve or preset set by the host (a restored state) arrives here; the editor's own edits
    // already moved lastCurveVersion and are not pulled back. The curve, its version and its preset
    // are read together: a version marked as shown always comes with its own curve.
    // A restored state may also change the edited slot, with or without a new curve.
    const auto edited = slots.getEditedSlot();
    const auto stored = slots.getSnapshot (edited);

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
    refreshCapture();

    const auto trigger = (int) shownParameters.trigger.load();
    const auto rate = (int) shownParameters.rate.load();

    curveEditor.setPlayhead (processorRef.getReadout().phase, processorRef.getReadout().gain);
    curveEditor.setDepth (shownParameters.depth.load() * 0.01f);
    const auto freeRate = shownParameters.rateMode.load() >= 0.5f;
    const auto swung = trigger == 0 && shownParameters.swing.load() > 0.0f;
    curveEditor.setBeatDivisions (gridDivisionsFor (rate, freeRate, swung));
    // Set by the host as often as by the pill: the boxes follow the parameter, not the click.
    rateBox.setVisible (! freeRate);
    freeLengthSlider.setVisible (freeRate);
    rateModeButton.setButtonText (freeRate ? "FREE" : "TEMPO");
    curveEditor.setSignalLevels (processorRef.getReadout().phaseLevels.snapshot());
}
