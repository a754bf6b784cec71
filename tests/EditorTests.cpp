#include "EditorTestSupport.h"

#include "core/ParamIDs.h"
#include "curve/FactoryCurves.h"

#include <limits>

using editortest::EditorTest;

namespace
{
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new editortest::TemporaryHome);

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
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 640);
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->getConstrainer(), nullptr);
    EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 960);
    EXPECT_EQ (editor->getConstrainer()->getMinimumHeight(), 600);
    EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 1800);
    EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 1100);

    const LayoutCase cases[] = {
        {1100, 640, "language", {520, 620, 60, 17}},
        {1100, 640, "bypassToggle", {958, 26, 110, 38}},
        {1100, 640, "vuArc", {864, 28, 92, 34}},
        {1100, 640, "curveLabel", {32, 90, 52, 30}},
        {1100, 640, "prevButton", {90, 90, 28, 30}},
        {1100, 640, "presetBox", {122, 90, 200, 30}},
        {1100, 640, "nextButton", {326, 90, 28, 30}},
        {1100, 640, "rateLabel", {378, 90, 50, 30}},
        {1100, 640, "rateBox", {434, 90, 110, 30}},
        {1100, 640, "curveEditor", {32, 128, 536, 476}},
        {1100, 640, "depth", {619, 108, 70, 88}},
        {1100, 640, "depth caption", {598, 92, 113, 16}},
        {1100, 640, "mix", {736, 108, 70, 88}},
        {1100, 640, "smooth", {853, 108, 70, 88}},
        {1100, 640, "nudge", {619, 216, 70, 88}},
        {1100, 640, "nudge caption", {598, 200, 113, 16}},
        {1100, 640, "spread", {736, 216, 70, 88}},
        {1100, 640, "bpm", {853, 216, 70, 88}},
        {1100, 640, "triggerCaption", {596, 334, 352, 16}},
        {1100, 640, "SYNC", {596, 350, 104, 30}},
        {1100, 640, "MIDI", {596, 384, 104, 30}},
        {1100, 640, "AUDIO", {596, 418, 104, 30}},
        {1100, 640, "midiNote", {738, 368, 60, 78}},
        {1100, 640, "midiNote caption", {710, 352, 116, 16}},
        {1100, 640, "threshold", {858, 368, 60, 78}},
        {1100, 640, "threshold caption", {830, 352, 116, 16}},
        {1100, 640, "modeHintLabel", {598, 452, 348, 26}},
        {1100, 640, "bandCaption", {596, 486, 352, 16}},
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
        {1100, 640, "titleArea", {32, 26, 820, 38}},

        // The middle column keeps its controls and moves right; the curve editor and output grow.
        {1800, 1100, "curveEditor", {32, 128, 1236, 936}},
        {1800, 1100, "depth", {1319, 108, 70, 88}},
        {1800, 1100, "SYNC", {1296, 350, 104, 30}},
        {1800, 1100, "HIGH", {1296, 570, 104, 30}},
        {1800, 1100, "crossover", {1438, 520, 60, 78}},
        {1800, 1100, "ladderMeter", {1676, 90, 16, 954}},
        {1800, 1100, "outputTrimSlider", {1692, 90, 76, 954}},
        {1800, 1100, "modePanel", {1286, 324, 372, 750}},
        {1800, 1100, "language", {870, 1080, 60, 17}},

        // Narrower than 1076 the rate box gives way, down to nothing at the minimum width.
        {1000, 640, "rateBox", {434, 90, 34, 30}},
        {960, 600, "rateBox", {428, 90, 0, 30}},

        // At the minimum height the band row is squeezed and the crossover knob hits its minimum.
        {960, 600, "FULL", {456, 502, 104, 18}},
        {960, 600, "LOW", {456, 524, 104, 18}},
        {960, 600, "HIGH", {456, 546, 104, 18}},
        {960, 600, "crossover", {600, 512, 56, 58}},
        {960, 600, "crossover caption", {570, 496, 116, 16}},
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_EQ (access->bounds (c.name), c.expected) << c.name << " at " << c.width << " x " << c.height;
    }

    editor->setSize (1100, 640);
    EXPECT_EQ (access->depth().slider.getTextBoxWidth(), 70);
    EXPECT_EQ (access->midiNote().slider.getTextBoxWidth(), 60);
    editor->setSize (960, 600);
    EXPECT_EQ (access->crossover().slider.getTextBoxWidth(), 56);
}

