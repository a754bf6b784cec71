#pragma once

#include <juce_core/juce_core.h>

// Parameter IDs and the rate table, shared by the processor and the editor.
namespace ParamIDs
{
inline const juce::String rate { "rate" };
inline const juce::String depth { "depth" };
inline const juce::String mix { "mix" };
inline const juce::String smooth { "smooth" };
inline const juce::String nudge { "nudge" };
inline const juce::String spread { "spread" };
inline const juce::String trigger { "trigger" };
inline const juce::String midiNote { "midiNote" };
inline const juce::String threshold { "threshold" };
inline const juce::String band { "band" };
inline const juce::String crossover { "crossover" };
inline const juce::String bpm { "bpm" };
inline const juce::String outputTrim { "outputTrim" };
inline const juce::String bypass { "bypass" };
inline const juce::String lookahead { "lookahead" };
inline const juce::String triggerLowCut { "triggerLowCut" };
inline const juce::String triggerHighCut { "triggerHighCut" };
inline const juce::String triggerHold { "triggerHold" };
inline const juce::String listen { "listen" };
inline const juce::String delta { "delta" };
inline const juce::String midiOutNote { "midiOutNote" };
inline const juce::String rateMode { "rateMode" };
inline const juce::String freeLength { "freeLength" };
inline const juce::String swing { "swing" };
inline const juce::String stereoMode { "stereoMode" };
inline const juce::String pattern { "pattern" };
inline const juce::String patternChannel { "patternChannel" };
inline const juce::String triggerSource { "triggerSource" };
} // namespace ParamIDs

struct RateDivision
{
    const char* label;
    double beats;
};

inline constexpr RateDivision rateDivisions[] = {
    { "2 bars", 8.0 },
    { "1 bar", 4.0 },
    { "1/2", 2.0 },
    { "1/2T", 4.0 / 3.0 },
    { "1/4", 1.0 },
    { "1/4.", 1.5 },
    { "1/4T", 2.0 / 3.0 },
    { "1/8", 0.5 },
    { "1/8.", 0.75 },
    { "1/8T", 1.0 / 3.0 },
    { "1/16", 0.25 },
    { "1/16T", 1.0 / 6.0 },
    { "1/32", 0.125 },
};

inline constexpr int rateDivisionCount() noexcept
{
    return (int) std::size (rateDivisions);
}

// A damaged state can hold any index: read the nearest end of the table.
inline constexpr int clampRateIndex (int index) noexcept
{
    return index < 0 ? 0 : (index > rateDivisionCount() - 1 ? rateDivisionCount() - 1 : index);
}

inline const char* rateDivisionLabel (int index) noexcept
{
    return rateDivisions[clampRateIndex (index)].label;
}

inline constexpr double rateDivisionBeats (int index) noexcept
{
    return rateDivisions[clampRateIndex (index)].beats;
}

// The trigger band's limits. The low cut's lowest setting leaves the detector without one, and
// the high cut's default is the band the detector has always had.
inline constexpr float triggerLowCutOffHz = 20.0f;
inline constexpr float triggerHighCutDefaultHz = 200.0f;
inline constexpr float maximumLookaheadMs = 10.0f;

// The free cycle's length in milliseconds: its limits and its default.
inline constexpr float minimumFreeLengthMs = 5.0f;
inline constexpr float maximumFreeLengthMs = 4000.0f;
inline constexpr float defaultFreeLengthMs = 500.0f;
