#include "DunmoCurveEditor.h"

#include "look/Palette.h"
#include "look/VelmoPaintBehind.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float plotLeft = 18.0f;
constexpr float plotTop = 16.0f;
constexpr float hitRadius = 10.0f;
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

constexpr int panelCornerSize = 6;
// Half-diagonals of the bend handle's diamond: well inside the 10 px hit radius, big enough to spot.
constexpr float handleRadius = 7.0f;
constexpr float activeHandleRadius = 8.5f;
constexpr float handleRimWidth = 1.5f;

float clampUnit (float v)
{
    return juce::jlimit (0.0f, 1.0f, v);
}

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

    notifyValueChanged();
    repaint();
}

void DunmoCurveEditor::setPlayhead (float phase, float gain)
{
    if (std::abs (phase - playheadPhase) > 0.0005f || std::abs (gain - playheadGain) > 0.0005f)
    {
        // The playhead moves on every refresh while the transport runs: only the strips it leaves
        // and enters are redrawn, as one area when they lie close together, which is cheaper to
        // clip to than two.
        const auto left = playheadStrip();
        playheadPhase = phase;
        playheadGain = gain;
        const auto entered = playheadStrip();

        if (left.getUnion (entered).getWidth() <= left.getWidth() + entered.getWidth() + 64)
        {
            repaint (left.getUnion (entered));
        }
        else
        {
            repaint (left);
            repaint (entered);
        }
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

void DunmoCurveEditor::setTool (DunmoCurveTool newTool)
{
    tool = newTool;
}

void DunmoCurveEditor::setSnapToGrid (bool shouldSnap)
{
    snapToGrid = shouldSnap;
}

void DunmoCurveEditor::setNewPointShape (DunmoSegmentShape shape, int count)
{
    newPointShape = shape;
    newPointCount = juce::jlimit (minSegmentCount, maxSegmentCount, count);
}

void DunmoCurveEditor::setStamp (const DunmoCurve& newStamp)
{
    stamp = newStamp;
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

    if (tool != DunmoCurveTool::edit)
    {
        DunmoCurveDrawGesture::Settings settings;
        settings.tool = tool;
        settings.gridDivisions = gridDivisions;
        settings.snap = snapToGrid != e.mods.isShiftDown();
        settings.stamp = stamp;
        settings.rightButton = e.mods.isRightButtonDown();
        settings.tension = stampTension;
        drawGesture.begin (curve, spotAt (e.position), settings);
        drawGestureTo (e);
        return;
    }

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

    if (drawGesture.isActive())
    {
        drawGestureTo (e);
        return;
    }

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
    if (drawGesture.isActive())
        stampTension = drawGesture.getTension();

    drawGesture.end();
    dragPoint = -1;
    dragBend = -1;
    editReported = false;
    repaint();
}

void DunmoCurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (tool != DunmoCurveTool::edit)
        return;

    const auto p = pointAt (e.position);

    if (p >= 0)
    {
        deleteInteriorPoint (p);
        return;
    }

    if (bendHandleAt (e.position) >= 0)
        return;

    if (curve.addPointAt (phaseAtX (e.position.x)))
        curveEdited();
}

//==============================================================================
DunmoCurveDrawing::Spot DunmoCurveEditor::spotAt (juce::Point<float> position) const
{
    return { phaseAtX (position.x), valueAtY (position.y) };
}

void DunmoCurveEditor::drawGestureTo (const juce::MouseEvent& e)
{
    const auto result = drawGesture.moveTo (spotAt (e.position));

    if (result.curve.has_value() && result.curve->points != curve.points)
    {
        curve = *result.curve;
        curveEdited();
    }
    else if (! result.curve.has_value() && result.refusal != DunmoCurveDrawing::Refusal::none && onRefused)
    {
        onRefused (result.refusal);
    }
}

void DunmoCurveEditor::dragPointTo (size_t index, const juce::MouseEvent& e)
{
    auto x = phaseAtX (e.position.x);
    auto y = valueAtY (e.position.y);

    if (e.mods.isShiftDown())
    {
        x = DunmoCurve::snapPhaseToGrid (x);
        y = DunmoCurve::snapLevelToGrid (y);
    }

    if (curve.movePoint (index, x, y))
        curveEdited();
}

void DunmoCurveEditor::dragBendTo (size_t segment, const juce::MouseEvent& e)
{
    // The bend whose shape passes through the mouse's level at the segment's middle.
    if (curve.bendSegmentThrough (segment, valueAtY (e.position.y)))
        curveEdited();
}

void DunmoCurveEditor::deleteInteriorPoint (int index)
{
    if (index < 0 || ! curve.deleteInteriorPoint ((size_t) index))
        return;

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

    notifyValueChanged();
    repaint();
}

//==============================================================================
namespace
{
// The curve is edited with the mouse only; to a screen reader it is a read-only text of its points.
class CurveAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    explicit CurveAccessibilityHandler (DunmoCurveEditor& editorToWrap)
        : juce::AccessibilityHandler (editorToWrap, juce::AccessibilityRole::image, {},
                                      {std::make_unique<CurveValue> (editorToWrap)})
    {
    }

private:
    class CurveValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit CurveValue (DunmoCurveEditor& e)
            : editor (e)
        {
        }

        bool isReadOnly() const override
        {
            return true;
        }
        juce::String getCurrentValueAsString() const override
        {
            return editor.accessibleValue();
        }
        void setValueAsString (const juce::String&) override {}

    private:
        DunmoCurveEditor& editor;
    };
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> DunmoCurveEditor::createAccessibilityHandler()
{
    return std::make_unique<CurveAccessibilityHandler> (*this);
}

juce::String DunmoCurveEditor::accessibleValue() const
{
    const auto percent = [] (float v)
    { return juce::String (juce::roundToInt (v * 100.0f)) + " %"; };

    juce::StringArray points;
    for (const auto& p : curve.points)
        points.add ("level " + percent (p.y) + " at " + percent (p.x));

    return juce::String ((int) curve.points.size()) + " points: " + points.joinIntoString (", ");
}

void DunmoCurveEditor::notifyValueChanged()
{
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

//==============================================================================
juce::Path DunmoCurveEditor::curvePath (bool applied, juce::Range<int> vertices) const
{
    juce::Path path;

    for (int k = vertices.getStart(); k <= vertices.getEnd(); ++k)
    {
        const auto phase = (float) k / (float) (curveVertices - 1);
        const auto level = curve.evaluate (phase);
        const auto shown = applied ? 1.0f - (1.0f - level) * depth : level;
        const auto s = toScreen (phase, shown);

        if (k == vertices.getStart())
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

juce::Range<int> DunmoCurveEditor::verticesReaching (juce::Rectangle<int> area) const
{
    // Wide enough for the stroke's width and joins beyond the area's edges.
    constexpr float margin = 6.0f;
    const juce::Range<int> all (0, curveVertices - 1);
    const auto plotW = plotArea().getWidth();

    if (! (plotW > 0.0f))
        return all;

    const auto last = (float) (curveVertices - 1);
    const auto first = (int) std::floor (((float) area.getX() - margin - plotLeft) / plotW * last);
    const auto end = (int) std::ceil (((float) area.getRight() + margin - plotLeft) / plotW * last);
    return all.getIntersectionWith ({ juce::jmin (first, all.getEnd()), juce::jmax (end, 0) });
}

void DunmoCurveEditor::paint (juce::Graphics& g)
{
    const auto area = plotArea();
    const auto plotW = area.getWidth();
    const auto plotH = area.getHeight();
    const auto accent = Palette::accentBright;

    // Marked opaque by its owner, the panel is painted without anything behind it, which spares the
    // owner redrawing its backdrop under every playhead move; only the four corners outside the
    // rounded panel show what lies behind.
    if (isOpaque())
        paintParentBehind (g, *this, panelCornerSize);

    // Between its rounded ends the panel is a plain rectangle over the whole height, which is where
    // the playhead's repaints fall: filled as one there, the rounded outline need not be traced.
    const auto clip = g.getClipBounds();
    g.setColour (Palette::well);
    if (clip.getX() >= panelCornerSize && clip.getRight() <= getWidth() - panelCornerSize)
        g.fillRect (clip.getIntersection (getLocalBounds()));
    else
        g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) panelCornerSize);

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

    // Only the part of the curve that reaches the area being painted is built: the playhead repaints
    // a narrow strip on every tick, and building and stroking the whole curve for it was most of
    // what the refresh cost. The dashed curve stays whole, so its dashes keep their places.
    const auto vertices = verticesReaching (g.getClipBounds());
    const auto path = curvePath (false, vertices);

    auto fill = path;
    fill.lineTo (plotLeft + plotW * (float) vertices.getEnd() / (float) (curveVertices - 1), plotTop + plotH);
    fill.lineTo (plotLeft + plotW * (float) vertices.getStart() / (float) (curveVertices - 1), plotTop + plotH);
    fill.closeSubPath();
    g.setColour (accent.withAlpha ((juce::uint8) 0x24));
    g.fillPath (fill);

    if (depth < 0.995f)
    {
        const float dashes[] = { 5.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, curvePath (true, { 0, curveVertices - 1 }), dashes, 2);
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
        const auto r = active ? activeHandleRadius : handleRadius;

        // A diamond standing on its tip, as the tooltip calls it, ringed in the background colour so
        // it stays findable where it sits on the curve line.
        g.setColour (Palette::background);
        g.fillPath (bendHandleShape (c, r + handleRimWidth));
        g.setColour (active ? Palette::text : Palette::muted);
        g.fillPath (bendHandleShape (c, r));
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
