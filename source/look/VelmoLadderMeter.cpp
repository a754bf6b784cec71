/*
 * Turns a level in dB into a count of lit bars and paints a stack of numSegments bars, the lit
 * ones in their zone colour and the rest dimmed. setLevel repaints only when that count changes.
 */
#include "VelmoLadderMeter.h"

#include "Palette.h"

#include <cmath>

VelmoLadderMeter::VelmoLadderMeter()
{
    setInterceptsMouseClicks (false, false);
    // Every pixel is painted, so the backdrop behind it never needs redrawing.
    setOpaque (true);
}

VelmoLadderMeter::~VelmoLadderMeter() = default;

void VelmoLadderMeter::setLevel (float newLevelDb)
{
    const auto changed = litSegments (newLevelDb) != litSegments (levelDb);
    levelDb = newLevelDb;

    if (changed)
        repaint();
}

int VelmoLadderMeter::litSegments (float level)
{
    // Example: -24 dB gives 0.5, so 8 of 16 light; -46.5 dB gives half a segment, which rounds to
    // 0; anything outside -48 to 0 dB clamps to 0 or 16.
    const auto n = juce::jlimit (0.0f, 1.0f, (level + 48.0f) / 48.0f);
    // nearbyint follows the default rounding mode, which rounds halves to even.
    return (int) std::nearbyint (n * (float) numSegments);
}

juce::Colour VelmoLadderMeter::zoneColour (int segment)
{
    if (segment >= 14)
        return Palette::hot;

    if (segment >= 11)
        return juce::Colours::yellow;

    return Palette::accentBright;
}

void VelmoLadderMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto h = getHeight();
    const auto lit = litSegments (levelDb);
    const auto segmentHeight = juce::jmax ((h - 15) / numSegments, 1);
    const auto pitch = segmentHeight + 1;

    for (int i = 0; i < numSegments; ++i)
    {
        g.setColour (i < lit ? zoneColour (i) : Palette::muted.withAlpha (0.15f));
        // Segment 0 ends at the bottom edge. With h = 111, each bar is 6 px plus a 1 px gap, and
        // segment 15 starts at y 0.
        g.fillRect (0, h + 1 - (i + 1) * pitch, getWidth(), segmentHeight);
    }
}