TEST_F (EditorTest, CreatedByTheProcessorAndPaintsItsWindow)
{
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* real = dynamic_cast<VelmoDunmoEditor*> (created.get());
    ASSERT_NE (real, nullptr);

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
    const auto paintOwn = [this]
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    };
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
        editor->setSize (size.x, size.y);
        EXPECT_EQ (countDifferences (paintOwn(), access->directBackdrop()), 0) << size.x << " x " << size.y;
    }
}

//==============================================================================
TEST_F (EditorTest, CurveEditsBecomeTheCustomPresetAndStayInTheEditor)
{
    openEditor();
    editor->timerCallback();
    EXPECT_EQ (access->presetBox().getText(), factoryCurveName (0));

    auto edited = DunmoCurve::fromFactory (0);
    edited.points[1].y = 0.5f;
    // What the curve editor does after a drag: keep its own copy, then report it.
    access->curveEditor().setCurve (edited);
    ASSERT_TRUE (access->curveEditor().onCurveChanged);
    access->curveEditor().onCurveChanged (access->curveEditor().getCurve());

    EXPECT_EQ (processor.presetIndex.load(), customPresetIndex);
    expectSameCurve (processor.getCurve(), edited);
    EXPECT_EQ (access->presetBox().getSelectedId(), customItemId);
    EXPECT_EQ (access->presetBox().getText(), "Custom");

    // Picking "Custom" by hand loads nothing.
    const auto version = processor.getCurveVersion();
    access->presetBox().setSelectedId (customItemId, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurveVersion(), version);

    editor->timerCallback();
    EXPECT_EQ (access->presetBox().getText(), "Custom");
    expectSameCurve (access->curveEditor().getCurve(), edited);
}

TEST_F (EditorTest, PresetBoxLoadsTheChosenFactoryCurve)
{
    openEditor();
    access->presetBox().setSelectedId (4 + 2, juce::sendNotificationSync);

    EXPECT_EQ (processor.presetIndex.load(), 4);
    expectSameCurve (processor.getCurve(), DunmoCurve::fromFactory (4));
    expectSameCurve (access->curveEditor().getCurve(), DunmoCurve::fromFactory (4));
}

TEST_F (EditorTest, PreviousAndNextStepThroughTheFactoryCurves)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();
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
        processor.setCurve (DunmoCurve::fromFactory (5), c.start);
        editor->timerCallback();

        auto& button = c.delta > 0 ? access->nextButton() : access->prevButton();
        ASSERT_TRUE (button.onClick);
        button.onClick();

        const auto where = juce::String (c.start) + (c.delta > 0 ? " >" : " <");
        EXPECT_EQ (processor.presetIndex.load(), c.expected) << where;
        expectSameCurve (processor.getCurve(), DunmoCurve::fromFactory (c.expected));
        expectSameCurve (access->curveEditor().getCurve(), DunmoCurve::fromFactory (c.expected));
        EXPECT_EQ (access->presetBox().getText(), factoryCurveName (c.expected)) << where;
    }
}

TEST_F (EditorTest, PresetBoxShowsAnyRestoredIndex)
{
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
        processor.presetIndex = c.presetIndex;
        editor->timerCallback();
        const auto expected = c.text != nullptr ? juce::String (c.text) : factoryCurveName (c.presetIndex);
        EXPECT_EQ (access->presetBox().getText(), expected) << c.presetIndex;
    }
}

