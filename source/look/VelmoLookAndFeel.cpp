/*
 * Sets the framework's colour ids and loads three embedded typefaces at construction, then draws
 * buttons, toggles, combo boxes, sliders, knobs, the corner resizer and tooltips in the palette's
 * colours. The constructor writes the accent colours into Palette's shared statics, which later
 * painting reads. Fonts come through makeFont, which falls back to the default font when a
 * typeface did not load. getTooltipBounds and drawTooltip both use layoutTooltip, so the box and
 * its text agree.
 */
#include "VelmoLookAndFeel.h"

#include "VelmoPaintBehind.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// Returns null for a missing or empty resource instead of calling the framework; makeFont then
// falls back to the default font.
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Point<float> pointOnDial (float cx, float cy, float angle, float distance)
{
    // Angle 0 points straight up and halfPi points right, clockwise like the slider's rotary
    // angles; y is subtracted because screen y grows downward.
    return {cx + std::sin (angle) * distance, cy - std::cos (angle) * distance};
}
} // namespace

VelmoLookAndFeel::VelmoLookAndFeel (const AccentColours& accents)
{
    // These are shared statics, so constructing another look-and-feel changes the accents for all
    // painting that follows. VelmoVuArc rebuilds its cached face when the bright accent differs.
    Palette::accentBright = accents.bright;
    Palette::accent = accents.base;
    Palette::accentMid = accents.mid;

    // The generated sizes are used rather than fixed byte counts, so a newer release of a font
    // never has its tail cut off.
    regularTypeface = loadTypeface (BinaryData::ChakraPetchRegular_ttf, BinaryData::ChakraPetchRegular_ttfSize);
    boldTypeface = loadTypeface (BinaryData::ChakraPetchBold_ttf, BinaryData::ChakraPetchBold_ttfSize);
    monoTypeface = loadTypeface (BinaryData::VT323Regular_ttf, BinaryData::VT323Regular_ttfSize);

    // Parts this class does not override, such as popup menus, slider text boxes and label text,
    // read these ids; the overrides below take their colours from Palette directly.
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::ComboBox::backgroundColourId, Palette::field);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::muted);
    setColour (juce::PopupMenu::backgroundColourId, Palette::field);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, Palette::field);
    setColour (juce::Slider::textBoxOutlineColourId, Palette::muted);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
}

VelmoLookAndFeel::~VelmoLookAndFeel()
{
    monoTypeface = nullptr;
    boldTypeface = nullptr;
    regularTypeface = nullptr;
}

juce::Font VelmoLookAndFeel::monoFont (float height) const
{
    return makeFont (monoTypeface, height);
}

juce::Font VelmoLookAndFeel::makeFont (juce::Typeface::Ptr typeface, float height)
{
    // A null typeface, such as one whose resource was missing, gets the default font at the same
    // height, so callers never handle the failure themselves.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    return juce::Font().withHeight (height);
}

juce::TextLayout VelmoLookAndFeel::layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    // This uses the default font rather than an embedded one, at 13 px. The layout wraps at 340
    // px, which caps a tooltip's text width.
    attributed.append (text, makeFont (nullptr, 13.0f), colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, 340.0f);
    return layout;
}

//==============================================================================
void VelmoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto area = button.getLocalBounds().toFloat();

    // The colour the button passes is ignored. A press outranks hover, so a held button shows the
    // accent even under the mouse.
    auto face = Palette::field;
    if (shouldDrawButtonAsDown)
        face = Palette::accent;
    else if (shouldDrawButtonAsHighlighted)
        face = Palette::field.brighter (0.2f);

    g.setColour (face);
    g.fillRect (area);

    g.setColour (Palette::muted);
    g.drawRect (area, 1.0f);
}

juce::Font VelmoLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return monoFont (18.0f);
}

float VelmoLookAndFeel::recLampAlpha (double milliseconds)
{
    // At 0 ms the alpha is 0.55, the midpoint of its swing; it peaks at 1 when the sine reaches 1.
    return (float) (std::sin (milliseconds * 0.003) * 0.45 + 0.55);
}

