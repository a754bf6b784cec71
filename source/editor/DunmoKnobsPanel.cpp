/*
 * Builds the six pump knobs, each attached to its parameter with an English and a Spanish tip, and
 * lays them out in a three-by-two grid. On each window tick, refresh greys the spread knob unless
 * the stereo mode is 0. It also dims and relabels the tempo knob by whether the host's transport
 * is running.
 */
#include "DunmoKnobsPanel.h"

#include "core/ParamIDs.h"

namespace
{
// Turns a UTF-8 literal, such as the Spanish tips with accents, into a juce::String.
juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}
} // namespace

DunmoKnobsPanel::DunmoKnobsPanel (VelmoDunmoProcessor& p, VelmoTooltips& t, juce::LookAndFeel& look)
    : DunmoEditorPanel (p, t, look),
      stereoMode (p.getParameterState(), ParamIDs::stereoMode)
{
    setupKnob (depthKnob, ParamIDs::depth, "DEPTH");
    setupKnob (mixKnob, ParamIDs::mix, "MIX");
    setupKnob (smoothKnob, ParamIDs::smooth, "SMOOTH");
    setupKnob (nudgeKnob, ParamIDs::nudge, "NUDGE");
    setupKnob (spreadKnob, ParamIDs::spread, "ST SPREAD");
    // This caption is swapped between the host and no-host texts by refresh.
    setupKnob (bpmKnob, ParamIDs::bpm, "TEMPO (sin host)");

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
    // Runs after every knob exists, since it walks focusOrder().
    setupFocusOrder();
}

std::vector<juce::Component*> DunmoKnobsPanel::focusOrder()
{
    // Row by row, matching the grid in resized.
    return { &depthKnob.slider, &mixKnob.slider, &smoothKnob.slider, &nudgeKnob.slider, &spreadKnob.slider, &bpmKnob.slider };
}

void DunmoKnobsPanel::resized()
{
    const auto grid = getLocalBounds().reduced (10);
    // Integer division: any remainder of the width or height is left unused on the right or
    // bottom, and each cell is then inset 2 pixels.
    const auto cellW = grid.getWidth() / 3;
    const auto cellH = grid.getHeight() / 2;
    Knob* const knobs[2][3] = { { &depthKnob, &mixKnob, &smoothKnob }, { &nudgeKnob, &spreadKnob, &bpmKnob } };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            layoutKnob (*knobs[r][c], juce::Rectangle<int> (grid.getX() + c * cellW, grid.getY() + r * cellH, cellW, cellH).reduced (2));
}

void DunmoKnobsPanel::refresh()
{
    // Mid or side alone is one signal: there is no second channel for the spread to offset.
    setKnobActive (spreadKnob, (int) stereoMode.load() == 0);

    // With the host's transport running the host's tempo wins; the knob stays draggable for later.
    const auto hostPlaying = processorRef.getReadout().hostPlaying;
    // Alpha is set by hand instead of through setKnobActive, which would also disable the slider.
    bpmKnob.slider.setAlpha (hostPlaying ? inactiveAlpha : activeAlpha);
    bpmKnob.label.setAlpha (hostPlaying ? inactiveAlpha : activeAlpha);
    // Set on every tick; dontSendNotification keeps label listeners from being called each time.
    bpmKnob.label.setText (hostPlaying ? "TEMPO (del host)" : "TEMPO (sin host)", juce::dontSendNotification);
}
