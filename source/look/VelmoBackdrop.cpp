/*
 * Paints the static backdrop behind the editor's controls: a chassis with a gradient and a
 * diagonal sheen, side rails, four corner screws, framed panels at the rectangles the editor laid
 * out, the header's title block and the two footer texts. paintBackdrop calls these in a fixed
 * order, so each later layer lies over the earlier ones. layoutTitleBlock and footerTextBox only
 * compute boxes, and the painters use them for placement. Text uses the look-and-feel's mono font
 * when one is given, otherwise VelmoLookAndFeel::makeFont at the same height.
 */
#include "VelmoBackdrop.h"

#include "Palette.h"
#include "VelmoLookAndFeel.h"

#ifndef DUNMO_WEB_ADDRESS
#error "DUNMO_WEB_ADDRESS is set once by the build"
#endif

namespace
{
const juce::Colour chassisTop{0xff1c1f2b};
const juce::Colour chassisBottom{0xff14161f};
const juce::Colour chassisOutline{0xff2a2e3d};
const juce::Colour railBody{0xff0a0b10};
const juce::Colour screwHighlight{0xff6a7186};
const juce::Colour screwMid{0xff363b4a};
const juce::Colour screwEdge{0xff0e0f14};

// Each edge moves in by half a pixel, so a 1 px stroke falls on whole pixels inside the area. An
// area under 1 px wide ends up zero wide rather than negative; for example, {0, 0, 100, 40}
// becomes {0.5, 0.5, 99, 39}.
juce::Rectangle<float> halfPixelInset (juce::Rectangle<float> area)
{
    return {area.getX() + 0.5f, area.getY() + 0.5f,
            juce::jmax (area.getWidth() - 1.0f, 0.0f), juce::jmax (area.getHeight() - 1.0f, 0.0f)};
}

// The line sits one pixel below the top and stops cornerSize short of each end, which keeps it off
// the rounded corners.
void drawTopHighlight (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (area.getX() + cornerSize, area.getY() + 1.0f, area.getRight() - cornerSize, area.getY() + 1.0f, 1.0f);
}

juce::Font monoFontOrDefault (const VelmoLookAndFeel* lookAndFeel, float height)
{
    return lookAndFeel != nullptr ? lookAndFeel->monoFont (height) : VelmoLookAndFeel::makeFont (nullptr, height);
}
} // namespace

void paintChassis (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // The colour fades from top to bottom colour over the first 60% of the height, then stays
    // flat, so the lower part of the chassis is one even shade.
    juce::ColourGradient body (chassisTop, x, y, chassisBottom, x, y + h, false);
    body.addColour (0.6, chassisBottom);
    g.setGradientFill (body);
    g.fillRoundedRectangle (area, cornerSize);

    // The gradient is transparent except in the band from 0.42 to 0.58 along the diagonal, where
    // it peaks at 5% white. This gives one faint streak across the chassis.
    juce::ColourGradient sheen (juce::Colours::transparentWhite, x, y, juce::Colours::transparentWhite, x + w, y + h, false);
    sheen.addColour (0.42, juce::Colours::transparentWhite);
    sheen.addColour (0.5, juce::Colours::white.withAlpha (0.05f));
    sheen.addColour (0.58, juce::Colours::transparentWhite);
    g.setGradientFill (sheen);
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (chassisOutline);
    g.drawRoundedRectangle (halfPixelInset (area), cornerSize, 1.0f);

    drawTopHighlight (g, area, cornerSize);
}

void paintSideRails (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Each rail straddles an outer edge, so only its inner half shows inside the window.
    const juce::Rectangle<float> rails[] = {{x - 8.0f, y + 10.0f, 16.0f, h - 20.0f},
                                            {x + w - 8.0f, y + 10.0f, 16.0f, h - 20.0f}};

    for (const auto& rail : rails)
    {
        g.setColour (railBody);
        g.fillRoundedRectangle (rail, 5.0f);

        g.setColour (chassisTop);
        // Stripes are 3 px bars every 6 px, starting 3 px down and inset 1 px from each side of
        // the rail.
        for (auto v = rail.getY() + 3.0f; v < rail.getBottom(); v += 6.0f)
            g.fillRect (rail.getX() + 1.0f, v, rail.getWidth() - 2.0f, 3.0f);

        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (rail, 5.0f, 1.0f);
    }
}

