#include "DunmoCurveEditorPainter.h"

#include "look/Palette.h"
#include "look/VelmoPaintBehind.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float plotLeft = DunmoCurveEditor::plotLeft;
constexpr float plotTop = DunmoCurveEditor::plotTop;
constexpr int curveVertices = 241;
constexpr int panelCornerSize = 6;
// Half-diagonals of the bend handle's diamond: well inside the 10 px hit radius, big enough to spot.
constexpr float handleRadius = 7.0f;
constexpr float activeHandleRadius = 8.5f;
constexpr float handleRimWidth = 1.5f;

// Vertices straight above, right of, below and left of the centre.
juce::Path bendHandleShape (juce::Point<float> centre, float halfDiagonal)
{
    juce::Path diamond;
    diamond.startNewSubPath (centre.x, centre.y - halfDiagonal);
    diamond.lineTo (centre.x + halfDiagonal, centre.y);
    diamond.lineTo (centre.x, centre.y + halfDiagonal);
    diamond.lineTo (centre.x - halfDiagonal, centre.y);
    diamond.closeSubPath();
    return diamond;
}
} // namespace

juce::Path DunmoCurveEditorPainter::curvePath (const DunmoCurveEditor& editor, bool applied, juce::Range<int> vertices)
{
    juce::Path path;

    for (int k = vertices.getStart(); k <= vertices.getEnd(); ++k)
    {
        const auto phase = (float) k / (float) (curveVertices - 1);
        const auto level = editor.curve.evaluate (phase);
        const auto shown = applied ? 1.0f - (1.0f - level) * editor.depth : level;
        const auto s = editor.toScreen (phase, shown);

        if (k == vertices.getStart())
            path.startNewSubPath (s);
        else
            path.lineTo (s);
    }

    return path;
}

void DunmoCurveEditorPainter::paintSignal (const DunmoCurveEditor& editor, juce::Graphics& g)
{
    if (std::all_of (editor.signalHeights.begin(), editor.signalHeights.end(), [] (float h)
                     { return h <= 0.0f; }))
        return;

    const auto area = editor.plotArea();
    const auto bottom = area.getBottom();
    const auto binW = area.getWidth() / (float) DunmoPhaseLevels::binCount;
    const auto top = [&] (size_t bin)
    { return bottom - area.getHeight() * editor.signalHeights[bin]; };

    juce::Path trace;
    trace.startNewSubPath (plotLeft, bottom);
    trace.lineTo (plotLeft, top (0));
    for (size_t i = 0; i < editor.signalHeights.size(); ++i)
        trace.lineTo (plotLeft + binW * ((float) i + 0.5f), top (i));
    trace.lineTo (area.getRight(), top (editor.signalHeights.size() - 1));
    trace.lineTo (area.getRight(), bottom);
    trace.closeSubPath();

    g.setColour (Palette::text.withAlpha ((juce::uint8) 0x1c));
    g.fillPath (trace);
}

juce::Range<int> DunmoCurveEditorPainter::verticesReaching (const DunmoCurveEditor& editor, juce::Rectangle<int> area)
{
    // Wide enough for the stroke's width and joins beyond the area's edges.
    constexpr float margin = 6.0f;
    const juce::Range<int> all (0, curveVertices - 1);
    const auto plotW = editor.plotArea().getWidth();

    if (! (plotW > 0.0f))
        return all;

    const auto last = (float) (curveVertices - 1);
    const auto first = (int) std::floor (((float) area.getX() - margin - plotLeft) / plotW * last);
    const auto end = (int) std::ceil (((float) area.getRight() + margin - plotLeft) / plotW * last);
    return all.getIntersectionWith ({ juce::jmin (first, all.getEnd()), juce::jmax (end, 0) });
}

