#include "DunmoCurveEditor.h"

#include "look/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float plotLeft = 18.0f;
constexpr float plotTop = 16.0f;
constexpr float hitRadius = 10.0f;
constexpr float minimumGap = 0.004f;
constexpr float minimumHandleExtent = 0.03f;
constexpr int curveVertices = 241;
// The signal trace spans this many decibels below full scale.
constexpr float signalRangeDb = 48.0f;

float signalHeight (float level)
{
    if (!(level > 0.0f))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, 1.0f + 20.0f * std::log10 (level) / signalRangeDb);
}

float clampUnit (float v)
{
    return juce::jlimit (0.0f, 1.0f, v);
}
} // namespace

//==============================================================================
void DunmoCurveEditor::setCurve (const DunmoCurve& newCurve)
{
    curve = newCurve;
    curve.sanitise();

    // A drag or hover index may not fit the new points, or may name a segment that is now flat, where
    // the bend law would divide by zero; the gesture simply ends and the next mouse move starts afresh.
    dragPoint = -1;
    dragBend = -1;
    hoverPoint = -1;
    hoverBend = -1;
    editReported = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);

    repaint();
}

void DunmoCurveEditor::setPlayhead (float phase, float gain)
{
    if (std::abs (phase - playheadPhase) > 0.0005f || std::abs (gain - playheadGain) > 0.0005f)
    {
        // The playhead moves on every refresh while the transport runs: redrawing only the strips it
        // leaves and enters keeps that refresh cheap.
        repaint (playheadStrip());
        playheadPhase = phase;
        playheadGain = gain;
        repaint (playheadStrip());
    }
}

juce::Rectangle<int> DunmoCurveEditor::playheadStrip() const
{
    // Wide enough for the 10 px dot and its anti-aliased rim around the line.
    const auto x = plotLeft + plotArea().getWidth() * playheadPhase;
    const auto left = (int) std::floor (x - 7.0f);
    return { left, 0, (int) std::ceil (x + 7.0f) - left, getHeight() };
}

void DunmoCurveEditor::setDepth (float newDepth)
{
    if (newDepth != depth)
    {
        depth = newDepth;
        repaint();
    }
}

void DunmoCurveEditor::setGridDivisions (int divisions)
{
    if (divisions != gridDivisions)
    {
        gridDivisions = std::max (divisions, 1);
        repaint();
    }
}

void DunmoCurveEditor::setSignalLevels (const DunmoPhaseLevels::Levels& levels)
{
    // The trace changes a little on every refresh while audio runs: only the span of bins that
    // moved by half a pixel or more is redrawn.
    const auto plotH = std::max (plotArea().getHeight(), 1.0f);
    int firstChanged = -1, lastChanged = -1;

    for (int i = 0; i < DunmoPhaseLevels::binCount; ++i)
    {
        const auto height = signalHeight (levels[(size_t) i]);

        if (std::abs (height - signalHeights[(size_t) i]) * plotH >= 0.5f)
        {
            signalHeights[(size_t) i] = height;
            lastChanged = i;
            if (firstChanged < 0)
                firstChanged = i;
        }
    }

    if (firstChanged < 0)
        return;

    // The trace joins the bins' centres, so a bin's neighbours' segments move with it.
    const auto binW = plotArea().getWidth() / (float) DunmoPhaseLevels::binCount;
    const auto left = (int) std::floor (plotLeft + binW * (float) (firstChanged - 1)) - 2;
    const auto right = (int) std::ceil (plotLeft + binW * (float) (lastChanged + 2)) + 2;
    repaint (left, 0, right - left, getHeight());
}

//==============================================================================
juce::Rectangle<float> DunmoCurveEditor::plotArea() const
{
    return { plotLeft,
             plotTop,
             std::max ((float) getWidth() - 36.0f, 0.0f),
             std::max ((float) getHeight() - 32.0f, 0.0f) };
}

juce::Point<float> DunmoCurveEditor::toScreen (float phase, float value) const
{
    const auto area = plotArea();
    return { plotLeft + area.getWidth() * phase, plotTop + area.getHeight() * (1.0f - value) };
}

float DunmoCurveEditor::phaseAtX (float x) const
{
    // A collapsed plot would divide by zero and hand a NaN phase to the curve.
    const auto w = plotArea().getWidth();
    return w > 0.0f ? clampUnit ((x - plotLeft) / w) : 0.0f;
}

float DunmoCurveEditor::valueAtY (float y) const
{
    const auto h = plotArea().getHeight();
    return h > 0.0f ? clampUnit (1.0f - (y - plotTop) / h) : 0.0f;
}

bool DunmoCurveEditor::hasBendHandle (size_t segment) const
{
    const auto& a = curve.points[segment];
    const auto& b = curve.points[segment + 1];
    return b.x - a.x >= minimumHandleExtent && std::abs (b.y - a.y) >= minimumHandleExtent;
}