// Each head is a 13 px square set in from its corner by inset. With inset 10 in a 1100 px wide
// window, the top right head starts at x = 1100 - 10 - 13 = 1077.
std::array<juce::Rectangle<float>, 4> screwHeads (juce::Rectangle<float> area, float inset)
{
    constexpr float size = 13.0f;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    return {juce::Rectangle<float> (x + inset, y + inset, size, size),
            juce::Rectangle<float> (x + w - inset - size, y + inset, size, size),
            juce::Rectangle<float> (x + inset, y + h - inset - size, size, size),
            juce::Rectangle<float> (x + w - inset - size, y + h - inset - size, size, size)};
}

void paintScrews (juce::Graphics& g, juce::Rectangle<float> area, float inset)
{
    // This size has to match the 13 px in screwHeads, because the slot centre 6.5 below is half of
    // it.
    constexpr float size = 13.0f;

    for (const auto& head : screwHeads (area, inset))
    {
        const auto sx = head.getX(), sy = head.getY();

        // The gradient is radial: it is lightest near the head's upper left and reaches screwEdge
        // at the far corner, with screwMid at 55% of the way.
        juce::ColourGradient metal (screwHighlight, sx + 4.16f, sy + 3.64f, screwEdge, sx + size, sy + size, true);
        metal.addColour (0.55, screwMid);
        g.setGradientFill (metal);
        g.fillEllipse (head);

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawEllipse (head, 1.0f);

        // The cross's arms reach 4.16 px each way from the centre along both diagonals.
        const auto cx = sx + 6.5f, cy = sy + 6.5f, d = 4.16f;
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawLine (cx - d, cy - d, cx + d, cy + d, 1.0f);
        g.drawLine (cx - d, cy + d, cx + d, cy - d, 1.0f);
    }
}

void paintPanel (juce::Graphics& g, juce::Rectangle<float> area, bool accented, float cornerSize)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour (accented ? Palette::accent.withAlpha (0.1f) : juce::Colours::white.withAlpha (0.015f));
    g.fillRoundedRectangle (area, cornerSize);

    // The dark outline is drawn 1 px lower than the frame and 2 px wide, so a shadow lip shows
    // beneath the panel.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (x + 0.5f, y + 1.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), cornerSize, 2.0f);

    g.setColour (accented ? Palette::accent.withAlpha (0.3f) : chassisOutline);
    g.drawRoundedRectangle (halfPixelInset (area), cornerSize, 1.0f);

    drawTopHighlight (g, area, cornerSize);
}

VelmoTitleBlockBoxes layoutTitleBlock (juce::Rectangle<int> titleArea, bool hasMascot, bool hasWordmark)
{
    auto x = titleArea.getX();
    const auto y = titleArea.getY();
    auto w = titleArea.getWidth();
    const auto h = titleArea.getHeight();

    VelmoTitleBlockBoxes boxes;

    // The mascot box is square in width, min(w, h), and has the full height. The gap after it is 8
    // px, or less if the box has used up the width. For example, a 300 x 40 area gives a 40 px
    // box, step 48 and 252 px left.
    if (hasMascot)
    {
        const auto s = juce::jmin (w, h);
        boxes.mascot = {x, y, s, h};
        const auto step = s + juce::jmin (8, w - s);
        x += step;
        w -= step;
    }

    if (hasWordmark)
    {
        // The whole 200 px box is taken even when the scaled image is narrower, so the name does
        // not shift with the wordmark's proportions.
        const auto b = juce::jmin (w, 200);
        // The wordmark box is inset 7 px top and bottom. Continuing the example, it is 200 x 26,
        // then the step is 200 + min(18, 52) = 218, which leaves the name 34 px.
        boxes.wordmark = {x, y + 7, juce::jmax (b, 0), juce::jmax (h - 14, 0)};
        const auto step = b + juce::jmin (18, w - b);
        x += step;
        w -= step;
    }

    boxes.name = {x, y, w, h};
    return boxes;
}

