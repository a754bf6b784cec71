/*
 * Drives a real processor and its editor without a display to check the window. It covers the
 * layout at fixed sizes, painting against the directly drawn backdrop, the preset, rate and curve
 * controls, the trigger, band and detector modes, the latency readout, curve capture, the meters,
 * the bypass lamp, parameter attachments in both directions, and accessibility and focus order.
 * Most tests change the processor or a parameter and then call the editor's timerCallback() by
 * hand, because the window shows what it read on its tick. Controls are reached through
 * VelmoDunmoEditorTestAccess and repaints through RepaintCounter, while a global TemporaryHome
 * keeps the settings file away from the user's home.
 */
#include "EditorTestSupport.h"
#include "editor/DunmoShapeMenu.h"
#include "ProcessorTestAccess.h"

#include "core/ParamIDs.h"
#include "curve/FactoryCurves.h"
#include "look/Palette.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

using editortest::EditorTest;
using editortest::RepaintCounter;

namespace
{
// Registering the environment during static initialisation makes gtest run its SetUp before the
// first test, so every EditorTest already sees the temporary home. gtest owns the object from then
// on.
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new editortest::TemporaryHome);

// The point counts must match first: ASSERT_EQ leaves only this helper, so a size mismatch skips
// the per-point checks. Each x, y and bend is then compared within the few ULPs that
// EXPECT_FLOAT_EQ allows.
void expectSameCurve (const DunmoCurve& actual, const DunmoCurve& expected)
{
    ASSERT_EQ (actual.points.size(), expected.points.size());
    for (size_t i = 0; i < actual.points.size(); ++i)
    {
        EXPECT_FLOAT_EQ (actual.points[i].x, expected.points[i].x) << "point " << i;
        EXPECT_FLOAT_EQ (actual.points[i].y, expected.points[i].y) << "point " << i;
        EXPECT_FLOAT_EQ (actual.points[i].bend, expected.points[i].bend) << "point " << i;
    }
}

// One expected rectangle for a named control or backdrop panel at one window size, in window
// coordinates as VelmoDunmoEditorTestAccess::bounds returns them.
struct LayoutCase
{
    int width, height;
    const char* name;
    juce::Rectangle<int> expected;
};
} // namespace

//==============================================================================
TEST_F (EditorTest, LayoutAtDefaultMaximumAndMinimumSizes)
{
    openEditor();
    // A new editor opens at 1100 by 640, and the constrainer allows sizes from 960 by 600 up to
    // 1800 by 1100.
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 640);
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->getConstrainer(), nullptr);
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 960);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 600);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 1800);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 1100);

    // Worked from the table: at 1800 by 1100 the middle and right columns move right by the 700
    // extra pixels (depth from x 619 to 1319, DETECTOR from 836 to 1536). The output meters grow
    // by the 460 extra pixels of height (494 to 954 tall). At 960 by 600 the same columns move
    // left by 140 (DETECTOR 836 to 696). The language switch stays centred with its top 20 pixels
    // above the bottom edge: 520 + 30 = 550 at width 1100, and 870 + 30 = 900 at width 1800.
    const LayoutCase cases[] = {
        {1100, 640, "language", {520, 620, 60, 17}},
        {1100, 640, "bypassToggle", {958, 26, 110, 38}},
        {1100, 640, "vuArc", {864, 28, 92, 34}},
        {1100, 640, "curveLabel", {32, 90, 52, 30}},
        {1100, 640, "prevButton", {90, 90, 28, 30}},
        {1100, 640, "presetBox", {122, 90, 200, 30}},
        {1100, 640, "nextButton", {326, 90, 28, 30}},
        {1100, 640, "rateMode", {378, 90, 56, 30}},
        {1100, 640, "rateBox", {440, 90, 110, 30}},
        {1100, 640, "freeLength", {440, 90, 110, 30}},
        {1100, 640, "slotLabel", {32, 126, 52, 26}},
        {1100, 640, "slot 1", {90, 126, 44, 26}},
        {1100, 640, "slot 8", {426, 126, 44, 26}},
        {1100, 640, "curveEditor", {32, 216, 536, 370}},
        {1100, 640, "EDIT", {32, 158, 52, 24}},
        {1100, 640, "CAPTURE", {172, 186, 80, 24}},
        {1100, 640, "statusLine", {32, 588, 536, 16}},
        {1100, 640, "depth", {619, 108, 70, 88}},
        {1100, 640, "depth caption", {598, 92, 113, 16}},
        {1100, 640, "mix", {736, 108, 70, 88}},
        {1100, 640, "smooth", {853, 108, 70, 88}},
        {1100, 640, "nudge", {619, 216, 70, 88}},
        {1100, 640, "nudge caption", {598, 200, 113, 16}},
        {1100, 640, "spread", {736, 216, 70, 88}},
        {1100, 640, "bpm", {853, 216, 70, 88}},
        {1100, 640, "triggerCaption", {596, 334, 236, 16}},
        {1100, 640, "DETECTOR", {836, 334, 112, 16}},
        {1100, 640, "SYNC", {596, 350, 104, 30}},
        {1100, 640, "MIDI", {596, 384, 104, 30}},
        {1100, 640, "AUDIO", {596, 418, 104, 30}},
        {1100, 640, "swing", {718, 368, 60, 78}},
        {1100, 640, "swing caption", {710, 352, 76, 16}},
        {1100, 640, "midiNote", {798, 368, 60, 78}},
        {1100, 640, "midiNote caption", {790, 352, 76, 16}},
        {1100, 640, "threshold", {878, 368, 60, 78}},
        {1100, 640, "threshold caption", {870, 352, 76, 16}},
        {1100, 640, "modeHintLabel", {598, 449, 348, 32}},
        {1100, 640, "bandCaption", {596, 486, 248, 16}},
        {1100, 640, "stereoCaption", {844, 486, 104, 16}},
        {1100, 640, "L/R", {844, 502, 104, 30}},
        {1100, 640, "MID", {844, 536, 104, 30}},
        {1100, 640, "SIDE", {844, 570, 104, 30}},
        {1100, 640, "FULL", {596, 502, 104, 30}},
        {1100, 640, "LOW", {596, 536, 104, 30}},
        {1100, 640, "HIGH", {596, 570, 104, 30}},
        {1100, 640, "crossover", {738, 520, 60, 78}},
        {1100, 640, "crossover caption", {710, 504, 116, 16}},
        {1100, 640, "outputCaption", {976, 584, 92, 20}},
        {1100, 640, "ladderMeter", {976, 90, 16, 494}},
        {1100, 640, "outputTrimSlider", {992, 90, 76, 494}},
        {1100, 640, "headerPanel", {22, 18, 1056, 54}},
        {1100, 640, "curvePanel", {22, 80, 556, 534}},
        {1100, 640, "knobPanel", {586, 80, 372, 236}},
        {1100, 640, "modePanel", {586, 324, 372, 290}},
        {1100, 640, "outputPanel", {966, 80, 112, 534}},
        {1100, 640, "titleArea", {32, 26, 410, 38}},

        // The detector's panel has the knob panel's place: a caption, then four columns of two rows.
        {1100, 640, "detectorCaption", {596, 90, 352, 16}},
        {1100, 640, "lowCut", {609, 124, 62, 80}},
        {1100, 640, "lowCut caption", {598, 108, 84, 16}},
        {1100, 640, "highCut", {697, 124, 62, 80}},
        {1100, 640, "hold", {785, 124, 62, 80}},
        {1100, 640, "LISTEN", {862, 149, 84, 30}},
        {1100, 640, "lookahead", {609, 224, 62, 80}},
        {1100, 640, "lookahead caption", {598, 208, 84, 16}},
        {1100, 640, "latencyCaption", {686, 208, 84, 16}},
        {1100, 640, "latency", {686, 237, 84, 36}},
        {1100, 640, "midiOut", {785, 224, 62, 80}},
        {1100, 640, "DELTA", {862, 249, 84, 30}},

        // The middle column keeps its controls and moves right; the curve editor and output grow.
        // Wide enough, the curve's tool bar takes one row.
        {1800, 1100, "curveEditor", {32, 188, 1236, 858}},
        {960, 600, "EDIT", {32, 158, 52, 24}},
        {960, 600, "PAINT", {200, 158, 52, 24}},
        {960, 600, "gridBox", {32, 186, 72, 24}},
        {960, 600, "CAPTURE", {172, 186, 80, 24}},
        {1800, 1100, "slot 8", {426, 126, 44, 26}},
        {1800, 1100, "depth", {1319, 108, 70, 88}},
        {1800, 1100, "SYNC", {1296, 350, 104, 30}},
        {1800, 1100, "DETECTOR", {1536, 334, 112, 16}},
        {1800, 1100, "lowCut", {1309, 124, 62, 80}},
        {1800, 1100, "latency", {1386, 237, 84, 36}},
        {1800, 1100, "DELTA", {1562, 249, 84, 30}},
        {1800, 1100, "HIGH", {1296, 570, 104, 30}},
        {1800, 1100, "crossover", {1438, 520, 60, 78}},
        {1800, 1100, "SIDE", {1544, 570, 104, 30}},
        {1800, 1100, "rateBox", {440, 90, 110, 30}},
        {1800, 1100, "ladderMeter", {1676, 90, 16, 954}},
        {1800, 1100, "outputTrimSlider", {1692, 90, 76, 954}},
        {1800, 1100, "modePanel", {1286, 324, 372, 750}},
        {1800, 1100, "language", {870, 1080, 60, 17}},

        // At the minimum height the band row is squeezed and the crossover knob hits its minimum.
        // The slot buttons narrow to fit beside their caption.
        {960, 600, "slot 1", {90, 126, 38, 26}},
        {960, 600, "slot 8", {384, 126, 38, 26}},
        {960, 600, "FULL", {456, 502, 104, 18}},
        {960, 600, "LOW", {456, 524, 104, 18}},
        {960, 600, "HIGH", {456, 546, 104, 18}},
        {960, 600, "crossover", {600, 512, 56, 58}},
        {960, 600, "crossover caption", {570, 496, 116, 16}},
        {960, 600, "SIDE", {704, 546, 104, 18}},
        {960, 600, "DETECTOR", {696, 334, 112, 16}},
        {960, 600, "DELTA", {722, 249, 84, 30}},
    };

    // Slots step by their width plus four pixels: 44 wide at 1100 by 640 puts slot 8 at 90 + 7 ×
    // 48 = 426, and 38 wide at 960 by 600 puts it at 90 + 7 × 42 = 384. At 1800 by 1100 the
    // single-row tool bar lifts the curve editor from y 216 to 188, the same 28 pixels that
    // separate the two tool rows at 158 and 186. The editor also gains the 700 extra pixels of
    // width, 536 to 1236.
    for (const auto& c : cases)
    {
        // Setting the size each case already has changes nothing, so only the first case after a
        // size change triggers a new layout.
        editor->setSize (c.width, c.height);
        EXPECT_EQ (access->bounds (c.name), c.expected) << c.name << " at " << c.width << " x " << c.height;
    }

    editor->setSize (1100, 640);
    // A knob's value box spans its whole width: 70 for depth and 60 for the MIDI note at the
    // default size, and 56 for the crossover at the minimum. These match the widths of their
    // bounds in the table.
    EXPECT_EQ (access->depth().slider.getTextBoxWidth(), 70);
    EXPECT_EQ (access->midiNote().slider.getTextBoxWidth(), 60);
    editor->setSize (960, 600);
    EXPECT_EQ (access->crossover().slider.getTextBoxWidth(), 56);
}

