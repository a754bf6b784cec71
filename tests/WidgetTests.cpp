/*
 * Rendering tests for the plug-in's custom widgets: the pill button, the two-cell language switch,
 * the segmented ladder meter and the VU arc. Each test sets a widget's state or level, renders it
 * off screen with renderComponent, and checks chosen pixels against palette colours, with a
 * tolerance given to IsColour. The meter and arc tests also call the static helpers (litSegments,
 * needleAngle, geometry, captionArea) directly and check their numbers.
 */
#include "LookTestSupport.h"

#include "look/VelmoLadderMeter.h"
#include "look/VelmoLangSwitch.h"
#include "look/VelmoPillButton.h"
#include "look/VelmoVuArc.h"

#include <cmath>

using namespace looktest;

//==============================================================================
using PillButtonTest = GuiTest;

TEST_F (PillButtonTest, FaceOutlineAndTextFollowTheState)
{
    VelmoPillButton pill ("SYNC");
    pill.setBounds (0, 0, 104, 30);
    EXPECT_EQ (pill.getButtonText(), "SYNC");
    // Clicking does not toggle the pill by itself; the tests set its toggle state.
    EXPECT_FALSE (pill.getClickingTogglesState());

    const auto offFace = Palette::field;
    const auto hoverFace = juce::Colour (0xff2c2e36);
    // The on face is accentBright at alpha 41 laid over the background.
    const auto onFace = over (Palette::accentBright.withAlpha ((juce::uint8) 41), Palette::background);

    struct Case
    {
        bool on;
        juce::Button::ButtonState state;
        juce::Colour face;
        bool brightText;
    };

    const Case cases[] = {
        {false, juce::Button::buttonNormal, offFace, false},
        {false, juce::Button::buttonOver, hoverFace, false},
        {false, juce::Button::buttonDown, hoverFace, false},
        {true, juce::Button::buttonNormal, onFace, true},
        {true, juce::Button::buttonOver, onFace, true}, // an on pill ignores hover and press
        {true, juce::Button::buttonDown, onFace, true},
    };

    // Indexed [state][on]; juce's ButtonState runs buttonNormal 0, buttonOver 1, buttonDown 2, so
    // three rows are enough.
    juce::Colour outlines[3][2];

    for (const auto& c : cases)
    {
        pill.setToggleState (c.on, juce::dontSendNotification);
        pill.setState (c.state);
        const auto image = renderComponent (pill, *lookAndFeel);
        const auto label = (c.on ? "on, state " : "off, state ") + std::to_string ((int) c.state);

        // Left edge at mid height: inside the face, clear of the text.
        EXPECT_THAT (image.getPixelAt (4, 15), IsColour (c.face, 2)) << label;

        // Searches a box around the text for the pixel that differs most from the face, which
        // should be a glyph pixel.
        const auto text = strongestPixel (image, {20, 5, 64, 20}, c.face);
        EXPECT_EQ (isGreen (text), c.brightText) << label;

        // The outer half of the outline lies outside the face, so only the outline colours this pixel.
        outlines[(int) c.state][c.on ? 1 : 0] = image.getPixelAt (0, 15);
    }

    // Sum of the channels, used only to compare how bright two outline pixels are.
    const auto brightness = [] (juce::Colour c)
    { return c.getRed() + c.getGreen() + c.getBlue(); };

    // Off: pressing makes the outline opaque; hovering alone keeps it at 55 %.
    EXPECT_GT (brightness (outlines[juce::Button::buttonDown][0]), brightness (outlines[juce::Button::buttonOver][0]) + 20);
    // Off, hover alone leaves the outline as it is when normal; only a press changes it.
    EXPECT_EQ (outlines[juce::Button::buttonNormal][0], outlines[juce::Button::buttonOver][0]);

    // On: a thicker bright outline, identical in every state.
    EXPECT_TRUE (isGreen (outlines[juce::Button::buttonNormal][1]));
    EXPECT_EQ (outlines[juce::Button::buttonNormal][1], outlines[juce::Button::buttonDown][1]);
}

