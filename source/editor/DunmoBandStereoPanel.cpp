/*
 * Panel of two pill groups and a crossover knob: one group picks which band pumps, the other picks
 * the stereo mode. The constructor binds each pill to one choice value of its parameter and adds
 * English and Spanish tooltips. It also titles each pill with its parameter's name and puts the
 * pills into radio groups. refresh() reads both parameters back and sets every pill's toggle
 * state, so the buttons follow changes made by the host or by automation. resized() places the
 * captions and the two button columns, then gives the knob a cell between them.
 */
#include "DunmoBandStereoPanel.h"

#include "core/ParamIDs.h"
#include "look/Palette.h"

namespace
{
// Distinct ids keep the band pills and the stereo pills switching apart from each other; a sibling
// button given the same id would join that group.
constexpr int bandRadioGroup = 2;
constexpr int stereoRadioGroup = 3;

// The Spanish texts hold non-ASCII characters such as ñ, so they are decoded as UTF-8 rather than
// taken byte by byte.
juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}
} // namespace

// band and stereoMode are bound to the parameter state by ID, and refresh() reads them with
// load().
DunmoBandStereoPanel::DunmoBandStereoPanel (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : DunmoEditorPanel (p, t, look),
      band (p.getParameterState(), ParamIDs::band),
      stereoMode (p.getParameterState(), ParamIDs::stereoMode)
{
    // The third argument is the choice value the pill stands for: 0, 1 and 2 in the order Full,
    // Low, High and L/R, Mid, Side. These are the same values refresh() compares against.
    bindChoiceButton (fullButton, ParamIDs::band, 0.0f);
    bindChoiceButton (lowButton, ParamIDs::band, 1.0f);
    bindChoiceButton (highButton, ParamIDs::band, 2.0f);
    bindChoiceButton (lrButton, ParamIDs::stereoMode, 0.0f);
    bindChoiceButton (midButton, ParamIDs::stereoMode, 1.0f);
    bindChoiceButton (sideButton, ParamIDs::stereoMode, 2.0f);
    setupKnob (crossoverKnob, ParamIDs::crossover, "CROSSOVER");
    setupCaption (bandCaption, "[ BANDA QUE BOMBEA ]", juce::Justification::centredLeft, Palette::text);
    setupCaption (stereoCaption, "[ STEREO ]", juce::Justification::centredLeft, Palette::text);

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

    // Each title is the parameter's name followed by the choice, for example the band name plus "
    // Low". This names each pill apart from its look.
    const auto bandName = parameterName (ParamIDs::band);
    fullButton.setTitle (bandName + " Full");
    lowButton.setTitle (bandName + " Low");
    highButton.setTitle (bandName + " High");
    const auto stereoName = parameterName (ParamIDs::stereoMode);
    lrButton.setTitle (stereoName + " L/R");
    midButton.setTitle (stereoName + " Mid");
    sideButton.setTitle (stereoName + " Side");
    // Each group of pills reads as radio buttons with the chosen one checked. The timer sets every
    // pill of a group, so the group's own switching-off of the others changes nothing.
    for (auto* pill : { &fullButton, &lowButton, &highButton })
        pill->setRadioGroupId (bandRadioGroup, juce::dontSendNotification);
    for (auto* pill : { &lrButton, &midButton, &sideButton })
        pill->setRadioGroupId (stereoRadioGroup, juce::dontSendNotification);
    setupFocusOrder();
}

// Tab order goes down the band column, then to the crossover, then down the stereo column, which
// follows the left-to-right layout.
std::vector<juce::Component*> DunmoBandStereoPanel::focusOrder()
{
    return { &fullButton, &lowButton, &highButton, &crossoverKnob.slider, &lrButton, &midButton, &sideButton };
}

void DunmoBandStereoPanel::resized()
{
    // Inside the mode panel's sides and bottom edge, right under the trigger's rows.
    constexpr int margin = 10;
    // The rows below are cut from the bounds less 10 px at the bottom and on both sides.
    auto mode = getLocalBounds().withTrimmedBottom (margin).reduced (margin, 0);
    auto bandCaptionRow = mode.removeFromTop (16);
    auto bandRow = mode.removeFromTop (98);
    // The stereo column takes 104 px from the right of the 98 px row. Its caption takes the same
    // width from the caption row, so it sits directly above it.
    const auto stereoColumn = bandRow.removeFromRight (104);
    stereoCaption.setBounds (bandCaptionRow.removeFromRight (stereoColumn.getWidth()));
    bandCaption.setBounds (bandCaptionRow);
    layoutButtonColumn (stereoColumn, lrButton, midButton, sideButton);
    layoutButtonColumn (bandRow.removeFromLeft (104), fullButton, lowButton, highButton);
    // An 8 px gap follows the band pills. For a 400 px row, the stereo column leaves 296 px, the
    // band pills leave 192 and this gap leaves 184. The knob cell is then (184 + 104) / 2 = 144
    // px, or 140 after reduced(2).
    bandRow.removeFromLeft (8);
    // The crossover keeps the cell it has always had: half of what lies right of the band pills.
    layoutKnob (crossoverKnob, bandRow.removeFromLeft ((bandRow.getWidth() + stereoColumn.getWidth()) / 2).reduced (2));
}

void DunmoBandStereoPanel::refresh()
{
    // The loaded value is truncated to an int, so a stored 1.0 selects Low.
    const auto bandChoice = (int) band.load();
    // Every pill is set without notification, not only the chosen one. Refreshing therefore never
    // writes back to the parameter and does not depend on the radio group to clear the other
    // pills.
    fullButton.setToggleState (bandChoice == 0, juce::dontSendNotification);
    lowButton.setToggleState (bandChoice == 1, juce::dontSendNotification);
    highButton.setToggleState (bandChoice == 2, juce::dontSendNotification);
    const auto stereo = (int) stereoMode.load();
    lrButton.setToggleState (stereo == 0, juce::dontSendNotification);
    midButton.setToggleState (stereo == 1, juce::dontSendNotification);
    sideButton.setToggleState (stereo == 2, juce::dontSendNotification);
    // The crossover only splits the signal for Low or High, so the knob is shown inactive when
    // Full (0) is chosen.
    setKnobActive (crossoverKnob, bandChoice != 0);
}