TEST_F (EditorTest, CreatedByTheProcessorAndPaintsItsWindow)
{
    // createEditor returns a new editor that the unique_ptr now owns. The cast checks that the
    // processor builds this plugin's editor class.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* real = dynamic_cast<VelmoDunmoEditor*> (created.get());
    ASSERT_NE (real, nullptr);

    // The snapshot renders the editor and all of its children at its current default size.
    const auto image = real->createComponentSnapshot (real->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1100);
    // The chassis is painted: the window centre is neither transparent nor pure black.
    const auto centre = image.getPixelAt (550, 10);
    EXPECT_GT (centre.getAlpha(), 0);
    EXPECT_GT (centre.getBrightness(), 0.0f);
}

TEST_F (EditorTest, PaintDrawsTheBackdropOfTheCurrentSize)
{
    openEditor();
    // Calls only the editor's own paint(), so no child control covers the backdrop. Like
    // directBackdrop, it paints into a cleared ARGB image, so both images start transparent.
    const auto paintOwn = [this]
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    };
    // Counts every pixel whose colours differ exactly, with no tolerance. Any deviation from the
    // directly drawn backdrop shows up in the count.
    const auto countDifferences = [] (const juce::Image& a, const juce::Image& b)
    {
        int differences = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differences += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differences;
    };

    // Painted twice per size: the second paint must not show a backdrop of another size.
    for (const auto& size : {juce::Point<int> (1100, 640), juce::Point<int> (1300, 700), juce::Point<int> (1300, 700), juce::Point<int> (960, 600)})
    {
        // The 1300 by 700 size appears twice in a row, so its second pass paints again at an
        // unchanged size.
        editor->setSize (size.x, size.y);
        EXPECT_EQ (countDifferences (paintOwn(), access->directBackdrop()), 0) << size.x << " x " << size.y;
    }
}

//==============================================================================
TEST_F (EditorTest, CurveEditsBecomeTheCustomPresetAndStayInTheEditor)
{
    openEditor();
    // The first tick lets the box show the factory curve that a new processor starts on.
    editor->timerCallback();
    EXPECT_EQ (access->presetBox().getText(), factoryCurveName (0));

    auto edited = DunmoCurve::fromFactory (0);
    // Changes one point's level so that the curve is an edit of factory curve 0 rather than the
    // factory curve itself.
    edited.points[1].y = 0.5f;
    // What the curve editor does after a drag: keep its own copy, then report it.
    access->curveEditor().setCurve (edited);
    ASSERT_TRUE (access->curveEditor().onCurveChanged);
    // Reports the curve the editor holds, not the local copy, as a drag would. The slot then
    // receives exactly what the curve editor shows.
    access->curveEditor().onCurveChanged (access->curveEditor().getCurve());

    // The edit is stored in the processor's slot under the custom index, and the box switches to
    // its Custom item without waiting for a tick.
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), customPresetIndex);
    expectSameCurve (processor.getCurveSlots().getCurve(), edited);
    EXPECT_EQ (access->presetBox().getSelectedId(), customItemId);
    EXPECT_EQ (access->presetBox().getText(), "Custom");

    // Picking "Custom" by hand loads nothing.
    const auto version = processor.getCurveSlots().getLatestVersion();
    access->presetBox().setSelectedId (customItemId, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurveSlots().getLatestVersion(), version);

    // A later tick must keep both the Custom text and the curve editor's edited copy, rather than
    // reloading factory curve 0.
    editor->timerCallback();
    EXPECT_EQ (access->presetBox().getText(), "Custom");
    expectSameCurve (access->curveEditor().getCurve(), edited);
}

TEST_F (EditorTest, PresetBoxLoadsTheChosenFactoryCurve)
{
    openEditor();
    // Item ids are the factory index plus two: id 6 loads factory curve 4. It must reach both the
    // processor and the curve editor at once, with no tick in between.
    access->presetBox().setSelectedId (4 + 2, juce::sendNotificationSync);

    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 4);
    expectSameCurve (processor.getCurveSlots().getCurve(), DunmoCurve::fromFactory (4));
    expectSameCurve (access->curveEditor().getCurve(), DunmoCurve::fromFactory (4));
}

TEST_F (EditorTest, PreviousAndNextStepThroughTheFactoryCurves)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();
    // Stepping wraps over the ten factory curves, 0 to 9: next from 9 gives 0 and previous from 0
    // gives 9. From Custom, or from any index outside 0 to 9, next starts at 0 and previous at 9.
    const struct
    {
        int start, delta, expected;
    } cases[] = {
        {customPresetIndex, 1, 0},
        {customPresetIndex, -1, 9},
        {0, -1, 9},
        {0, 1, 1},
        {9, 1, 0},
        {9, -1, 8},
        // Only a foreign state holds these; they step like Custom and must not overflow.
        {intMax, 1, 0},
        {intMax, -1, 9},
        {intMin, 1, 0},
        {intMin, -1, 9},
    };

    openEditor();
    for (const auto& c : cases)
    {
        // Each case first loads factory curve 5's points under its start index, so the curve that
        // is stepped to has to replace them. The tick lets the editor see the start index before
        // the click.
        processor.getCurveSlots().setCurve (DunmoCurve::fromFactory (5), c.start);
        editor->timerCallback();

        // The button's onClick is called directly; the test simulates no mouse event.
        auto& button = c.delta > 0 ? access->nextButton() : access->prevButton();
        ASSERT_TRUE (button.onClick);
        button.onClick();

        const auto where = juce::String (c.start) + (c.delta > 0 ? " >" : " <");
        EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), c.expected) << where;
        expectSameCurve (processor.getCurveSlots().getCurve(), DunmoCurve::fromFactory (c.expected));
        expectSameCurve (access->curveEditor().getCurve(), DunmoCurve::fromFactory (c.expected));
        // The box's text is checked against the factory name without a tick, so the click updates
        // the box itself.
        EXPECT_EQ (access->presetBox().getText(), factoryCurveName (c.expected)) << where;
    }
}

TEST_F (EditorTest, PresetBoxShowsAnyRestoredIndex)
{
    // Negative indices show Custom, indices 0 to 9 show their factory name, and 10 or more leave
    // the box with no text. The extremes of int must not overflow on the way to the box.
    const struct
    {
        int presetIndex;
        const char* text;
    } cases[] = {
        {-1, "Custom"},
        {-7, "Custom"},
        {9, nullptr},
        {10, ""},
        {std::numeric_limits<int>::max(), ""},
        {std::numeric_limits<int>::min(), "Custom"},
    };

    openEditor();
    for (const auto& c : cases)
    {
        // Writes the index straight into the processor, as a restored foreign state could, without
        // loading any curve. Only the box's text is checked.
        VelmoDunmoProcessorTestAccess::setPresetIndex (processor, c.presetIndex);
        editor->timerCallback();
        const auto expected = c.text != nullptr ? juce::String (c.text) : factoryCurveName (c.presetIndex);
        EXPECT_EQ (access->presetBox().getText(), expected) << c.presetIndex;
    }
}

TEST_F (EditorTest, RestoredStateReachesTheEditorWithinOneTick)
{
    // A separate processor is used only to produce two state blobs: factory curve 3 stored under
    // index 3, then factory curve 7 with one point lowered and stored as custom.
    VelmoDunmoProcessor source;
    source.getCurveSlots().setCurve (DunmoCurve::fromFactory (3), 3);
    juce::MemoryBlock factoryState;
    source.getStateInformation (factoryState);

    auto custom = DunmoCurve::fromFactory (7);
    custom.points[1].y = 0.25f;
    source.getCurveSlots().setCurve (custom, customPresetIndex);
    juce::MemoryBlock customState;
    source.getStateInformation (customState);

    openEditor();
    // An initial tick, so the editor has already read the starting state and each restore below
    // arrives as a change.
    editor->timerCallback();

    // Each restore is followed by exactly one tick, which must carry both the curve and the box's
    // text into the window.
    processor.setStateInformation (factoryState.getData(), (int) factoryState.getSize());
    editor->timerCallback();
    expectSameCurve (access->curveEditor().getCurve(), DunmoCurve::fromFactory (3));
    EXPECT_EQ (access->presetBox().getText(), factoryCurveName (3));

    processor.setStateInformation (customState.getData(), (int) customState.getSize());
    editor->timerCallback();
    expectSameCurve (access->curveEditor().getCurve(), custom);
    EXPECT_EQ (access->presetBox().getText(), "Custom");
}

