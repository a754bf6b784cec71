/*
 * Drives the curve editor component by calling its mouse, key, wheel and setter methods directly,
 * with no real window or event loop. A fixture gives the editor its default size, records every
 * curve it reports through onCurveChanged, and keeps each point menu instead of showing it, so a
 * test can pick an item through the stored callback. Helpers build mouse events and map phase and
 * level to pixels. Some tests install a cached image to count or collect repaint requests, or
 * compare a partly redrawn picture with a fresh editor's full render. The later tests cover
 * selection, group moves, frame handles, point menus and the key commands.
 */
#include "editor/DunmoCurveEditor.h"
#include "editor/DunmoCurvePointMenu.h"
#include "look/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>

namespace
{
using P = DunmoCurve::Point;

// The component's size at the editor's default window size: a 500 x 444 plot.
constexpr int editorWidth = 536;
// Both sizes are the plot plus the margins screen() uses, 18 px at each side and 16 px at top and
// bottom: 18 + 500 + 18 = 536 and 16 + 444 + 16 = 476.
constexpr int editorHeight = 476;

// Starts the framework's GUI support before the first test and shuts it down after the last,
// because the components and images below need it.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// Registered during static initialisation, so it is in place before any test runs. The test
// framework takes ownership of the environment; the returned pointer is kept only so the call is
// made.
[[maybe_unused]] auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment);

// Counts the component's repaint requests: repaint() invalidates a cached image when there is one.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // Drawing through this image does nothing; only the count matters to the tests.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    // A partial invalidation counts the same as a whole one, so count gives the number of
    // requests, not their area.
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    // The tests read and reset it directly; the editor owns the object once it is installed.
    int count = 0;
};

// Maps a phase (0 to 1, left to right) and a level (0 at the bottom, 1 at the top) to component
// pixels on the 500 x 444 plot at offset (18, 16). For example, phase 0.5 and level 0.5 give (268,
// 238), and level 0 lies on y = 460.
juce::Point<float> screen (float phase, float level)
{
    return { 18.0f + 500.0f * phase, 16.0f + 444.0f * (1.0f - level) };
}

// A plain left press, the same with Shift, and a right press; the release helpers drop the buttons
// but keep the keys.
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto leftShift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// Compares each point's phase, level and bend within 1e-5. The size check is fatal, but inside a
// helper it only returns from the helper, so the calling test goes on to its later checks.
void expectPoints (const DunmoCurve& c, const std::vector<P>& expected)
{
    ASSERT_EQ (c.points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (c.points[i].x, expected[i].x, 1.0e-5f) << "point " << i;
        EXPECT_NEAR (c.points[i].y, expected[i].y, 1.0e-5f) << "point " << i;
        EXPECT_NEAR (c.points[i].bend, expected[i].bend, 1.0e-5f) << "point " << i;
    }
}

class CurveEditorTest : public ::testing::Test
{
protected:
    // Giving the editor its default window size makes screen() match its plot. Each reported curve
    // is appended to changes, so a test can count the reports and inspect the last one.
    CurveEditorTest()
    {
        editor.setBounds (0, 0, editorWidth, editorHeight);
        editor.onCurveChanged = [this] (const DunmoCurve& c) { changes.push_back (c); };
        // A point's menu is kept for the test to choose from, never popped up.
        editor.showPointMenu = [this] (const juce::PopupMenu& menu, std::function<void (int)> choose)
        {
            // Replaces any earlier menu; pointMenus counts how many times a menu was offered.
            pointMenu = menu;
            choosePointMenuItem = std::move (choose);
            ++pointMenus;
        };
    }

    // Builds an event on the main mouse source, with the editor as both target and origin, default
    // pressure and tilt, and the current time. The event names its own position as where the press
    // began and says the mouse was not dragged; clicks sets the click count.
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 mods,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &editor,
                 &editor,
                 now,
                 position,
                 now,
                 clicks,
                 false };
    }

    // A hover with no buttons or keys held, which updates the cursor and the hover highlight.
    void move (juce::Point<float> at) { editor.mouseMove (event (at, {})); }

    // One press, a single drag step to the target, and the release there. The release keeps the
    // keys in mods but drops its buttons, as the framework reports a release.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = left)
    {
        editor.mouseDown (event (from, mods));
        editor.mouseDrag (event (to, mods));
        editor.mouseUp (event (to, mods.withoutMouseButtons()));
    }

    // The framework's order: both clicks arrive first, the double-click after the second mouse up.
    void doubleClick (juce::Point<float> at)
    {
        for (int clicks = 1; clicks <= 2; ++clicks)
        {
            editor.mouseDown (event (at, left, clicks));
            editor.mouseUp (event (at, {}, clicks));
        }
        editor.mouseDoubleClick (event (at, {}, 2));
    }

    // The release carries no modifiers at all.
    void rightClick (juce::Point<float> at)
    {
        editor.mouseDown (event (at, right));
        editor.mouseUp (event (at, {}));
    }

    // Only valid once at least one change has been reported; callers assert the count first.
    const DunmoCurve& lastChange() const { return changes.back(); }

    // Returns whether the editor took the key.
    bool press (const juce::KeyPress& key) { return editor.keyPressed (key); }

    DunmoCurveEditor editor;
    std::vector<DunmoCurve> changes;
    juce::PopupMenu pointMenu;
    std::function<void (int)> choosePointMenuItem;
    int pointMenus = 0;
};

// Other tests expect DunmoCurve() to equal this list: InapplicableGesturesAreIgnored sets
// DunmoCurve() and checks against it. The first segment rises from (0, 0) to (0.55, 1) with bend
// -0.55, and the curve then stays flat at the top.
const std::vector<P> classic { { 0.0f, 0.0f, -0.55f }, { 0.55f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
} // namespace

//==============================================================================
TEST_F (CurveEditorTest, PointHitRadiusNearestAndTies)
{
    // Points 1 and 2 sit 10 px apart at (268, 238) and (278, 238).
    editor.setCurve (DunmoCurve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 0.52f, 0.5f, 0 }, { 1, 1, 0 } }));

    // A hit needs a distance strictly under 10 px. 258.1 is 9.9 px from point 1 at 268, 258.0 is
    // exactly 10, and (262, 230) is 6 across and 8 up, which is again 10. At 273 both points are 5
    // px away and the lower index wins. At 276 point 1 is 8 px off and point 2 only 2. (18, 450.1)
    // is 9.9 px above point 0 at (18, 460).
    const struct
    {
        juce::Point<float> mouse;
        int expected;
    } cases[] = {
        { { 258.1f, 238.0f }, 1 },  // 9.9 px
        { { 258.0f, 238.0f }, -1 }, // 10 px
        { { 262.0f, 230.0f }, -1 }, // 10 px diagonally
        { { 273.0f, 238.0f }, 1 },  // equidistant: lower index
        { { 276.0f, 238.0f }, 2 },  // both in reach: the nearer
        { { 18.0f, 450.1f }, 0 },   // end point
    };

    // pointAt returns the index of the hit point, or -1 when no point is in reach.
    for (const auto& c : cases)
        EXPECT_EQ (editor.pointAt (c.mouse), c.expected) << c.mouse.toString();
}

