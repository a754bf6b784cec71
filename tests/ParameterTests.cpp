/*
 * Checks the processor's parameters against a table of expected ids, names, ranges, defaults,
 * default texts, version hints and automation flags, in the order the processor lists them. It
 * then checks the skew midpoints, the texts shown for and parsed from note, choice and Off
 * settings, the rate-division table with its clamping, and that two switches store only 0 or 1.
 * Each test builds its own VelmoDunmoProcessor, so no value set in one test reaches another. A
 * parameter that is added, removed or moved fails the first test at its index.
 */
#include "core/ParamIDs.h"
#include "core/VelmoDunmoProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row per parameter, in the processor's order. start, end, interval, skew and defaultValue are
// plain values, not 0..1. versionHint and automatable default to 1 and true, so only rows that
// differ set them; lookahead, for example, has hint 2 and is not automatable.
struct Expected
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
    const char* label;
    const char* defaultText;
    int versionHint = 1;
    bool automatable = true;
};

// Ranges of choices and switches are their indexes; their interval and skew are the framework's.
const Expected expectedParameters[] = {
    { "rate", "Rate", 0, 12, 1, 1, 4, "", "1/4" },
    { "depth", "Depth", 0, 100, 0.1f, 1, 100, "%", "100.0" },
    { "mix", "Mix", 0, 100, 0.1f, 1, 100, "%", "100.0" },
    { "smooth", "Smooth", 0, 50, 0.1f, 0.5f, 3, "ms", "3.0" },
    { "nudge", "Nudge", -50, 50, 0.1f, 1, 0, "ms", "0.0" },
    { "spread", "Stereo Spread", -50, 50, 0.1f, 1, 0, "%", "0.0" },
    { "trigger", "Trigger", 0, 2, 1, 1, 0, "", "Sync" },
    { "midiNote", "MIDI Note", -1, 127, 1, 1, -1, "", "Any" },
    { "threshold", "Audio Threshold", -60, 0, 0.1f, 1, -24, "dB", "-24.0" },
    { "band", "Band", 0, 2, 1, 1, 0, "", "Full" },
    { "crossover", "Crossover", 40, 400, 1, 0.5f, 150, "Hz", "150" },
    { "bpm", "Tempo (no host)", 40, 240, 0.1f, 1, 128, "BPM", "128.0" },
    { "outputTrim", "Output", -24, 12, 0.1f, 1, 0, "dB", "0.0" },
    { "bypass", "Bypass", 0, 1, 1, 1, 0, "", "Off" },
    { "lookahead", "Lookahead", 0, 10, 0.1f, 1, 0, "ms", "0.0", 2, false },
    { "triggerLowCut", "Trigger Low Cut", 20, 10000, 1, 0.25f, 20, "Hz", "Off", 2 },
    { "triggerHighCut", "Trigger High Cut", 40, 16000, 1, 0.25f, 200, "Hz", "200", 2 },
    { "triggerHold", "Trigger Hold", 10, 1000, 1, 0.4f, 60, "ms", "60", 2 },
    { "listen", "Trigger Listen", 0, 1, 1, 1, 0, "", "Off", 2 },
    { "delta", "Delta", 0, 1, 1, 1, 0, "", "Off", 2 },
    { "midiOutNote", "MIDI Out Note", -1, 127, 1, 1, -1, "", "Off", 2 },
    { "rateMode", "Rate Mode", 0, 1, 1, 1, 0, "", "Tempo", 3 },
    { "freeLength", "Free Length", 5, 4000, 0.1f, 0.25f, 500, "ms", "500.0", 3 },
    { "swing", "Swing", 0, 100, 0.1f, 1, 0, "%", "0.0", 3 },
    { "stereoMode", "Stereo", 0, 2, 1, 1, 0, "", "L/R", 3 },
    { "pattern", "Pattern", 1, 8, 1, 1, 1, "", "1", 4 },
    { "patternChannel", "Pattern Channel", 0, 16, 1, 1, 0, "", "Off", 4 },
    { "triggerSource", "Trigger Source", 0, 2, 1, 1, 0, "", "Auto", 5 },
};
} // namespace

