#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The gain the engine applied over the whole render, kept as the lowest and highest value per
// pixel column and drawn as a PNG.
class GainPlot
{
public:
    GainPlot (juce::int64 totalSamples, double sampleRate, double tempoBpm);

    void add (const float* left, const float* right, int numSamples);

    juce::Image draw (const juce::String& title) const;

private:
    struct Column
    {
        float lowest = 1.0f, highest = 0.0f;
        void include (float gain) noexcept;
    };

    static constexpr int plotWidth = 1200;
    static constexpr int plotHeight = 300;

    void drawGrid (juce::Graphics& g, juce::Rectangle<float> area) const;
    static void drawTrace (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Column>& trace, juce::Colour colour, bool filled);

    juce::int64 totalSamples;
    double sampleRate, tempoBpm;
    juce::int64 samplesPerColumn;
    juce::int64 position = 0;
    std::vector<Column> left, right;
};
