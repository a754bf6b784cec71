#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours shared by the look-and-feel, the widgets, the meters, the backdrop and the curve editor.
struct Palette
{
    static inline const juce::Colour text { 0xffc9d2e0 };
    static inline const juce::Colour hot { 0xffff5a36 };
    static inline const juce::Colour well { 0xff11131a };
    static inline const juce::Colour muted { 0xff7a87a3 };
    static inline const juce::Colour field { 0xff0d0f18 };
    static inline const juce::Colour background { 0xff06070d };

    // Installed by each VelmoLookAndFeel from its AccentColours and read at paint time.
    static inline juce::Colour accentBright { 0xffb8ff6a };
    static inline juce::Colour accent { 0xff4fcb3a };
    static inline juce::Colour accentMid { 0xff93e86f };
};

struct AccentColours
{
    juce::Colour bright;
    juce::Colour base;
    juce::Colour mid;
};
