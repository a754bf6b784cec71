/*
 * Collects the engine's per-sample gains into a fixed set of columns as a running minimum and
 * maximum, then paints them into an image. The constructor sizes the columns from the expected
 * length. add is called block by block in order, with the position carrying over between calls.
 * draw reads the finished columns and paints in layers: the grid first, then the right trace if it
 * differs, then the left trace, and finally the title and legend on top.
 */
#include "GainPlot.h"

#include "look/Palette.h"

namespace
{
constexpr float margin = 56.0f;
constexpr float titleHeight = 34.0f;
} // namespace

void GainPlot::Column::include (float gain) noexcept
{
    // A column starts with lowest 1 and highest 0, so the first gain between 0 and 1 sets both.
    lowest = juce::jmin (lowest, gain);
    highest = juce::jmax (highest, gain);
}

GainPlot::GainPlot (juce::int64 total, double rate, double tempo)
    : totalSamples (juce::jmax ((juce::int64) 1, total)),
      sampleRate (rate),
      tempoBpm (tempo),
      samplesPerColumn (juce::jmax ((juce::int64) 1, (totalSamples + plotWidth - 1) / plotWidth)),
      left ((size_t) ((totalSamples + samplesPerColumn - 1) / samplesPerColumn)),
      right (left.size())
{
}

void GainPlot::add (const float* leftGain, const float* rightGain, int numSamples)
{
    for (int i = 0; i < numSamples; ++i, ++position)
    {
        // Samples beyond the expected total fall into the last column rather than past the
        // vector's end.
        const auto column = (size_t) juce::jmin ((juce::int64) left.size() - 1, position / samplesPerColumn);
        left[column].include (leftGain[i]);
        right[column].include (rightGain[i]);
    }
}

juce::Image GainPlot::draw (const juce::String& title) const
{
    // The image is 84 + 1200 = 1284 pixels wide and 34 + 56 + 300 = 390 high. The plot sits 56
    // pixels in from the left, with room below it for the time labels.
    const auto width = (int) (margin * 1.5f) + plotWidth;
    const auto height = (int) (titleHeight + margin) + plotHeight;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);

    g.fillAll (Palette::background);
    const juce::Rectangle<float> area (margin, titleHeight, (float) plotWidth, (float) plotHeight);
    g.setColour (Palette::field);
    g.fillRect (area);
    drawGrid (g, area);

    // The right channel differs visibly only with a stereo spread; draw it only then, under the
    // left. (At a cycle boundary the two may differ for a sample, which no one could see.)
    auto channelsDiffer = false;
    for (size_t i = 0; i < left.size() && ! channelsDiffer; ++i)
        channelsDiffer = std::abs (left[i].lowest - right[i].lowest) > 0.05f || std::abs (left[i].highest - right[i].highest) > 0.05f;

    // Filled areas of two channels would muddy each other: outlines only then.
    if (channelsDiffer)
        drawTrace (g, area, right, Palette::hot, false);
    drawTrace (g, area, left, Palette::accentBright, ! channelsDiffer);

    g.setColour (Palette::text);
    g.setFont (16.0f);
    g.drawText (title, juce::Rectangle<float> (margin, 6.0f, (float) plotWidth, titleHeight - 10.0f), juce::Justification::centredLeft);
    g.setFont (13.0f);
    g.setColour (Palette::muted);
    const auto legend = channelsDiffer ? juce::String ("green: left, red: right") : juce::String ("gain, both channels");
    // Uses the same box as the title, right-justified, so the legend sits at the far end of the
    // title line.
    g.drawText (legend, juce::Rectangle<float> (margin, 6.0f, (float) plotWidth, titleHeight - 10.0f), juce::Justification::centredRight);
    return image;
}

void GainPlot::drawGrid (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setFont (12.0f);

    for (int step = 0; step <= 4; ++step)
    {
        const auto gain = step * 0.25f;
        // Gain 0 is at the bottom edge and 1 at the top, in quarter steps labelled 0 % to 100 %.
        const auto y = area.getBottom() - gain * area.getHeight();
        g.setColour (Palette::muted.withAlpha (0.35f));
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (Palette::muted);
        g.drawText (juce::String (juce::roundToInt (gain * 100.0f)) + " %", juce::Rectangle<float> (0.0f, y - 8.0f, margin - 6.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    // Beats when they are far enough apart to read, else bars; a time label under each bar.
    const auto seconds = (double) totalSamples / sampleRate;
    const auto beatSeconds = 60.0 / tempoBpm;
    const auto pixelsPerSecond = area.getWidth() / seconds;
    // Draws one line per beat if beats are at least 10 pixels apart, one per bar of 4 beats if
    // only bars are, and none otherwise. For example, 8 s at 120 BPM over 1200 pixels gives 75
    // pixels per beat, so every beat gets a line.
    const auto beatsPerLine = beatSeconds * pixelsPerSecond >= 10.0 ? 1 : (beatSeconds * 4.0 * pixelsPerSecond >= 10.0 ? 4 : 0);
    // Places a label about every 60 pixels, rounded up to whole bars. In that example 60 / 75 is
    // 0.8 beats, so every 4 beats is labelled.
    const auto labelEvery = juce::jmax (4, (int) std::ceil (60.0 / (beatSeconds * pixelsPerSecond) / 4.0) * 4);

    for (int beat = 0; beatsPerLine > 0 && beat * beatSeconds <= seconds; beat += beatsPerLine)
    {
        const auto x = area.getX() + (float) (beat * beatSeconds * pixelsPerSecond);
        // Bar lines, on every fourth beat, are drawn stronger than beat lines.
        g.setColour (Palette::muted.withAlpha (beat % 4 == 0 ? 0.45f : 0.18f));
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());

        if (beat % labelEvery == 0)
        {
            g.setColour (Palette::muted);
            g.drawText (juce::String (beat * beatSeconds, 2) + " s", juce::Rectangle<float> (x - 40.0f, area.getBottom() + 4.0f, 80.0f, 16.0f),
                        juce::Justification::centred);
        }
    }
}

void GainPlot::drawTrace (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Column>& trace, juce::Colour colour, bool filled)
{
    const auto columnWidth = area.getWidth() / (float) trace.size();
    // Gains are clamped to 0..1, so out-of-range values draw at the plot's edges.
    const auto yOf = [&] (float gain) { return area.getBottom() - juce::jlimit (0.0f, 1.0f, gain) * area.getHeight(); };

    juce::Path outline;
    for (size_t i = 0; i < trace.size(); ++i)
    {
        const auto x = area.getX() + (float) i * columnWidth;
        const auto top = yOf (trace[i].highest);
        const auto bottom = yOf (trace[i].lowest);
        g.setColour (colour.withAlpha (0.25f));
        if (filled)
            g.fillRect (juce::Rectangle<float> (x, top, juce::jmax (1.0f, columnWidth), area.getBottom() - top));

        if (i == 0)
            outline.startNewSubPath (x, top);
        outline.lineTo (x, top);
        outline.lineTo (x, bottom);
    }

    g.setColour (colour);
    g.strokePath (outline, juce::PathStrokeType (1.5f));
}
