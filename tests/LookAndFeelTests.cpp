/*
 * Checks that the embedded fonts and images load and that VelmoLookAndFeel hands out the expected
 * colours, fonts and tooltip placement. It also renders controls through it and probes pixels.
 * GuiTest starts the framework's GUI once per suite and builds a fresh look-and-feel with the
 * editor accents for each test. The images come from renderComponent or renderWith on an opaque
 * background. They are judged with the colour-distance helpers and tolerances rather than exact
 * equality, since anti-aliasing shifts edge pixels.
 */
#include "LookTestSupport.h"

#include <BinaryData.h>

#include <optional>

using namespace looktest;

//==============================================================================
using EmbeddedResourceTest = GuiTest;

TEST_F (EmbeddedResourceTest, FontsLoadFromTheEmbeddedData)
{
    // ASSERT rather than EXPECT, so that a null typeface stops the test before the lines below
    // dereference it.
    ASSERT_NE (lookAndFeel->getRegularTypeface(), nullptr);
    ASSERT_NE (lookAndFeel->getBoldTypeface(), nullptr);
    ASSERT_NE (lookAndFeel->getMonoTypeface(), nullptr);

    EXPECT_EQ (lookAndFeel->getRegularTypeface()->getName(), "Chakra Petch");
    EXPECT_EQ (lookAndFeel->getBoldTypeface()->getName(), "Chakra Petch");
    EXPECT_EQ (lookAndFeel->getBoldTypeface()->getStyle(), "Bold");
    EXPECT_EQ (lookAndFeel->getMonoTypeface()->getName(), "VT323");

    // A face that failed to load would render nothing: the pixel font must have real outlines.
    juce::GlyphArrangement glyphs;
    // Shaping a glyph with the mono font and turning it into a path shows the face has usable
    // outlines, not just a name.
    glyphs.addLineOfText (lookAndFeel->monoFont (20.0f), "K", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    EXPECT_FALSE (outline.isEmpty());
}

TEST_F (EmbeddedResourceTest, ImagesDecodeAtTheirLayoutSizes)
{
    const auto wordmark = juce::ImageFileFormat::loadFrom (BinaryData::wordmark_png, (size_t) BinaryData::wordmark_pngSize);
    const auto dog = juce::ImageFileFormat::loadFrom (BinaryData::dog_png, (size_t) BinaryData::dog_pngSize);

    ASSERT_TRUE (wordmark.isValid());
    ASSERT_TRUE (dog.isValid());
    EXPECT_EQ (wordmark.getBounds(), juce::Rectangle<int> (0, 0, 895, 232));
    EXPECT_EQ (dog.getBounds(), juce::Rectangle<int> (0, 0, 900, 1017));
    EXPECT_TRUE (wordmark.hasAlphaChannel());
    EXPECT_TRUE (dog.hasAlphaChannel());

    // Drawn on transparency, so the header shows through around the art.
    EXPECT_EQ (dog.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (wordmark.getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (EmbeddedResourceTest, ResourceNamesFollowTheFixedOrder)
{
    const char* expected[] = {"wordmark_png", "dog_png", "ChakraPetchRegular_ttf", "ChakraPetchBold_ttf", "VT323Regular_ttf"};
    // The count is asserted first so the loop never indexes past the list.
    ASSERT_EQ (BinaryData::namedResourceListSize, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i]);
}

//==============================================================================
using LookAndFeelTest = GuiTest;

TEST_F (LookAndFeelTest, ConstructorInstallsAccentsAndColourIds)
{
    // Constructing any look-and-feel rewrites the shared Palette accents. Building the editor look
    // second puts the editor's accents back before the colour ids are checked against them.
    VelmoLookAndFeel other ({juce::Colour (0xff010203), juce::Colour (0xff040506), juce::Colour (0xff070809)});
    EXPECT_EQ (Palette::accentBright, juce::Colour (0xff010203));
    EXPECT_EQ (Palette::accent, juce::Colour (0xff040506));
    EXPECT_EQ (Palette::accentMid, juce::Colour (0xff070809));

    VelmoLookAndFeel editorLook (editorAccents);
    EXPECT_EQ (Palette::accentBright, juce::Colour (0xffb8ff6a));

    // Each raw colour id is paired with the colour findColour must return for it. The id is
    // printed in hex when a check fails.
    const std::pair<int, juce::Colour> ids[] = {
        {0x1005700, Palette::background},
        {0x1000281, Palette::text},
        {0x1000b00, Palette::field},
        {0x1000a00, Palette::text},
        {0x1000c00, Palette::muted},
        {0x1000700, Palette::field},
        {0x1000600, Palette::text},
        {0x1000900, juce::Colour (0xff4fcb3a)},
        {0x1001400, Palette::text},
        {0x1001500, Palette::field},
        {0x1001700, Palette::muted},
        {0x1000102, Palette::text},
        {0x1000103, Palette::background},
    };

    for (const auto& [id, colour] : ids)
        EXPECT_EQ (editorLook.findColour (id), colour) << std::hex << id;
}

TEST_F (LookAndFeelTest, ControlsGetTheirFixedFonts)
{
    juce::Label label;
    label.setFont (juce::Font (40.0f, juce::Font::italic));
    // The label asks for a 40-point italic font, yet gets Chakra Petch at 15, so the label's own
    // font is not used.
    const auto labelFont = lookAndFeel->getLabelFont (label);
    EXPECT_EQ (labelFont.getTypefaceName(), "Chakra Petch");
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 15.0f);

    juce::TextButton button;
    // Button heights of 10, 30 and 90 all get VT323 at 18, so the font does not scale with the
    // button.
    for (const auto buttonHeight : {10, 30, 90})
    {
        const auto font = lookAndFeel->getTextButtonFont (button, buttonHeight);
        EXPECT_EQ (font.getTypefaceName(), "VT323");
        EXPECT_FLOAT_EQ (font.getHeight(), 18.0f);
    }

    juce::ComboBox box;
    EXPECT_EQ (lookAndFeel->getComboBoxFont (box).getTypefaceName(), "VT323");
    EXPECT_FLOAT_EQ (lookAndFeel->getComboBoxFont (box).getHeight(), 20.0f);
}

TEST_F (LookAndFeelTest, MakeFontFallsBackToTheDefaultTypeface)
{
    // With no typeface the default sans-serif is used, still at the requested height.
    const auto fallback = VelmoLookAndFeel::makeFont (nullptr, 13.0f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (fallback.getHeight(), 13.0f);

    const auto mono = VelmoLookAndFeel::makeFont (lookAndFeel->getMonoTypeface(), 22.0f);
    EXPECT_EQ (mono.getTypefaceName(), "VT323");
    EXPECT_FLOAT_EQ (mono.getHeight(), 22.0f);
}

TEST_F (LookAndFeelTest, TooltipOpensAwayFromTheNearestCornerAndStaysInside)
{
    const juce::String tip ("Depth of the dip");
    const auto layout = VelmoLookAndFeel::layoutTooltip (tip, Palette::text);
    // The tooltip is the text layout plus 20 pixels of width and 14 of height.
    const auto w = (int) std::ceil (layout.getWidth()) + 20;
    const auto h = (int) std::ceil (layout.getHeight()) + 14;
    const juce::Rectangle<int> parent (100, 50, 1000, 800);

    struct Case
    {
        juce::Point<int> pointer;
        juce::Rectangle<int> expected;
    };

    // The parent's centre is (600, 450). In the left half the tip's x is the pointer's x + 24; in
    // the right half it is pointer x − w − 12. In the top half its y is the pointer's y + 8; in
    // the bottom half it is pointer y − h − 6.
    const Case cases[] = {
        {{110, 60}, {134, 68, w, h}},                      // top left: right of and below the pointer
        {{1090, 60}, {1090 - w - 12, 68, w, h}},           // top right: to the left
        {{110, 840}, {134, 840 - h - 6, w, h}},            // bottom left: above
        {{1090, 840}, {1090 - w - 12, 840 - h - 6, w, h}}, // bottom right: above and to the left
        {{600, 450}, {624, 458, w, h}},                    // exactly on the centre counts as left and top
        {{1095, 60}, {1095 - w - 12, 68, w, h}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel->getTooltipBounds (tip, c.pointer, parent), c.expected) << c.pointer.toString();

    // Pushed back inside: the pointer sits left of centre in a narrow parent, so the tip would
    // open beyond its right edge.
    const juce::Rectangle<int> narrow (0, 0, w + 10, 400);
    // The pointer at x = 1 is in the left half, so the tip would start at x = 25 and end past the
    // right edge at w + 10. It is moved to x = 10, so its right side meets the edge, while y = 10
    // + 8 = 18 is kept.
    EXPECT_EQ (lookAndFeel->getTooltipBounds (tip, {1, 10}, narrow), juce::Rectangle<int> (10, 18, w, h));

    // A parent smaller than the tip clips its size and pins it to the parent's corner.
    const juce::Rectangle<int> tiny (20, 30, w / 2, h / 2);
    // The result is exactly the tiny parent rectangle.
    EXPECT_EQ (lookAndFeel->getTooltipBounds (tip, {25, 35}, tiny), tiny);
}

TEST_F (LookAndFeelTest, ComboArrowCentresInTheRightmostEighteenPixels)
{
    juce::ComboBox box;

    for (const auto width : {12, 18, 100})
    {
        constexpr int height = 24;
        const auto image = renderWith (width, height, Palette::background, [&] (juce::Graphics& g)
                                       { lookAndFeel->drawComboBox (g, width, height, false, 0, 0, 0, 0, box); });

        // Centroid of the arrow's fully covered pixels.
        double sumX = 0.0, sumY = 0.0;
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (distance (image.getPixelAt (x, y), Palette::accentBright) <= 2)
                {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }

        ASSERT_GT (count, 0) << width;
        // A width of 12 gives a centre of 6; widths of 18 and 100 give 9 and 91, the middle of the
        // rightmost 18 pixels. At 18 both formulas agree.
        const auto expectedCentre = width < 18 ? width * 0.5 : width - 9.0;
        EXPECT_NEAR (sumX / count, expectedCentre, 0.75) << width;
        // Most of the arrow's covered pixels lie in the upper half of the box.
        EXPECT_LT (sumY / count, height * 0.5) << "the arrow's wide edge is at the top";
    }
}

TEST_F (LookAndFeelTest, LinearSliderFillAndZeroMark)
{
    constexpr int width = 40, height = 300;
    constexpr int trackX = 20; // centre column of the 6 px track

    struct Case
    {
        const char* name;
        double minimum, maximum, value;
        // When set, drawLinearSlider is called directly at this pixel position, which lies beyond
        // the track's ends.
        std::optional<float> drawnPosition; // drawn directly at a position outside the range
        bool expectZeroMark, expectFilledNearTop, expectFilledNearBottom;
    };

    const Case cases[] = {
        {"trim range, value -12", -24.0, 12.0, -12.0, {}, true, false, true},
        {"range without zero", 0.0, 10.0, 5.0, {}, false, false, true},
        {"at the maximum", -24.0, 12.0, 12.0, {}, true, true, true},
        {"at the minimum", -24.0, 12.0, -24.0, {}, true, false, false},
        {"position above the range", -24.0, 12.0, 0.0, -40.0f, true, true, true},
        {"position below the range", -24.0, 12.0, 0.0, 340.0f, true, false, false},
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setLookAndFeel (lookAndFeel.get());
        slider.setRange (c.minimum, c.maximum);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setBounds (0, 0, width, height);

        // Drawn the way the framework paints a real slider, which is what the editor shows.
        const auto image = renderWith (width, height, Palette::background, [&] (juce::Graphics& g)
                                       {
                                           if (c.drawnPosition)
                                               lookAndFeel->drawLinearSlider (g, 0, 0, width, height, *c.drawnPosition,
                                                                              slider.getPositionOfValue (0.0), slider.getPositionOfValue (0.0),
                                                                              juce::Slider::LinearVertical, slider);
                                           else
                                               slider.paintEntireComponent (g, false); });
        slider.setLookAndFeel (nullptr);

        // In a vertical slider the maximum sits at the smaller y, so top is less than bottom.
        const auto top = slider.getPositionOfValue (c.maximum);
        const auto bottom = slider.getPositionOfValue (c.minimum);
        const auto cap = c.drawnPosition ? *c.drawnPosition : slider.getPositionOfValue (c.value);

        // Left of the track only the zero mark draws, apart from the cap and its shadow.
        int markedRow = -1;
        for (int y = 0; y < height; ++y)
            if (std::abs ((float) y - cap) > 12.0f && distance (image.getPixelAt (3, y), Palette::background) > 30)
                markedRow = y;

        if (c.expectZeroMark)
        {
            // Two thirds of the way up from the bottom of the -24..+12 range.
            const auto expectedRow = bottom + (top - bottom) * 2.0f / 3.0f;
            EXPECT_NEAR ((float) markedRow, expectedRow, 1.0f) << c.name;
        }
        else
        {
            EXPECT_EQ (markedRow, -1) << c.name;
        }

        // The probes sit 28 pixels below the top and 20 above the bottom. The cases expect a fill
        // from the bottom up to the cap: a value of −12 fills only near the bottom, and the
        // minimum fills neither.
        EXPECT_EQ (isGreen (image.getPixelAt (trackX, (int) top + 28)), c.expectFilledNearTop) << c.name;
        EXPECT_EQ (isGreen (image.getPixelAt (trackX, (int) bottom - 20)), c.expectFilledNearBottom) << c.name;
    }
}

TEST_F (LookAndFeelTest, BypassToggleShowsRecOrBypassLamp)
{
    juce::ToggleButton toggle;
    toggle.setBounds (0, 0, 110, 38);

    toggle.setToggleState (true, juce::dontSendNotification);
    // Toggled on is the bypassed look, with a grey lamp and grey-blue text.
    const auto bypassed = renderComponent (toggle, *lookAndFeel);
    // Steady grey lamp, centred in the left square.
    EXPECT_THAT (bypassed.getPixelAt (19, 19), IsColour (Palette::muted, 2));
    EXPECT_TRUE (isGreyBlue (strongestPixel (bypassed, {42, 0, 64, 38}, Palette::background)));

    toggle.setToggleState (false, juce::dontSendNotification);
    const auto recording = renderComponent (toggle, *lookAndFeel);
    // The lamp pulses, but at its dimmest it is still a tint of the hot colour.
    const auto lamp = recording.getPixelAt (19, 19);
    EXPECT_GT (lamp.getRed(), lamp.getGreen());
    EXPECT_GT (lamp.getRed(), lamp.getBlue());
    const auto text = strongestPixel (recording, {42, 0, 64, 38}, Palette::background);
    EXPECT_GT (text.getRed(), 150) << "REC is drawn in the light text colour";

    // The two words differ in width, which tells them apart without reading glyphs.
    auto inkWidth = [] (const juce::Image& image)
    {
        int right = 0;
        for (int x = 42; x < 110; ++x)
            for (int y = 0; y < 38; ++y)
                if (distance (image.getPixelAt (x, y), Palette::background) > 40)
                    right = x;
        return right - 42;
    };
    EXPECT_GT (inkWidth (bypassed), inkWidth (recording) + 10);
}

TEST_F (LookAndFeelTest, TextButtonFaceFollowsItsState)
{
    juce::TextButton button;
    button.setBounds (0, 0, 28, 30);

    const std::pair<juce::Button::ButtonState, juce::Colour> cases[] = {
        {juce::Button::buttonNormal, Palette::field},
        {juce::Button::buttonOver, juce::Colour (0xff35373e)},
        {juce::Button::buttonDown, juce::Colour (0xff4fcb3a)},
    };

    for (const auto& [state, face] : cases)
    {
        button.setState (state);
        const auto image = renderComponent (button, *lookAndFeel);
        // Pixel (3, 3) reads the face fill for each state. Pixel (0, 15) on the left edge reads
        // the muted outline in every state.
        EXPECT_THAT (image.getPixelAt (3, 3), IsColour (face, 1)) << (int) state;
        EXPECT_THAT (image.getPixelAt (0, 15), IsColour (Palette::muted, 1)) << (int) state;
    }
}