TEST_F (CurveEditorTest, PointBeatsBendHandle)
{
    // Segment 1 is 17.5 px wide and bent so that its handle lies about 9 px from point 1.
    editor.setCurve (DunmoCurve ({ { 0, 0, 0 }, { 0.5f, 0.5f, 1.0f }, { 0.535f, 0.6f, 0 }, { 1, 1, 0 } }));
    // Point 1 lies at x 268 and the middle of segment 1, phase 0.5175, lies at x 276.75. This
    // probe is therefore in reach of both the point and the handle, and the point must win for hit
    // testing, for the cursor and for the drag.
    const auto handle = screen (0.5175f, editor.getCurve().evaluate (0.5175f));

    // The handle must really be findable here; otherwise the checks below would prove nothing.
    ASSERT_EQ (editor.bendHandleAt (handle), 1);
    EXPECT_EQ (editor.pointAt (handle), 1);

    move (handle);
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    // The point moves to the target and keeps its bend of 1. Had the handle been taken, only the
    // bend would have changed.
    drag (handle, screen (0.51f, 0.3f));
    ASSERT_EQ (changes.size(), 1u);
    expectPoints (lastChange(), { { 0, 0, 0 }, { 0.51f, 0.3f, 1.0f }, { 0.535f, 0.6f, 0 }, { 1, 1, 0 } });

    // Well below the curve and clear of every point and handle, the cursor returns to normal.
    move (screen (0.75f, 0.75f) + juce::Point<float> (0.0f, 40.0f));
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (CurveEditorTest, BendHandleNeedsWidthAndHeight)
{
    // A width of 0.02 is 10 px and a height of 0.02 is about 8.9 px (0.02 x 444); these cases must
    // show no handle. Segments 0.05 wide (25 px) or 0.05 high (22.2 px) must show one.
    const struct
    {
        std::vector<P> points;
        bool hasHandle;
    } cases[] = {
        { { { 0, 0, 0 }, { 0.5f, 0, 0 }, { 0.52f, 1, 0 }, { 1, 1, 0 } }, false }, // 0.02 wide
        { { { 0, 0, 0 }, { 0.5f, 0, 0 }, { 0.55f, 1, 0 }, { 1, 1, 0 } }, true },
        { { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 0.52f, 0 } }, false }, // 0.02 high
        { { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 0.45f, 0 } }, true },
    };

    for (const auto& c : cases)
    {
        editor.setCurve (DunmoCurve (c.points));
        // The probe is the curve's own level at the segment's middle phase, where the other tests
        // find the handle.
        const auto middle = (c.points[1].x + c.points[2].x) * 0.5f;
        const auto centre = screen (middle, editor.getCurve().evaluate (middle));

        EXPECT_EQ (editor.bendHandleAt (centre), c.hasHandle ? 1 : -1) << "segment ending at " << c.points[2].x;
    }
}

//==============================================================================
TEST_F (CurveEditorTest, DraggingPointsRespectsEndsAndNeighbours)
{
    // Point 1 carries a bend of 0.2, which every move must keep.
    const std::vector<P> four { { 0, 0, 0 }, { 0.3f, 0.5f, 0.2f }, { 0.6f, 0.8f, 0 }, { 1, 1, 0 } };

    // The end points keep their phase and change only their level. A target off the plot clamps to
    // its edges, so y 900 gives level 0. An inner point stops 0.004 short of its neighbour's
    // phase: 0.6 - 0.004 = 0.596 and 0.3 + 0.004 = 0.304.
    const struct
    {
        const char* name;
        std::vector<P> start;
        int index;
        juce::Point<float> target;
        std::vector<P> expected;
    } cases[] = {
        { "first point keeps phase 0", classic, 0, screen (0.3f, 0.7f), { { 0, 0.7f, -0.55f }, classic[1], classic[2] } },
        { "last point keeps phase 1", classic, 2, screen (0.6f, 0.2f), { classic[0], classic[1], { 1, 0.2f, 0 } } },
        { "outside the plot clamps", classic, 2, { 900.0f, 900.0f }, { classic[0], classic[1], { 1, 0, 0 } } },
        { "stops before right neighbour", four, 1, screen (0.9f, 0.4f), { four[0], { 0.596f, 0.4f, 0.2f }, four[2], four[3] } },
        { "stops after left neighbour", four, 2, screen (0.1f, 0.4f), { four[0], four[1], { 0.304f, 0.4f, 0 }, four[3] } },
        { "free between neighbours", four, 1, screen (0.45f, 0.25f), { four[0], { 0.45f, 0.25f, 0.2f }, four[2], four[3] } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCurve (DunmoCurve (c.start));
        changes.clear();

        // The press starts on the point's own pixel.
        const auto& p = c.start[(size_t) c.index];
        drag (screen (p.x, p.y), c.target);

        // A one-step drag reports exactly one change, and the stored curve must match the reported
        // one.
        ASSERT_EQ (changes.size(), 1u);
        expectPoints (lastChange(), c.expected);
        expectPoints (editor.getCurve(), c.expected);
    }
}

TEST_F (CurveEditorTest, SnapFollowsTheGridAndShiftInvertsIt)
{
    // Phase snaps to the nearest grid step: 0.33 x 16 = 5.28 gives 5/16 = 0.3125, 0.33 x 4 = 1.32
    // gives 0.25, and 0.33 x 8 = 2.64 gives 3/8 = 0.375. Level 0.52 lands on 0.5 in each snapped
    // case. Shift makes the drag snap when snapping is off and frees it when snapping is on.
    const struct
    {
        int grid;
        bool snapOn;
        juce::ModifierKeys mods;
        float expectedX, expectedY;
    } cases[] = {
        { 16, false, leftShift, 0.3125f, 0.5f },
        { 4, false, leftShift, 0.25f, 0.5f },
        { 8, true, left, 0.375f, 0.5f },
        { 8, true, leftShift, 0.33f, 0.52f },
        { 8, false, left, 0.33f, 0.52f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.grid);
        editor.setCurve (DunmoCurve (classic));
        editor.setGridDivisions (c.grid);
        editor.setSnapToGrid (c.snapOn);
        changes.clear();

        // Drags classic's middle point from (0.55, 1) toward (0.33, 0.52).
        drag (screen (0.55f, 1.0f), screen (0.33f, 0.52f), c.mods);

        ASSERT_EQ (changes.size(), 1u);
        EXPECT_NEAR (lastChange().points[1].x, c.expectedX, 1.0e-5f);
        EXPECT_NEAR (lastChange().points[1].y, c.expectedY, 1.0e-5f);
    }
}

TEST_F (CurveEditorTest, BendHandleDragPassesThroughMouseLevel)
{
    const std::vector<P> falling { { 0, 1, 0 }, { 0.5f, 0, 0 }, { 1, 1, 0 } };

    // The bend follows where the mouse's level falls between the segment's start and end levels.
    // At the start level it clamps to +1, at the end level to -1, and half way gives a straight
    // segment. On classic's rising segment, a fraction of 0.0625 already gives exactly +1. On the
    // falling segment from level 1 to 0, level 0.25 is three quarters of the way from the start
    // and gives -1/3.
    const struct
    {
        std::vector<P> start;
        float mouseLevel;
        float expectedBend;
    } cases[] = {
        { classic, 0.0f, 1.0f },       // start level: clamped to +1
        { classic, 1.0f, -1.0f },      // end level: clamped to -1
        { classic, 0.5f, 0.0f },       // middle: straight
        { classic, 0.0625f, 1.0f },    // the exact +1 point
        { falling, 1.0f, 1.0f },       // falling segment, start level
        { falling, 0.25f, -0.3333f },  // r = 0.75
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouseLevel);
        editor.setCurve (DunmoCurve (c.start));
        changes.clear();

        // Grabs the handle at the middle phase of segment 0, on the curve.
        const auto middle = c.start[1].x * 0.5f;
        drag (screen (middle, editor.getCurve().evaluate (middle)), screen (0.9f, c.mouseLevel));

        ASSERT_EQ (changes.size(), 1u);
        // Only the bend changes; the mouse's phase is ignored.
        ASSERT_EQ (lastChange().points.size(), c.start.size());
        // Segment 0's bend is stored on point 0, the point that starts it; the 1e-3 tolerance
        // allows for -0.3333 being rounded.
        EXPECT_NEAR (lastChange().points[0].bend, c.expectedBend, 1.0e-3f);
        // Exact equality: the bend drag must not touch point 1 at all.
        EXPECT_EQ (lastChange().points[1].x, c.start[1].x);
        EXPECT_EQ (lastChange().points[1].y, c.start[1].y);
    }

    // Inside the reachable range the bent segment passes through the mouse's level at its middle.
    editor.setCurve (DunmoCurve (classic));
    // The press is on classic's curve at phase 0.275, and the mouse rises to level 0.7 at the same
    // phase.
    drag (screen (0.275f, editor.getCurve().evaluate (0.275f)), screen (0.275f, 0.7f));
    EXPECT_NEAR (lastChange().evaluate (0.275f), 0.7f, 1.0e-4f);
}

