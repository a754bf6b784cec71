#include "LookTestSupport.h"

#include "look/VelmoBackdrop.h"

using namespace looktest;

namespace
{
const VelmoBackdropLayout defaultLayout{
    {22, 18, 1056, 54},
    {22, 80, 556, 534},
    {586, 80, 372, 236},
    {586, 324, 372, 290},
    {966, 80, 112, 534},
    {32, 26, 820, 38},
};

juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (TitleBlockLayout, BoxesAdvanceLeftToRightAndSkipMissingImages)
{
    using R = juce::Rectangle<int>;

    struct Case
    {
        const char* name;
        R area;
        bool mascot, wordmark;
        VelmoTitleBlockBoxes expected;
    };

    const Case cases[] = {
        {"default size", {32, 26, 820, 38}, true, true, {{32, 26, 38, 38}, {78, 33, 200, 24}, {296, 26, 556, 38}}},
        {"no mascot", {32, 26, 820, 38}, false, true, {{}, {32, 33, 200, 24}, {250, 26, 602, 38}}},
        {"no wordmark", {32, 26, 820, 38}, true, false, {{32, 26, 38, 38}, {}, {78, 26, 774, 38}}},
        {"no images", {32, 26, 820, 38}, false, false, {{}, {}, {32, 26, 820, 38}}},
        // Narrower than high: the mascot takes the whole width, nothing is left for the rest.
        {"narrow", {0, 0, 30, 38}, true, true, {{0, 0, 30, 38}, {30, 7, 0, 24}, {30, 0, 0, 38}}},
        // 250 wide: 38 + 8 px, then min (204, 200) for the wordmark, leaving nothing for the name.
        {"250 wide", {0, 0, 250, 38}, true, true, {{0, 0, 38, 38}, {46, 7, 200, 24}, {250, 0, 0, 38}}},
        {"290 wide", {0, 0, 290, 38}, true, true, {{0, 0, 38, 38}, {46, 7, 200, 24}, {264, 0, 26, 38}}},
        {"short", {0, 0, 400, 10}, true, true, {{0, 0, 10, 10}, {18, 7, 200, 0}, {236, 0, 164, 10}}},
    };

    for (const auto& c : cases)
    {
        const auto boxes = layoutTitleBlock (c.area, c.mascot, c.wordmark);
        EXPECT_EQ (boxes.mascot, c.expected.mascot) << c.name;
        EXPECT_EQ (boxes.wordmark, c.expected.wordmark) << c.name;
        EXPECT_EQ (boxes.name, c.expected.name) << c.name;
    }
}

TEST (FooterLayout, TextBoxSitsInTheBottomStrip)
{
    EXPECT_EQ (footerTextBox (1100, 640), juce::Rectangle<int> (30, 621, 1040, 16));
    EXPECT_EQ (footerTextBox (1100, 20), juce::Rectangle<int> (30, 3, 1040, 14));
    EXPECT_EQ (footerTextBox (1100, 4), juce::Rectangle<int> (30, 3, 1040, 0));
    EXPECT_EQ (footerTextBox (50, 640), juce::Rectangle<int> (30, 621, 0, 16));

    EXPECT_EQ (footerProductText(), juce::String (juce::CharPointer_UTF8 ("KORRAND \xc2\xb7 DUNMO v0.0.1")));
    EXPECT_TRUE (footerWebAddress().isNotEmpty());
    EXPECT_FALSE (footerWebAddress().contains ("://"));
}

using BackdropTest = GuiTest;

TEST_F (BackdropTest, ImagesAreDrawnOpaqueWhateverColourWasLeftSet)
{
    const auto mascot = solidImage (90, 100, juce::Colours::red);
    const auto wordmark = solidImage (390, 100, juce::Colours::blue);

    const auto image = renderWith (400, 60, juce::Colours::black, [&] (juce::Graphics& g)
                                   {
                                       // What the last panel leaves on the context.
                                       g.setColour (juce::Colours::white.withAlpha (0.06f));
                                       paintTitleBlock (g, { 10, 10, 380, 38 }, mascot, wordmark, lookAndFeel.get()); });

    // Mascot scaled into (10, 10, 38, 38) and centred; wordmark from x 56, left-aligned in its box.
    EXPECT_THAT (image.getPixelAt (29, 29), IsColour (juce::Colours::red, 2));
    EXPECT_THAT (image.getPixelAt (60, 29), IsColour (juce::Colours::blue, 2));
    EXPECT_THAT (image.getPixelAt (29, 29).getAlpha(), 255);

    // The product name follows in the bright accent.
    const auto name = strongestPixel (image, {274, 10, 116, 38}, juce::Colours::black);
    EXPECT_THAT (name, IsColour (Palette::accentBright, 40));
}

TEST_F (BackdropTest, MissingImagesMoveTheNameLeft)
{
    const auto image = renderWith (400, 60, juce::Colours::black, [&] (juce::Graphics& g)
                                   { paintTitleBlock (g, {10, 10, 380, 38}, {}, {}, lookAndFeel.get()); });

    // "DUNMO" starts at the area's left edge, where the mascot would otherwise be.
    EXPECT_TRUE (isGreen (strongestPixel (image, {10, 10, 30, 38}, juce::Colours::black)));
}

TEST_F (BackdropTest, FullBackdropAtDefaultSize)
{
    const auto image = renderWith (1100, 640, juce::Colours::transparentBlack, [&] (juce::Graphics& g)
                                   { paintBackdrop (g, 1100, 640, defaultLayout, {}, {}, lookAndFeel.get()); });

    // The rounded chassis leaves the window's corners unpainted.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1099, 639).getAlpha(), 0);

    // Inner halves of the rails: ribs and gaps alternate down the edge.
    EXPECT_THAT (image.getPixelAt (3, 14), IsColour (juce::Colour (0xff1c1f2b), 2));
    EXPECT_THAT (image.getPixelAt (3, 17), IsColour (juce::Colour (0xff0a0b10), 2));
    EXPECT_THAT (image.getPixelAt (1096, 14), IsColour (juce::Colour (0xff1c1f2b), 2));

    // Screws: a light metal centre and a dark slot cross, at every corner.
    for (const auto corner : {juce::Point<int> (10, 10), {1077, 10}, {10, 617}, {1077, 617}})
    {
        const auto highlight = image.getPixelAt (corner.x + 4, corner.y + 3);
        EXPECT_GT (highlight.getBrightness(), 0.35f) << corner.toString();
        EXPECT_LT (image.getPixelAt (corner.x + 6, corner.y + 6).getBrightness(), 0.15f) << corner.toString();
    }

    // Exactly the knob and output panels are tinted with the accent.
    const auto tinted = [&] (juce::Rectangle<int> panel)
    {
        const auto c = image.getPixelAt (panel.getCentreX(), panel.getCentreY());
        return c.getGreen() > c.getBlue(); // the chassis leans blue, the accent tint tips it green
    };
    EXPECT_FALSE (tinted (defaultLayout.headerPanel));
    EXPECT_FALSE (tinted (defaultLayout.curvePanel));
    EXPECT_TRUE (tinted (defaultLayout.knobPanel));
    EXPECT_FALSE (tinted (defaultLayout.modePanel));
    EXPECT_TRUE (tinted (defaultLayout.outputPanel));

    // Footer: texts at both ends of their box, the middle left free for the language switch. The box
    // keeps clear of the screws, so only the texts can put ink in it.
    const auto footer = footerTextBox (1100, 640);
    for (const auto& head : screwHeads ({0.0f, 0.0f, 1100.0f, 640.0f}, backdropScrewInset))
        EXPECT_FALSE (head.getSmallestIntegerContainer().intersects (footer)) << head.toString();

    const auto chassis = image.getPixelAt (550, 628);
    const auto ink = [&] (juce::Rectangle<int> area)
    {
        int pixels = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                pixels += distance (image.getPixelAt (x, y), chassis) > 48 && isGreyBlue (image.getPixelAt (x, y)) ? 1 : 0;
        return pixels;
    };
    EXPECT_GT (ink (footer.withWidth (120)), 20);
    EXPECT_GT (ink (footer.withTrimmedLeft (footer.getWidth() - 80)), 20);
    EXPECT_EQ (ink (footer.withSizeKeepingCentre (80, footer.getHeight())), 0);
}
