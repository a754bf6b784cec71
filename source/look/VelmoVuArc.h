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

    // Clockwise from 12 o'clock: -pi/2 at -36 dB and below, +pi/2 at +3 dB and above.
    static float needleAngle (float levelDb);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoVuArc)
};