//==============================================================================
TEST_F (CurveEditorTest, DoubleClickAddsOnTheCurveAndDeletesAgain)
{
    // The click's height is ignored: the new point sits on the curve.
    doubleClick (screen (0.8f, 0.3f));
    ASSERT_EQ (changes.size(), 1u);
    // The new point at 0.8 falls on the flat top segment, so it gets level 1 and no bend, and it
    // is inserted in phase order.
    expectPoints (lastChange(), { classic[0], classic[1], { 0.8f, 1.0f, 0 }, classic[2] });

    // A second double-click, on that new point, removes it and restores classic exactly.
    doubleClick (screen (0.8f, 1.0f));
    ASSERT_EQ (changes.size(), 2u);
    expectPoints (lastChange(), classic);

    // Splitting a bent segment: the left part keeps its bend, the right part starts straight.
    doubleClick (screen (0.275f, 0.1f));
    ASSERT_EQ (changes.size(), 3u);
    // DunmoCurve() is classic, so its level at 0.275 is where the split point must sit.
    expectPoints (lastChange(), { classic[0], { 0.275f, DunmoCurve().evaluate (0.275f), 0 }, classic[1], classic[2] });
}

TEST_F (CurveEditorTest, RightClickOnAPointOffersItsDeletion)
{
    // Right-clicking point 1 only offers the menu; the curve stays untouched until an item is
    // chosen through the stored callback.
    rightClick (screen (0.55f, 1.0f));
    EXPECT_EQ (pointMenus, 1);
    EXPECT_TRUE (changes.empty());

    choosePointMenuItem (DunmoCurvePointMenu::deleteItem);
    ASSERT_EQ (changes.size(), 1u);
    expectPoints (lastChange(), { classic[0], classic[2] });
}

TEST_F (CurveEditorTest, PointCapOf24)
{
    // A flat curve at the bottom: no bend handles, lots of empty space above.
    const auto flatCurve = [] (int count)
    {
        std::vector<P> points;
        for (int i = 0; i < count; ++i)
            points.push_back ({ (float) i / (float) (count - 1), 0.0f, 0.0f });
        return DunmoCurve (points);
    };

    // 23 points plus one makes 24, which must be accepted.
    editor.setCurve (flatCurve (23));
    // The click at the top of the plot is far from the flat points at the bottom, so it lands on
    // empty space.
    doubleClick (screen (0.5f, 1.0f));
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (lastChange().points.size(), 24u);

    // A 25th point is refused, and no change is reported.
    doubleClick (screen (0.25f, 1.0f));
    EXPECT_EQ (changes.size(), 1u);
    EXPECT_EQ (editor.getCurve().points.size(), 24u);
}