//==============================================================================
TEST_F (EditorTest, ModeControlsFollowTriggerAndBand)
{
    // The expected hint for each trigger value, indexed 0 for Sync, 1 for MIDI and 2 for Audio, as
    // the pill checks below map them.
    const char* const hints[] = {
        "SYNC: la curva sigue el tempo y la posicion del DAW.",
        "MIDI: cada nota dispara la curva una vez. Mandale las notas del kick.",
        "AUDIO: detecta el kick en el sidechain del plugin (o en la entrada si no esta activo).",
    };

    openEditor();
    // All nine trigger and band pairs are visited. Each one is set through the host path and then
    // read by the window on a single tick.
    for (int trigger = 0; trigger < 3; ++trigger)
        for (int band = 0; band < 3; ++band)
        {
            setParameter (ParamIDs::trigger, (float) trigger);
            setParameter (ParamIDs::band, (float) band);
            editor->timerCallback();

            SCOPED_TRACE ("trigger " + std::to_string (trigger) + ", band " + std::to_string (band));
            EXPECT_EQ (access->sync().getToggleState(), trigger == 0);
            EXPECT_EQ (access->midi().getToggleState(), trigger == 1);
            EXPECT_EQ (access->audio().getToggleState(), trigger == 2);
            EXPECT_EQ (access->full().getToggleState(), band == 0);
            EXPECT_EQ (access->low().getToggleState(), band == 1);
            EXPECT_EQ (access->high().getToggleState(), band == 2);

            // The MIDI note is live only in MIDI mode, the threshold and detector knobs only in
            // Audio, the crossover in any band except Full, and the lookahead always. An inactive
            // knob disables its slider and drops both slider and caption to alpha 0.4, while the
            // caption itself stays enabled.
            const struct
            {
                VelmoDunmoEditorTestAccess::Knob& knob;
                bool active;
            } knobs[] = {{access->midiNote(), trigger == 1}, {access->threshold(), trigger == 2}, {access->crossover(), band != 0},
                         {access->lowCut(), trigger == 2}, {access->highCut(), trigger == 2}, {access->hold(), trigger == 2},
                         {access->midiOut(), trigger == 2}, {access->lookahead(), true}};
            for (const auto& k : knobs)
            {
                EXPECT_EQ (k.knob.slider.isEnabled(), k.active) << k.knob.label.getText();
                EXPECT_FLOAT_EQ (k.knob.slider.getAlpha(), k.active ? 1.0f : 0.4f) << k.knob.label.getText();
                EXPECT_FLOAT_EQ (k.knob.label.getAlpha(), k.active ? 1.0f : 0.4f) << k.knob.label.getText();
                EXPECT_TRUE (k.knob.label.isEnabled()) << k.knob.label.getText();
            }

            // Listen hears the detector, which runs in Audio mode only; delta works in every mode.
            EXPECT_EQ (access->listen().isEnabled(), trigger == 2);
            EXPECT_FLOAT_EQ (access->listen().getAlpha(), trigger == 2 ? 1.0f : 0.4f);
            // The source pill follows the same rule as listen: it is enabled in Audio mode only.
            EXPECT_EQ (access->triggerSource().isEnabled(), trigger == 2);
            EXPECT_TRUE (access->delta().isEnabled());

            EXPECT_EQ (access->modeHint().getText(), hints[trigger]);
        }
}

TEST_F (EditorTest, DetectorPanelOpensFromTheTriggerAreaInPlaceOfTheKnobs)
{
    openEditor();
    editor->timerCallback();
    auto& a = *access;
    // The knob panel's sliders and some of its captions, which the detector panel replaces while
    // it is open.
    const std::vector<juce::Component*> knobs = {&a.depth().slider, &a.mix().slider, &a.smooth().slider, &a.nudge().slider, &a.spread().slider, &a.bpm().slider, &a.depth().label, &a.bpm().label};
    // The detector panel's controls, which are shown only while the panel is open.
    const std::vector<juce::Component*> panel = {&a.lowCut().slider, &a.highCut().slider, &a.hold().slider, &a.lookahead().slider, &a.midiOut().slider,
                                                 &a.lowCut().label, &a.midiOut().label, &a.listen(), &a.delta(), &a.latency(),
                                                 &a.triggerSource()};
    // Checks the detector pill's light together with which of the two groups is actually visible
    // up through the panel chain.
    const auto expectOpen = [&] (bool open, const char* where)
    {
        SCOPED_TRACE (where);
        EXPECT_EQ (a.detector().getToggleState(), open);
        for (auto* c : knobs)
            EXPECT_EQ (a.shown (*c), !open) << c->getTitle();
        for (auto* c : panel)
            EXPECT_EQ (a.shown (*c), open) << c->getTitle();
    };

    expectOpen (false, "a new window");
    // The pill does not toggle itself on a click. Its light follows the open flag that the editor
    // sets in onClick.
    EXPECT_FALSE (a.detector().getClickingTogglesState());
    a.detector().onClick();
    expectOpen (true, "opened");
    // A tick after opening by hand must not close the panel again.
    editor->timerCallback();
    expectOpen (true, "a tick later");
    a.detector().onClick();
    expectOpen (false, "closed");

    // Listen (heard in Audio mode only) or delta turned on from outside replaces the sound, so the
    // panel opens to show its lit pill; closed by hand, it stays closed while they stay on.
    const struct
    {
        int trigger;
        juce::String id;
        bool opens;
    } cases[] = {{2, ParamIDs::listen, true}, {0, ParamIDs::listen, false}, {0, ParamIDs::delta, true}, {2, ParamIDs::delta, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " in trigger mode " + juce::String (c.trigger));
        // The trigger mode is set and ticked first, so the listen or delta change arrives on its
        // own tick.
        setParameter (ParamIDs::trigger, (float) c.trigger);
        editor->timerCallback();
        setParameter (c.id, 1.0f);
        editor->timerCallback();
        EXPECT_EQ (a.detector().getToggleState(), c.opens);
        // Closes the panel by hand where it opened. The tick that follows, with the parameter
        // still on, must leave it closed.
        if (c.opens)
            a.detector().onClick();
        editor->timerCallback();
        expectOpen (false, "closed by hand");
        // Switching the parameter off and ticking lets the next case start with both listen and
        // delta off and the panel closed.
        setParameter (c.id, 0.0f);
        editor->timerCallback();
    }

    // A window opened on a state with delta on shows the panel from its first tick.
    setParameter (ParamIDs::delta, 1.0f);
    // Destroys the access object and the editor, while the processor keeps delta on. The fixture's
    // own TearDown runs again after the test and disposes of the second editor.
    EditorTest::TearDown();
    openEditor();
    editor->timerCallback();
    EXPECT_TRUE (access->detector().getToggleState());
    EXPECT_TRUE (access->shown (access->delta()));
    EXPECT_TRUE (access->delta().getToggleState());
}

TEST_F (EditorTest, LatencyShowsWhatTheProcessorReportsAndRepaintsOnlyOnAChange)
{
    openEditor();
    // Opens the detector panel so that the latency label is shown.
    access->detector().onClick();
    auto& label = access->latency();
    // Counts the label's repaint requests, which the checks below compare with changes of its
    // text.
    auto& repaints = RepaintCounter::on (label);
    const auto font = editor->getLookAndFeel().getLabelFont (label);
    // The text area left inside the label's border. Every line of the readout has to fit inside
    // it.
    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    // The processor reports the lookahead in samples at its rate; before the host prepares it
    // there is no rate to turn them into milliseconds.
    const struct
    {
        int samples;
        double sampleRate;
        const char* text;
    } cases[] = {
        {0, 0.0, "0 smp"},
        {240, 0.0, "240 smp"},
        {240, 48000.0, "240 smp\n5.0 ms"},
        {221, 44100.0, "221 smp\n5.0 ms"},
        {1920, 192000.0, "1920 smp\n10.0 ms"},
        {0, 48000.0, "0 smp\n0.0 ms"},
    };
    // Remembers the text last displayed, so that each case expects a repaint exactly when its text
    // differs from the previous one.
    juce::String shown = label.getText();
    for (const auto& c : cases)
    {
        // The buffer size of 512 plays no part in the readout; only the rate and the reported
        // latency do.
        processor.setRateAndBufferSizeDetails (c.sampleRate, 512);
        processor.setLatencySamples (c.samples);
        repaints.areas.clear();
        editor->timerCallback();

        SCOPED_TRACE (c.text);
        EXPECT_EQ (label.getText(), c.text);
        EXPECT_EQ (repaints.count() > 0, label.getText() != shown);
        shown = label.getText();

        const auto lines = juce::StringArray::fromLines (label.getText());
        // The lines' total height and each line's width must fit inside the text area, so the
        // two-line form is never clipped.
        EXPECT_LE ((float) lines.size() * font.getHeight(), (float) textArea.getHeight());
        for (const auto& line : lines)
            EXPECT_LE (font.getStringWidthFloat (line), (float) textArea.getWidth()) << line;
    }

    repaints.areas.clear();
    // A tick with neither the rate nor the latency changed must not repaint the label.
    editor->timerCallback();
    EXPECT_EQ (repaints.count(), 0);
}

TEST_F (EditorTest, CaptureButtonArmsCancelsAndTakesTheCycleAsOneUndoStep)
{
    // Sets the rate details before prepareToPlay, as a host does, so the processor runs at 44.1
    // kHz.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.prepareToPlay (44100.0, 512);
    openEditor();
    auto& bar = access->toolBar();
    auto& capture = processor.getCurveCapture();

    // onCapture toggles: the first call arms the capture, which then waits, and the second cancels
    // it back to idle.
    bar.onCapture();
    EXPECT_EQ (capture.getState(), DunmoCurveCapture::State::waiting);
    bar.onCapture();
    EXPECT_EQ (capture.getState(), DunmoCurveCapture::State::idle);

    // A kick at the start of every beat, Sync on the plug-in's own tempo: the cycle recorded on the
    // audio thread becomes the edited slot's curve on the next tick, dipping at the start.
    bar.onCapture();
    const auto before = processor.getCurveSlots().getSnapshot();
    // Four channels, of which only 0 and 1 carry the kick. The loop stops once the capture is
    // done, or after 300 blocks of 512, that is 153600 samples, about 3.5 s or some seven beats.
    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    for (int block = 0, sample = 0; block < 300 && capture.getState() != DunmoCurveCapture::State::done; ++block)
    {
        buffer.clear();
        for (int i = 0; i < 512; ++i, ++sample)
        {
            // 60 / 128 s × 44100 Hz = 20671.9 samples, rounded to 20672.
            const auto inBeat = sample % 20672; // a beat at 128 BPM
            // sin(0.01 n) repeats every 2π / 0.01 ≈ 628 samples, about 70 Hz at 44.1 kHz. It peaks
            // at 0.9 and fades linearly to silence by sample 4000, about 91 ms into each beat.
            const auto kick = inBeat < 4000 ? 0.9f * std::sin (0.01f * (float) inBeat) * (1.0f - (float) inBeat / 4000.0f) : 0.0f;
            buffer.setSample (0, i, kick);
            buffer.setSample (1, i, kick);
        }
        processor.processBlock (buffer, midi);
    }
    ASSERT_EQ (capture.getState(), DunmoCurveCapture::State::done);

    // The capture is only done so far; this tick moves the recorded cycle into the slot, and the
    // capture returns to idle.
    editor->timerCallback();
    EXPECT_EQ (capture.getState(), DunmoCurveCapture::State::idle);
    const auto captured = processor.getCurveSlots().getSnapshot();
    EXPECT_NE (captured.version, before.version);
    EXPECT_EQ (captured.presetIndex, customPresetIndex);
    // The captured curve dips below half level at 2 % of the cycle and is back above 0.9 by 60 %,
    // following the kick's envelope.
    EXPECT_LT (captured.curve.evaluate (0.02f), 0.5f);
    EXPECT_GT (captured.curve.evaluate (0.6f), 0.9f);
    // A single undo restores the exact earlier points, so the capture was recorded as one undo
    // step.
    EXPECT_TRUE (access->curveActions().undo());
    EXPECT_EQ (processor.getCurveSlots().getSnapshot().curve.points, before.curve.points);
}

