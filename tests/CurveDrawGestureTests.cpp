/*
 * Tests the drag gesture that turns a press and later mouse positions into edited curves for the
 * line, pencil and paint tools, and the editor that wraps it. Each gesture test begins on a flat
 * curve with chosen settings, feeds moves, and checks the curve each move returns by evaluating it
 * at known phases. After end(), moves return no curve. The editor test calls the mouse handlers
 * directly, with events placed in the plot's own coordinates, and counts the edit, change and
 * refusal callbacks.
 */
#include "editor/DunmoCurveDrawGesture.h"
#include "editor/DunmoCurveEditor.h"

#include <gtest/gtest.h>

namespace
{
using Spot = DunmoCurveDrawing::Spot;
using Settings = DunmoCurveDrawGesture::Settings;

// flat sits at level 1 across the cycle, so any dip in a result comes from the gesture; ramp rises
// from 0 to 1 and is the stamp that paint lays into each cell.
const DunmoCurve flat ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
const DunmoCurve ramp ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });

// Defaults of four divisions and no snap make a grid cell a quarter of the cycle wide.
Settings settingsFor (DunmoCurveTool tool, int divisions = 4, bool snap = false)
{
    Settings s;
    s.tool = tool;
    s.gridDivisions = divisions;
    s.snap = snap;
    s.stamp = ramp;
    return s;
}
} // namespace

TEST (CurveDrawGesture, LineRunsFromThePressAndSnapsToTheGrid)
{
    DunmoCurveDrawGesture gesture;
    gesture.begin (flat, { 0.23f, 0.52f }, settingsFor (DunmoCurveTool::line, 4, true));

    // Every move redraws from the curve at the press: a long line and then a short one leaves
    // only the short one.
    ASSERT_TRUE (gesture.moveTo ({ 0.9f, 0.1f }).curve.has_value());
    // The expected values put the snapped ends at (0.25, 0.5) and (0.75, 0.15), so the line's
    // midpoint at 0.5 is (0.5 + 0.15) / 2 = 0.325; at 0.9, past the line, the flat curve's 1
    // remains.
    const auto r = gesture.moveTo ({ 0.74f, 0.13f });
    ASSERT_TRUE (r.curve.has_value());
    EXPECT_NEAR (r.curve->evaluate (0.25f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (r.curve->evaluate (0.5f), 0.325f, 1.0e-5f);
    EXPECT_NEAR (r.curve->evaluate (0.75f), 0.15f, 1.0e-6f);
    EXPECT_FLOAT_EQ (r.curve->evaluate (0.9f), 1.0f);

    gesture.end();
    EXPECT_FALSE (gesture.isActive());
    // With no active gesture a move yields no curve.
    EXPECT_FALSE (gesture.moveTo ({ 0.5f, 0.5f }).curve.has_value());
}

TEST (CurveDrawGesture, PencilFollowsTheWholeStroke)
{
    DunmoCurveDrawGesture gesture;
    gesture.begin (flat, { 0.1f, 0.5f }, settingsFor (DunmoCurveTool::pencil));

    DunmoCurveDrawing::Result r;
    std::vector<Spot> path { { 0.1f, 0.5f } };
    for (int i = 1; i <= 80; ++i)
    {
        // x runs from 0.11 to 0.9; (0.9 - 0.1) * 3.9 is about pi, so the level makes one dip from
        // 0.5 down to 0.1 and back.
        const auto x = 0.1f + 0.01f * (float) i;
        path.push_back ({ x, 0.5f - 0.4f * std::sin ((x - 0.1f) * 3.9f) });
        r = gesture.moveTo (path.back());
    }

    ASSERT_TRUE (r.curve.has_value());
    for (const auto& spot : path)
        EXPECT_NEAR (r.curve->evaluate (spot.phase), spot.level, DunmoCurveDrawing::defaultTolerance + 1.0e-5f) << spot.phase;
    // The eighty samples must fit in at most 16 points, and left of the press the flat level is
    // untouched.
    EXPECT_LE (r.curve->points.size(), 16u);
    EXPECT_FLOAT_EQ (r.curve->evaluate (0.05f), 1.0f);
}

TEST (CurveDrawGesture, PaintFillsTheCellsPassedAndTheRightButtonBends)
{
    DunmoCurveDrawGesture gesture;
    gesture.begin (flat, { 0.1f, 0.2f }, settingsFor (DunmoCurveTool::paint));

    // One jump from the first cell to the last: the two between take the levels crossed there.
    const auto r = gesture.moveTo ({ 0.85f, 0.8f });
    ASSERT_TRUE (r.curve.has_value());
    // The press is at (0.1, 0.2) and the jump ends at (0.85, 0.8); the middle cells take the
    // straight jump's level at their centres, e.g. 0.2 + 0.6 * 0.275 / 0.75 = 0.42 at 0.375 and
    // 0.62 at 0.625.
    const float floors[] = { 0.2f, 0.2f + 0.6f * (0.375f - 0.1f) / 0.75f, 0.2f + 0.6f * (0.625f - 0.1f) / 0.75f, 0.8f };
    for (int cell = 0; cell < 4; ++cell)
    {
        // Each cell's ramp starts the minimum gap late after the step up from the last one's end.
        const auto t = cell == 0 ? 0.5f : 0.121f / 0.246f;
        EXPECT_NEAR (r.curve->evaluate (0.25f * (float) cell + 0.125f), floors[cell] + (1.0f - floors[cell]) * t, 1.0e-4f) << cell;
    }
    gesture.end();

    // Right button: the pressed cell only, bent by the vertical drag; the tension stays for the next.
    auto bending = settingsFor (DunmoCurveTool::paint);
    bending.rightButton = true;
    // 0.6 falls in cell 2 (0.5 to 0.75). The move of 0.25 in level gives tension 0.5; cells 1 and
    // 3 stay at 1, and the bent ramp sags below its straight midpoint.
    gesture.begin (flat, { 0.6f, 0.0f }, bending);
    const auto bent = gesture.moveTo ({ 0.9f, 0.25f });
    ASSERT_TRUE (bent.curve.has_value());
    EXPECT_FLOAT_EQ (gesture.getTension(), 0.5f);
    EXPECT_FLOAT_EQ (bent.curve->evaluate (0.4f), 1.0f);
    EXPECT_FLOAT_EQ (bent.curve->evaluate (0.9f), 1.0f);
    EXPECT_LT (bent.curve->evaluate (0.625f), 0.5f - 0.1f);
}

TEST (CurveDrawGesture, RefusalsComeThrough)
{
    auto settings = settingsFor (DunmoCurveTool::paint, 16);
    // Three points per cell in sixteen cells: the move to 0.2 covers only cells 0 to 3 and is
    // accepted, while the sweep to 0.99 covers all of them and is refused with no curve.
    settings.stamp = DunmoCurve ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });

    DunmoCurveDrawGesture gesture;
    gesture.begin (flat, { 0.0f, 0.1f }, settings);
    EXPECT_TRUE (gesture.moveTo ({ 0.2f, 0.1f }).curve.has_value());
    const auto r = gesture.moveTo ({ 0.99f, 0.1f });
    EXPECT_FALSE (r.curve.has_value());
    EXPECT_EQ (r.refusal, DunmoCurveDrawing::Refusal::tooManyPoints);
}