TEST_F (CurveEditorTest, InapplicableGesturesAreIgnored)
{
    // The middle of classic's bent first segment, where its bend handle lies.
    const auto handle = screen (0.275f, DunmoCurve().evaluate (0.275f));

    // Each gesture must report no change and leave the curve as it was. End points cannot be
    // deleted, a right-click with no menu choice changes nothing, a double-click on a handle adds
    // no point, a left drag from empty space draws a marquee, and a right drag moves nothing.
    const struct
    {
        const char* name;
        std::function<void()> gesture;
    } cases[] = {
        { "right-click first point", [this] { rightClick (screen (0, 0)); } },
        { "right-click last point", [this] { rightClick (screen (1, 1)); } },
        { "right-click empty space", [this] { rightClick (screen (0.8f, 0.3f)); } },
        { "double-click first point", [this] { doubleClick (screen (0, 0)); } },
        { "double-click bend handle", [this, handle] { doubleClick (handle); } },
        { "drag from empty space", [this] { drag (screen (0.8f, 0.3f), screen (0.5f, 0.5f)); } },
        { "right-drag a point", [this] { drag (screen (0, 0), screen (0.5f, 0.5f), right); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The curve is reset before each gesture so that one case cannot affect the next.
        editor.setCurve (DunmoCurve());
        changes.clear();

        c.gesture();

        EXPECT_TRUE (changes.empty());
        expectPoints (editor.getCurve(), classic);
    }
}

//==============================================================================
TEST_F (CurveEditorTest, DraggingAPointRepaintsOnlyTheSegmentsBesideIt)
{
    // Records what is invalidated, as one union.
    struct AreaRecorder : RepaintCounter
    {
        // A whole invalidation widens the recorded area far past the component, which makes the
        // bounds checks below fail.
        bool invalidateAll() override
        {
            area = area.getUnion ({ 0, 0, 100000, 100000 });
            return true;
        }
        bool invalidate (const juce::Rectangle<int>& r) override
        {
            area = area.getUnion (r);
            return true;
        }
        juce::Rectangle<int> area;
    };
    // A raw new is right here: the component takes ownership of a cached image passed to it and
    // deletes it.
    auto* recorder = new AreaRecorder;
    editor.setCachedComponentImage (recorder);
    // Repaint requests reach the cached image only while the component is visible.
    editor.setVisible (true);
    editor.setCurve (DunmoCurve ({ { 0.0f, 1.0f }, { 0.25f, 0.5f }, { 0.5f, 0.2f }, { 0.75f, 0.6f }, { 1.0f, 1.0f } }));

    editor.mouseDown (event (screen (0.5f, 0.2f), left));
    // The press grabs point 2 at (0.5, 0.2). Its repaints are cleared here so that only the drag's
    // requests are measured.
    recorder->area = {};
    editor.mouseDrag (event (screen (0.45f, 0.1f), left));
    ASSERT_EQ (changes.size(), 1u);

    // From the point before to the point after, with room for their discs, and nothing beyond.
    const auto& area = recorder->area;
    // Point 1 lies at x 143 and point 3 at x 393. The area must reach 8 px beyond each of them for
    // their discs, yet stay short of x 68 and x 468, which are phases 0.1 and 0.9.
    EXPECT_LE (area.getX(), (int) screen (0.25f, 0.0f).x - 8);
    EXPECT_GE (area.getRight(), (int) screen (0.75f, 0.0f).x + 8);
    EXPECT_GT (area.getX(), (int) screen (0.1f, 0.0f).x);
    EXPECT_LT (area.getRight(), (int) screen (0.9f, 0.0f).x);
    // The strip covers the full height of the component.
    EXPECT_EQ (area.getHeight(), editor.getHeight());
    // Releases the press so the editor is not left in the middle of a drag.
    editor.mouseUp (event (screen (0.45f, 0.1f), left));
}

TEST_F (CurveEditorTest, SettersRepaintOnlyOnRealChange)
{
    auto* counter = new RepaintCounter;
    editor.setCachedComponentImage (counter);
    editor.setVisible (true);
    // A known playhead is set first, so the checks below start from 0.5, 0.5.
    editor.setPlayhead (0.5f, 0.5f);

    // Returns how many repaint requests one action made.
    const auto repaints = [&] (auto&& action)
    {
        counter->count = 0;
        action();
        return counter->count;
    };

    // A move of 0.0004 in phase or in gain asks for no repaint and is not stored, as the phase
    // still reading 0.5 shows. A move of 0.0006 repaints and is stored.
    EXPECT_EQ (repaints ([&] { editor.setPlayhead (0.5004f, 0.5f); }), 0);
    EXPECT_EQ (repaints ([&] { editor.setPlayhead (0.5f, 0.4996f); }), 0);
    EXPECT_EQ (editor.getPlayheadPhase(), 0.5f);
    EXPECT_GT (repaints ([&] { editor.setPlayhead (0.5006f, 0.5f); }), 0);
    EXPECT_EQ (editor.getPlayheadPhase(), 0.5006f);
    EXPECT_GT (repaints ([&] { editor.setPlayhead (0.5006f, 0.5006f); }), 0);
    EXPECT_EQ (editor.getPlayheadGain(), 0.5006f);

    // Depth 1 is already the current value, so setting it again repaints nothing.
    EXPECT_EQ (repaints ([&] { editor.setDepth (1.0f); }), 0);
    EXPECT_GT (repaints ([&] { editor.setDepth (0.999f); }), 0);
    // A NaN depth repaints every time it is set, even twice in a row.
    EXPECT_GT (repaints ([&] { editor.setDepth (std::nanf ("")); }), 0);
    EXPECT_GT (repaints ([&] { editor.setDepth (std::nanf ("")); }), 0);

    // The zero counts show that 16 grid divisions and 4 beat divisions are the starting values.
    EXPECT_EQ (repaints ([&] { editor.setGridDivisions (16); }), 0);
    EXPECT_EQ (repaints ([&] { editor.setBeatDivisions (4); }), 0);
    EXPECT_GT (repaints ([&] { editor.setBeatDivisions (3); }), 0);
    // 0 is raised to the minimum of 1, so setting 1 afterwards counts as no change.
    EXPECT_GT (repaints ([&] { editor.setGridDivisions (0); }), 0);
    EXPECT_EQ (editor.getGridDivisions(), 1);
    EXPECT_EQ (repaints ([&] { editor.setGridDivisions (1); }), 0);
}

TEST_F (CurveEditorTest, PlayheadMoveRedrawsOnlyItsStripsWithoutLeavingTraces)
{
    // Drawn inside a parent through a cached image, only the areas the move asked to repaint are
    // redrawn; any part of the old line or dot outside them would stay in the picture. The framework
    // gives a shape cut by a clip edge a coverage of 255/256 in the last column, so a difference of a
    // level or two is no trace.
    const auto isTrace = [] (juce::Colour a, juce::Colour b)
    {
        // A difference of more than 8 levels on any channel, alpha included, counts as a trace.
        return std::abs (a.getRed() - b.getRed()) > 8 || std::abs (a.getGreen() - b.getGreen()) > 8
            || std::abs (a.getBlue() - b.getBlue()) > 8 || std::abs (a.getAlpha() - b.getAlpha()) > 8;
    };

    // The editor must sit in a parent and cache its image, so that a playhead move redraws only
    // the invalidated areas over the cached picture.
    juce::Component parent;
    parent.setSize (editorWidth, editorHeight);
    parent.addAndMakeVisible (editor);
    editor.setBufferedToImage (true);

    // Paints the whole component tree into a fresh transparent image; this path goes through the
    // cached image.
    const auto render = [] (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    };

    // The moves reach both ends of phase and of gain, and the first one repeats the starting
    // position.
    const struct
    {
        float phase, gain;
    } moves[] = { { 0.1f, 0.9f }, { 0.5003f, 0.2f }, { 0.9999f, 0.0f }, { 0.0f, 1.0f }, { 0.37f, 0.61f } };

    editor.setPlayhead (moves[0].phase, moves[0].gain);
    // The first render fills the cache, so each later render shows only what its move repainted.
    render (parent);

    for (const auto& m : moves)
    {
        editor.setPlayhead (m.phase, m.gain);
        const auto partly = render (parent);

        // A fresh editor of the same size and default curve, drawn in full, gives the reference
        // picture.
        DunmoCurveEditor fresh;
        fresh.setBounds (editor.getBounds());
        fresh.setPlayhead (m.phase, m.gain);
        const auto whole = render (fresh);

        // Counts every pixel of the component that differs beyond the tolerance.
        int differences = 0;
        for (int y = 0; y < editorHeight; ++y)
            for (int x = 0; x < editorWidth; ++x)
                differences += isTrace (partly.getPixelAt (x, y), whole.getPixelAt (x, y)) ? 1 : 0;
        EXPECT_EQ (differences, 0) << "playhead at " << m.phase << ", " << m.gain;
    }
}

TEST_F (CurveEditorTest, OneNewEditPerGestureAndTheMenuOnlyOnEmptySpace)
{
    int edits = 0, menus = 0;
    // A change count of 99 cannot occur here, so a recorded 0 shows the callback ran before any
    // change was reported.
    size_t changesBeforeFirstEdit = 99;
    // Only the first call records the change count; edits counts every call.
    editor.onNewEdit = [&]
    {
        // Reported before the change, while a listener still holds the curve as it was.
        if (edits++ == 0)
            changesBeforeFirstEdit = changes.size();
    };
    editor.onMenuRequested = [&]
    { ++menus; };

    // Point 1 of the default curve.
    const auto point = screen (0.55f, 1.0f);
    // One press, five drag steps of 8 px left and 12 px down each, and one release: five changes
    // but a single new edit.
    editor.mouseDown (event (point, left));
    for (int step = 1; step <= 5; ++step)
        editor.mouseDrag (event (point + juce::Point<float> (-8.0f * (float) step, 12.0f * (float) step), left));
    editor.mouseUp (event (point, {}));
    EXPECT_EQ (edits, 1);
    EXPECT_EQ (changesBeforeFirstEdit, 0u);
    EXPECT_EQ (changes.size(), 5u);

    editor.mouseDown (event (screen (0.3f, 0.3f), left)); // a click that moves nothing
    editor.mouseUp (event (screen (0.3f, 0.3f), {}));
    // Adding a point on empty space is the second edit.
    doubleClick (screen (0.8f, 0.2f));
    EXPECT_EQ (edits, 2);

    rightClick (screen (0.0f, 0.0f));   // end point: its menu, no edit
    rightClick (screen (0.95f, 0.95f)); // empty space: the curve's menu, no edit
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (pointMenus, 1);
    EXPECT_EQ (edits, 2);
    // Point 2 is an inner point now. The right-click only shows its menu; the deletion chosen from
    // that menu is the third edit.
    rightClick (screen (editor.getCurve().points[2].x, editor.getCurve().points[2].y));
    EXPECT_EQ (edits, 2);
    choosePointMenuItem (DunmoCurvePointMenu::deleteItem);
    EXPECT_EQ (edits, 3);
    EXPECT_EQ (menus, 1);
}

TEST_F (CurveEditorTest, SignalTraceBehindTheCurveRedrawsWhereItMoved)
{
    const auto render = [] (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    };

    juce::Component parent;
    parent.setSize (editorWidth, editorHeight);
    parent.addAndMakeVisible (editor);
    editor.setBufferedToImage (true);
    // The picture before any signal is the reference for what the trace adds.
    const auto silent = render (parent);

    // Full scale in bin 16, half in bin 40: heights 1 and 0.875 of the plot, -48 dB and below 0.
    DunmoPhaseLevels::Levels levels{};
    levels[16] = 1.0f;
    levels[40] = 0.5f;
    levels[50] = 0.001f;
    editor.setSignalLevels (levels);
    // The expected heights fit 1 + dB / 48. Half scale is about -6.02 dB, which gives 1 - 6.02 /
    // 48 = 0.8746. 0.001 is -60 dB and clamps to 0.
    EXPECT_FLOAT_EQ (editor.getSignalHeights()[16], 1.0f);
    EXPECT_NEAR (editor.getSignalHeights()[40], 0.8746f, 1.0e-4f);
    EXPECT_EQ (editor.getSignalHeights()[50], 0.0f);
    const auto shown = render (parent);

    // Faint: a little lighter than the plot without it, under the curve's fill as elsewhere.
    const auto column16 = (int) screen ((16.0f + 0.5f) / 64.0f, 0.0f).x;
    const auto y = (int) screen (0.0f, 0.1f).y;
    const auto with = shown.getPixelAt (column16, y).getBrightness();
    const auto without = silent.getPixelAt (column16, y).getBrightness();
    EXPECT_GT (with, without + 0.02f);
    EXPECT_LT (with, without + 0.15f);
    // Bin 30 carries no signal, so its column must match the silent picture exactly.
    EXPECT_EQ (shown.getPixelAt ((int) screen (30.5f / 64.0f, 0.0f).x, y), silent.getPixelAt ((int) screen (30.5f / 64.0f, 0.0f).x, y));

    // A change of less than half a pixel asks for no repaint; a real one redraws without traces.
    auto* counter = new RepaintCounter;
    editor.setCachedComponentImage (counter);
    const auto before = counter->count;
    // A rise from 0.5 to 0.5005 moves the height by about 0.08 px (0.00868 dB / 48 x 444).
    levels[40] = 0.5005f;
    editor.setSignalLevels (levels);
    EXPECT_EQ (counter->count, before);
    // Removing the counter and buffering again gives a fresh cached image, and the render fills it
    // before the measured change.
    editor.setCachedComponentImage (nullptr);
    editor.setBufferedToImage (true);
    render (parent);

    // Bin 40 is cleared and bin 41 is set, so both the old place and the new one must be redrawn.
    levels = {};
    levels[41] = 0.25f;
    editor.setSignalLevels (levels);
    const auto partly = render (parent);

    DunmoCurveEditor fresh;
    fresh.setBounds (editor.getBounds());
    fresh.setSignalLevels (levels);
    const auto whole = render (fresh);

    // As for the playhead, a shape cut by a clip edge may differ by a level or two: no trace.
    int traces = 0;
    for (int py = 0; py < editorHeight; ++py)
        for (int px = 0; px < editorWidth; ++px)
        {
            // Alpha is not compared here, unlike in the playhead test.
            const auto a = partly.getPixelAt (px, py), b = whole.getPixelAt (px, py);
            traces += std::abs (a.getRed() - b.getRed()) > 8 || std::abs (a.getGreen() - b.getGreen()) > 8 || std::abs (a.getBlue() - b.getBlue()) > 8
                          ? 1
                          : 0;
        }
    EXPECT_EQ (traces, 0);
}

TEST_F (CurveEditorTest, ReplacingTheCurveEndsADrag)
{
    const std::vector<P> four { { 0, 0, 0 }, { 0.3f, 0.5f, 0 }, { 0.6f, 0.8f, 0 }, { 1, 1, 0 } };
    const std::vector<P> flatStart { { 0, 0.5f, 0 }, { 0.55f, 0.5f, 0 }, { 1, 1, 0 } };

    // A point drag whose index no longer exists.
    editor.setCurve (DunmoCurve (four));
    // The hover over point 2 sets the dragging cursor, which the curve replacement must reset.
    move (screen (0.6f, 0.8f));
    editor.mouseDown (event (screen (0.6f, 0.8f), left));
    // The new curve has only two points, so index 2 no longer exists.
    editor.setCurve (DunmoCurve ({ { 0, 0, 0 }, { 1, 1, 0 } }));
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    editor.mouseDrag (event (screen (0.7f, 0.2f), left));
    editor.mouseUp (event (screen (0.7f, 0.2f), {}));
    EXPECT_TRUE (changes.empty());
    expectPoints (editor.getCurve(), { { 0, 0, 0 }, { 1, 1, 0 } });

    // A bend drag whose segment is now flat.
    editor.setCurve (DunmoCurve (classic));
    // The press takes the bend handle of classic's segment 0; flatStart's first segment runs level
    // at 0.5.
    editor.mouseDown (event (screen (0.275f, DunmoCurve().evaluate (0.275f)), left));
    editor.setCurve (DunmoCurve (flatStart));
    editor.mouseDrag (event (screen (0.275f, 0.9f), left));
    editor.mouseUp (event (screen (0.275f, 0.9f), {}));
    EXPECT_TRUE (changes.empty());
    expectPoints (editor.getCurve(), flatStart);

    // A drag whose index still fits the new curve ends as well: it was aimed at another point.
    editor.setCurve (DunmoCurve (four));
    // The press is on point 1 of four, and classic also has a point 1.
    editor.mouseDown (event (screen (0.3f, 0.5f), left));
    editor.setCurve (DunmoCurve (classic));
    editor.mouseDrag (event (screen (0.7f, 0.2f), left));
    editor.mouseUp (event (screen (0.7f, 0.2f), {}));
    EXPECT_TRUE (changes.empty());
    expectPoints (editor.getCurve(), classic);

    editor.setCurve (DunmoCurve (flatStart));

    // The next gesture starts afresh on the new curve.
    drag (screen (1, 1), screen (1, 0.25f));
    ASSERT_EQ (changes.size(), 1u);
    expectPoints (lastChange(), { flatStart[0], flatStart[1], { 1, 0.25f, 0 } });
}

//==============================================================================
namespace
{
// Calls paint alone, without children or a cached image, into a transparent image of the editor's
// size.
juce::Image render (DunmoCurveEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

// Collects the positions whose colours differ at all, scanned row by row; both images must have
// the same size.
std::vector<juce::Point<int>> differingPixels (const juce::Image& a, const juce::Image& b)
{
    std::vector<juce::Point<int>> result;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                result.push_back ({ x, y });
    return result;
}
} // namespace

TEST_F (CurveEditorTest, AppliedCurveOverlayFollowsDepth)
{
    // A curve flat at the bottom, so that at depth 0 the applied curve is the plot's top edge.
    editor.setCurve (DunmoCurve ({ { 0, 0, 0 }, { 1, 0, 0 } }));
    editor.setPlayhead (0.5f, 0.0f);
    // The picture at the starting depth of 1 is the reference for the others.
    const auto full = render (editor);

    // Depth 0.995 draws nothing extra, while 0.99 already does.
    editor.setDepth (0.995f);
    EXPECT_TRUE (differingPixels (render (editor), full).empty());

    editor.setDepth (0.99f);
    EXPECT_FALSE (differingPixels (render (editor), full).empty());

    editor.setDepth (0.0f);
    // At depth 0 the applied curve runs along the plot's top edge at y 16, so every difference
    // must fall in rows 14 to 17.
    const auto diff = differingPixels (render (editor), full);
    ASSERT_FALSE (diff.empty());

    std::set<int> columns;
    for (const auto& p : diff)
    {
        EXPECT_GE (p.y, 14) << p.toString();
        EXPECT_LE (p.y, 17) << p.toString();
        columns.insert (p.x);
    }

    // Dashes of 5 px with 4 px gaps along the whole width of the plot.
    EXPECT_LE (*columns.begin(), 19);
    EXPECT_GE (*columns.rbegin(), 512);
    // 5 px on in every 9 covers about 278 of the 500 columns, inside the range of 200 to 400.
    EXPECT_GT (columns.size(), 200u);
    EXPECT_LT (columns.size(), 400u);

    // The widest run of unchanged columns between dashes must be 2 to 5 px, close to the 4 px gap.
    int widestGap = 0;
    for (auto it = columns.begin(); std::next (it) != columns.end(); ++it)
        widestGap = std::max (widestGap, *std::next (it) - *it - 1);
    EXPECT_GE (widestGap, 2);
    EXPECT_LE (widestGap, 5);
}

TEST_F (CurveEditorTest, BendHandleIsAFindableDiamondThatLightsUnderTheMouse)
{
    // The largest difference among the three colour channels; alpha is left out.
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue())});
    };

    editor.setCurve (DunmoCurve (classic));
    // The handle's centre, rounded to a whole pixel; the handle belongs to classic's segment 0.
    const auto c = screen (0.275f, editor.getCurve().evaluate (0.275f)).roundToInt();
    ASSERT_EQ (editor.bendHandleAt (c.toFloat()), 0);

    // Filled 4 px out straight above, below and to the sides, beyond the 3 px half-side of the small
    // square it used to be; nothing of it at the corners of its bounding square.
    const auto tips = {juce::Point<int> (0, -4), {4, 0}, {0, 4}, {-4, 0}};
    const auto corners = {juce::Point<int> (5, -5), {5, 5}, {-5, 5}, {-5, -5}};

    // A tip within 24 levels of the muted colour counts as filled, and a corner more than 40 away
    // counts as empty.
    auto image = render (editor);
    for (const auto offset : tips)
        EXPECT_LE (distance (image.getPixelAt (c.x + offset.x, c.y + offset.y), Palette::muted), 24) << offset.toString();
    for (const auto offset : corners)
        EXPECT_GT (distance (image.getPixelAt (c.x + offset.x, c.y + offset.y), Palette::muted), 40) << offset.toString();

    // Under the mouse it grows and turns the highlight colour; its hit area stays 10 px.
    move (c.toFloat() + juce::Point<float> (0.0f, 9.5f));
    image = render (editor);
    // When lit, the tips reach 6 px and take the text colour.
    for (const auto offset : {juce::Point<int> (0, -6), {6, 0}, {0, 6}, {-6, 0}})
        EXPECT_LE (distance (image.getPixelAt (c.x + offset.x, c.y + offset.y), Palette::text), 24) << offset.toString();
    EXPECT_EQ (editor.bendHandleAt (c.toFloat() + juce::Point<float> (0.0f, 10.0f)), -1);
}

