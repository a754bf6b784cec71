#include "DunmoCurveEditor.h"

#include "DunmoCurveAccessibilityHandler.h"
#include "DunmoCurveCommands.h"
#include "DunmoCurveEditorPainter.h"
#include "DunmoCurveHints.h"
#include "DunmoCurvePointMenu.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float hitRadius = 10.0f;
constexpr float minimumHandleExtent = 0.03f;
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
DunmoCurveEditor::DunmoCurveEditor()
{
    // It takes the keyboard focus when clicked, for its keys, and gives up wanting it when the focus
    // goes elsewhere, so that Tab passes it by as before.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DunmoCurveEditor::setCurve (const DunmoCurve& newCurve)
{
    const auto previousCount = curve.points.size();
    curve = newCurve;
    curve.sanitise();
    paintedPoints = curve.points;

    if (curve.points.size() != previousCount)
        selection.clear();

    // A drag or hover index may not fit the new points, or may name a segment that is now flat, where
    // the bend law would divide by zero; the gesture simply ends and the next mouse move starts afresh.
    dragPoint = -1;
    dragBend = -1;
    hoverPoint = -1;
    hoverBend = -1;
    editReported = false;
    toggleOnRelease = -1;
    hoverHandle = DunmoCurveSelectionBox::Handle::none;
    selectionGesture.end();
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

void DunmoCurveEditor::setBeatDivisions (int divisions)
{
    if (divisions != beatDivisions)
    {
        beatDivisions = std::max (divisions, 1);
        repaint();
    }
}

void DunmoCurveEditor::setTool (DunmoCurveTool newTool)
{
    tool = newTool;
    if (isMouseOver())
        reportHint();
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
void DunmoCurveEditor::setSelection (const DunmoCurveSelection::Indices& indices)
{
    selection = DunmoCurveSelection::clipped (curve, indices);
    repaint();
}

std::optional<juce::Rectangle<float>> DunmoCurveEditor::selectionFrame() const
{
    if (selection.size() < 2)
        return std::nullopt;

    const auto box = DunmoCurveSelection::bounds (curve, selection);
    if (! box)
        return std::nullopt;

    return DunmoCurveSelectionBox::frame (juce::Rectangle<float> (toScreen (box->left, box->top), toScreen (box->right, box->bottom)));
}

int DunmoCurveEditor::currentLanguage() const
{
    return language ? language() : 0;
}

void DunmoCurveEditor::reportHint()
{
    if (onStatus)
        onStatus (DunmoCurveHints::toolHint (tool, currentLanguage()));
}

void DunmoCurveEditor::reportPoint (size_t index)
{
    if (onStatus && index < curve.points.size())
        onStatus (DunmoCurveHints::pointStatus (tool, curve.points[index].x, curve.points[index].y, gridDivisions, currentLanguage()));
}

bool DunmoCurveEditor::snapsWhile (const juce::MouseEvent& e) const
{
    return snapToGrid != e.mods.isShiftDown();
}

juce::Point<float> DunmoCurveEditor::snapped (juce::Point<float> phaseLevel) const
{
    const auto steps = (float) std::max (gridDivisions, 1);
    return { std::round (phaseLevel.x * steps) / steps, DunmoCurve::snapLevelToGrid (phaseLevel.y) };
}

//==============================================================================
void DunmoCurveEditor::mouseEnter (const juce::MouseEvent&)
{
    reportHint();
}

void DunmoCurveEditor::mouseExit (const juce::MouseEvent&)
{
    if (onStatus)
        onStatus ({});
}

void DunmoCurveEditor::mouseMove (const juce::MouseEvent& e)
{
    lastMousePhase = phaseAtX (e.position.x);

    const auto p = pointAt (e.position);
    const auto frame = selectionFrame();
    const auto h = p < 0 && frame ? DunmoCurveSelectionBox::handleAt (*frame, e.position) : DunmoCurveSelectionBox::Handle::none;
    const auto b = p >= 0 || h != DunmoCurveSelectionBox::Handle::none ? -1 : bendHandleAt (e.position);

    if (p == hoverPoint && b == hoverBend && h == hoverHandle)
        return;

    hoverPoint = p;
    hoverBend = b;
    hoverHandle = h;
    setMouseCursor (p >= 0                                    ? juce::MouseCursor::DraggingHandCursor
                    : h != DunmoCurveSelectionBox::Handle::none ? DunmoCurveSelectionBox::cursorFor (h, e.mods.isAltDown())
                    : b >= 0                                  ? juce::MouseCursor::UpDownResizeCursor
                                                              : juce::MouseCursor::NormalCursor);
    repaint();
}

void DunmoCurveEditor::mouseDown (const juce::MouseEvent& e)
{
    // The keys act on what is clicked: the focus comes with the click and leaves with the next
    // control's, so Tab does not stop here.
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();

    lastMousePhase = phaseAtX (e.position.x);
    const auto p = pointAt (e.position);
    editReported = false;

    if (tool != DunmoCurveTool::edit)
    {
        DunmoCurveDrawGesture::Settings settings;
        settings.tool = tool;
        settings.gridDivisions = gridDivisions;
        settings.snap = snapsWhile (e);
        settings.stamp = stamp;
        settings.rightButton = e.mods.isRightButtonDown();
        // Drawing replaces points, so the indices would name others.
        selection.clear();
        settings.tension = stampTension;
        drawGesture.begin (curve, spotAt (e.position), settings);
        drawGestureTo (e);
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        if (p >= 0)
            openPointMenu (p);
        else if (bendHandleAt (e.position) < 0 && onMenuRequested)
            onMenuRequested();
        return;
    }

    const auto spot = juce::Point<float> (phaseAtX (e.position.x), valueAtY (e.position.y));

    pressPosition = e.position;
    movedSincePress = false;

    if (p >= 0)
    {
        // Shift both adds a clicked point to the selection and inverts the snap of a drag: a click
        // that does not move toggles the point when the button comes up.
        toggleOnRelease = e.mods.isShiftDown() ? p : -1;

        if (selection.count (p) > 0 && selection.size() > 1)
            selectionGesture.beginGroup (curve, p, spot);
        else
            dragPoint = p;

        if (! e.mods.isShiftDown() && selection.count (p) == 0)
            selection = { p };

        repaint();
        return;
    }

    if (const auto frame = selectionFrame())
    {
        selectionGesture.beginHandle (curve, selection, DunmoCurveSelectionBox::handleAt (*frame, e.position), spot);
        if (selectionGesture.getKind() == DunmoCurveSelectionGesture::Kind::handle)
            return;
    }

    dragBend = bendHandleAt (e.position);
    if (dragBend >= 0)
        return;

    // Empty space: a marquee, adding to the selection with Shift.
    if (! e.mods.isShiftDown())
        selection.clear();
    selectionGesture.beginMarquee (selection, e.position);
    repaint();
}

void DunmoCurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto count = curve.points.size();
    lastMousePhase = phaseAtX (e.position.x);

    // A hand's tremble is still a click.
    if (e.position.getDistanceFrom (pressPosition) > 2.0f)
        movedSincePress = true;

    if (toggleOnRelease >= 0 && ! movedSincePress)
        return;

    if (drawGesture.isActive())
    {
        drawGestureTo (e);
        return;
    }

    if (selectionGesture.getKind() != DunmoCurveSelectionGesture::Kind::none)
        dragSelectionTo (e);
    else if (dragPoint >= 0)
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
    const auto gesture = selectionGesture.getKind();
    const auto wasDragging = dragPoint >= 0 || gesture == DunmoCurveSelectionGesture::Kind::group || gesture == DunmoCurveSelectionGesture::Kind::handle;

    if (toggleOnRelease >= 0 && ! movedSincePress && (size_t) toggleOnRelease < curve.points.size())
    {
        if (selection.erase (toggleOnRelease) == 0)
            selection.insert (toggleOnRelease);
    }

    toggleOnRelease = -1;
    if (drawGesture.isActive())
        stampTension = drawGesture.getTension();

    drawGesture.end();
    dragPoint = -1;
    dragBend = -1;
    selectionGesture.end();
    editReported = false;

    if (wasDragging)
        reportHint();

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

    const auto before = curve;
    if (curve.addPointAt (phaseAtX (e.position.x)))
    {
        // The selection keeps its points, wherever the new one went among them.
        DunmoCurveSelection::Indices kept;
        for (const auto i : DunmoCurveSelection::clipped (before, selection))
            for (size_t j = 0; j < curve.points.size(); ++j)
                if (curve.points[j] == before.points[(size_t) i])
                    kept.insert ((int) j);
        selection = kept;
        curveEdited();
    }
}

void DunmoCurveEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! onGridWheel || wheel.deltaY == 0.0f)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    // A wheel's notch is one step; a touchpad's stream of small moves adds up to one.
    auto step = 0;
    if (wheel.isSmooth)
    {
        smoothWheel += wheel.deltaY;
        if (std::abs (smoothWheel) >= 0.5f)
        {
            step = smoothWheel > 0.0f ? 1 : -1;
            smoothWheel = 0.0f;
        }
    }
    else
    {
        step = wheel.deltaY > 0.0f ? 1 : -1;
    }

    if (step != 0)
        onGridWheel (step);
}