juce::Point<float> DunmoCurveEditor::bendHandleCentre (size_t segment) const
{
    const auto middle = (curve.points[segment].x + curve.points[segment + 1].x) * 0.5f;
    return toScreen (middle, curve.evaluate (middle));
}

int DunmoCurveEditor::pointAt (juce::Point<float> position) const
{
    int best = -1;
    auto bestDistance = hitRadius;

    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        const auto& p = curve.points[i];
        const auto distance = position.getDistanceFrom (toScreen (p.x, p.y));

        if (distance < bestDistance)
        {
            best = (int) i;
            bestDistance = distance;
        }
    }

    return best;
}

int DunmoCurveEditor::bendHandleAt (juce::Point<float> position) const
{
    for (size_t i = 0; i + 1 < curve.points.size(); ++i)
        if (hasBendHandle (i) && position.getDistanceFrom (bendHandleCentre (i)) < hitRadius)
            return (int) i;

    return -1;
}

//==============================================================================
void DunmoCurveEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = pointAt (e.position);
    const auto b = p >= 0 ? -1 : bendHandleAt (e.position);

    if (p == hoverPoint && b == hoverBend)
        return;

    hoverPoint = p;
    hoverBend = b;
    setMouseCursor (p >= 0   ? juce::MouseCursor::DraggingHandCursor
                    : b >= 0 ? juce::MouseCursor::UpDownResizeCursor
                             : juce::MouseCursor::NormalCursor);
    repaint();
}

void DunmoCurveEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = pointAt (e.position);
    editReported = false;

    if (e.mods.isRightButtonDown())
    {
        if (p < 0 && bendHandleAt (e.position) < 0)
        {
            if (onMenuRequested)
                onMenuRequested();
            return;
        }

        deleteInteriorPoint (p);
        return;
    }

    dragPoint = p;
    dragBend = p >= 0 ? -1 : bendHandleAt (e.position);
}

void DunmoCurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto count = curve.points.size();

    if (dragPoint >= 0)
    {
        if ((size_t) dragPoint < count)
            dragPointTo ((size_t) dragPoint, e);
    }
    else if (dragBend >= 0)
    {
        if ((size_t) dragBend + 1 < count)
            dragBendTo ((size_t) dragBend, e);
    }
}

void DunmoCurveEditor::mouseUp (const juce::MouseEvent&)
{
    dragPoint = -1;
    dragBend = -1;
    editReported = false;
    repaint();
}

void DunmoCurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto count = (int) curve.points.size();
    const auto p = pointAt (e.position);

    if (p >= 0)
    {
        deleteInteriorPoint (p);
        return;
    }

    if (bendHandleAt (e.position) >= 0 || count >= maxPoints)
        return;

    const auto x = phaseAtX (e.position.x);
    curve.points.push_back ({ x, curve.evaluate (x), 0.0f });
    curve.sanitise();
    curveEdited();
}

//==============================================================================
void DunmoCurveEditor::dragPointTo (size_t index, const juce::MouseEvent& e)
{
    auto x = phaseAtX (e.position.x);
    auto y = valueAtY (e.position.y);

    if (e.mods.isShiftDown())
    {
        x = std::round (x * 16.0f) * 0.0625f;
        y = std::round (y * 20.0f) / 20.0f;
    }

    auto& point = curve.points[index];

    // Neighbour limits keep the order valid without sanitising; end points stay at 0 and 1.
    if (index > 0 && index + 1 < curve.points.size())
    {
        const auto lo = curve.points[index - 1].x + minimumGap;
        const auto hi = curve.points[index + 1].x - minimumGap;
        point.x = x > hi ? hi : (x < lo ? lo : x);
    }

    point.y = y;
    curveEdited();
}

void DunmoCurveEditor::dragBendTo (size_t segment, const juce::MouseEvent& e)
{
    const auto start = curve.points[segment].y;
    const auto span = curve.points[segment + 1].y - start;

    // A flat segment has no bend that could pass through another level.
    if (! (std::abs (span) > 0.0f))
        return;

    // Pick the bend whose shape passes through the mouse's level at the segment's middle.
    const auto r = juce::jlimit (0.02f, 0.98f, (valueAtY (e.position.y) - start) / span);
    const auto lnHalf = std::log (0.5f);
    const auto a = r <= 0.5f ? std::log (r) / lnHalf - 1.0f
                             : 1.0f - std::log (1.0f - r) / lnHalf;

    curve.points[segment].bend = juce::jlimit (-1.0f, 1.0f, a / 3.0f);
    curveEdited();
}

void DunmoCurveEditor::deleteInteriorPoint (int index)
{
    if (index <= 0 || index >= (int) curve.points.size() - 1)
        return;

    curve.points.erase (curve.points.begin() + index);

    // The point under the mouse is gone; the cursor follows so the next move sets it afresh.
    hoverPoint = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    curveEdited();
}