void DunmoCurveEditorPainter::paint (DunmoCurveEditor& editor, juce::Graphics& g)
{
    const auto area = editor.plotArea();
    const auto plotW = area.getWidth();
    const auto plotH = area.getHeight();
    const auto accent = Palette::accentBright;

    // Marked opaque by its owner, the panel is painted without anything behind it, which spares the
    // owner redrawing its backdrop under every playhead move; only the four corners outside the
    // rounded panel show what lies behind.
    if (editor.isOpaque())
        paintParentBehind (g, editor, panelCornerSize);

    // Between its rounded ends the panel is a plain rectangle over the whole height, which is where
    // the playhead's repaints fall: filled as one there, the rounded outline need not be traced.
    const auto clip = g.getClipBounds();
    g.setColour (Palette::well);
    if (clip.getX() >= panelCornerSize && clip.getRight() <= editor.getWidth() - panelCornerSize)
        g.fillRect (clip.getIntersection (editor.getLocalBounds()));
    else
        g.fillRoundedRectangle (editor.getLocalBounds().toFloat(), (float) panelCornerSize);

    if (plotH > 0.0f)
    {
        // The chosen grid faintly, too dense to draw where its lines would run together.
        if (plotW / (float) editor.gridDivisions >= 4.0f)
        {
            g.setColour (Palette::muted.withAlpha (0.07f));
            for (int j = 1; j < editor.gridDivisions; ++j)
                g.drawVerticalLine ((int) (plotLeft + (float) j * plotW / (float) editor.gridDivisions), plotTop, plotTop + plotH);
        }

        for (int j = 0; j <= editor.beatDivisions; ++j)
        {
            const auto edge = j == 0 || j == editor.beatDivisions;
            g.setColour (Palette::muted.withAlpha (edge ? 0.35f : 0.16f));
            g.drawVerticalLine ((int) (plotLeft + (float) j * plotW / (float) editor.beatDivisions), plotTop, plotTop + plotH);
        }
    }

    if (plotW > 0.0f)
    {
        for (const auto level : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
        {
            const auto edge = level == 0.0f || level == 1.0f;
            g.setColour (Palette::muted.withAlpha (edge ? 0.35f : 0.14f));
            g.drawHorizontalLine ((int) (plotTop + plotH * (1.0f - level)), plotLeft, plotLeft + plotW);
        }
    }

    paintSignal (editor, g);

    // Only the part of the curve that reaches the area being painted is built: the playhead repaints
    // a narrow strip on every tick, and building and stroking the whole curve for it was most of
    // what the refresh cost. The dashed curve stays whole, so its dashes keep their places.
    const auto vertices = verticesReaching (editor, g.getClipBounds());
    const auto path = curvePath (editor, false, vertices);

    auto fill = path;
    fill.lineTo (plotLeft + plotW * (float) vertices.getEnd() / (float) (curveVertices - 1), plotTop + plotH);
    fill.lineTo (plotLeft + plotW * (float) vertices.getStart() / (float) (curveVertices - 1), plotTop + plotH);
    fill.closeSubPath();
    g.setColour (accent.withAlpha ((juce::uint8) 0x24));
    g.fillPath (fill);

    if (editor.depth < 0.995f)
    {
        const float dashes[] = { 5.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, curvePath (editor, true, { 0, curveVertices - 1 }), dashes, 2);
        g.setColour (Palette::text.withAlpha ((juce::uint8) 0x8c));
        g.fillPath (dashed);
    }

    g.setColour (accent);
    g.strokePath (path, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const auto playheadX = plotLeft + plotW * editor.playheadPhase;

    if (plotH > 0.0f)
    {
        g.setColour (Palette::text.withAlpha ((juce::uint8) 0xbf));
        g.drawVerticalLine ((int) playheadX, plotTop, plotTop + plotH);
    }

    g.setColour (Palette::hot);
    g.fillEllipse (playheadX - 5.0f, plotTop + plotH * (1.0f - editor.playheadGain) - 5.0f, 10.0f, 10.0f);

    for (size_t i = 0; i + 1 < editor.curve.points.size(); ++i)
    {
        if (! editor.hasBendHandle (i))
            continue;

        const auto c = editor.bendHandleCentre (i);
        const auto active = (int) i == editor.hoverBend || (int) i == editor.dragBend;
        const auto r = active ? activeHandleRadius : handleRadius;

        // A diamond standing on its tip, as the tooltip calls it, ringed in the background colour so
        // it stays findable where it sits on the curve line.
        g.setColour (Palette::background);
        g.fillPath (bendHandleShape (c, r + handleRimWidth));
        g.setColour (active ? Palette::text : Palette::muted);
        g.fillPath (bendHandleShape (c, r));
    }

    if (const auto frame = editor.selectionFrame())
        DunmoCurveSelectionBox::paint (g, *frame, editor.selectionGesture.getHandle() != DunmoCurveSelectionBox::Handle::none ? editor.selectionGesture.getHandle() : editor.hoverHandle);

    for (size_t i = 0; i < editor.curve.points.size(); ++i)
    {
        const auto& p = editor.curve.points[i];
        const auto s = editor.toScreen (p.x, p.y);
        const auto active = (int) i == editor.hoverPoint || (int) i == editor.dragPoint || (int) i == editor.selectionGesture.getGrabbedPoint();

        g.setColour (Palette::background);
        g.fillEllipse (s.x - 8.0f, s.y - 8.0f, 16.0f, 16.0f);

        // A selected point is ringed in the playhead's colour around a smaller core.
        if (editor.selection.count ((int) i) > 0)
        {
            g.setColour (Palette::hot);
            g.fillEllipse (s.x - 7.0f, s.y - 7.0f, 14.0f, 14.0f);
            g.setColour (active ? Palette::text : accent);
            g.fillEllipse (s.x - 4.0f, s.y - 4.0f, 8.0f, 8.0f);
            continue;
        }

        g.setColour (active ? Palette::text : accent);
        g.fillEllipse (s.x - 6.5f, s.y - 6.5f, 13.0f, 13.0f);
    }

    if (editor.selectionGesture.getKind() == DunmoCurveSelectionGesture::Kind::marquee)
    {
        const auto box = editor.selectionGesture.getMarquee();
        g.setColour (Palette::text.withAlpha (0.08f));
        g.fillRect (box);
        g.setColour (Palette::text.withAlpha (0.6f));
        g.drawRect (box, 1.0f);
    }
}