TEST_F (EditorTest, LatencyFollowsTheLookaheadThroughTheProcessor)
{
    // As a host does it: the rate first, then prepare.
    const auto prepare = [this] (double sampleRate)
    {
        // Rate first, then prepare, so that the processor can work out the lookahead's sample
        // count at the new rate.
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);
    };
    prepare (48000.0);
    openEditor();
    // Opens the detector panel so that the latency readout is shown.
    access->detector().onClick();
    auto& knob = access->lookahead().slider;

    // The user's knob, the host's parameter and a new rate each reach the readout only through the
    // latency the processor reports, read on the editor's tick.
    const struct
    {
        const char* step;
        std::function<void()> apply;
        const char* text;
    } steps[] = {
        {"knob to 5 ms", [&] { knob.setValue (5.0, juce::sendNotificationSync); }, "240 smp\n5.0 ms"},
        {"host back to 0", [&] { setParameter (ParamIDs::lookahead, 0.0f); }, "0 smp\n0.0 ms"},
        {"host to 5 ms", [&] { setParameter (ParamIDs::lookahead, 5.0f); }, "240 smp\n5.0 ms"},
        {"prepared at 96 kHz", [&] { prepare (96000.0); }, "480 smp\n5.0 ms"},
    };
    // Worked: 5 ms at 48 kHz is 240 samples, and the same 5 ms after preparing at 96 kHz is 480.
    // The milliseconds shown stay at 5.0 while the sample count doubles.
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.step);
        // Each step is applied and then followed by a single tick before the readout is checked.
        s.apply();
        editor->timerCallback();
        EXPECT_EQ (access->latency().getText(), juce::String (s.text));
    }
}

TEST_F (EditorTest, PillClicksSetTheirChoiceAndOnlyTheTimerLightsThem)
{
    openEditor();
    editor->timerCallback();
    // A new processor starts in Sync, so that pill is lit after the first tick.
    ASSERT_TRUE (access->sync().getToggleState());

    // The pill does not toggle itself. Its click only writes trigger value 2, and the pill stays
    // dark until the next tick.
    EXPECT_FALSE (access->audio().getClickingTogglesState());
    access->audio().onClick();
    EXPECT_EQ ((int) processor.getParameterState().getRawParameterValue (ParamIDs::trigger)->load(), 2);
    EXPECT_FALSE (access->audio().getToggleState());

    // The tick lights Audio and switches Sync off, reading the parameter that the click wrote.
    editor->timerCallback();
    EXPECT_TRUE (access->audio().getToggleState());
    EXPECT_FALSE (access->sync().getToggleState());

    // A click on a pill already on sets the same value again and leaves it on.
    access->audio().onClick();
    editor->timerCallback();
    EXPECT_EQ ((int) processor.getParameterState().getRawParameterValue (ParamIDs::trigger)->load(), 2);
    EXPECT_TRUE (access->audio().getToggleState());

    access->high().onClick();
    // High writes band value 2 at once; no tick is needed for the parameter itself.
    EXPECT_EQ ((int) processor.getParameterState().getRawParameterValue (ParamIDs::band)->load(), 2);
}