// Walks the processor's parameters by index beside the table, so the count and the order must both
// match.
TEST (Parameters, InOrderWithRangesDefaultsAndLabels)
{
    VelmoDunmoProcessor processor;
    const auto& params = processor.getParameters();
    // ASSERT stops the test here, because the loop below indexes expectedParameters by the
    // processor's count and would otherwise run past the table's end.
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        // Range and text checks below need a RangedAudioParameter, so the test ends at the first
        // parameter that isn't one.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr) << e.id;
        SCOPED_TRACE (e.id);

        EXPECT_EQ (p->getParameterID(), e.id);
        // 100 is longer than every name in the table, so no name is cut short before the
        // comparison.
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_EQ (p->getVersionHint(), e.versionHint);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // Choices and switches are not AudioParameterFloat, and their interval is the framework's,
        // so interval is compared for float parameters only.
        const auto discrete = dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr;
        if (! discrete)
        {
            EXPECT_FLOAT_EQ (range.interval, e.interval);
        }

        // The raw value in the state is plain. For example, rate's default is the index 4, whose
        // text is 1/4.
        EXPECT_FLOAT_EQ (processor.getParameterState().getRawParameterValue (e.id)->load(), e.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        EXPECT_EQ (p->isAutomatable(), e.automatable);
        EXPECT_FALSE (p->isMetaParameter());
    }
}

// With skew 0.5, normalised x maps to start + (end - start) * x^2. At x = 0.5, smooth (0..50)
// gives 50 * 0.25 = 12.5 ms and crossover gives 40 + 360 * 0.25 = 130 Hz.
TEST (Parameters, SkewPutsQuarterRangeAtHalfTravel)
{
    VelmoDunmoProcessor processor;
    auto* smooth = processor.getParameterState().getParameter (ParamIDs::smooth);
    auto* crossover = processor.getParameterState().getParameter (ParamIDs::crossover);
    EXPECT_NEAR (smooth->convertFrom0to1 (0.5f), 12.5f, 0.05f);
    EXPECT_NEAR (crossover->convertFrom0to1 (0.5f), 130.0f, 0.5f);
}

// Note names put 60 at C4, so 0 is C-1 and 127 is G9, and -1 reads Any. The full text is expected
// even with a maximum length of 2.
TEST (Parameters, MidiNoteText)
{
    VelmoDunmoProcessor processor;
    auto* note = processor.getParameterState().getParameter (ParamIDs::midiNote);

    const std::pair<int, const char*> cases[] = { { -1, "Any" }, { 0, "C-1" }, { 36, "C2" }, { 60, "C4" }, { 61, "C#4" }, { 127, "G9" } };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (note->getText (note->convertTo0to1 ((float) value), 2), text) << value;
}

TEST (Parameters, MidiNoteTextParsesBack)
{
    VelmoDunmoProcessor processor;
    auto* note = processor.getParameterState().getParameter (ParamIDs::midiNote);
    // Parses through the normalised value and rounds to a whole note, so a parse landing between
    // steps still compares as an integer.
    auto valueOf = [note] (const juce::String& text) { return juce::roundToInt (note->convertFrom0to1 (note->getValueForText (text))); };

    // Every text the parameter shows reads back as its own value.
    for (int value = -1; value <= 127; ++value)
        EXPECT_EQ (valueOf (note->getText (note->convertTo0to1 ((float) value), 8)), value) << value;

    // Typed by hand: any case, spaces, plain numbers; beyond the range reads as its nearest end.
    const std::pair<const char*, int> typed[] = { { "any", -1 }, { " c#4 ", 61 }, { "a-1", 9 }, { "60", 60 }, { "-1", -1 },
                                                  { "35.6", 36 }, { "G#9", 127 }, { "C-2", -1 }, { "500", 127 }, { "-40", -1 } };
    // 35.6 rounds to 36. a-1 is 9 semitones above C-1, so 9. C-2 lies below the range and reads
    // -1. G#9 would be 128 and 500 is beyond the range, so both read 127.
    for (const auto& [text, value] : typed)
        EXPECT_EQ (valueOf (text), value) << text;
}