bool DunmoCurveEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = DunmoCurveKeys::commandFor (key);
    if (! command)
        return false;

    // With nothing selected Escape and Delete are left to the host.
    if ((*command == DunmoCurveKeys::Command::clearSelection || *command == DunmoCurveKeys::Command::deleteSelection) && selection.empty())
        return false;

    perform (*command);
    return true;
}

void DunmoCurveEditor::focusLost (FocusChangeType)
{
    // Taken by another control, the focus leaves Tab's order as it was. Gone with the window (no
    // control has it then), it is wanted still, so the window gives it back here when reactivated.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        setWantsKeyboardFocus (false);
}

//==============================================================================
void DunmoCurveEditor::dragSelectionTo (const juce::MouseEvent& e)
{
    const auto toPhaseLevel = [this] (juce::Point<float> position)
    { return juce::Point<float> (phaseAtX (position.x), valueAtY (position.y)); };
    const auto now = toPhaseLevel (e.position);

    if (selectionGesture.getKind() == DunmoCurveSelectionGesture::Kind::marquee)
    {
        selection = selectionGesture.marqueeTo (curve, e.position, toPhaseLevel);
        repaint();
        return;
    }

    // The grabbed point goes onto the grid when snapping; the others keep their distances from it.
    const auto edited = selectionGesture.getKind() == DunmoCurveSelectionGesture::Kind::group
                            ? selectionGesture.groupTo (selection, now, snapsWhile (e) ? [this] (juce::Point<float> spot) { return snapped (spot); }
                                                                                       : std::function<juce::Point<float> (juce::Point<float>)> {})
                            : selectionGesture.handleTo (selection, now, e.mods.isAltDown());

    if (edited.points != curve.points)
    {
        curve = edited;
        curveEdited();
    }

    if (selectionGesture.getGrabbedPoint() >= 0)
        reportPoint ((size_t) selectionGesture.getGrabbedPoint());
}

