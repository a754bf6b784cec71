/*
 * Paints a half-circle meter whose needle turns from -36 dB at far left to +3 dB at far right.
 * paint caches the face (arcs and caption) in an image at physical pixel size and rebuilds it only
 * when the size, scale or bright accent changes; it then draws the needle over the image. setLevel
 * repaints only when the needle tip would move half a pixel or more. geometry places the pivot and
 * radius for both the face and the needle.
 */
#include "VelmoVuArc.h"

#include "Palette.h"
#include "VelmoLookAndFeel.h"
#include "VelmoPaintBehind.h"

#include <cmath>

namespace
{
// Where the green zone gives way to the red one: 70 % of the scale, about -8.7 dB.
constexpr float hotZoneStart = 0.6283185f;
constexpr float arcStroke = 5.0f;
constexpr float needleReach = 0.92f;
constexpr int faceCornerSize = 6;
} // namespace

VelmoVuArc::VelmoVuArc()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

VelmoVuArc::~VelmoVuArc() = default;

float VelmoVuArc::needleAngle (float level)
{
    // -36 to +3 dB spans 39 dB over π radians. Example: -16.5 dB gives 0.5 and angle 0, straight
    // up.
    const auto n = juce::jlimit (0.0f, 1.0f, (level + 36.0f) / 39.0f);
    return n * juce::MathConstants<float>::pi - juce::MathConstants<float>::halfPi;
}

void VelmoVuArc::setLevel (float newLevelDb)
{
    const auto tip = geometry ((float) getWidth(), (float) getHeight()).radius * needleReach;

    // The angle change times the tip length is how far the tip travels. levelDb keeps the last
    // drawn level, so slow drifts add up until they cross half a pixel.
    if (std::abs (needleAngle (newLevelDb) - needleAngle (levelDb)) * tip >= 0.5f)
    {
        levelDb = newLevelDb;
        repaint();
    }
}

VelmoVuArc::Geometry VelmoVuArc::geometry (float width, float height)
{
    const auto hh = juce::jmax (height - 12.0f, 0.0f);
    // The pivot sits 85 % of the way down the usable height. Example: 216 × 112 gives a pivot at
    // (108, 91) and radius 85, the smaller of 85 and the 100 px half width.
    const auto e = hh - juce::jmin (hh, 0.15f * hh);
    const auto half = juce::jmax (width - 16.0f, 0.0f) * 0.5f;
    return {8.0f + half, 6.0f + e, juce::jmin (e, half)};
}

juce::Rectangle<float> VelmoVuArc::captionArea (float width, float height)
{
    const auto arc = geometry (width, height);
    const auto m = juce::jmin (height, 14.0f);
    const auto left = 4.0f;
    // Ends 2 px short of the arc stroke's outer edge; in the example above, the caption spans x 4
    // to 18.5.
    const auto right = arc.centreX - arc.radius - arcStroke * 0.5f - 2.0f;
    return {left, height - m, juce::jmax (right - left, 0.0f), m};
}

void VelmoVuArc::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // Opaque, so the window's backdrop is not redrawn behind every needle move; the four corners
    // outside the rounded face are the only pixels taken from the parent's painting.
    paintParentBehind (g, *this, faceCornerSize);

    // Everything but the needle stays the same from one level to the next: drawn once per size.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto faceWidth = juce::jmax (1, juce::roundToInt (w * scale));
    const auto faceHeight = juce::jmax (1, juce::roundToInt (h * scale));

    if (face.getWidth() != faceWidth || face.getHeight() != faceHeight || faceScale != scale || faceAccent != Palette::accentBright)
    {
        // Cleared to transparent, so the corners outside the face's rounded shape keep showing the
        // parent's painting beneath.
        face = juce::Image (juce::Image::ARGB, faceWidth, faceHeight, true);
        faceScale = scale;
        faceAccent = Palette::accentBright;
        juce::Graphics faceGraphics (face);
        faceGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintFace (faceGraphics, w, h);
    }

    // Drawn back at 1/scale so that one image pixel meets one physical pixel.
    g.drawImageTransformed (face, juce::AffineTransform::scale (1.0f / scale));

    const auto pivot = geometry (w, h);
    const auto radius = pivot.radius, cx = pivot.centreX, cy = pivot.centreY;
    const auto theta = needleAngle (levelDb);
    g.setColour (Palette::text);
    g.drawLine (cx, cy, cx + std::sin (theta) * needleReach * radius, cy - std::cos (theta) * needleReach * radius, 2.0f);
    g.fillEllipse (cx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
}

void VelmoVuArc::paintFace (juce::Graphics& g, float w, float h)
{
    const auto x = 0.0f, y = 0.0f;
    const auto halfPi = juce::MathConstants<float>::halfPi;

    g.setColour (juce::Colour (0xff030304));
    // Corner radius 6 matches faceCornerSize, so paintParentBehind fills exactly the corners this
    // shape leaves.
    g.fillRoundedRectangle (x, y, w, h, 6.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    const auto pivot = geometry (w, h);
    const auto radius = pivot.radius, cx = pivot.centreX, cy = pivot.centreY;

    const juce::PathStrokeType stroke (arcStroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    strokeArc (-halfPi, halfPi, juce::Colour (0xff232635));
    // The dark track spans the whole half circle, and the two zones are stroked over it using the
    // needle's angle convention.
    strokeArc (-halfPi, hotZoneStart, Palette::accentBright);
    strokeArc (hotZoneStart, halfPi, Palette::hot);

    // In the corner beside the arc rather than over the hub, where the needle would cross it.
    g.setColour (Palette::muted);
    g.setFont (VelmoLookAndFeel::makeFont (nullptr, 11.0f).withExtraKerningFactor (0.1f));
    g.drawText ("VU", captionArea (w, h), juce::Justification::centred, true);
}