void DunmoCurveEditor::curveEdited()
{
    if (!editReported)
    {
        editReported = true;
        if (onNewEdit)
            onNewEdit();
    }

    if (onCurveChanged)
        onCurveChanged (curve);

    repaint();
}

//==============================================================================
juce::Path DunmoCurveEditor::curvePath (bool applied) const
{
    juce::Path path;

    for (int k = 0; k < curveVertices; ++k)
    {
        const auto phase = (float) k / (float) (curveVertices - 1);
        const auto level = curve.evaluate (phase);
        const auto shown = applied ? 1.0f - (1.0f - level) * depth : level;
        const auto s = toScreen (phase, shown);

        if (k == 0)
            path.startNewSubPath (s);
        else
            path.lineTo (s);
    }

    return path;
}

void DunmoCurveEditor::paintSignal (juce::Graphics& g) const
{
    if (std::all_of (signalHeights.begin(), signalHeights.end(), [] (float h)
                     { return h <= 0.0f; }))
        return;

    const auto area = plotArea();
    const auto bottom = area.getBottom();
    const auto binW = area.getWidth() / (float) DunmoPhaseLevels::binCount;
    const auto top = [&] (size_t bin)
    { return bottom - area.getHeight() * signalHeights[bin]; };

    juce::Path trace;
    trace.startNewSubPath (plotLeft, bottom);
    trace.lineTo (plotLeft, top (0));
    for (size_t i = 0; i < signalHeights.size(); ++i)
        trace.lineTo (plotLeft + binW * ((float) i + 0.5f), top (i));
    trace.lineTo (area.getRight(), top (signalHeights.size() - 1));
    trace.lineTo (area.getRight(), bottom);
    trace.closeSubPath();

    g.setColour (Palette::text.withAlpha ((juce::uint8) 0x1c));
    g.fillPath (trace);
}

void DunmoCurveEditor::paint (juce::Graphics& g)
{
    const auto area = plotArea();
    const auto plotW = area.getWidth();
    const auto plotH = area.getHeight();
    const auto accent = Palette::accentBright;

    g.setColour (Palette::well);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    if (plotH > 0.0f)
    {
        for (int j = 0; j <= gridDivisions; ++j)
        {
            const auto edge = j == 0 || j == gridDivisions;
            g.setColour (Palette::muted.withAlpha (edge ? 0.35f : 0.16f));
            g.drawVerticalLine ((int) (plotLeft + (float) j * plotW / (float) gridDivisions), plotTop, plotTop + plotH);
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

    paintSignal (g);

    const auto path = curvePath (false);

    auto fill = path;
    fill.lineTo (plotLeft + plotW, plotTop + plotH);
    fill.lineTo (plotLeft, plotTop + plotH);
    fill.closeSubPath();
    g.setColour (accent.withAlpha ((juce::uint8) 0x24));
    g.fillPath (fill);

    if (depth < 0.995f)
    {
        const float dashes[] = { 5.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, curvePath (true), dashes, 2);
        g.setColour (Palette::text.withAlpha ((juce::uint8) 0x8c));
        g.fillPath (dashed);
    }

    g.setColour (accent);
    g.strokePath (path, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const auto playheadX = plotLeft + plotW * playheadPhase;

    if (plotH > 0.0f)
    {
        g.setColour (Palette::text.withAlpha ((juce::uint8) 0xbf));
        g.drawVerticalLine ((int) playheadX, plotTop, plotTop + plotH);
    }

    g.setColour (Palette::hot);
    g.fillEllipse (playheadX - 5.0f, plotTop + plotH * (1.0f - playheadGain) - 5.0f, 10.0f, 10.0f);

    for (size_t i = 0; i + 1 < curve.points.size(); ++i)
    {
        if (! hasBendHandle (i))
            continue;

        const auto c = bendHandleCentre (i);
        const auto active = (int) i == hoverBend || (int) i == dragBend;
        const auto r = active ? 6.0f : 4.5f;

        // Angles run clockwise from straight up, so the four vertices make an axis-aligned square.
        juce::Path diamond;
        for (int v = 0; v < 4; ++v)
        {
            const auto angle = juce::degreesToRadians (45.0f + 90.0f * (float) v);
            const juce::Point<float> vertex { c.x + std::sin (angle) * r, c.y - std::cos (angle) * r };

            if (v == 0)
                diamond.startNewSubPath (vertex);
            else
                diamond.lineTo (vertex);
        }
        diamond.closeSubPath();

        g.setColour (active ? Palette::text : Palette::muted);
        g.fillPath (diamond);
    }

    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        const auto& p = curve.points[i];
        const auto s = toScreen (p.x, p.y);
        const auto active = (int) i == hoverPoint || (int) i == dragPoint;

        g.setColour (Palette::background);
        g.fillEllipse (s.x - 8.0f, s.y - 8.0f, 16.0f, 16.0f);
        g.setColour (active ? Palette::text : accent);
        g.fillEllipse (s.x - 6.5f, s.y - 6.5f, 13.0f, 13.0f);
    }
}