// At 8 px wide there is no room for any character.
TEST_F (PillButtonTest, NarrowPillElidesItsTextAway)
{
    VelmoPillButton pill ("AUDIO");
    pill.setBounds (0, 0, 8, 30);
    const auto image = renderComponent (pill, *lookAndFeel);

    // Only face and outline remain: nothing in the text colour.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_LT (image.getPixelAt (x, y).getRed(), 140) << x << "," << y;
}

// A stock LookAndFeel_V4 must still give text that stands out from the field colour by more than
// 100.
TEST_F (PillButtonTest, WithoutThePluginLookItStillPaints)
{
    VelmoPillButton pill ("LOW");
    pill.setBounds (0, 0, 104, 30);
    juce::LookAndFeel_V4 plain;
    const auto image = renderComponent (pill, plain);
    EXPECT_GT (distance (strongestPixel (image, {20, 5, 64, 20}, Palette::field), Palette::field), 100);
}

//==============================================================================
using LangSwitchTest = GuiTest;

TEST_F (LangSwitchTest, OnlyTheDisplayedLanguageIsHighlighted)
{
    VelmoLangSwitch langSwitch ("language");
    langSwitch.setBounds (0, 0, 60, 17);
    EXPECT_EQ (langSwitch.getName(), "language");

    // The highlight is accentBright at alpha 56 over the cell face, over the hover face when
    // hovered.
    const auto tint = over (Palette::accentBright.withAlpha ((juce::uint8) 56), Palette::field);
    const auto hoverFace = juce::Colour (0xff2c2e36);
    const auto hoverTint = over (Palette::accentBright.withAlpha ((juce::uint8) 56), hoverFace);

    struct Case
    {
        int language;
        bool hovered;
        juce::Colour leftFace, rightFace;
    };

    // A language other than 0 or 1 highlights neither cell.
    const Case cases[] = {
        {0, false, tint, Palette::field},
        {1, false, Palette::field, tint},
        {1, true, hoverFace, hoverTint},
        {2, false, Palette::field, Palette::field},
        {-1, false, Palette::field, Palette::field},
    };

    for (const auto& c : cases)
    {
        langSwitch.displayedLanguage = c.language;
        langSwitch.setState (c.hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);
        const auto image = renderComponent (langSwitch, *lookAndFeel);
        const auto label = "language " + std::to_string (c.language) + (c.hovered ? " hovered" : "");

        // Cells are 29 px wide; probe beside the centred text.
        EXPECT_THAT (image.getPixelAt (5, 8), IsColour (c.leftFace, 2)) << label;
        // x = 34 lies inside the right cell, left of its text.
        EXPECT_THAT (image.getPixelAt (34, 8), IsColour (c.rightFace, 2)) << label;

        // Text boxes beside the probes, searched for the pixel farthest from that cell's face.
        const auto leftText = strongestPixel (image, {8, 3, 16, 11}, c.leftFace);
        const auto rightText = strongestPixel (image, {37, 3, 16, 11}, c.rightFace);
        EXPECT_EQ (isGreen (leftText), c.language == 0) << label;
        EXPECT_EQ (isGreen (rightText), c.language == 1) << label;
        // The cell that is not highlighted draws its text grey-blue instead of green.
        EXPECT_EQ (isGreyBlue (leftText), c.language != 0) << label;
        EXPECT_EQ (isGreyBlue (rightText), c.language != 1) << label;
    }
}

//==============================================================================
using LadderMeterTest = GuiTest;

