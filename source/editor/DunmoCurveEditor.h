#pragma once

#include "DunmoCurveDrawGesture.h"
#include "DunmoCurveKeys.h"
#include "DunmoCurveSelectionBox.h"
#include "DunmoCurveSelectionGesture.h"
#include "DunmoCurveTool.h"
#include "core/DunmoPhaseLevels.h"
#include "curve/DunmoCurve.h"
#include "curve/DunmoCurveSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The panel in which the pump curve is drawn and edited with the mouse. It keeps its own copy of the
// curve and reports every edit through onCurveChanged; it never talks to the processor itself.
class DunmoCurveEditor : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    DunmoCurveEditor();

    // Replaces the shown curve. Ends any drag under way: its indexes belong to the old curve. The
    // selection stays while the new curve has as many points (an undo of a transform), else it goes.
    void setCurve (const DunmoCurve& newCurve);
    void setPlayhead (float phase, float gain);
    void setDepth (float newDepth);
    // The grid that snapping, the tools and the transforms use, in divisions of the cycle.
    void setGridDivisions (int divisions);
    // The beats of the cycle, drawn over the grid: they follow the rate, Free and Swing.
    void setBeatDivisions (int divisions);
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
    const DunmoCurve& getStamp() const noexcept { return stamp; }
    float getPlayheadPhase() const noexcept { return playheadPhase; }
    float getPlayheadGain() const noexcept { return playheadGain; }
    float getDepth() const noexcept { return depth; }
    int getGridDivisions() const noexcept { return gridDivisions; }
    int getBeatDivisions() const noexcept { return beatDivisions; }
    // Heights of the signal trace, 0..1 of the plot: -48 dB at the bottom, 0 dB at the top.
    const DunmoPhaseLevels::Levels& getSignalHeights() const noexcept
    {
        return signalHeights;
    }

    // Selected points, by index. The edit tool selects with a drag over empty space, Shift-click,
    // Ctrl+A (Cmd on macOS) and clears with Escape.
    const DunmoCurveSelection::Indices& getSelection() const noexcept { return selection; }
    void setSelection (const DunmoCurveSelection::Indices& indices);
    // A command on the selection or, with none, on the whole curve (shift, reverse and double always
    // act on the whole cycle), as one edit. False when it changed nothing; a refusal goes to onNotice.
    bool perform (DunmoCurveKeys::Command command);
    // Where a pasted group of points starts: the phase under the mouse when it was last over the curve.
    float getPastePhase() const noexcept { return lastMousePhase; }
    // The seed the last randomise used, and the one the next will use (each draws a new one after).
    juce::int64 getLastRandomSeed() const noexcept { return lastRandomSeed; }
    void setNextRandomSeed (juce::int64 seed) noexcept { nextRandomSeed = seed; }

    // Index of the nearest point closer than 10 px (lower index on ties), or -1.
    int pointAt (juce::Point<float> position) const;
    // Lowest segment index whose bend handle centre is closer than 10 px, or -1.
    int bendHandleAt (juce::Point<float> position) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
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
    // A short message for the notice over the curve: why a command was refused.
    std::function<void (const juce::String&)> onNotice;
    // The language of the menus, hints and messages: 0 English, 1 Spanish.
    std::function<int()> language;
    // Shows the menu of a right-clicked point and hands the chosen item (0 for none) on; by default
    // an asynchronous pop-up at the mouse. Tests put their own here.
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showPointMenu;

    static constexpr int maxPoints = DunmoCurve::maxEditablePoints;
    // Where the plot starts inside the component.
    static constexpr float plotLeft = 18.0f;
    static constexpr float plotTop = 16.0f;

private:
    friend class DunmoCurveEditorPainter;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void notifyValueChanged();

    juce::Rectangle<float> plotArea() const;
    juce::Rectangle<int> playheadStrip() const;
    juce::Point<float> toScreen (float phase, float value) const;
    float phaseAtX (float x) const;
    float valueAtY (float y) const;
    bool hasBendHandle (size_t segment) const;
    juce::Point<float> bendHandleCentre (size_t segment) const;

    DunmoCurveDrawing::Spot spotAt (juce::Point<float> position) const;
    void drawGestureTo (const juce::MouseEvent& e);
    void dragPointTo (size_t index, const juce::MouseEvent& e);
    void dragBendTo (size_t segment, const juce::MouseEvent& e);
    void dragSelectionTo (const juce::MouseEvent& e);
    void openPointMenu (int index);
    void deleteInteriorPoint (int index);
    void curveEdited();
    void repaintChangedSpan();
    // A whole edit at once (a key, a menu item): false when it changes nothing.
    bool commitEdit (const DunmoCurve& edited);
    bool snapsWhile (const juce::MouseEvent& e) const;
    juce::Point<float> snapped (juce::Point<float> phaseLevel) const;
    void reportPoint (size_t index);
    void reportHint();
    int currentLanguage() const;
    // The selection's frame on screen, when it has one (two points or more).
    std::optional<juce::Rectangle<float>> selectionFrame() const;

    DunmoCurve curve;
    float playheadPhase = 0.0f;
    float playheadGain = 1.0f;
    float depth = 1.0f;
    int gridDivisions = 16;
    int beatDivisions = 4;
    // The points as last drawn after an edit, to find what the next edit changed.
    std::vector<DunmoCurve::Point> paintedPoints;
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

    DunmoCurveSelection::Indices selection;
    DunmoCurveSelectionGesture selectionGesture;
    DunmoCurveSelectionBox::Handle hoverHandle = DunmoCurveSelectionBox::Handle::none;
    juce::Point<float> pressPosition;
    bool movedSincePress = false;
    int toggleOnRelease = -1;
    float lastMousePhase = 0.0f;
    float smoothWheel = 0.0f;
    juce::int64 lastRandomSeed = 0;
    juce::int64 nextRandomSeed = juce::Random::getSystemRandom().nextInt64();

    DunmoPhaseLevels::Levels signalHeights{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoCurveEditor)
};
