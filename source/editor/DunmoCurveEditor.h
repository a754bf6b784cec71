#pragma once

#include "DunmoCurveDrawGesture.h"
#include "DunmoCurveTool.h"
#include "core/DunmoPhaseLevels.h"
#include "curve/DunmoCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The panel in which the pump curve is drawn and edited with the mouse. It keeps its own copy of the
// curve and reports every edit through onCurveChanged; it never talks to the processor itself.
class DunmoCurveEditor : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    DunmoCurveEditor() = default;

    // Replaces the shown curve. Ends any drag under way: its indexes belong to the old curve.
    void setCurve (const DunmoCurve& newCurve);
    void setPlayhead (float phase, float gain);
    void setDepth (float newDepth);
    void setGridDivisions (int divisions);
    // Linear peak levels of the driving signal by phase, drawn faintly behind the curve.
    void setSignalLevels (const DunmoPhaseLevels::Levels& levels);

    void setTool (DunmoCurveTool newTool);
    // Whether drags snap to the grid; Shift inverts it while dragging.
    void setSnapToGrid (bool shouldSnap);
    // The shape and count a new point's segment gets.
    void setNewPointShape (DunmoSegmentShape shape, int count);
    // The shape the paint tool stamps.
    void setStamp (const DunmoCurve& newStamp);

    const DunmoCurve& getCurve() const noexcept { return curve; }
    DunmoCurveTool getTool() const noexcept { return tool; }
    bool getSnapToGrid() const noexcept { return snapToGrid; }
    float getPlayheadPhase() const noexcept { return playheadPhase; }
    float getPlayheadGain() const noexcept { return playheadGain; }
    float getDepth() const noexcept { return depth; }
    int getGridDivisions() const noexcept { return gridDivisions; }
    // Heights of the signal trace, 0..1 of the plot: -48 dB at the bottom, 0 dB at the top.
    const DunmoPhaseLevels::Levels& getSignalHeights() const noexcept
    {
        return signalHeights;
    }

    // Index of the nearest point closer than 10 px (lower index on ties), or -1.
    int pointAt (juce::Point<float> position) const;
    // Lowest segment index whose bend handle centre is closer than 10 px, or -1.
    int bendHandleAt (juce::Point<float> position) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // What a screen reader reads as the panel's value: the points' levels and phases.
    juce::String accessibleValue() const;

    std::function<void (const DunmoCurve&)> onCurveChanged;
    // Called before onCurveChanged for the first change of each gesture, while the old curve is
    // still the processor's: a drag reports many changes but is one edit.
    std::function<void()> onNewEdit;
    // A right click on empty space (no point, no bend handle).
    std::function<void()> onMenuRequested;
    // The mouse wheel over the curve: +1 for a finer grid, -1 for a coarser one.
    std::function<void (int)> onGridWheel;
    // A drawing tool's gesture that the curve cannot take (too many points), as it is refused.
    std::function<void (DunmoCurveDrawing::Refusal)> onRefused;
    // What the status line under the curve shows: the tool, or the dragged point's time and level.
    std::function<void (const juce::String&)> onStatus;

    static constexpr int maxPoints = DunmoCurve::maxEditablePoints;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void notifyValueChanged();

    juce::Rectangle<float> plotArea() const;
    juce::Rectangle<int> playheadStrip() const;
    juce::Point<float> toScreen (float phase, float value) const;
    float phaseAtX (float x) const;
    float valueAtY (float y) const;
    bool hasBendHandle (size_t segment) const;
    juce::Point<float> bendHandleCentre (size_t segment) const;
    // The curve itself, or the curve as the engine applies it at the current depth, through a range
    // of the vertices that sample it.
    juce::Path curvePath (bool applied, juce::Range<int> vertices) const;
    // The vertices whose segments can touch an area of the component.
    juce::Range<int> verticesReaching (juce::Rectangle<int> area) const;
    void paintSignal (juce::Graphics& g) const;

    DunmoCurveDrawing::Spot spotAt (juce::Point<float> position) const;
    void drawGestureTo (const juce::MouseEvent& e);
    void dragPointTo (size_t index, const juce::MouseEvent& e);
    void dragBendTo (size_t segment, const juce::MouseEvent& e);
    void deleteInteriorPoint (int index);
    void curveEdited();

    DunmoCurve curve;
    float playheadPhase = 0.0f;
    float playheadGain = 1.0f;
    float depth = 1.0f;
    int gridDivisions = 4;
    DunmoCurveTool tool = DunmoCurveTool::edit;
    bool snapToGrid = false;
    DunmoSegmentShape newPointShape = DunmoSegmentShape::curve;
    int newPointCount = 1;
    DunmoCurve stamp;
    float stampTension = 0.0f;
    DunmoCurveDrawGesture drawGesture;

    int dragPoint = -1;
    int dragBend = -1;
    int hoverPoint = -1;
    int hoverBend = -1;
    bool editReported = false;

    DunmoPhaseLevels::Levels signalHeights{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoCurveEditor)
};