TEST_F (LadderMeterTest, LitSegmentsRoundHalvesToEven)
{
    // The cases fit 3 dB per segment from -48 dB, rounded half to even and clamped to 0..16: -46.5
    // dB gives 0.5 and rounds to 0, -43.5 gives 1.5 and rounds to 2, -4.5 gives 14.5 and rounds to
    // 14, and -4.4 gives about 14.53, which rounds to 15.
    const std::pair<float, int> cases[] = {
        {-100.0f, 0},
        {-48.0f, 0},
        {-46.5f, 0},
        {-45.0f, 1},
        {-43.5f, 2},
        {-20.0f, 9},
        {-4.5f, 14},
        {-4.4f, 15},
        {0.0f, 16},
        {12.0f, 16},
    };

    for (const auto& [level, lit] : cases)
        EXPECT_EQ (VelmoLadderMeter::litSegments (level), lit) << level;
}

TEST_F (LadderMeterTest, SegmentsShowTheirZoneColourWhenLit)
{
    // An unlit segment is muted at alpha 38 over black.
    const auto unlit = over (Palette::muted.withAlpha ((juce::uint8) 38), juce::Colours::black);

    for (const auto level : {-100.0f, -46.5f, -45.0f, -4.5f, 0.0f})
    {
        VelmoLadderMeter meter;
        meter.setBounds (0, 0, 16, 494);
        meter.levelDb = level;
        const auto image = renderComponent (meter, *lookAndFeel);
        const auto lit = VelmoLadderMeter::litSegments (level);

        // 29 px segments at a 30 px pitch, stacked up from the bottom edge.
        for (int i = 0; i < 16; ++i)
        {
            // Segment 0 covers rows 465 to 493 with its gap at row 464; segment 15 starts at row
            // 15, so rows above 14 stay unused.
            const auto top = 495 - (i + 1) * 30;
            auto expected = unlit;
            // Zones by index: 0 to 10 accent, 11 to 13 yellow, 14 and 15 hot.
            if (i < lit)
                expected = i >= 14 ? Palette::hot : (i >= 11 ? juce::Colours::yellow : Palette::accentBright);

            EXPECT_THAT (image.getPixelAt (8, top + 14), IsColour (expected, 2)) << level << " dB, segment " << i;
            // Tolerance 0: the gap row must be pure black.
            EXPECT_THAT (image.getPixelAt (8, top - 1), IsColour (juce::Colours::black, 0)) << "gap above segment " << i;
        }

        EXPECT_THAT (image.getPixelAt (8, 7), IsColour (juce::Colours::black, 0)) << "unused top";
    }
}

TEST_F (LadderMeterTest, ShortLadderUsesOnePixelSegments)
{
    VelmoLadderMeter meter;
    // 40 px tall gives each of the 16 segments one row, from row 39 up to row 9.
    meter.setBounds (0, 0, 4, 40);
    meter.levelDb = 0.0f;
    const auto image = renderComponent (meter, *lookAndFeel);

    // Segment i covers row 39 - 2 i; the rows between stay black.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FALSE (image.getPixelAt (1, 39 - 2 * i) == juce::Colours::black) << i;
        EXPECT_EQ (image.getPixelAt (1, 38 - 2 * i), juce::Colours::black) << i;
    }
    // The bottom segment is in the accent zone and the top one, at row 9, is hot.
    EXPECT_EQ (image.getPixelAt (1, 39), Palette::accentBright);
    EXPECT_EQ (image.getPixelAt (1, 9), Palette::hot);
}

//==============================================================================
using VuArcTest = GuiTest;