TEST_F (EditorTest, TempoCaptionFollowsTheHostTransport)
{
    openEditor();
    auto& bpm = access->bpm();

    // While the host plays, the tempo caption names the host and the knob and caption dim to 0.4.
    // The slider stays enabled either way.
    VelmoDunmoProcessorTestAccess::publishHostPlaying (processor, true);
    editor->timerCallback();
    EXPECT_EQ (bpm.label.getText(), "TEMPO (del host)");
    EXPECT_FLOAT_EQ (bpm.slider.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (bpm.label.getAlpha(), 0.4f);
    EXPECT_TRUE (bpm.slider.isEnabled());

    VelmoDunmoProcessorTestAccess::publishHostPlaying (processor, false);
    editor->timerCallback();
    EXPECT_EQ (bpm.label.getText(), "TEMPO (sin host)");
    EXPECT_FLOAT_EQ (bpm.slider.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (bpm.label.getAlpha(), 1.0f);
    EXPECT_TRUE (bpm.slider.isEnabled());
}

TEST_F (EditorTest, TimerFeedsTheCurveEditorGridDepthAndPlayhead)
{
    const struct
    {
        const char* rate;
        int divisions;
    } cases[] = {{"2 bars", 8}, {"1 bar", 4}, {"1/2T", 1}, {"1/4", 1}, {"1/4.", 2}, {"1/8", 4}, {"1/32", 4}};

    openEditor();
    for (const auto& c : cases)
    {
        // Finds the rate row by its label, so the test does not depend on the order of the rate
        // list. A missing label fails the assertion below.
        auto row = -1;
        for (int i = 0; i < rateDivisionCount(); ++i)
            if (juce::String (rateDivisionLabel (i)) == c.rate)
                row = i;
        ASSERT_GE (row, 0) << c.rate;

        // The rate parameter is a choice, so the row index is its value.
        setParameter (ParamIDs::rate, (float) row);
        editor->timerCallback();
        // The rate box must show the same label that was looked up, so the box and the curve grid
        // follow one parameter.
        EXPECT_EQ (access->curveEditor().getBeatDivisions(), c.divisions) << c.rate;
        EXPECT_EQ (access->rateBox().getText(), c.rate);
    }

    // A free cycle has no beats, only quarters of itself; a swung one keeps only its ends, since its
    // stretch differs between the two cycles of a pair. Swing acts in Sync alone.
    const struct
    {
        float rateMode, swing, trigger;
        int divisions;
    } clockCases[] = {{1.0f, 0.0f, 0.0f, 4}, {0.0f, 0.1f, 0.0f, 1}, {1.0f, 60.0f, 0.0f, 1}, {0.0f, 60.0f, 1.0f, 8}, {0.0f, 100.0f, 2.0f, 8}, {0.0f, 0.0f, 0.0f, 8}};
    // Rate row 0 is set once for all the clock cases; only the mode, the swing and the trigger
    // vary.
    setParameter (ParamIDs::rate, 0.0f);
    for (const auto& c : clockCases)
    {
        setParameter (ParamIDs::rateMode, c.rateMode);
        setParameter (ParamIDs::swing, c.swing);
        setParameter (ParamIDs::trigger, c.trigger);
        editor->timerCallback();
        EXPECT_EQ (access->curveEditor().getBeatDivisions(), c.divisions) << c.rateMode << " " << c.swing << " " << c.trigger;
    }

    // Depth 40 % reaches the curve editor as 0.4, and the published playhead phase and gain pass
    // through unchanged on the tick.
    setParameter (ParamIDs::depth, 40.0f);
    VelmoDunmoProcessorTestAccess::publishPlayhead (processor, 0.3f, 0.6f);
    editor->timerCallback();
    EXPECT_NEAR (access->curveEditor().getDepth(), 0.4f, 1.0e-4f);
    EXPECT_FLOAT_EQ (access->curveEditor().getPlayheadPhase(), 0.3f);
    EXPECT_FLOAT_EQ (access->curveEditor().getPlayheadGain(), 0.6f);
}

TEST_F (EditorTest, ToolBarChoosesTheCurveEditorsToolGridAndSnap)
{
    openEditor();
    auto& bar = access->toolBar();
    auto& curve = access->curveEditor();

    // The grid is the box's, whatever the rate: sixteenths to start with, as Shift snapped before.
    EXPECT_EQ (curve.getGridDivisions(), 16);
    // The box's twelve grid choices in order. Index 6, 16 divisions, is the starting choice, so
    // one wheel step up gives index 7, which is 24.
    const int divisions[] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96};
    for (int choice = 0; choice < DunmoCurveToolBar::gridChoiceCount; ++choice)
        EXPECT_EQ (DunmoCurveToolBar::gridDivisionsOfChoice (choice), divisions[choice]) << choice;

    // The wheel over the curve steps through them and stops at either end.
    curve.onGridWheel (1);
    EXPECT_EQ (curve.getGridDivisions(), 24);
    // Twenty more steps from index 7 would go well past index 11, so the wheel stops at 96. Twenty
    // steps down likewise stop at 2.
    for (int i = 0; i < 20; ++i)
        curve.onGridWheel (1);
    EXPECT_EQ (curve.getGridDivisions(), 96);
    for (int i = 0; i < 20; ++i)
        curve.onGridWheel (-1);
    EXPECT_EQ (curve.getGridDivisions(), 2);

    // Tools by key (the window listens with the bar), and the status line names the tool.
    const struct
    {
        char key;
        DunmoCurveTool tool;
        const char* hint;
    } keys[] = {{'l', DunmoCurveTool::line, "Line"}, {'p', DunmoCurveTool::pencil, "Pencil"}, {'B', DunmoCurveTool::paint, "Paint"}, {'e', DunmoCurveTool::edit, "Edit"}};
    for (const auto& k : keys)
    {
        // keyPressed returns true when the bar takes the key, here with the editor as the
        // originating component. 'B' in upper case with no modifier picks Paint.
        EXPECT_TRUE (bar.keyPressed (juce::KeyPress (k.key, {}, (juce::juce_wchar) k.key), editor.get())) << k.key;
        EXPECT_EQ (curve.getTool(), k.tool) << k.key;
        EXPECT_TRUE (access->statusLine().getText().startsWith (k.hint)) << access->statusLine().getText();
    }
    // With a modifier the letters are other commands' (Ctrl+P is no tool).
    EXPECT_FALSE (bar.keyPressed (juce::KeyPress ('p', juce::ModifierKeys::ctrlModifier, 'p'), nullptr));
    // The rejected Ctrl+P leaves the tool as the last key set it, Edit.
    EXPECT_EQ (curve.getTool(), DunmoCurveTool::edit);

    // Snap starts off. Setting the snap pill with a synchronous notification turns it on in the
    // curve editor.
    EXPECT_FALSE (curve.getSnapToGrid());
    access->snapButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (curve.getSnapToGrid());

    // The stamp comes from the shape library's menu of thumbnails, the user's shapes after the factory's.
    DunmoShapeLibrary::Listing listing { DunmoShapeLibrary::factoryShapes(), {} };
    listing.shapes.push_back ({ "Mine", DunmoCurve::fromFactory (2), false });
    const auto menu = DunmoShapeMenu::create (listing, 3);
    EXPECT_EQ (menu.getNumItems(), (int) listing.shapes.size() + 1); // and the header of the user's
    // Menu item ids count from 1 over the listing, so id size() is the last shape, "Mine". Id 0
    // and id size() + 1 map to no shape.
    EXPECT_EQ (DunmoShapeMenu::shapeOf (listing, (int) listing.shapes.size())->name, "Mine");
    EXPECT_EQ (DunmoShapeMenu::shapeOf (listing, 0), nullptr);
    EXPECT_EQ (DunmoShapeMenu::shapeOf (listing, (int) listing.shapes.size() + 1), nullptr);
    bar.setStamp (listing.shapes[3]);
    // setStamp hands the chosen shape's curve to the curve editor.
    EXPECT_EQ (curve.getStamp().points, listing.shapes[3].curve.points);

    // A drag's own words replace the hint, and an empty status brings the hint back.
    curve.onStatus ("Edit  25.0 %  level 40 %");
    EXPECT_EQ (access->statusLine().getText(), "Edit  25.0 %  level 40 %");
    curve.onStatus ({});
    EXPECT_TRUE (access->statusLine().getText().startsWith ("Edit"));
}

TEST_F (EditorTest, FreeLengthTakesTheRateBoxPlaceWhileTheRateModeIsFree)
{
    openEditor();
    auto& rateBox = access->rateBox();
    auto& freeLength = access->freeLength();
    auto& pill = access->rateMode();
    // After the first tick the rate mode reads Tempo: the rate box is shown, and the free length
    // is hidden in the same place.
    editor->timerCallback();
    EXPECT_TRUE (rateBox.isVisible());
    EXPECT_FALSE (freeLength.isVisible());
    EXPECT_EQ (pill.getButtonText(), "TEMPO");
    // The free-length slider is laid out on the rate box's exact bounds, so switching modes does
    // not move the row.
    EXPECT_EQ (freeLength.getBounds(), rateBox.getBounds());

    // The host switches the mode, the window follows on its next tick, and back.
    for (const auto free : {true, false, true})
    {
        setParameter (ParamIDs::rateMode, free ? 1.0f : 0.0f);
        editor->timerCallback();
        EXPECT_EQ (rateBox.isVisible(), !free);
        EXPECT_EQ (freeLength.isVisible(), free);
        EXPECT_EQ (pill.getToggleState(), free);
        // The pill's text is swapped as well as its light, FREE or TEMPO, on the same tick.
        EXPECT_EQ (pill.getButtonText(), free ? "FREE" : "TEMPO");
    }

    // The length reads in milliseconds and takes a typed value with or without the unit.
    EXPECT_EQ (freeLength.getTextFromValue (freeLength.getValue()), "500.0 ms");
    EXPECT_EQ (freeLength.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_TRUE (freeLength.isTextBoxEditable());
    // A typed value is read as milliseconds whether or not it carries the unit.
    for (const auto* typed : {"250 ms", "250"})
        EXPECT_NEAR (freeLength.getValueFromText (typed), 250.0, 1.0e-3) << typed;
    // Set through the host path: the text shows one decimal of the stored value, 1234.5 ms.
    setParameter (ParamIDs::freeLength, 1234.5f);
    EXPECT_EQ (freeLength.getTextFromValue (freeLength.getValue()), "1234.5 ms");
}

TEST_F (EditorTest, NaNFromTheHostShowsEachParametersDefault)
{
    // A VST3 host sets parameters by normalised value, and the framework's ranges pass a NaN through
    // to the raw values the window reads as well as the engine. The window shows what the engine
    // plays, whether it is open when the NaN arrives or opened on it: the choices snap it to their
    // first entry (Sync, Full, 2 bars), the other parameters read as their defaults (depth 100 %).
    setParameter (ParamIDs::trigger, 2.0f);
    // Non-default trigger, band, rate and depth values first, so that the defaults checked later
    // can only come from the NaN handling.
    setParameter (ParamIDs::band, 1.0f);
    setParameter (ParamIDs::rate, 4.0f);
    setParameter (ParamIDs::depth, 40.0f);

    // Expects Sync and Full lit, the Sync hint, 8 beat divisions, depth 1.0, and the crossover
    // disabled as it is in Full.
    const auto expectDefaults = [this] (const char* where)
    {
        SCOPED_TRACE (where);
        EXPECT_TRUE (access->sync().getToggleState());
        EXPECT_FALSE (access->audio().getToggleState());
        EXPECT_TRUE (access->full().getToggleState());
        EXPECT_FALSE (access->low().getToggleState());
        EXPECT_EQ (access->modeHint().getText(), "SYNC: la curva sigue el tempo y la posicion del DAW.");
        EXPECT_EQ (access->curveEditor().getBeatDivisions(), 8);
        EXPECT_EQ (access->curveEditor().getDepth(), 1.0f);
        EXPECT_FALSE (access->crossover().slider.isEnabled());
    };

    openEditor();
    editor->timerCallback();
    // The Audio pill lights before the NaN arrives, so the open window really has to change.
    ASSERT_TRUE (access->audio().getToggleState());

    // Every parameter receives a NaN through its normalised setter, the host's path.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    editor->timerCallback();
    expectDefaults ("open window");

    // Reopens the window on the NaN values, so its first tick must read them the same way.
    EditorTest::TearDown();
    openEditor();
    editor->timerCallback();
    expectDefaults ("window opened on the NaN values");
    // Every control draws its value, the knobs' text boxes included.
    EXPECT_EQ (editor->createComponentSnapshot (editor->getLocalBounds()).getWidth(), editor->getWidth());
}

//==============================================================================
namespace
{
// The minimum size, two widths between the minimum and the default, the default size and the
// maximum size.
const juce::Point<int> allowedSizes[] = {{960, 600}, {1000, 640}, {1075, 640}, {1100, 640}, {1800, 1100}};

// The label that shows a combo box's text, and the width its text gets once the border is taken off.
juce::Label* comboBoxLabel (juce::ComboBox& box)
{
    // Returns the first Label child, which is the box's text display, or nullptr when the box has
    // none.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
} // namespace

TEST_F (EditorTest, CurveRowKeepsEveryControlUsableAtEveryAllowedSize)
{
    openEditor();
    auto& lookAndFeel = editor->getLookAndFeel();

    for (const auto& size : allowedSizes)
    {
        editor->setSize (size.x, size.y);
        SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y));

        // Left to right without overlaps, inside the curve panel.
        const char* const row[] = {"curveLabel", "prevButton", "presetBox", "nextButton", "rateMode", "rateBox"};
        // right tracks the previous control's right edge, starting at the curve panel's left edge,
        // so each control must begin at or after the end of the one before it.
        auto right = access->bounds ("curvePanel").getX();
        for (const auto* name : row)
        {
            const auto b = access->bounds (name);
            EXPECT_GE (b.getX(), right) << name;
            EXPECT_GT (b.getWidth(), 0) << name;
            right = b.getRight();
        }
        // The row must end at least 10 pixels inside the curve panel's right edge.
        EXPECT_LE (right, access->bounds ("curvePanel").getRight() - 10);

        // The rate box shows its widest choice unsqueezed beside its arrow; the preset box still
        // shows a whole factory name.
        for (auto* box : {&access->rateBox(), &access->presetBox()})
        {
            auto* label = comboBoxLabel (*box);
            ASSERT_NE (label, nullptr);
            const auto textWidth = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
            const auto font = lookAndFeel.getLabelFont (*label);
            // Every item of the rate box is checked, but only the first two items of the preset
            // box.
            const auto items = box == &access->rateBox() ? box->getNumItems() : 2;
            for (int i = 0; i < items; ++i)
                EXPECT_LE (font.getStringWidthFloat (box->getItemText (i)), (float) textWidth) << box->getItemText (i);
        }
    }
}

TEST_F (EditorTest, VisibleControlsStayInsideTheWindowAndApartWithThePanelOpenOrClosed)
{
    openEditor();
    // Builds a failure message: a label by its text, a button by its text and title, and anything
    // else by its title and window bounds.
    const auto describe = [this] (juce::Component* c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return "label " + label->getText();
        if (auto* button = dynamic_cast<juce::Button*> (c))
            return "button " + button->getButtonText() + button->getTitle();
        return c->getTitle() + " " + access->boundsInEditor (*c).toString();
    };

    // A one-line label draws only its text, where its justification puts it: at the smallest height
    // the crossover's caption box reaches into the band caption's, while their words stay apart.
    const auto drawnArea = [this] (juce::Component* c)
    {
        const auto* label = dynamic_cast<juce::Label*> (c);
        if (label == nullptr)
            return access->boundsInEditor (*c);

        const auto area = label->getBorderSize().subtractedFrom (access->boundsInEditor (*label));
        const auto font = editor->getLookAndFeel().getLabelFont (*const_cast<juce::Label*> (label));
        const auto width = (int) std::ceil (font.getStringWidthFloat (label->getText()));
        // Text wider than the area, or text with several lines, is counted as occupying the whole
        // text area.
        if (width > area.getWidth() || label->getText().containsChar ('\n'))
            return area;
        // A rectangle of the text's width and the font's height, placed inside the area by the
        // label's justification and clipped to it.
        return label->getJustificationType().appliedToRectangle (juce::Rectangle<int> (width, (int) std::ceil (font.getHeight())), area).getIntersection (area);
    };

    for (const auto open : {false, true})
        for (const auto& size : allowedSizes)
        {
            // Clicks the detector pill only when its state differs, so each pass runs with the
            // panel open or closed as required.
            if (access->detector().getToggleState() != open)
                access->detector().onClick();
            // The free length shares the rate box's place: one of the two shows at a time.
            setParameter (ParamIDs::rateMode, open ? 1.0f : 0.0f);
            // Ticks before resizing, so the rate mode's visibility is already settled when the
            // layout at the new size is checked.
            editor->timerCallback();
            editor->setSize (size.x, size.y);
            SCOPED_TRACE (juce::String (open ? "open" : "closed") + " at " + juce::String (size.x) + " x " + juce::String (size.y));

            const auto shown = access->shownControls();
            // Requiring more than 30 shown controls keeps a broken or empty list from passing the
            // checks below trivially.
            ASSERT_GT (shown.size(), 30u);

            for (size_t i = 0; i < shown.size(); ++i)
            {
                EXPECT_FALSE (shown[i]->getBounds().isEmpty()) << describe (shown[i]);
                EXPECT_TRUE (editor->getLocalBounds().contains (access->boundsInEditor (*shown[i]))) << describe (shown[i]);
                // A panel clips what it holds: a control reaching out of its panel would be cut off.
                EXPECT_TRUE (shown[i]->getParentComponent()->getLocalBounds().contains (shown[i]->getBounds())) << describe (shown[i]);
                // Each pair is compared once, by drawn area rather than bounds, so label boxes may
                // overlap as long as their words do not.
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE (drawnArea (shown[i]).intersects (drawnArea (shown[j]))) << describe (shown[i]) << " / " << describe (shown[j]);
            }
        }
}

TEST_F (EditorTest, ModeHintWrapsInsteadOfBeingSqueezed)
{
    openEditor();
    auto& label = access->modeHint();
    const auto font = editor->getLookAndFeel().getLabelFont (label);

    for (const auto& size : allowedSizes)
        for (int trigger = 0; trigger < 3; ++trigger)
        {
            editor->setSize (size.x, size.y);
            setParameter (ParamIDs::trigger, (float) trigger);
            editor->timerCallback();
            SCOPED_TRACE (label.getText() + " at " + juce::String (size.x) + " x " + juce::String (size.y));

            // Laid out the way the label draws itself.
            const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
            // The number of lines is the area's height divided by the font's height, rounded down,
            // and at least 1. For example, a 28-pixel area with a 13-pixel font allows two lines.
            const auto lines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));
            juce::GlyphArrangement glyphs;
            // Lays out the text with the label's justification, line limit and minimum horizontal
            // scale, as the label does when it draws.
            glyphs.addFittedText (font, label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  label.getJustificationType(), lines, label.getMinimumHorizontalScale());

            // Every character is drawn (nothing cut off into an ellipsis), inside the label ...
            juce::String drawn;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
            // Spaces are left out of the comparison, since a wrapped layout need not draw the
            // space at a line break. Any other missing character, including an ellipsis, fails.
            EXPECT_EQ (drawn.removeCharacters (" "), label.getText().removeCharacters (" "));
            // Half a pixel of tolerance allows for the glyphs' fractional bounds.
            EXPECT_TRUE (area.expanded (0.5f).contains (glyphs.getBoundingBox (0, -1, true)));

            // ... and each line is as wide as the font makes it: no horizontal squeeze.
            std::map<int, juce::String> lineText;
            std::map<int, juce::Range<float>> lineExtent;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            {
                const auto& glyph = glyphs.getGlyph (i);
                // Glyphs are grouped by their rounded baseline, so each map entry collects one
                // drawn line's text and its horizontal extent.
                const auto baseline = juce::roundToInt (glyph.getBaselineY());
                lineText[baseline] << juce::String::charToString (glyph.getCharacter());
                const juce::Range<float> extent (glyph.getLeft(), glyph.getRight());
                if (const auto found = lineExtent.find (baseline); found != lineExtent.end())
                    found->second = found->second.getUnionWith (extent);
                else
                    lineExtent.emplace (baseline, extent);
            }
            // A line squeezed horizontally would be narrower than the font's natural width for its
            // text by more than one pixel.
            for (const auto& [baseline, text] : lineText)
                EXPECT_NEAR (lineExtent[baseline].getLength(), font.getStringWidthFloat (text), 1.0f) << text;
        }
}