TEST_F (EditorTest, RestoredStateReachesTheEditorWithinOneTick)
{
    VelmoDunmoProcessor source;
    source.setCurve (DunmoCurve::fromFactory (3), 3);
    juce::MemoryBlock factoryState;
    source.getStateInformation (factoryState);

    auto custom = DunmoCurve::fromFactory (7);
    custom.points[1].y = 0.25f;
    source.setCurve (custom, customPresetIndex);
    juce::MemoryBlock customState;
    source.getStateInformation (customState);

    openEditor();
    editor->timerCallback();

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
    const char* const hints[] = {
        "SYNC: la curva sigue el tempo y la posicion del DAW.",
        "MIDI: cada nota dispara la curva una vez. Mandale las notas del kick.",
        "AUDIO: detecta el kick en el sidechain del plugin (o en la entrada si no esta activo).",
    };

    openEditor();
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

            const struct
            {
                VelmoDunmoEditorTestAccess::Knob& knob;
                bool active;
            } knobs[] = {{access->midiNote(), trigger == 1}, {access->threshold(), trigger == 2}, {access->crossover(), band != 0}};
            for (const auto& k : knobs)
            {
                EXPECT_EQ (k.knob.slider.isEnabled(), k.active) << k.knob.label.getText();
                EXPECT_FLOAT_EQ (k.knob.slider.getAlpha(), k.active ? 1.0f : 0.4f) << k.knob.label.getText();
                EXPECT_FLOAT_EQ (k.knob.label.getAlpha(), k.active ? 1.0f : 0.4f) << k.knob.label.getText();
                EXPECT_TRUE (k.knob.label.isEnabled()) << k.knob.label.getText();
            }

            EXPECT_EQ (access->modeHint().getText(), hints[trigger]);
        }
}

TEST_F (EditorTest, PillClicksSetTheirChoiceAndOnlyTheTimerLightsThem)
{
    openEditor();
    editor->timerCallback();
    ASSERT_TRUE (access->sync().getToggleState());

    EXPECT_FALSE (access->audio().getClickingTogglesState());
    access->audio().onClick();
    EXPECT_EQ ((int) processor.parameters.getRawParameterValue (ParamIDs::trigger)->load(), 2);
    EXPECT_FALSE (access->audio().getToggleState());

    editor->timerCallback();
    EXPECT_TRUE (access->audio().getToggleState());
    EXPECT_FALSE (access->sync().getToggleState());

    // A click on a pill already on sets the same value again and leaves it on.
    access->audio().onClick();
    editor->timerCallback();
    EXPECT_EQ ((int) processor.parameters.getRawParameterValue (ParamIDs::trigger)->load(), 2);
    EXPECT_TRUE (access->audio().getToggleState());

    access->high().onClick();
    EXPECT_EQ ((int) processor.parameters.getRawParameterValue (ParamIDs::band)->load(), 2);
}

TEST_F (EditorTest, TempoCaptionFollowsTheHostTransport)
{
    openEditor();
    auto& bpm = access->bpm();

    processor.hostPlaying = true;
    editor->timerCallback();
    EXPECT_EQ (bpm.label.getText(), "TEMPO (del host)");
    EXPECT_FLOAT_EQ (bpm.slider.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (bpm.label.getAlpha(), 0.4f);
    EXPECT_TRUE (bpm.slider.isEnabled());

    processor.hostPlaying = false;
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
        auto row = -1;
        for (int i = 0; i < rateDivisionCount(); ++i)
            if (juce::String (rateDivisionLabel (i)) == c.rate)
                row = i;
        ASSERT_GE (row, 0) << c.rate;

        setParameter (ParamIDs::rate, (float) row);
        editor->timerCallback();
        EXPECT_EQ (access->curveEditor().getGridDivisions(), c.divisions) << c.rate;
        EXPECT_EQ (access->rateBox().getText(), c.rate);
    }

    setParameter (ParamIDs::depth, 40.0f);
    processor.currentPhase = 0.3f;
    processor.currentGain = 0.6f;
    editor->timerCallback();
    EXPECT_NEAR (access->curveEditor().getDepth(), 0.4f, 1.0e-4f);
    EXPECT_FLOAT_EQ (access->curveEditor().getPlayheadPhase(), 0.3f);
    EXPECT_FLOAT_EQ (access->curveEditor().getPlayheadGain(), 0.6f);
}