// Rate texts are the division labels and parse to their index: 1/8T is index 9 of the table below.
// Trigger index 2 reads Audio.
TEST (Parameters, ChoiceTextsParseBack)
{
    VelmoDunmoProcessor processor;
    auto* rate = processor.getParameterState().getParameter (ParamIDs::rate);
    EXPECT_FLOAT_EQ (rate->convertFrom0to1 (rate->getValueForText ("1/8T")), 9.0f);
    auto* trigger = processor.getParameterState().getParameter (ParamIDs::trigger);
    EXPECT_EQ (trigger->getText (trigger->convertTo0to1 (2.0f), 20), "Audio");
}

// midiOutNote and triggerLowCut each read Off at the bottom of their range (-1 and 20 Hz), and Off
// parses back to that value in any case. Other values read as note names or whole hertz.
TEST (Parameters, OffSettingsReadAndParseAsOff)
{
    VelmoDunmoProcessor processor;
    auto& state = processor.getParameterState();
    auto* outNote = state.getParameter (ParamIDs::midiOutNote);
    auto* lowCut = state.getParameter (ParamIDs::triggerLowCut);
    auto plain = [] (juce::RangedAudioParameter* p, const juce::String& text) { return p->convertFrom0to1 (p->getValueForText (text)); };

    EXPECT_EQ (outNote->getText (outNote->convertTo0to1 (-1.0f), 8), "Off");
    EXPECT_EQ (outNote->getText (outNote->convertTo0to1 (36.0f), 8), "C2");
    EXPECT_FLOAT_EQ (plain (outNote, "off"), -1.0f);
    EXPECT_FLOAT_EQ (plain (outNote, "D#1"), 27.0f);

    EXPECT_EQ (lowCut->getText (lowCut->convertTo0to1 (20.0f), 8), "Off");
    EXPECT_EQ (lowCut->getText (lowCut->convertTo0to1 (5000.0f), 8), "5000");
    EXPECT_FLOAT_EQ (plain (lowCut, "Off"), 20.0f);
    EXPECT_FLOAT_EQ (plain (lowCut, "120"), 120.0f);
}

// The thirteen divisions in index order, each with its length in beats where 1/4 is one beat. A
// bar is 4 beats, a dotted note is 1.5 times the plain one and a triplet two thirds of it, so 1/8T
// is 0.5 * 2/3 = 1/3. Indexes outside 0..12 clamp to the nearest end: -5 gives 2 bars and 99 gives
// 1/32.
TEST (RateDivisions, TableAndClamping)
{
    struct Row
    {
        const char* label;
        double beats;
    };

    const Row rows[] = { { "2 bars", 8 }, { "1 bar", 4 }, { "1/2", 2 }, { "1/2T", 4.0 / 3.0 }, { "1/4", 1 },
                         { "1/4.", 1.5 }, { "1/4T", 2.0 / 3.0 }, { "1/8", 0.5 }, { "1/8.", 0.75 }, { "1/8T", 1.0 / 3.0 },
                         { "1/16", 0.25 }, { "1/16T", 1.0 / 6.0 }, { "1/32", 0.125 } };

    ASSERT_EQ (rateDivisionCount(), 13);

    for (int i = 0; i < 13; ++i)
    {
        EXPECT_STREQ (rateDivisionLabel (i), rows[i].label);
        EXPECT_DOUBLE_EQ (rateDivisionBeats (i), rows[i].beats);
    }

    EXPECT_STREQ (rateDivisionLabel (-5), "2 bars");
    EXPECT_DOUBLE_EQ (rateDivisionBeats (99), 0.125);
}

TEST (Parameters, NewSwitchesHoldOnlyOnOrOff)
{
    // A host may set an in-between value; what it reads back must be what a restore brings.
    VelmoDunmoProcessor processor;
    for (const auto* id : { "listen", "delta" })
    {
        auto* p = processor.getParameterState().getParameter (id);
        // Normalised values of 0.5 and above become 1 and lower ones 0. Both getValue and the raw
        // value in the state must show the rounded value.
        const std::pair<float, float> cases[] = { { 0.65f, 1.0f }, { 0.369f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } };
        for (const auto& [set, expected] : cases)
        {
            p->setValueNotifyingHost (set);
            EXPECT_EQ (p->getValue(), expected) << id << " " << set;
            EXPECT_EQ (processor.getParameterState().getRawParameterValue (id)->load(), expected) << id << " " << set;
        }
    }
}
