#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A 16-segment bar for the output level, 3 dB a segment from -48 dB to 0 dB.
class VelmoLadderMeter : public juce::Component
{
public:
    VelmoLadderMeter();
    ~VelmoLadderMeter() override;

    float levelDb = -100.0f;

    // Shows a new level, repainting only when the number of lit segments changes.
    void setLevel (float newLevelDb);

    static constexpr int numSegments = 16;

    // How many segments light from the bottom; halfway cases round to even.
    static int litSegments (float levelDb);
    static juce::Colour zoneColour (int segment);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoLadderMeter)
};