TEST_F (EditorTest, ScrewsAreClearOfPanelsAndFooterText)
{
    openEditor();

    // Distance from a point to a rectangle with rounded corners of the given radius (negative inside).
    const auto distanceToRounded = [] (juce::Point<float> p, juce::Rectangle<float> r, float corner)
    {
        // Worked: for a point 3 pixels left of a rectangle with corner 8, the core starts 8 pixels
        // further in, so dx = 11 and dy = 0, giving 11 - 8 = 3. With corner 0 this is the plain
        // distance to the rectangle.
        const auto core = r.reduced (corner);
        const auto dx = juce::jmax (core.getX() - p.x, 0.0f, p.x - core.getRight());
        const auto dy = juce::jmax (core.getY() - p.y, 0.0f, p.y - core.getBottom());
        return std::hypot (dx, dy) - corner;
    };

    for (const auto& size : allowedSizes)
    {
        editor->setSize (size.x, size.y);
        const auto window = editor->getLocalBounds().toFloat();
        // screwHeads yields the rectangle of each screw head for the window at the backdrop's
        // inset.
        for (const auto& head : screwHeads (window, backdropScrewInset))
        {
            const auto where = head.toString() + " at " + juce::String (size.x) + " x " + juce::String (size.y);
            const auto radius = head.getWidth() * 0.5f + 1.0f; // the rim's stroke and a pixel of air

            for (const auto* panel : {"headerPanel", "curvePanel", "knobPanel", "modePanel", "outputPanel"})
                EXPECT_GT (distanceToRounded (head.getCentre(), access->bounds (panel).toFloat(), 8.0f), radius) << panel << ", screw " << where;

            // The footer's text box counts as a plain rectangle, with corner 0.
            EXPECT_GT (distanceToRounded (head.getCentre(), footerTextBox (size.x, size.y).toFloat(), 0.0f), radius) << "footer, screw " << where;
            // The head must lie entirely inside the window with 8 pixels taken off its left and
            // right.
            EXPECT_TRUE (window.reduced (8.0f, 0.0f).contains (head)) << "clear of the rails, screw " << where;
        }
    }
}

TEST_F (EditorTest, OpaquePanelsTakeTheirCornersFromTheBackdrop)
{
    // The curve editor and the VU meter repaint tick after tick and are opaque, so nothing behind
    // them is redrawn; the corners outside their rounded faces must still show the window's backdrop.
    openEditor();
    // The full snapshot of the window, compared against the backdrop drawn straight from the
    // layout.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    const auto backdrop = access->directBackdrop();

    for (const auto* name : {"curveEditor", "vuArc"})
    {
        const auto b = access->bounds (name);
        // The four corner pixels that lie inside the control's bounds, one in from the right and
        // bottom edges.
        for (const auto p : {b.getTopLeft(), b.getTopRight() - juce::Point<int> (1, 0), b.getBottomLeft() - juce::Point<int> (0, 1), b.getBottomRight() - juce::Point<int> (1, 1)})
        {
            const auto shown = image.getPixelAt (p.x, p.y), expected = backdrop.getPixelAt (p.x, p.y);
            // A summed difference of 3 over the three colour channels allows for rounding and
            // nothing more.
            EXPECT_LE (std::abs (shown.getRed() - expected.getRed()) + std::abs (shown.getGreen() - expected.getGreen()) + std::abs (shown.getBlue() - expected.getBlue()), 3)
                << name << " at " << p.toString() << ": " << shown.toDisplayString (true) << " vs " << expected.toDisplayString (true);
        }
    }
    EXPECT_TRUE (access->curveEditor().isOpaque());
    EXPECT_TRUE (access->vuArc().isOpaque());
}

TEST_F (EditorTest, OpaqueControlsRepaintedAloneShowTheBackdropBehindThem)
{
    // A repaint of an opaque control paints it alone, and the panel that holds it paints nothing:
    // what lies behind its corners must still come from the window's backdrop.
    openEditor();
    const auto backdrop = access->directBackdrop();
    const std::pair<const char*, juce::Component*> controls[] = {{"curveEditor", &access->curveEditor()}, {"vuArc", &access->vuArc()}, {"bypassToggle", &access->bypassToggle()}};
    for (const auto& [name, control] : controls)
    {
        ASSERT_TRUE (control->isOpaque()) << name;
        // Snapshots the control on its own, with its children and at scale 1, which is what a
        // repaint of that control alone draws.
        const auto alone = control->createComponentSnapshot (control->getLocalBounds(), true, 1.0f);
        // The control's top-left corner in window coordinates, used to find the matching backdrop
        // pixel.
        const auto origin = access->bounds (name).getPosition();
        const auto w = control->getWidth(), h = control->getHeight();
        for (const auto p : {juce::Point<int> (0, 0), juce::Point<int> (w - 1, 0), juce::Point<int> (0, h - 1), juce::Point<int> (w - 1, h - 1)})
        {
            const auto shown = alone.getPixelAt (p.x, p.y), expected = backdrop.getPixelAt (origin.x + p.x, origin.y + p.y);
            // The alpha must match exactly; the colour only within a summed difference of 3.
            EXPECT_EQ (shown.getAlpha(), expected.getAlpha()) << name << " at " << p.toString();
            EXPECT_LE (std::abs (shown.getRed() - expected.getRed()) + std::abs (shown.getGreen() - expected.getGreen()) + std::abs (shown.getBlue() - expected.getBlue()), 3)
                << name << " at " << p.toString() << ": " << shown.toDisplayString (true) << " vs " << expected.toDisplayString (true);
        }
    }
}

TEST_F (EditorTest, CornerResizerIsDrawnInThePalette)
{
    openEditor();
    // The framework places and shows its resizer on the next resize.
    editor->setSize (1100, 641);
    editor->setSize (1100, 640);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    // Nothing light grey in the corner, and the grip is there in the palette's bluish grey.
    const auto corner = editor->getLocalBounds().removeFromBottom (18).removeFromRight (18);
    int grip = 0;
    for (int y = corner.getY(); y < corner.getBottom(); ++y)
        for (int x = corner.getX(); x < corner.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // A pixel with all three channels above 0xa0, that is 160, counts as light grey and
            // fails.
            EXPECT_FALSE (c.getRed() > 0xa0 && c.getGreen() > 0xa0 && c.getBlue() > 0xa0) << x << ", " << y << ": " << c.toDisplayString (true);
            // A grip pixel has blue above 0x60, that is 96, and blue more than 12 above red.
            grip += c.getBlue() > 0x60 && c.getBlue() > c.getRed() + 12 ? 1 : 0;
        }
    EXPECT_GT (grip, 6);
}