// Writes a picture of the component for the documentation when DUNMO_CURVE_EDITOR_SNAPSHOT names a file.
TEST_F (CurveEditorTest, Snapshot)
{
    // A relative name resolves against the current working directory.
    const auto* path = std::getenv ("DUNMO_CURVE_EDITOR_SNAPSHOT");
    if (path == nullptr)
        GTEST_SKIP() << "set DUNMO_CURVE_EDITOR_SNAPSHOT to write the picture";

    editor.setDepth (0.7f);
    // The playhead sits on the curve at phase 0.3.
    editor.setPlayhead (0.3f, editor.getCurve().evaluate (0.3f));
    // Hovering point 1 makes its hover state part of the picture.
    move (screen (0.55f, 1.0f));

    juce::Image image (juce::Image::ARGB, editorWidth, editorHeight, true);
    {
        juce::Graphics g (image);
        // The background colour is laid under the editor's paint so that the picture has it.
        g.fillAll (Palette::background);
        editor.paint (g);
    }

    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    // An existing file is removed first, because a file output stream opened on an existing file
    // writes at its end.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

//==============================================================================
namespace
{
// Five points, with bends on points 0 and 2. Inner points 1 to 3 sit at (0.2, 0.4), (0.4, 0.8) and
// (0.6, 0.5).
const std::vector<P> fivePoints { { 0.0f, 0.2f, 0.3f }, { 0.2f, 0.4f, 0.0f }, { 0.4f, 0.8f, -0.5f }, { 0.6f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
using Indices = DunmoCurveSelection::Indices;
// A left press with Alt, which makes a frame handle skew.
const auto leftAlt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
} // namespace

TEST_F (CurveEditorTest, MarqueeAndShiftClickSelectWithoutEditing)
{
    editor.setCurve (DunmoCurve (fivePoints));

    // The box spans phases 0.15 to 0.45 and levels 0.3 to 0.95. It takes in (0.2, 0.4) and (0.4,
    // 0.8) but not point 0 at phase 0.
    drag (screen (0.15f, 0.95f), screen (0.45f, 0.3f));
    EXPECT_EQ (editor.getSelection(), (Indices { 1, 2 }));

    // Shift adds a marquee's points and toggles a clicked one.
    drag (screen (0.55f, 0.6f), screen (0.65f, 0.4f), leftShift);
    EXPECT_EQ (editor.getSelection(), (Indices { 1, 2, 3 }));
    // A Shift-click on the selected point 1 takes it out of the selection.
    editor.mouseDown (event (screen (0.2f, 0.4f), leftShift));
    editor.mouseUp (event (screen (0.2f, 0.4f), {}));
    EXPECT_EQ (editor.getSelection(), (Indices { 2, 3 }));
    // The end point can be selected as well.
    editor.mouseDown (event (screen (1.0f, 1.0f), leftShift));
    editor.mouseUp (event (screen (1.0f, 1.0f), {}));
    EXPECT_EQ (editor.getSelection(), (Indices { 2, 3, 4 }));

    // A plain click on empty space clears it; a click on a point selects that one.
    editor.mouseDown (event (screen (0.8f, 0.1f), left));
    editor.mouseUp (event (screen (0.8f, 0.1f), {}));
    EXPECT_TRUE (editor.getSelection().empty());
    editor.mouseDown (event (screen (0.6f, 0.5f), left));
    editor.mouseUp (event (screen (0.6f, 0.5f), {}));
    EXPECT_EQ (editor.getSelection(), (Indices { 3 }));

    // Selecting never reports a curve change.
    EXPECT_TRUE (changes.empty());

    // Another curve of as many points keeps the selection; one of another size drops it.
    editor.setCurve (DunmoCurve (fivePoints));
    EXPECT_EQ (editor.getSelection(), (Indices { 3 }));
    editor.setCurve (DunmoCurve (classic));
    EXPECT_TRUE (editor.getSelection().empty());
}

TEST_F (CurveEditorTest, DraggingASelectedPointMovesTheGroupAsOneEdit)
{
    int edits = 0;
    editor.onNewEdit = [&] { ++edits; };

    // The grabbed point 1 and the selected point 2 move by the same offset. Free, the offset is
    // +0.1 each way. Aiming at (0.9, 0.9) asks for +0.7, +0.5, but point 2 may only reach 0.596,
    // before point 3 at 0.6, and level 1, so the group moves by +0.196, +0.2. Snapped, phase 0.27
    // rounds to 2/8 = 0.25 and level 0.42 to 0.4, an offset of +0.05, 0, which point 2 copies.
    const struct
    {
        const char* name;
        juce::Point<float> to;
        bool snap;
        std::vector<std::pair<float, float>> expected; // points 1 and 2
    } cases[] = {
        { "free", screen (0.3f, 0.5f), false, { { 0.3f, 0.5f }, { 0.5f, 0.9f } } },
        { "stops at the unselected neighbour, levels at the top", screen (0.9f, 0.9f), false, { { 0.396f, 0.6f }, { 0.596f, 1.0f } } },
        { "the grabbed point snaps, the other follows", screen (0.27f, 0.42f), true, { { 0.25f, 0.4f }, { 0.45f, 0.8f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCurve (DunmoCurve (fivePoints));
        // Points 1 and 2 are selected, on a grid of eighths.
        editor.setSelection ({ 1, 2 });
        editor.setGridDivisions (8);
        editor.setSnapToGrid (c.snap);
        changes.clear();
        edits = 0;

        editor.mouseDown (event (screen (0.2f, 0.4f), left));
        // A step half way splits the gesture into two drags, yet it must count as one edit.
        editor.mouseDrag (event ((screen (0.2f, 0.4f) + c.to) * 0.5f, left));
        editor.mouseDrag (event (c.to, left));
        editor.mouseUp (event (c.to, {}));

        EXPECT_EQ (edits, 1);
        const auto& points = editor.getCurve().points;
        ASSERT_EQ (points.size(), 5u);
        EXPECT_NEAR (points[1].x, c.expected[0].first, 1.0e-4f);
        EXPECT_NEAR (points[1].y, c.expected[0].second, 1.0e-4f);
        EXPECT_NEAR (points[2].x, c.expected[1].first, 1.0e-4f);
        EXPECT_NEAR (points[2].y, c.expected[1].second, 1.0e-4f);
        // Point 3 is not selected and must not move at all.
        EXPECT_EQ (points[3], fivePoints[3]);
        EXPECT_EQ (editor.getSelection(), (Indices { 1, 2 }));
    }
}

TEST_F (CurveEditorTest, FrameHandlesScaleInTimeAndLevelAndSkewWithAlt)
{
    // The selection {1, 2, 3} spans phases 0.2..0.6 and levels 0.4..0.8; its frame stands 14 px out.
    const auto topLeft = screen (0.2f, 0.8f), bottomRight = screen (0.6f, 0.4f);
    const auto middleY = (topLeft.y + bottomRight.y) * 0.5f;
    const auto middleX = (topLeft.x + bottomRight.x) * 0.5f;
    // The handles stand 14 px outside the frame at the middle of a side: the left and right ones
    // at the middle height, the top one at the middle width.
    const juce::Point<float> rightHandle { bottomRight.x + 14.0f, middleY }, leftHandle { topLeft.x - 14.0f, middleY };
    const juce::Point<float> topHandle { middleX, topLeft.y - 14.0f };
    // Pixel offsets for a change in phase or in level; level grows upward.
    const auto phase = [] (float p) { return juce::Point<float> (500.0f * p, 0.0f); };
    const auto level = [] (float l) { return juce::Point<float> (0.0f, -444.0f * l); };

    // Each scale keeps the opposite side fixed. Moving the right handle by -0.2 halves the 0.4
    // span around 0.2, giving 0.2, 0.3, 0.4. Moving the left one by -0.1 stretches the span to
    // 0.5, a factor of 1.25 around 0.6, giving 0.1, 0.35, 0.6. Alt lifts levels in proportion to
    // their distance from the left edge: 0, 0.1 and 0.2. Moving the top by -0.2 halves 0.4 around
    // level 0.4, giving 0.4, 0.6, 0.45.
    const struct
    {
        const char* name;
        juce::Point<float> from, by;
        juce::ModifierKeys mods;
        std::vector<std::pair<float, float>> expected; // points 1 to 3
    } cases[] = {
        { "right side halves the time around the left", rightHandle, phase (-0.2f), left, { { 0.2f, 0.4f }, { 0.3f, 0.8f }, { 0.4f, 0.5f } } },
        { "left side stretches around the right", leftHandle, phase (-0.1f), left, { { 0.1f, 0.4f }, { 0.35f, 0.8f }, { 0.6f, 0.5f } } },
        { "Alt on the right side tilts the levels", rightHandle, level (0.2f), leftAlt, { { 0.2f, 0.4f }, { 0.4f, 0.9f }, { 0.6f, 0.7f } } },
        { "top halves the levels above the bottom", topHandle, level (-0.2f), left, { { 0.2f, 0.4f }, { 0.4f, 0.6f }, { 0.6f, 0.45f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCurve (DunmoCurve (fivePoints));
        editor.setSelection ({ 1, 2, 3 });
        changes.clear();

        drag (c.from, c.from + c.by, c.mods);

        ASSERT_EQ (changes.size(), 1u);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (lastChange().points[i + 1].x, c.expected[i].first, 1.0e-4f) << "point " << i + 1;
            EXPECT_NEAR (lastChange().points[i + 1].y, c.expected[i].second, 1.0e-4f) << "point " << i + 1;
        }
        // The unselected end points 0 and 4 stay as they were.
        EXPECT_EQ (lastChange().points[0], fivePoints[0]);
        EXPECT_EQ (lastChange().points[4], fivePoints[4]);
    }
}

TEST_F (CurveEditorTest, PointMenuShapesThePointOrItsSelection)
{
    int edits = 0;
    editor.onNewEdit = [&] { ++edits; };
    editor.setCurve (DunmoCurve (fivePoints));

    // An unselected point: that point alone.
    rightClick (screen (0.2f, 0.4f));
    // Shape items are numbered from firstShapeItem by the shape's value. Point 2 keeps its curve
    // shape.
    choosePointMenuItem (DunmoCurvePointMenu::firstShapeItem + (int) DunmoSegmentShape::sine);
    EXPECT_EQ (editor.getCurve().points[1].shape, DunmoSegmentShape::sine);
    EXPECT_EQ (editor.getCurve().points[2].shape, DunmoSegmentShape::curve);
    EXPECT_EQ (edits, 1);
    EXPECT_EQ (changes.size(), 1u);

    // A point of the selection: all of it, the shape and count ticked where all agree.
    editor.setSelection ({ 1, 2 });
    rightClick (screen (0.4f, 0.8f));
    // Count items are numbered from firstCountItem by the count, here 8.
    choosePointMenuItem (DunmoCurvePointMenu::firstCountItem + 8);
    EXPECT_EQ (editor.getCurve().points[1].count, 8);
    EXPECT_EQ (editor.getCurve().points[2].count, 8);
    EXPECT_EQ (edits, 2);
    rightClick (screen (0.4f, 0.8f));
    // The true flag makes the iterator walk submenus as well.
    for (juce::PopupMenu::MenuItemIterator it (pointMenu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID == DunmoCurvePointMenu::firstCountItem + 8)
        {
            EXPECT_TRUE (item.isTicked);
        }
        else if (item.itemID >= DunmoCurvePointMenu::firstShapeItem && item.itemID < DunmoCurvePointMenu::firstCountItem)
        {
            EXPECT_FALSE (item.isTicked) << item.text; // sine and curve: no one shape
        }
    }

    // Choosing what is already there is no edit; nothing chosen neither.
    choosePointMenuItem (DunmoCurvePointMenu::firstCountItem + 8);
    // 0 is what the callback receives when nothing is chosen.
    choosePointMenuItem (0);
    EXPECT_EQ (edits, 2);

    // The end point cannot be deleted; its last segment has no shape.
    editor.setSelection ({});
    rightClick (screen (1.0f, 1.0f));
    // Only the top level is walked here; every item except separators must be greyed out.
    for (juce::PopupMenu::MenuItemIterator it (pointMenu); it.next();)
    {
        if (! it.getItem().isSeparator)
        {
            EXPECT_FALSE (it.getItem().isEnabled) << it.getItem().text;
        }
    }
}

TEST_F (CurveEditorTest, KeysTransformTheSelectionOrTheWholeCurveAsOneEditEach)
{
    using T = DunmoCurveTransforms;
    int edits = 0;
    juce::String notice;
    editor.onNewEdit = [&] { ++edits; };
    editor.onNotice = [&] (const juce::String& m) { notice = m; };
    editor.setGridDivisions (4);
    // Each case starts from these five points. The expected curves come from the transforms
    // themselves, so what is tested is which transform each key calls and with what arguments.
    const DunmoCurve start (fivePoints);

    // The results of doubled, quantised and shifted carry their curve in a member that is
    // dereferenced here. The grid of 4 gives the step for quantise and shift, and randomise gets
    // 4, 0.25 and seed 77.
    const struct
    {
        const char* name;
        Indices selection;
        juce::KeyPress key;
        DunmoCurve expected;
    } cases[] = {
        { "I inverts the selection", { 1 }, juce::KeyPress ('i'), T::inverted (start, Indices { 1 }) },
        { "I inverts the whole curve", {}, juce::KeyPress ('i'), T::inverted (start) },
        { "R reverses", {}, juce::KeyPress ('r'), T::reversed (start) },
        { "D doubles", {}, juce::KeyPress ('d'), *T::doubled (start).curve },
        { "Q quantises the selection", { 3 }, juce::KeyPress ('q'), *T::quantised (start, 4, Indices { 3 }).curve },
        { "Alt+Right shifts a grid step", {}, juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0), *T::shifted (start, 4, 1).curve },
        { "Ctrl+Left shifts back", {}, juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0), *T::shifted (start, 4, -1).curve },
        { "Shift+R randomises with the kept seed", { 1, 2 }, juce::KeyPress ('R', juce::ModifierKeys::shiftModifier, 0), T::randomised (start, 4, 0.25f, 77, Indices { 1, 2 }) },
        { "Delete removes the selection but the ends", { 0, 2, 3 }, juce::KeyPress (juce::KeyPress::deleteKey), DunmoCurve ({ fivePoints[0], fivePoints[1], fivePoints[4] }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor.setCurve (start);
        editor.setSelection (c.selection);
        // The seed is reset before each key so that the randomise case can be matched.
        editor.setNextRandomSeed (77);
        changes.clear();
        edits = 0;

        EXPECT_TRUE (press (c.key));

        ASSERT_EQ (changes.size(), 1u);
        EXPECT_EQ (edits, 1);
        EXPECT_EQ (lastChange().points, c.expected.points);
    }
    // The editor reports back the seed it used.
    EXPECT_EQ (editor.getLastRandomSeed(), 77);

    // Two presses are two edits.
    editor.setCurve (start);
    edits = 0;
    // Inverting twice restores the starting curve and counts as two edits.
    press (juce::KeyPress ('i'));
    press (juce::KeyPress ('i'));
    EXPECT_EQ (edits, 2);
    expectPoints (editor.getCurve(), start.points);

    // Ctrl+A selects all and Escape clears; with nothing selected Escape and Delete are not taken.
    EXPECT_TRUE (press (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (editor.getSelection(), DunmoCurveSelection::all (start));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (editor.getSelection().empty());
    // A key the editor does not take returns false and is left to the rest of the application;
    // undo is one such key.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));

    // A refused transform changes nothing and says why.
    std::vector<P> many;
    // 20 points alternating between levels 1 and 0.5 at phases i / 19; doubling them would pass
    // the 24-point cap.
    for (int i = 0; i < 20; ++i)
        many.push_back ({ (float) i / 19.0f, i % 2 == 0 ? 1.0f : 0.5f, 0.0f });
    editor.setCurve (DunmoCurve (many));
    changes.clear();
    press (juce::KeyPress ('d'));
    EXPECT_TRUE (changes.empty());
    EXPECT_TRUE (notice.contains ("24")) << notice;
}

TEST_F (CurveEditorTest, WheelStepsTheGridAndTheStatusFollowsTheDraggedPoint)
{
    std::vector<int> steps;
    std::vector<juce::String> status;
    editor.onGridWheel = [&] (int step) { steps.push_back (step); };
    editor.onStatus = [&] (const juce::String& s) { status.push_back (s); };

    // Only the vertical delta is set; its sign picks the step, +1 upward and -1 downward.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.15f;
    editor.mouseWheelMove (event (screen (0.5f, 0.5f), {}), wheel);
    wheel.deltaY = -0.15f;
    editor.mouseWheelMove (event (screen (0.5f, 0.5f), {}), wheel);
    EXPECT_EQ (steps, (std::vector<int> { 1, -1 }));

    editor.setGridDivisions (8);
    editor.setSnapToGrid (true);
    // Entering the component shows the editing hint.
    editor.mouseEnter (event (screen (0.5f, 0.5f), {}));
    ASSERT_FALSE (status.empty());
    EXPECT_TRUE (status.back().startsWith ("Edit:")) << status.back();

    // Point 1 goes to (0.37, 0.81). Its phase rounds to 3/8 on the grid of eighths and its level
    // to 0.8, as the status text shows.
    drag (screen (0.55f, 1.0f), screen (0.37f, 0.81f));
    EXPECT_TRUE (std::find (status.begin(), status.end(), "Edit: 3/8 (37.5 %) of the cycle, level 80 %") != status.end());
    // Released, it shows the hint again.
    EXPECT_TRUE (status.back().startsWith ("Edit:") && status.back().contains ("drag")) << status.back();

    // The click takes the keyboard focus for the keys.
    EXPECT_TRUE (editor.getWantsKeyboardFocus());
}

TEST_F (CurveEditorTest, AddingOrDeletingAPointKeepsTheSelectionOnItsPoints)
{
    editor.setCurve (DunmoCurve (fivePoints));
    editor.setSelection ({ 1, 2, 3 });

    // A double-click on a selected point deletes it; the others keep their selection.
    doubleClick (screen (0.4f, 0.8f));
    ASSERT_EQ (editor.getCurve().points.size(), 4u);
    // When point 2 goes, old index 3 moves down to 2, and the selection follows it.
    EXPECT_EQ (editor.getSelection(), (Indices { 1, 2 }));

    // With Shift held the clicks on empty space keep the selection, and the new point goes in before it.
    for (int clicks = 1; clicks <= 2; ++clicks)
    {
        // The presses hold Shift; the double-click event itself carries no modifiers.
        editor.mouseDown (event (screen (0.1f, 0.95f), leftShift, clicks));
        editor.mouseUp (event (screen (0.1f, 0.95f), {}, clicks));
    }
    editor.mouseDoubleClick (event (screen (0.1f, 0.95f), {}, 2));
    ASSERT_EQ (editor.getCurve().points.size(), 5u);
    // The new point at 0.1 comes before point 1, so every selected index rises by one.
    EXPECT_EQ (editor.getSelection(), (Indices { 2, 3 }));
    EXPECT_EQ (editor.getCurve().points[2], fivePoints[1]);
    EXPECT_EQ (editor.getCurve().points[3], fivePoints[3]);
}

TEST (CurveKeys, EachKeyGivesItsCommandAndModifiedLettersGiveNone)
{
    using C = DunmoCurveKeys::Command;
    const auto alt = juce::ModifierKeys::altModifier, shift = juce::ModifierKeys::shiftModifier, command = juce::ModifierKeys::commandModifier;

    // Backspace deletes just as Delete does, and a letter matches in upper case too. Adding Shift,
    // Alt or Command to a letter gives no command. An arrow needs Command or Alt.
    const struct
    {
        juce::KeyPress key;
        std::optional<C> expected;
    } cases[] = {
        { juce::KeyPress (juce::KeyPress::backspaceKey), C::deleteSelection },
        { juce::KeyPress ('Q'), C::quantise },
        { juce::KeyPress ('R', shift, 0), C::randomise },
        { juce::KeyPress (juce::KeyPress::rightKey, command, 0), C::shiftRight },
        { juce::KeyPress (juce::KeyPress::leftKey, shift, 0), std::nullopt },
        { juce::KeyPress (juce::KeyPress::leftKey), std::nullopt },
        { juce::KeyPress ('a', command | shift, 0), std::nullopt },
        { juce::KeyPress ('i', alt, 0), std::nullopt },
        { juce::KeyPress ('d', command, 0), std::nullopt },
        { juce::KeyPress ('I', shift, 0), std::nullopt },
    };

    // commandFor returns no value for a key that has no command.
    for (const auto& c : cases)
        EXPECT_EQ (DunmoCurveKeys::commandFor (c.key), c.expected) << c.key.getTextDescription();

    // The key a menu shows for each command gives that command back.
    for (int i = 0; i <= (int) C::quantise; ++i)
        EXPECT_EQ (DunmoCurveKeys::commandFor (DunmoCurveKeys::keyFor ((C) i)), (C) i) << i;
}
