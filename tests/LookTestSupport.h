#pragma once

#include "look/Palette.h"
#include "look/VelmoLookAndFeel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace looktest
{
inline const AccentColours editorAccents{juce::Colour (0xffb8ff6a), juce::Colour (0xff4fcb3a), juce::Colour (0xff93e86f)};

// Rendering needs the framework's GUI side set up, but no display.
class GuiTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    static void TearDownTestSuite()
    {
        gui.reset();
    }

protected:
    void SetUp() override
    {
        lookAndFeel = std::make_unique<VelmoLookAndFeel> (editorAccents);
    }
    void TearDown() override
    {
        lookAndFeel.reset();
    }

    std::unique_ptr<VelmoLookAndFeel> lookAndFeel;

private:
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// Paints a component as the editor would, on an opaque background so probes read final colours.
inline juce::Image renderComponent (juce::Component& component, juce::LookAndFeel& lookAndFeel,
                                    juce::Colour background = Palette::background)
{
    component.setLookAndFeel (&lookAndFeel);
    juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1), true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, false);
    }
    component.setLookAndFeel (nullptr);
    return image;
}

template <typename Paint>
juce::Image renderWith (int width, int height, juce::Colour background, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        if (!background.isTransparent())
            g.fillAll (background);
        paint (g);
    }
    return image;
}

// What a colour looks like once composited over an opaque one, as the renderer would blend it.
inline juce::Colour over (juce::Colour top, juce::Colour bottom)
{
    return bottom.overlaidWith (top);
}

inline int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

MATCHER_P2 (IsColour, expected, tolerance, "")
{
    const auto d = distance (arg, expected);
    *result_listener << "0x" << arg.toDisplayString (true) << " vs expected 0x" << expected.toDisplayString (true)
                     << " (difference " << d << ")";
    return d <= tolerance;
}

// The pixel in an area that differs most from a background: the core of any text or line drawn there.
inline juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    auto best = background;
    auto bestDistance = -1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto d = distance (c, background);
            if (d > bestDistance)
            {
                best = c;
                bestDistance = d;
            }
        }

    return best;
}

inline bool isGreen (juce::Colour c)
{
    return c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 40;
}

// The palette's muted grey leans blue, the accents lean green: this tells text colours apart even
// where anti-aliasing keeps a glyph from reaching its exact colour.
inline bool isGreyBlue (juce::Colour c)
{
    return c.getBlue() > c.getGreen() && c.getBlue() > c.getRed();
}
} // namespace looktest