//==============================================================================
TEST_F (EditorTest, EveryControlSetsItsOwnParameterAndFollowsTheHost)
{
    openEditor();
    auto& a = *access;

    // Returns a move that sets the slider with a synchronous notification, and a check that the
    // slider shows a value within 0.001.
    const auto slider = [] (juce::Slider& s)
    {
        return std::pair<std::function<void (float)>, std::function<bool (float)>>{
            [&s] (float v)
            { s.setValue (v, juce::sendNotificationSync); },
            [&s] (float v)
            { return std::abs (s.getValue() - v) < 1.0e-3; }};
    };
    // The move ignores the value and clicks the pill. The check ticks the window first, then
    // expects the pill to be lit exactly when the value is its own index.
    const auto pill = [this] (VelmoPillButton& b, float index)
    {
        return std::pair<std::function<void (float)>, std::function<bool (float)>>{
            [&b] (float)
            { b.onClick(); },
            [this, &b, index] (float v)
            {
                editor->timerCallback();
                return b.getToggleState() == (v == index);
            }};
    };

    // A click on a toggling pill flips its state, which its attachment hands to the parameter.
    const auto toggle = [] (VelmoPillButton& b)
    {
        // The pill must toggle itself on a click, unlike the choice pills.
        EXPECT_TRUE (b.getClickingTogglesState());
        return std::pair<std::function<void (float)>, std::function<bool (float)>>{
            [&b] (float v)
            { b.setToggleState (v > 0.5f, juce::sendNotificationSync); },
            [&b] (float v)
            { return b.getToggleState() == (v > 0.5f); }};
    };

    // One control's case: the parameter it drives, the value the user's move sets, two values the
    // host then sets in turn, and the move with its check of what the control shows.
    struct Row
    {
        const char* control;
        juce::String parameterId;
        float userValue;     // what the user's move sets
        float hostValues[2]; // then the host sets these in turn
        std::pair<std::function<void (float)>, std::function<bool (float)>> moveAndShows;
    };

    const Row rows[] = {
        {"depth", ParamIDs::depth, 37.0f, {64.0f, 12.5f}, slider (a.depth().slider)},
        {"mix", ParamIDs::mix, 41.0f, {77.0f, 3.0f}, slider (a.mix().slider)},
        {"smooth", ParamIDs::smooth, 23.0f, {7.5f, 44.0f}, slider (a.smooth().slider)},
        {"nudge", ParamIDs::nudge, -17.0f, {21.0f, -33.0f}, slider (a.nudge().slider)},
        {"spread", ParamIDs::spread, 29.0f, {-41.0f, 13.0f}, slider (a.spread().slider)},
        {"bpm", ParamIDs::bpm, 97.0f, {143.0f, 171.0f}, slider (a.bpm().slider)},
        {"midiNote", ParamIDs::midiNote, 48.0f, {60.0f, -1.0f}, slider (a.midiNote().slider)},
        {"threshold", ParamIDs::threshold, -27.0f, {-12.0f, -41.0f}, slider (a.threshold().slider)},
        {"crossover", ParamIDs::crossover, 220.0f, {90.0f, 333.0f}, slider (a.crossover().slider)},
        {"outputTrim", ParamIDs::outputTrim, -7.0f, {4.5f, -19.0f}, slider (a.outputTrim())},
        {"bypass", ParamIDs::bypass, 1.0f, {0.0f, 1.0f}, {[&a] (float v)
                                                          { a.bypassToggle().setToggleState (v > 0.5f, juce::sendNotificationSync); },
                                                          [&a] (float v)
                                                          { return a.bypassToggle().getToggleState() == (v > 0.5f); }}},
        {"rateBox", ParamIDs::rate, 9.0f, {2.0f, 11.0f}, {[&a] (float v)
                                                          { a.rateBox().setSelectedId ((int) v + 1, juce::sendNotificationSync); },
                                                          [&a] (float v)
                                                          { return a.rateBox().getSelectedId() == (int) v + 1; }}},
        {"SYNC", ParamIDs::trigger, 0.0f, {0.0f, 1.0f}, pill (a.sync(), 0.0f)},
        {"MIDI", ParamIDs::trigger, 1.0f, {1.0f, 2.0f}, pill (a.midi(), 1.0f)},
        {"AUDIO", ParamIDs::trigger, 2.0f, {2.0f, 0.0f}, pill (a.audio(), 2.0f)},
        {"FULL", ParamIDs::band, 0.0f, {0.0f, 2.0f}, pill (a.full(), 0.0f)},
        {"LOW", ParamIDs::band, 1.0f, {1.0f, 0.0f}, pill (a.low(), 1.0f)},
        {"HIGH", ParamIDs::band, 2.0f, {2.0f, 1.0f}, pill (a.high(), 2.0f)},
        {"lowCut", ParamIDs::triggerLowCut, 80.0f, {20.0f, 5000.0f}, slider (a.lowCut().slider)},
        {"highCut", ParamIDs::triggerHighCut, 1200.0f, {200.0f, 16000.0f}, slider (a.highCut().slider)},
        {"hold", ParamIDs::triggerHold, 150.0f, {60.0f, 1000.0f}, slider (a.hold().slider)},
        {"lookahead", ParamIDs::lookahead, 5.0f, {0.0f, 10.0f}, slider (a.lookahead().slider)},
        {"midiOut", ParamIDs::midiOutNote, 36.0f, {-1.0f, 127.0f}, slider (a.midiOut().slider)},
        {"LISTEN", ParamIDs::listen, 1.0f, {0.0f, 1.0f}, toggle (a.listen())},
        // A click takes the next source, from Sidechain round to Auto; the pill names the choice.
        {"SOURCE", ParamIDs::triggerSource, 0.0f, {1.0f, 2.0f}, {[&a] (float)
                                                                 { a.triggerSource().onClick(); },
                                                                 [this, &a] (float v)
                                                                 {
                                                                     // Ticks first, then expects the text for the value,
                                                                     // 0 AUTO, 1 INPUT or 2 S/CHAIN, and a lit pill for
                                                                     // any value other than 0.
                                                                     editor->timerCallback();
                                                                     const char* texts[] = {"AUTO", "INPUT", "S/CHAIN"};
                                                                     return a.triggerSource().getButtonText() == texts[(int) v]
                                                                            && a.triggerSource().getToggleState() == (v != 0.0f);
                                                                 }}},
        {"DELTA", ParamIDs::delta, 1.0f, {0.0f, 1.0f}, toggle (a.delta())},
        {"swing", ParamIDs::swing, 33.0f, {0.0f, 100.0f}, slider (a.swing().slider)},
        {"freeLength", ParamIDs::freeLength, 250.0f, {4000.0f, 12.5f}, slider (a.freeLength())},
        {"rateMode", ParamIDs::rateMode, 1.0f, {0.0f, 1.0f}, toggle (a.rateMode())},
        {"L/R", ParamIDs::stereoMode, 0.0f, {0.0f, 2.0f}, pill (a.stereoLR(), 0.0f)},
        {"MID", ParamIDs::stereoMode, 1.0f, {1.0f, 0.0f}, pill (a.stereoMid(), 1.0f)},
        {"SIDE", ParamIDs::stereoMode, 2.0f, {2.0f, 1.0f}, pill (a.stereoSide(), 2.0f)},
    };

    // Reads every ranged parameter's value in its own units, keyed by id, so a move can be checked
    // against all the parameters at once.
    const auto rawValues = [this]
    {
        std::map<juce::String, float> values;
        for (auto* p : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[withId->getParameterID()] = withId->convertFrom0to1 (withId->getValue());
        return values;
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.control);
        auto* parameter = processor.getParameterState().getParameter (row.parameterId);
        ASSERT_NE (parameter, nullptr);

        // Start away from the value the move sets, so that the move shows.
        setParameter (row.parameterId, row.hostValues[1] != row.userValue ? row.hostValues[1] : row.hostValues[0]);
        editor->timerCallback();
        auto before = rawValues();
        // Makes sure the starting value differs from the move's value, so the move really changes
        // the parameter.
        ASSERT_NE (before[row.parameterId], row.userValue);

        row.moveAndShows.first (row.userValue);
        auto after = rawValues();
        EXPECT_NEAR (after[row.parameterId], row.userValue, 1.0e-3f);
        // With the moved parameter taken out of both maps, every other parameter must be
        // unchanged.
        before.erase (row.parameterId);
        after.erase (row.parameterId);
        EXPECT_EQ (after, before) << "the move changed another parameter";

        for (const auto host : row.hostValues)
        {
            setParameter (row.parameterId, host);
            // Each host value must reach the control, through its attachment or, for pills, on the
            // tick the check makes.
            EXPECT_TRUE (row.moveAndShows.second (host)) << "host set " << host;
        }
    }
}

TEST_F (EditorTest, MetersFollowTheOutputLevelOnTheTick)
{
    openEditor();
    auto& ladder = access->ladderMeter();
    auto& vu = access->vuArc();
    // Counters on both meters, so repaint requests can be compared with what each meter can
    // visibly show.
    auto& ladderRepaints = RepaintCounter::on (ladder);
    auto& vuRepaints = RepaintCounter::on (vu);

    for (const auto level : {-100.0f, -30.0f, -6.0f, 0.0f, 3.0f, -20.0f})
    {
        VelmoDunmoProcessorTestAccess::publishOutputLevel (processor, level);
        ladderRepaints.areas.clear();
        vuRepaints.areas.clear();
        // The lit segments and needle angle for the meters' current levels, so a repaint is
        // expected only when the new level changes what is drawn.
        const auto ladderBefore = VelmoLadderMeter::litSegments (ladder.levelDb);
        const auto angleBefore = VelmoVuArc::needleAngle (vu.levelDb);

        editor->timerCallback();

        SCOPED_TRACE (level);
        EXPECT_FLOAT_EQ (ladder.levelDb, level);
        // Both meters receive the published level exactly, on a single tick.
        EXPECT_FLOAT_EQ (vu.levelDb, level);
        EXPECT_EQ (ladderRepaints.count() > 0, VelmoLadderMeter::litSegments (level) != ladderBefore);
        EXPECT_EQ (vuRepaints.count() > 0, VelmoVuArc::needleAngle (level) != angleBefore);
    }

    // A change no meter can show is not worth a repaint: a hundredth of a dB moves neither.
    VelmoDunmoProcessorTestAccess::publishOutputLevel (processor, -20.01f);
    ladderRepaints.areas.clear();
    vuRepaints.areas.clear();
    editor->timerCallback();
    EXPECT_EQ (ladderRepaints.count(), 0);
    EXPECT_EQ (vuRepaints.count(), 0);
    // The ladder meter is opaque, so its repaints need nothing behind it to be redrawn.
    EXPECT_TRUE (ladder.isOpaque());
}

