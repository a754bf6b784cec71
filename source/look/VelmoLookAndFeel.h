#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The editor's look: every framework control in the palette's colours, the embedded typefaces and
// flat, lamp and knob shapes of the plug-in's own.
class VelmoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit VelmoLookAndFeel (const AccentColours& accents);
    ~VelmoLookAndFeel() override;

    juce::Font monoFont (float height) const;

    // The only place that turns a typeface into a font, so the framework-version dependent way of
    // doing it lives here alone. A null typeface gives the framework's default at that height.
    static juce::Font makeFont (juce::Typeface::Ptr typeface, float height);

    // The REC lamp's alpha at a time of the millisecond clock: it breathes between 0.1 and 1 with a
    // period of about 2.1 s.
    static float recLampAlpha (double milliseconds);
    // Where drawToggleButton puts the lamp within a toggle of the given bounds.
    static juce::Rectangle<float> toggleLampArea (juce::Rectangle<float> bounds);
    // Holds the lamp at one time of the clock, so that a picture of the window is the same every run.
    void freezeLampAt (double milliseconds)
    {
        frozenLampTime = milliseconds;
    }

    static juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour);

    juce::Typeface::Ptr getRegularTypeface() const
    {
        return regularTypeface;
    }
    juce::Typeface::Ptr getBoldTypeface() const
    {
        return boldTypeface;
    }
    juce::Typeface::Ptr getMonoTypeface() const
    {
        return monoTypeface;
    }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    // A horizontal bar that shows its value as text over it, in place of a combo box.
    static void drawValueBar (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    juce::Typeface::Ptr regularTypeface;
    // Held so the whole family is in memory alongside the regular face; no routine draws with it.
    juce::Typeface::Ptr boldTypeface;
    juce::Typeface::Ptr monoTypeface;
    std::optional<double> frozenLampTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoLookAndFeel)
};
