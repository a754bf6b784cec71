#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A half-circle needle meter for the output level. It keeps no history: each paint shows the level
// last written by the owner.
class VelmoVuArc : public juce::Component
{
public:
    VelmoVuArc();
    ~VelmoVuArc() override;

    float levelDb = -100.0f;

    // Shows a new level, repainting only when the needle's tip moves by half a pixel or more; a
    // smaller change is kept back so that slow drifts still add up to a move.
    void setLevel (float newLevelDb);

    // Clockwise from 12 o'clock: -pi/2 at -36 dB and below, +pi/2 at +3 dB and above.
    static float needleAngle (float levelDb);

    struct Geometry
    {
        float centreX, centreY, radius;
    };

    // The needle's pivot and the arc's radius in a box of the given size.
    static Geometry geometry (float width, float height);
    // The caption's box: the bottom corner left of the arc, clear of the needle and its hub.
    static juce::Rectangle<float> captionArea (float width, float height);

    void paint (juce::Graphics&) override;

private:
    // The background, frame, scale arcs and caption: all of it but the needle.
    static void paintFace (juce::Graphics&, float width, float height);

    juce::Image face;
    float faceScale = 1.0f;
    juce::Colour faceAccent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoVuArc)
};