juce::Rectangle<float> VelmoLookAndFeel::toggleLampArea (juce::Rectangle<float> bounds)
{
    // The width comes from the shorter side and the height from the full height, each less 10 px.
    // Example: bounds of 120 × 30 give s = 30 and a 20 × 20 lamp at (5, 5); the label then starts
    // at x 34 with width 82.
    const auto s = juce::jmin (bounds.getWidth(), bounds.getHeight());
    return {bounds.getX() + 5.0f, bounds.getY() + 5.0f, juce::jmax (s - 10.0f, 0.0f), juce::jmax (bounds.getHeight() - 10.0f, 0.0f)};
}

void VelmoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool, bool)
{
    const auto area = toggle.getLocalBounds().toFloat();
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto s = juce::jmin (w, h);
    // The toggle's on state means bypassed: the lamp goes muted and the label reads BYPASS.
    const auto bypassed = toggle.getToggleState();

    // A toggle its owner marks opaque is painted with nothing behind it, so that the lamp's pulse
    // does not redraw the window under it: it takes what lies behind from its parent's painting.
    if (toggle.isOpaque())
        paintParentBehind (g, toggle);

    // The REC lamp breathes with the clock; it moves only as often as the owner repaints it.
    g.setColour (bypassed ? Palette::muted : Palette::hot.withAlpha (recLampAlpha (frozenLampTime ? *frozenLampTime : juce::Time::getMillisecondCounterHiRes())));
    g.fillEllipse (toggleLampArea (area));

    g.setColour (bypassed ? Palette::muted : Palette::text);
    g.setFont (monoFont (18.0f));
    // The label sits 4 px right of the lamp's square and never gets a negative width on a narrow
    // toggle.
    g.drawText (bypassed ? "BYPASS" : "REC",
                juce::Rectangle<float> (x + s + 4.0f, y, juce::jmax (w - s - 8.0f, 0.0f), juce::jmax (h, 0.0f)),
                juce::Justification::centredLeft, true);
}

void VelmoLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Three short grip lines across the window's corner, kept inside the chassis' rounded corner
    // (radius 14) so none of them hangs in the unpainted corner outside it.
    const auto right = (float) w, bottom = (float) h;
    constexpr float inset = 5.0f;

    g.setColour (isMouseOver || isMouseDragging ? Palette::accentMid : Palette::muted.withAlpha (0.7f));
    for (const auto span : {8.0f, 12.0f, 16.0f})
        g.drawLine (right - span, bottom - inset, right - inset, bottom - span, 1.5f);
}

//==============================================================================
void VelmoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    const auto w = (float) width, h = (float) height;
    const juce::Rectangle<float> area (0.0f, 0.0f, w, h);

    g.setColour (Palette::field);
    g.fillRect (area);

    g.setColour (box.isMouseOver (false) ? Palette::accentMid : Palette::muted);
    g.drawRect (area, 1.0f);

    // The arrow is centred in the rightmost 18 px, or in the whole width if the box is narrower.
    // Example: width 100 puts the centre of the 8 px wide, 7 px tall downward triangle at x 91.
    const auto a = juce::jmin (w, 18.0f);
    const auto cx = (w - a) + a * 0.5f;
    const auto cy = h * 0.5f;

    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 3.0f, cx + 4.0f, cy - 3.0f, cx, cy + 4.0f);
    g.setColour (Palette::accentBright);
    g.fillPath (arrow);
}

juce::Font VelmoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return monoFont (20.0f);
}

juce::Font VelmoLookAndFeel::getLabelFont (juce::Label&)
{
    // Labels take the regular embedded face at 15 px; buttons and combo boxes use the mono face.
    return makeFont (regularTypeface, 15.0f);
}

//==============================================================================
void VelmoLookAndFeel::drawValueBar (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, juce::Slider& slider)
{
    // Framed like a combo box, as it takes one's place; the fill up to the value shows where the
    // drag has taken it, the value itself is the text box drawn over it.
    const juce::Rectangle<float> area ((float) x, (float) y, (float) width, (float) height);
    g.setColour (Palette::field);
    g.fillRect (area);

    // The fill's right edge is clamped into the frame. A NaN or infinite position collapses it to
    // the left edge, so no fill shows.
    const auto p = std::isfinite (sliderPos) ? juce::jlimit (area.getX(), area.getRight(), sliderPos) : area.getX();
    g.setColour (Palette::accent.withAlpha (0.28f));
    // Trimmed by 1 px top and bottom so the fill does not cover the frame drawn next.
    g.fillRect (area.withRight (p).reduced (0.0f, 1.0f));

    g.setColour (slider.isMouseOverOrDragging() ? Palette::accentMid : Palette::muted);
    g.drawRect (area, 1.0f);
}

void VelmoLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar)
    {
        drawValueBar (g, x, y, width, height, sliderPos, slider);
        return;
    }

    const auto X = (float) x, Y = (float) y, W = (float) width, H = (float) height;
    // A NaN parameter from the host rests the thumb at the start, as it does a knob's pointer.
    const auto sp = std::isfinite (sliderPos) ? sliderPos : minSliderPos;
    // The track is 6 px wide and centred across the slider's width. The positions below are used
    // as y coordinates, so the track runs vertically.
    const auto tx = X + (W - 6.0f) * 0.5f;

    g.setColour (Palette::well);
    g.fillRect (tx, Y, 6.0f, H);
    g.setColour (Palette::muted.withAlpha (0.5f));
    g.drawRect (juce::Rectangle<float> (tx, Y, 6.0f, H), 1.0f);

    // For a single-value slider the framework passes the positions of its unused lower and upper
    // values, which both sit at the position of 0: the fill between them would never show. The
    // range ends come from the slider itself instead.
    if (!slider.isTwoValue() && !slider.isThreeValue() && (slider.isHorizontal() || slider.isVertical()))
    {
        minSliderPos = slider.getPositionOfValue (slider.getMinimum());
        maxSliderPos = slider.getPositionOfValue (slider.getMaximum());
    }

    // Sorted because a vertical slider's maximum sits at the smaller y. The fill runs from the
    // clamped thumb position p down to hi, the end with the larger y.
    const auto lo = juce::jmin (minSliderPos, maxSliderPos);
    const auto hi = juce::jmax (minSliderPos, maxSliderPos);
    const auto p = juce::jlimit (lo, hi, sp);

    g.setGradientFill (juce::ColourGradient (Palette::accent, tx, hi, Palette::accentBright, tx, lo, false));
    g.fillRect (tx, p, 6.0f, juce::jmax (hi - p, 0.0f));

    // Zero is marked only when the range spans it. valueToProportionOfLength honours any skew;
    // example: a range of -12 to +12 with no skew gives q = 0.5, which puts the line midway
    // between hi and lo.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    {
        const auto q = (float) slider.valueToProportionOfLength (0.0);
        const auto y0 = hi + q * (lo - hi);
        g.setColour (Palette::muted.withAlpha (0.8f));
        g.drawLine (X, y0, X + W, y0, 1.0f);
    }

    juce::Path cap;
    // The cap is 11 px tall across the full width, centred on the unclamped thumb position sp.
    cap.addRoundedRectangle (X, sp - 5.5f, W, 11.0f, 2.0f, 2.0f);

    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 5, {0, 2}).drawForPath (g, cap);

    // The bottom stop of the cap's gradient takes the accent while the slider is hovered or
    // dragged.
    const auto edge = slider.isMouseOverOrDragging (false) ? Palette::accentMid : juce::Colour (0xff5a6280);
    juce::ColourGradient metal (juce::Colours::white, X, sp - 5.5f, edge, X, sp + 5.5f, false);
    metal.addColour (0.18, juce::Colour (0xffd7dce6));
    metal.addColour (0.46, juce::Colour (0xff98a3ba));
    metal.addColour (0.58, juce::Colour (0xffb7c0d4));
    g.setGradientFill (metal);
    g.fillPath (cap);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (cap, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (Palette::background.withAlpha (0.6f));
    g.drawLine (X + 2.0f, sp, X + W - 2.0f, sp, 1.5f);
}

void VelmoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider&)
{
    // A 3 px margin is kept on every side, and r is half the shorter remaining side. Example: 66 ×
    // 66 gives r = 30, ticks from 25.8 to 29.4 px, the value arc at 23.4 px and a body of radius
    // 19.8 px.
    const auto w6 = (float) juce::jmax (width - 6, 0);
    const auto h6 = (float) juce::jmax (height - 6, 0);
    const auto r = juce::jmin (w6, h6) * 0.5f;
    const auto cx = (float) x + 3.0f + w6 * 0.5f;
    const auto cy = (float) y + 3.0f + h6 * 0.5f;
    // A host can set a parameter to NaN, which its knob's attachment passes on: the pointer then
    // rests at the start rather than feeding NaN into the path's bounds.
    const auto position = std::isfinite (sliderPosProportional) ? sliderPosProportional : 0.0f;
    const auto v = rotaryStartAngle + position * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (Palette::muted.withAlpha (0.5f));
    // 21 ticks, including both ends, divide the scale into 20 equal steps.
    for (int i = 0; i <= 20; ++i)
    {
        const auto theta = rotaryStartAngle + ((float) i / 20.0f) * (rotaryEndAngle - rotaryStartAngle);
        g.drawLine (juce::Line<float> (pointOnDial (cx, cy, theta, 0.86f * r),
                                       pointOnDial (cx, cy, theta, 0.98f * r)),
                    1.0f);
    }

    juce::Path valueArc;
    valueArc.addCentredArc (cx, cy, 0.78f * r, 0.78f * r, 0.0f, rotaryStartAngle, v, true);
    g.setGradientFill (juce::ColourGradient (Palette::accent, cx - r, cy, Palette::accentBright, cx + r, cy, false));
    g.strokePath (valueArc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto d = juce::jmax (1.32f * r, 0.0f);
    const juce::Rectangle<float> bodyBounds (cx - 0.66f * r, cy - 0.66f * r, d, d);
    juce::Path body;
    body.addEllipse (bodyBounds);

    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 8, {0, 3}).drawForPath (g, body);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff454b60), bodyBounds.getTopLeft(),
                                             juce::Colour (0xff1a1c26), bodyBounds.getBottomRight(), false));
    g.fillPath (body);

    const auto sheenX = bodyBounds.getX() + 0.32f * d;
    // The final true makes the sheen radial. It is brightest a third of the way across and a
    // quarter of the way down the body, and it fades to transparent 0.49 of the diameter away.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), sheenX, bodyBounds.getY() + 0.26f * d,
                                             juce::Colours::transparentWhite, sheenX, bodyBounds.getY() + 0.75f * d, true));
    g.fillPath (body);

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (bodyBounds, 1.0f);

    const juce::Point<float> centre (cx, cy);
    // The pointer stops at 0.6 r, just inside the body's 0.66 r edge.
    const auto tip = pointOnDial (cx, cy, v, 0.6f * r);

    g.setColour (Palette::accentBright.withAlpha (0.4f));
    g.drawLine (juce::Line<float> (centre, tip), 4.0f);

    g.setGradientFill (juce::ColourGradient (Palette::accentBright, centre, Palette::accentMid, tip, false));
    g.drawLine (juce::Line<float> (centre, tip), 2.0f);
}

//==============================================================================
juce::Rectangle<int> VelmoLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText, Palette::text);
    // The text gets 20 by 14 px of padding. drawTooltip insets it by 9 by 6 px and takes 18 by 12
    // px, leaving 2 px spare each way.
    const auto w = (int) std::ceil (layout.getWidth()) + 20;
    const auto h = (int) std::ceil (layout.getHeight()) + 14;

    // The box opens to the left of the cursor past the area's horizontal centre, and above it past
    // the vertical centre. Example: in an area 800 wide, a 200 px box for a cursor at x 700 starts
    // at 488; for a cursor at x 100, it starts at 124.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 8;

    // The size is capped to the area, and the position is clamped so that the box stays inside it.
    // A box wider than the area starts at the area's left edge.
    const auto fittedW = juce::jmin (w, parentArea.getWidth());
    const auto fittedH = juce::jmin (h, parentArea.getHeight());
    const auto fittedX = x < parentArea.getX() ? parentArea.getX()
                                               : juce::jmin (x, parentArea.getX() + juce::jmax (parentArea.getWidth() - w, 0));
    const auto fittedY = y < parentArea.getY() ? parentArea.getY()
                                               : juce::jmin (y, parentArea.getY() + juce::jmax (parentArea.getHeight() - h, 0));

    return {fittedX, fittedY, fittedW, fittedH};
}

void VelmoLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width, h = (float) height;

    g.setColour (Palette::background.withAlpha (0.98f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    g.setColour (Palette::accentBright.withAlpha (0.75f));
    // Inset by half a pixel so the 1 px border falls on whole pixels.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f, 1.0f);

    // Laid out with the same function and colour that getTooltipBounds measured, so the text fits
    // the box it was given.
    layoutTooltip (text, Palette::text)
        .draw (g, {9.0f, 6.0f, juce::jmax (w - 18.0f, 0.0f), juce::jmax (h - 12.0f, 0.0f)});
}