TEST_F (VuArcTest, NeedleFollowsTheLevel)
{
    const auto pi = juce::MathConstants<float>::pi;
    // The cases fit a linear map from -36 dB to +3 dB (39 dB) onto -pi/2 to +pi/2, clamped at both
    // ends, so -16.5 dB, the midpoint, gives 0 (straight up).
    EXPECT_FLOAT_EQ (VelmoVuArc::needleAngle (-100.0f), -pi / 2.0f);
    EXPECT_FLOAT_EQ (VelmoVuArc::needleAngle (-36.0f), -pi / 2.0f);
    EXPECT_NEAR (VelmoVuArc::needleAngle (-16.5f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (VelmoVuArc::needleAngle (0.0f), 36.0f / 39.0f * pi - pi / 2.0f, 1.0e-6f);
    EXPECT_GT (VelmoVuArc::needleAngle (0.0f), 0.6283185f) << "0 dB sits in the red zone";
    EXPECT_FLOAT_EQ (VelmoVuArc::needleAngle (3.0f), pi / 2.0f);
    EXPECT_FLOAT_EQ (VelmoVuArc::needleAngle (20.0f), pi / 2.0f);

    // In the default 92 x 34 box: radius 18.7 about (46, 24.7). Probe halfway along each
    // possible needle direction.
    const juce::Point<int> left (36, 24), up (46, 15), right (56, 24);

    struct Case
    {
        float level;
        juce::Point<int> needle;
    };

    // Each level points the needle through exactly one probe; the other two probes must show the
    // dark background.
    for (const auto& c : {Case{-100.0f, left}, Case{-16.5f, up}, Case{3.0f, right}})
    {
        VelmoVuArc vu;
        vu.setBounds (0, 0, 92, 34);
        vu.levelDb = c.level;
        const auto image = renderComponent (vu, *lookAndFeel);

        for (const auto probe : {left, up, right})
        {
            if (probe == c.needle)
                EXPECT_THAT (image.getPixelAt (probe.x, probe.y), IsColour (Palette::text, 30)) << c.level << " dB at " << probe.toString();
            else
                EXPECT_THAT (image.getPixelAt (probe.x, probe.y), IsColour (juce::Colour (0xff030304), 2)) << c.level << " dB at " << probe.toString();
        }

        // The zones are drawn in full whatever the level: green on the left, red at the right end.
        EXPECT_TRUE (isGreen (image.getPixelAt (28, 24))) << c.level;
        // The red zone is checked at the right end for every level, even with the needle far to
        // the left.
        EXPECT_THAT (image.getPixelAt (64, 24), IsColour (Palette::hot, 30)) << c.level;
    }
}

TEST_F (VuArcTest, CaptionSitsBesideTheArcClearOfTheNeedle)
{
    // The header's box: whatever the level, the needle, its hub and the arc stay within the arc's
    // radius plus half its stroke around the pivot; the caption keeps outside that.
    const auto arc = VelmoVuArc::geometry (92.0f, 34.0f);
    const auto caption = VelmoVuArc::captionArea (92.0f, 34.0f);
    // Half the arc's stroke is taken as 2.5 px.
    const auto reach = arc.radius + 2.5f;
    const juce::Point<float> pivot (arc.centreX, arc.centreY);
    // Clamping the pivot into the caption rectangle gives the caption's nearest point to it.
    const auto nearest = juce::Point<float> (juce::jlimit (caption.getX(), caption.getRight(), pivot.x),
                                             juce::jlimit (caption.getY(), caption.getBottom(), pivot.y));
    // That nearest point must lie beyond the needle's reach, so the needle can never cross the
    // caption.
    EXPECT_GT (nearest.getDistanceFrom (pivot), reach) << caption.toString();
    EXPECT_GE (caption.getWidth(), 14.0f) << "room for the two letters";

    // And the caption is drawn there.
    VelmoVuArc vu;
    vu.setBounds (0, 0, 92, 34);
    const auto image = renderComponent (vu, *lookAndFeel);
    EXPECT_TRUE (isGreyBlue (strongestPixel (image, caption.getSmallestIntegerContainer(), juce::Colour (0xff030304))));
    // The caption pixel must be grey-blue and differ from the background by more than 60, so text
    // was really drawn there.
    EXPECT_GT (distance (strongestPixel (image, caption.getSmallestIntegerContainer(), juce::Colour (0xff030304)), juce::Colour (0xff030304)), 60);
}