namespace
{
// Level 1 maps to y 16, the top of the plot, and level 0 maps to y 460, so y grows as the level
// falls.
juce::MouseEvent mouseAt (juce::Component& c, float phase, float level, juce::ModifierKeys mods)
{
    // The plot's placement in a 536 x 476 editor: 18 px in, 16 px down, 500 x 444.
    const juce::Point<float> position { 18.0f + 500.0f * phase, 16.0f + 444.0f * (1.0f - level) };
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, 1, false };
}
} // namespace

TEST (CurveDrawGesture, TheEditorMakesEachGestureOneEditAndReportsRefusals)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // The bounds must match the 536 x 476 size that mouseAt assumes, or the phases and levels
    // would land elsewhere.
    DunmoCurveEditor editor;
    editor.setBounds (0, 0, 536, 476);
    editor.setCurve (flat);
    int edits = 0, changes = 0, refusals = 0;
    editor.onNewEdit = [&] { ++edits; };
    editor.onCurveChanged = [&] (const DunmoCurve&) { ++changes; };
    editor.onRefused = [&] (DunmoCurveDrawing::Refusal) { ++refusals; };

    editor.setTool (DunmoCurveTool::line);
    // Two drags give two onCurveChanged calls but only one onNewEdit. The line from (0.2, 0.3) to
    // (0.6, 0.1) has 0.2 at its midpoint 0.4, and 0.8 lies outside it.
    editor.mouseDown (mouseAt (editor, 0.2f, 0.3f, left));
    editor.mouseDrag (mouseAt (editor, 0.5f, 0.1f, left));
    editor.mouseDrag (mouseAt (editor, 0.6f, 0.1f, left));
    editor.mouseUp (mouseAt (editor, 0.6f, 0.1f, {}));
    EXPECT_EQ (edits, 1);
    EXPECT_EQ (changes, 2);
    EXPECT_NEAR (editor.getCurve().evaluate (0.4f), 0.2f, 0.01f);
    EXPECT_NEAR (editor.getCurve().evaluate (0.8f), 1.0f, 1.0e-6f);

    // A stamp of three points in every one of sixteen cells is refused: the curve stays.
    const auto before = editor.getCurve();
    editor.setTool (DunmoCurveTool::paint);
    editor.setGridDivisions (16);
    editor.setStamp (DunmoCurve ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }));
    // The press at 0.01 paints cell 0 alone and is accepted; the drag to 0.99 asks for all sixteen
    // cells and is refused, so the curve at 0.5 stays as it was.
    editor.mouseDown (mouseAt (editor, 0.01f, 0.1f, left));
    editor.mouseDrag (mouseAt (editor, 0.99f, 0.1f, left));
    editor.mouseUp (mouseAt (editor, 0.99f, 0.1f, {}));
    EXPECT_GE (refusals, 1);
    EXPECT_EQ (edits, 2); // the press's single cell was a change
    EXPECT_EQ (editor.getCurve().evaluate (0.5f), before.evaluate (0.5f));
}
