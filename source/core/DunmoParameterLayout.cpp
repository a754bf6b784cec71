/*
 * Builds the plug-in's parameter layout and the text conversions for its note and low-cut
 * parameters. Note parameters run from -1 to 127: -1 shows as a word ("Any" for the trigger note,
 * "Off" for the output note), and typed text comes back through one shared parser. The low cut
 * shows "Off" at or below its lowest frequency. Parameters are added in a fixed order, each with a
 * version hint in its ParameterID; those with hint 2 to 5 follow all those with hint 1.
 */
#include "DunmoParameterLayout.h"

#include "../curve/DunmoCurve.h"
#include "ParamIDs.h"
#include "VelmoSwitchParameter.h"

namespace
{
// Counts octaves so that note 60 reads "C4": 60 % 12 = 0 picks "C" and 60 / 12 - 1 = 4. Note 0
// reads "C-1" and note 127 reads "G9".
juce::String noteName (int value, const char* noneText)
{
    // A negative value means no note and shows the caller's word instead.
    if (value < 0)
        return noneText;

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[value % 12]) + juce::String (value / 12 - 1);
}

// The host's length limit is ignored; every result is at most four characters, as in "C#-1".
juce::String midiNoteText (int value, int /*maximumStringLength*/)
{
    return noteName (value, "Any");
}

juce::String midiOutNoteText (int value, int /*maximumStringLength*/)
{
    return noteName (value, "Off");
}

// The inverse of noteName for typed text: the word for no note, a note name with sharps ("C-1" to
// "G9", in any case), or a plain number; whatever the range cannot hold reads as its nearest end.
int noteFromText (const juce::String& text, const char* noneText)
{
    const auto trimmed = text.trim();

    // The word for no note matches in any case and gives -1.
    if (trimmed.equalsIgnoreCase (noneText))
        return -1;

    // The index of a letter in this string is its semitone above C: C 0, D 2, E 4, F 5, G 7, A 9,
    // B 11. Because the text is trimmed, its first character is never a space, so the padding
    // cannot match.
    static const juce::String pitchLetters ("C D EF G A B");
    // Empty text gives -1 here and falls through to the numeric reading.
    const auto pitch = trimmed.isNotEmpty() ? pitchLetters.indexOfChar (juce::CharacterFunctions::toUpperCase (trimmed[0])) : -1;

    if (pitch >= 0)
    {
        // Whatever follows the letter is read as an optional '#', then an octave with an optional
        // minus sign.
        auto octave = trimmed.substring (1);
        const auto sharp = octave.startsWithChar ('#');
        if (sharp)
            octave = octave.substring (1);

        const auto digits = octave.startsWithChar ('-') ? octave.substring (1) : octave;
        // Only one or two digits count as an octave. For "c#4" that gives (4 + 1) * 12 + 0 + 1 =
        // 61; "C-1" gives 0. Results outside the range clamp: "G#9" gives 128 and reads 127, while
        // "B-2" gives -1 and reads as no note. Any other tail falls through to the numeric
        // reading.
        if (digits.length() >= 1 && digits.length() <= 2 && digits.containsOnly ("0123456789"))
            return juce::jlimit (-1, 127, (octave.getIntValue() + 1) * 12 + pitch + (sharp ? 1 : 0));
    }

    // Plain numbers: 127 or more reads 127, anything above -1 is rounded (64.4 gives 64, -0.6
    // gives -1), and anything lower reads as no note.
    const auto number = trimmed.getDoubleValue();
    return number >= 127.0 ? 127 : (number > -1.0 ? juce::roundToInt (number) : -1);
}

int midiNoteFromText (const juce::String& text)
{
    return noteFromText (text, "Any");
}

int midiOutNoteFromText (const juce::String& text)
{
    return noteFromText (text, "Off");
}