void paintTitleBlock (juce::Graphics& g, juce::Rectangle<int> titleArea, const juce::Image& mascot,
                      const juce::Image& wordmark, const VelmoLookAndFeel* lookAndFeel)
{
    const auto boxes = layoutTitleBlock (titleArea, mascot.isValid(), wordmark.isValid());

    g.setOpacity (1.0f);

    if (mascot.isValid())
        g.drawImageWithin (mascot, boxes.mascot.getX(), boxes.mascot.getY(), boxes.mascot.getWidth(),
                           boxes.mascot.getHeight(), juce::RectanglePlacement::centred);

    if (wordmark.isValid())
        g.drawImageWithin (wordmark, boxes.wordmark.getX(), boxes.wordmark.getY(), boxes.wordmark.getWidth(),
                           boxes.wordmark.getHeight(),
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);

    g.setColour (Palette::accentBright);
    g.setFont (monoFontOrDefault (lookAndFeel, 22.0f));
    // The name gets whatever width is left, and drawText shortens it with an ellipsis when it does
    // not fit.
    g.drawText ("DUNMO", boxes.name, juce::Justification::centredLeft, true);
}

juce::Rectangle<int> footerTextBox (int width, int height)
{
    // The bottom screws reach 23 px in from the sides, level with the text: the text starts 7 px
    // beyond them.
    constexpr int side = 30;
    // The strip is the bottom min(22, height) px. The text box starts 3 px below its top and is 6
    // px shorter. In a 1100 x 640 window this gives {30, 621, 1040, 16}.
    const auto f = juce::jmin (22, height);
    return {side, height - f + 3, juce::jmax (width - 2 * side, 0), juce::jmax (f - 6, 0)};
}

juce::String footerProductText()
{
    // The literal is UTF-8 and is followed by the plug-in version string set by the build.
    return juce::String (juce::CharPointer_UTF8 ("KORRAND \xc2\xb7 DUNMO v")) + JucePlugin_VersionString;
}

juce::String footerWebAddress()
{
    // Only the part after the first "://" is kept. An address without it gives an empty text.
    return juce::String (DUNMO_WEB_ADDRESS).fromFirstOccurrenceOf ("://", false, false);
}

void paintFooter (juce::Graphics& g, int width, int height, const VelmoLookAndFeel* lookAndFeel)
{
    // The language switch (60 px) is centred in the same strip; each text keeps to its own side of
    // it so that neither can run underneath it in a narrow window.
    constexpr int centreGap = 80;

    const auto box = footerTextBox (width, height);
    // Each text gets half of what remains after the centre gap. With the 1040 px box this is (1040
    // - 80) / 2 = 480 px; the product text is left-aligned in the left part and the address
    // right-aligned in the right part.
    const auto sideWidth = juce::jmax ((box.getWidth() - centreGap) / 2, 0);

    g.setColour (Palette::muted);
    g.setFont (monoFontOrDefault (lookAndFeel, 13.0f));
    g.drawText (footerProductText(), box.withWidth (sideWidth), juce::Justification::centredLeft, true);
    g.drawText (footerWebAddress(), box.withTrimmedLeft (box.getWidth() - sideWidth), juce::Justification::centredRight, true);
}

void paintBackdrop (juce::Graphics& g, int width, int height, const VelmoBackdropLayout& layout,
                    const juce::Image& mascot, const juce::Image& wordmark, const VelmoLookAndFeel* lookAndFeel)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    // Chassis, rails and screws go first, with the panels over them. The knob and output panels
    // are the accented ones. The title block and footer come last, so their text is not covered.
    paintChassis (g, area, 14.0f);
    paintSideRails (g, area);
    paintScrews (g, area, backdropScrewInset);

    paintPanel (g, layout.headerPanel.toFloat(), false, 8.0f);
    paintPanel (g, layout.curvePanel.toFloat(), false, 8.0f);
    paintPanel (g, layout.knobPanel.toFloat(), true, 8.0f);
    paintPanel (g, layout.modePanel.toFloat(), false, 8.0f);
    paintPanel (g, layout.outputPanel.toFloat(), true, 8.0f);

    paintTitleBlock (g, layout.titleArea, mascot, wordmark, lookAndFeel);
    paintFooter (g, width, height, lookAndFeel);
}