void DunmoCurveEditor::openPointMenu (int index)
{
    const auto targets = selection.count (index) > 0 ? selection : DunmoCurveSelection::Indices { index };
    const auto menu = DunmoCurvePointMenu::create (curve, targets, currentLanguage());

    auto chosen = [safe = juce::Component::SafePointer<DunmoCurveEditor> (this), targets, shown = curve.points] (int item)
    {
        // A curve replaced while the menu was open has other points under those indices.
        if (safe == nullptr || safe->curve.points != shown)
            return;

        if (const auto edited = DunmoCurvePointMenu::apply (safe->curve, targets, item))
        {
            if (item == DunmoCurvePointMenu::deleteItem)
                safe->selection.clear();
            safe->commitEdit (*edited);
        }
    };

    if (showPointMenu)
    {
        showPointMenu (menu, std::move (chosen));
        return;
    }

    auto shown = menu;
    shown.setLookAndFeel (&getLookAndFeel());
    shown.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(), std::move (chosen));
}

//==============================================================================
bool DunmoCurveEditor::perform (DunmoCurveKeys::Command command)
{
    const auto randomising = command == DunmoCurveKeys::Command::randomise;
    if (randomising)
    {
        lastRandomSeed = nextRandomSeed;
        nextRandomSeed = juce::Random::getSystemRandom().nextInt64();
    }

    const auto outcome = DunmoCurveCommands::run (command, curve, selection, gridDivisions, lastRandomSeed);

    if (! outcome.curve)
    {
        if (onNotice)
            onNotice (DunmoCurveCommands::refusalMessage (command, outcome.refusal, currentLanguage()));
        return false;
    }

    const auto changed = commitEdit (*outcome.curve);
    selection = outcome.selection;
    repaint();

    // The seed is shown so that a result worth keeping can be told apart from the next one.
    if (randomising && onStatus)
        onStatus (DunmoCurveKeys::name (command, currentLanguage()) + (currentLanguage() == 1 ? " (semilla " : " (seed ") + juce::String (lastRandomSeed) + ")");

    return changed;
}