// Values at or below the off frequency show "Off"; other values show as whole hertz.
juce::String triggerLowCutText (float value, int /*maximumStringLength*/)
{
    return value <= triggerLowCutOffHz ? juce::String ("Off") : juce::String (juce::roundToInt (value));
}

float triggerLowCutFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    // "Off", in any case, maps back to the off frequency, so the displayed text round-trips.
    return trimmed.equalsIgnoreCase ("Off") ? triggerLowCutOffHz : trimmed.getFloatValue();
}

} // namespace

namespace DunmoParameterLayout
{
juce::AudioProcessorValueTreeState::ParameterLayout create()
{
    using Range = juce::NormalisableRange<float>;
    using FloatAttributes = juce::AudioParameterFloatAttributes;

    // A linear range with steps of 0.1 and a "%" label, used by Depth, Mix and Stereo Spread.
    auto percent = [] (const juce::String& id, const juce::String& name, float start, float end, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, Range (start, end, 0.1f, 1.0f),
                                                            defaultValue, FloatAttributes().withLabel ("%"));
    };

    // The Rate labels come from the rateDivisions rows in order, so a choice index is a row index.
    // The default of 4 selects the fifth row.
    juce::StringArray rateLabels;
    for (const auto& row : rateDivisions)
        rateLabels.add (row.label);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::rate, 1 }, "Rate", rateLabels, 4));
    layout.add (percent (ParamIDs::depth, "Depth", 0.0f, 100.0f, 100.0f));
    layout.add (percent (ParamIDs::mix, "Mix", 0.0f, 100.0f, 100.0f));
    // A skew of 0.5 gives short times more travel: half-way along sits at 50 * 0.5^(1 / 0.5) =
    // 12.5 ms.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::smooth, 1 }, "Smooth", Range (0.0f, 50.0f, 0.1f, 0.5f),
                                                             3.0f, FloatAttributes().withLabel ("ms")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::nudge, 1 }, "Nudge", Range (-50.0f, 50.0f, 0.1f, 1.0f),
                                                             0.0f, FloatAttributes().withLabel ("ms")));
    layout.add (percent (ParamIDs::spread, "Stereo Spread", -50.0f, 50.0f, 0.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::trigger, 1 }, "Trigger",
                                                              juce::StringArray { "Sync", "MIDI", "Audio" }, 0));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { ParamIDs::midiNote, 1 }, "MIDI Note", -1, 127, -1,
                                                           juce::AudioParameterIntAttributes()
                                                               .withStringFromValueFunction (midiNoteText)
                                                               .withValueFromStringFunction (midiNoteFromText)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::threshold, 1 }, "Audio Threshold",
                                                             Range (-60.0f, 0.0f, 0.1f, 1.0f), -24.0f, FloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::band, 1 }, "Band",
                                                              juce::StringArray { "Full", "Low", "High" }, 0));
    // With the same skew, the middle of the travel is 40 + 360 * 0.25 = 130 Hz.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::crossover, 1 }, "Crossover",
                                                             Range (40.0f, 400.0f, 1.0f, 0.5f), 150.0f, FloatAttributes().withLabel ("Hz")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::bpm, 1 }, "Tempo (no host)",
                                                             Range (40.0f, 240.0f, 0.1f, 1.0f), 128.0f, FloatAttributes().withLabel ("BPM")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::outputTrim, 1 }, "Output",
                                                             Range (-24.0f, 12.0f, 0.1f, 1.0f), 0.0f, FloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::bypass, 1 }, "Bypass", false));

    // Added later, after every earlier parameter, so that hosts' automation lanes and saved
    // sessions keep pointing where they did.
    const auto hz = [] { return FloatAttributes().withLabel ("Hz"); };
    // Lookahead carries version hint 2 and is flagged as not automatable.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::lookahead, 2 }, "Lookahead",
                                                             Range (0.0f, maximumLookaheadMs, 0.1f, 1.0f), 0.0f,
                                                             FloatAttributes().withLabel ("ms").withAutomatable (false)));
    // Its lowest value doubles as "Off" through the text functions above. A skew of 0.25 crowds
    // the travel toward low frequencies.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::triggerLowCut, 2 }, "Trigger Low Cut",
                                                             Range (triggerLowCutOffHz, 10000.0f, 1.0f, 0.25f), triggerLowCutOffHz,
                                                             hz().withStringFromValueFunction (triggerLowCutText)
                                                                 .withValueFromStringFunction (triggerLowCutFromText)));
    // Half-way along this range sits at 40 + 15960 * 0.5^4, about 1038 Hz.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::triggerHighCut, 2 }, "Trigger High Cut",
                                                             Range (40.0f, 16000.0f, 1.0f, 0.25f), triggerHighCutDefaultHz, hz()));
    // A skew of 0.4 puts the middle of the travel near 10 + 990 * 0.5^2.5, about 185 ms.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::triggerHold, 2 }, "Trigger Hold",
                                                             Range (10.0f, 1000.0f, 1.0f, 0.4f), 60.0f, FloatAttributes().withLabel ("ms")));
    layout.add (std::make_unique<VelmoSwitchParameter> (juce::ParameterID { ParamIDs::listen, 2 }, "Trigger Listen", false));
    layout.add (std::make_unique<VelmoSwitchParameter> (juce::ParameterID { ParamIDs::delta, 2 }, "Delta", false));
    // This uses the same note range as "MIDI Note", but -1 shows as "Off" rather than "Any".
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { ParamIDs::midiOutNote, 2 }, "MIDI Out Note", -1, 127, -1,
                                                           juce::AudioParameterIntAttributes()
                                                               .withStringFromValueFunction (midiOutNoteText)
                                                               .withValueFromStringFunction (midiOutNoteFromText)));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::rateMode, 3 }, "Rate Mode",
                                                              juce::StringArray { "Tempo", "Free" }, 0));
    // Skewed so that the short lengths of sound design get room: the middle of the travel is
    // about 255 ms.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::freeLength, 3 }, "Free Length",
                                                             Range (minimumFreeLengthMs, maximumFreeLengthMs, 0.1f, 0.25f),
                                                             defaultFreeLengthMs, FloatAttributes().withLabel ("ms")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParamIDs::swing, 3 }, "Swing",
                                                             Range (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, FloatAttributes().withLabel ("%")));
    // The choice order L/R, Mid, Side matches the values 0, 1 and 2 of DunmoGainStage's
    // StereoMode.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::stereoMode, 3 }, "Stereo",
                                                              juce::StringArray { "L/R", "Mid", "Side" }, 0));

    // The value is 1-based. DunmoMidiInOut::choosePatternSlot rounds it, clamps it to the slots
    // and subtracts one.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { ParamIDs::pattern, 4 }, "Pattern", 1, curveSlotCount, 1));
    // Channel 0 means no pattern channel, and typed "off" in any case reads as 0. Any other text
    // is read as an integer.
    layout.add (std::make_unique<juce::AudioParameterInt> (
        juce::ParameterID { ParamIDs::patternChannel, 4 }, "Pattern Channel", 0, 16, 0,
        juce::AudioParameterIntAttributes()
            .withStringFromValueFunction ([] (int channel, int) { return channel == 0 ? juce::String ("Off") : juce::String (channel); })
            .withValueFromStringFunction ([] (const juce::String& text)
                                          { return text.trim().equalsIgnoreCase ("off") ? 0 : text.getIntValue(); })));

    // What the kick detector hears. "Auto" is what the detector always did where the host switches
    // its sidechain off, so a state saved before this choice existed plays as it did.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::triggerSource, 5 }, "Trigger Source",
                                                              juce::StringArray { "Auto", "Input", "Sidechain" }, 0));

    // Once the layout is returned it carries every parameter in the order it was added.
    return layout;
}
} // namespace DunmoParameterLayout