TEST_F (EditorTest, BypassLampPulsesOverTicksAndOnlyTheLampIsRedrawn)
{
    openEditor();
    auto& toggle = access->bypassToggle();
    auto& repaints = RepaintCounter::on (toggle);
    // The lamp's area expanded by one pixel, which every repaint while the lamp pulses must stay
    // inside.
    const auto lamp = VelmoLookAndFeel::toggleLampArea (toggle.getLocalBounds().toFloat()).getSmallestIntegerContainer().expanded (1);

    // Within one period of the pulse (about 2.1 s) the lamp must move, however slow the machine.
    editor->timerCallback();
    repaints.areas.clear();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Ticks every 33 ms, about 30 times a second, for up to 2.5 s, until three repaints are seen.
    while (repaints.count() < 3 && juce::Time::getMillisecondCounterHiRes() - start < 2500.0)
    {
        juce::Thread::sleep (33);
        editor->timerCallback();
    }
    ASSERT_GE (repaints.count(), 3) << "the lamp did not pulse";
    // Each repaint must cover only part of the toggle, inside the lamp; a whole-component repaint
    // would show up as an empty rectangle.
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (!area.isEmpty() && lamp.contains (area)) << area.toString();

    // Bypassed, the lamp is steady grey: nothing to redraw tick after tick.
    setParameter (ParamIDs::bypass, 1.0f);
    // One tick takes the bypass before the counter is cleared, so the ticks counted afterwards see
    // a steady lamp.
    editor->timerCallback();
    repaints.areas.clear();
    for (int i = 0; i < 5; ++i)
    {
        juce::Thread::sleep (33);
        editor->timerCallback();
    }
    EXPECT_EQ (repaints.count(), 0);
}

//==============================================================================
TEST_F (EditorTest, ControlsHaveAccessibleTitlesValuesAndFocusOrder)
{
    openEditor();
    auto& a = *access;

    // The accessible title expected for each control, including the detector pill that opens the
    // panel.
    const std::pair<juce::Component*, const char*> titled[] = {
        {&a.depth().slider, "Depth"},
        {&a.mix().slider, "Mix"},
        {&a.smooth().slider, "Smooth"},
        {&a.nudge().slider, "Nudge"},
        {&a.spread().slider, "Stereo Spread"},
        {&a.bpm().slider, "Tempo (no host)"},
        {&a.midiNote().slider, "MIDI Note"},
        {&a.threshold().slider, "Audio Threshold"},
        {&a.crossover().slider, "Crossover"},
        {&a.outputTrim(), "Output"},
        {&a.bypassToggle(), "Bypass"},
        {&a.rateBox(), "Rate"},
        {&a.presetBox(), "Preset"},
        {&a.prevButton(), "Previous preset"},
        {&a.nextButton(), "Next preset"},
        {&a.curveEditor(), "Pump curve"},
        {&a.languageSwitch(), "Tooltip language"},
        {&a.sync(), "Trigger Sync"},
        {&a.midi(), "Trigger MIDI"},
        {&a.audio(), "Trigger Audio"},
        {&a.full(), "Band Full"},
        {&a.low(), "Band Low"},
        {&a.high(), "Band High"},
        {&a.lowCut().slider, "Trigger Low Cut"},
        {&a.highCut().slider, "Trigger High Cut"},
        {&a.hold().slider, "Trigger Hold"},
        {&a.lookahead().slider, "Lookahead"},
        {&a.midiOut().slider, "MIDI Out Note"},
        {&a.listen(), "Trigger Listen"},
        {&a.triggerSource(), "Trigger Source"},
        {&a.delta(), "Delta"},
        {&a.detector(), "Detector settings"},
    };
    for (const auto& [component, title] : titled)
    {
        EXPECT_EQ (component->getTitle(), title);
        EXPECT_TRUE (component->isAccessible()) << title;
    }

    // Knob values read as the parameter's own text; the pills as checked radio buttons.
    setParameter (ParamIDs::depth, 35.0f);
    // The slider's text for its value must match the parameter's own text for depth 35.
    EXPECT_EQ (a.depth().slider.getTextFromValue (a.depth().slider.getValue()),
               processor.getParameterState().getParameter (ParamIDs::depth)->getCurrentValueAsText());
    // The off settings and the notes read as words, as the host shows them.
    const struct
    {
        VelmoDunmoEditorTestAccess::Knob& knob;
        juce::String id;
        float value;
        const char* text;
    } words[] = {{a.lowCut(), ParamIDs::triggerLowCut, 20.0f, "Off"}, {a.midiOut(), ParamIDs::midiOutNote, -1.0f, "Off"}, {a.midiOut(), ParamIDs::midiOutNote, 36.0f, "C2"}};
    for (const auto& w : words)
    {
        setParameter (w.id, w.value);
        EXPECT_EQ (w.knob.slider.getTextFromValue (w.knob.slider.getValue()), w.text);
    }
    // A tick lights the pills from the parameters before they are inspected.
    editor->timerCallback();
    for (auto* pill : {&a.sync(), &a.midi(), &a.audio(), &a.full(), &a.low(), &a.high()})
    {
        EXPECT_TRUE (pill->isToggleable()) << pill->getTitle();
        EXPECT_GT (pill->getRadioGroupId(), 0) << pill->getTitle();
    }
    // Trigger and band pills form separate radio groups, so each group keeps its own lit pill.
    EXPECT_NE (a.sync().getRadioGroupId(), a.full().getRadioGroupId());
    EXPECT_TRUE (a.sync().getToggleState());
    EXPECT_TRUE (a.full().getToggleState());

    // The new processor's curve, described point by point as a screen reader hears it.
    EXPECT_EQ (a.curveEditor().accessibleValue(), "3 points: level 0 % at 0 %, level 100 % at 55 %, level 100 % at 100 %");
    EXPECT_EQ (a.languageSwitch().accessibleValue(), "English");

    // Tab visits the enabled controls in reading order: header, curve row, knobs, modes, output, footer.
    setParameter (ParamIDs::trigger, 1.0f);
    // MIDI mode disables the threshold, and the High band enables the crossover, so both rules
    // affect the expected order.
    setParameter (ParamIDs::band, 2.0f);
    editor->timerCallback();
    // A knob's or the trim's editable value box follows its slider, so a value can also be typed.
    std::vector<juce::Component*> expected;
    // The keyboard traversal is expected to leave out the curve editor, while the screen reader
    // order checked below keeps it.
    for (auto* c : a.focusOrder())
    {
        if (c == &a.curveEditor())
            continue;
        expected.push_back (c);
        // A slider's child label that wants keyboard focus, its editable value box, follows the
        // slider directly.
        if (auto* s = dynamic_cast<juce::Slider*> (c))
            for (auto* child : s->getChildren())
                if (dynamic_cast<juce::Label*> (child) != nullptr && child->getWantsKeyboardFocus())
                    expected.push_back (child);
    }
    // The threshold knob is disabled outside Audio mode, and with it its value box; the closed
    // detector panel's controls are hidden.
    const auto skipped = [] (juce::Component* c)
    {
        for (auto* own = c; own != nullptr && own->getParentComponent() != nullptr; own = own->getParentComponent())
            if (!own->isEnabled() || !own->isVisible())
                return true;
        return false;
    };
    expected.erase (std::remove_if (expected.begin(), expected.end(), skipped), expected.end());

    EXPECT_TRUE (editor->isKeyboardFocusContainer());
    // The traverser's full list must match the expected order exactly, with nothing added and
    // nothing reordered.
    EXPECT_EQ (editor->createKeyboardFocusTraverser()->getAllComponents (editor.get()), expected);

    // Screen readers walk the same order, the curve editor included.
    // The panels that group the controls (and the preset bar) are ordered too, but they are no
    // controls of their own.
    const auto isControl = [] (juce::Component* c)
    { return c->getExplicitFocusOrder() > 0 && dynamic_cast<DunmoEditorPanel*> (c) == nullptr && dynamic_cast<DunmoCurveToolBar*> (c) == nullptr
             && dynamic_cast<DunmoPresetBar*> (c) == nullptr; };
    const auto all = editor->createFocusTraverser()->getAllComponents (editor.get());
    std::vector<juce::Component*> controls;
    for (auto* c : all)
        if (isControl (c))
            controls.push_back (c);
    auto order = a.focusOrder();
    order.erase (std::remove_if (order.begin(), order.end(), skipped), order.end());
    // The screen reader order must equal the access object's flattened focus order, minus the
    // hidden and disabled controls.
    EXPECT_EQ (controls, order);

    // Open, the panel's controls take the knobs' turn.
    a.detector().onClick();
    // Audio mode enables the detector's knobs, so the open panel's controls all join the order.
    setParameter (ParamIDs::trigger, 2.0f);
    editor->timerCallback();
    std::vector<juce::Component*> openControls;
    for (auto* c : editor->createFocusTraverser()->getAllComponents (editor.get()))
        if (isControl (c))
            openControls.push_back (c);
    // With the panel open, the curve editor is followed by the detector panel's controls, the
    // detector pill, and then Sync.
    const std::vector<juce::Component*> panelTurn = {&a.curveEditor(), &a.lowCut().slider, &a.highCut().slider, &a.hold().slider, &a.triggerSource(),
                                                     &a.listen(), &a.lookahead().slider, &a.midiOut().slider, &a.delta(), &a.detector(), &a.sync()};
    const auto start = std::find (openControls.begin(), openControls.end(), &a.curveEditor());
    ASSERT_LE (std::distance (start, openControls.end()), (std::ptrdiff_t) openControls.size());
    // At least eleven entries must follow the curve editor. This also fails if the curve editor
    // was not found, and it keeps the slice below in range.
    ASSERT_GE (std::distance (start, openControls.end()), (std::ptrdiff_t) panelTurn.size());
    EXPECT_EQ (std::vector<juce::Component*> (start, start + (std::ptrdiff_t) panelTurn.size()), panelTurn);
}