bool DunmoCurveEditor::commitEdit (const DunmoCurve& edited)
{
    if (edited.points == curve.points)
        return false;

    // Each of these is an edit of its own, whatever gesture reported one before.
    editReported = false;
    curve = edited;
    selection = DunmoCurveSelection::clipped (curve, selection);
    curveEdited();
    editReported = false;
    return true;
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
    auto spot = juce::Point<float> (phaseAtX (e.position.x), valueAtY (e.position.y));

    if (snapsWhile (e))
        spot = snapped (spot);

    if (curve.movePoint (index, spot.x, spot.y))
        curveEdited();

    reportPoint (index);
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

    // The selection keeps its points: those after the deleted one move down an index.
    DunmoCurveSelection::Indices kept;
    for (const auto i : selection)
        if (i != index)
            kept.insert (i > index ? i - 1 : i);
    selection = kept;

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
    repaintChangedSpan();
}

void DunmoCurveEditor::repaintChangedSpan()
{
    // A drag moves one point or a few at a time, 60 times a second: drawing only the segments that
    // changed keeps the software renderer's fill of the whole plot out of most of those frames.
    const auto& before = paintedPoints;
    const auto& after = curve.points;

    if (before.size() != after.size() || after.size() < 2)
    {
        paintedPoints = after;
        repaint();
        return;
    }

    size_t first = after.size(), last = 0;
    for (size_t i = 0; i < after.size(); ++i)
        if (before[i] != after[i])
        {
            first = std::min (first, i);
            last = i;
        }

    if (first == after.size())
        return;

    // A point's change reaches back over the segment before it and on over the one after it.
    const auto from = first > 0 ? first - 1 : 0;
    const auto to = std::min (last + 1, after.size() - 1);
    const auto left = std::min (before[from].x, after[from].x);
    const auto right = std::max (before[to].x, after[to].x);
    paintedPoints = after;

    // Wide enough for the points' discs and the selection frame's handles at either edge.
    constexpr float margin = 14.0f;
    const auto x0 = (int) std::floor (toScreen (left, 0.0f).x - margin);
    const auto x1 = (int) std::ceil (toScreen (right, 0.0f).x + margin);
    repaint (x0, 0, x1 - x0, getHeight());
}

//==============================================================================
std::unique_ptr<juce::AccessibilityHandler> DunmoCurveEditor::createAccessibilityHandler()
{
    return std::make_unique<DunmoCurveAccessibilityHandler> (*this);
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

void DunmoCurveEditor::paint (juce::Graphics& g)
{
    DunmoCurveEditorPainter::paint (*this, g);
}
