#pragma once

#include "curve/DunmoShapeLibrary.h"
#include "editor/DunmoCurveTool.h"
#include "editor/VelmoTooltips.h"
#include "look/VelmoPillButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The row above the curve: the drawing tool, the shape new points get or the stamp the paint tool
// uses, the grid and its snap, and the capture of the trigger signal. It holds these choices; the
// panel hands them to the curve editor whenever onChanged fires.
class DunmoCurveToolBar : public juce::Component,
                          public juce::KeyListener
{
public:
    explicit DunmoCurveToolBar (VelmoTooltips&);
    ~DunmoCurveToolBar() override;

    enum class CaptureState
    {
        idle,
        waiting,
        recording
    };

    DunmoCurveTool getTool() const noexcept
    {
        return tool;
    }
    void setTool (DunmoCurveTool newTool);
    // Divisions of the cycle the grid chosen in the box makes (a triplet grid has half as many
    // again as its straight one).
    int getGridDivisions() const;
    // One grid finer (+1) or coarser (-1), as the mouse wheel over the curve asks.
    void stepGrid (int delta);
    bool getSnap() const noexcept;
    DunmoSegmentShape getNewPointShape() const;
    int getNewPointCount() const;
    DunmoCurve getStamp() const
    {
        return stamp.curve;
    }
    // Stamps a shape from the library from now on.
    void setStamp (const DunmoShapeLibrary::Shape& shape);
    void setCaptureState (CaptureState state);
    // A short hint for the status line: what a drag with the current tool does.
    juce::String toolHint (int language) const;

    std::function<void()> onChanged;
    std::function<void()> onCapture;

    std::vector<juce::Component*> focusOrder();
    // Tools on single keys while the window has focus: E, L, P and B (brush).
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;
    void resized() override;
    // One row where the panel is wide enough, else two: the tools and shapes over the grid and capture.
    static int heightFor (int width);

    static constexpr int gridChoiceCount = 12;
    // Divisions of the cycle of grid box item i + 1.
    static int gridDivisionsOfChoice (int choice);

private:
    friend class VelmoDunmoEditorTestAccess;

    void refreshTools();
    void refreshCountBox();
    void showStampMenu();
    void changed();

    DunmoCurveTool tool = DunmoCurveTool::edit;
    VelmoPillButton editButton { "EDIT" }, lineButton { "LINE" }, pencilButton { "PENCIL" }, paintButton { "PAINT" };
    juce::ComboBox shapeBox, countBox, gridBox;
    // Names the stamp and opens the library's thumbnails.
    juce::TextButton stampBox;
    DunmoShapeLibrary::Shape stamp = DunmoShapeLibrary::factoryShapes().front();
    VelmoPillButton snapButton { "SNAP" };
    VelmoPillButton captureButton { "CAPTURE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoCurveToolBar)
};
