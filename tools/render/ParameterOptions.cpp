/*
 * Turns command-line option text into values for the processor's parameters, and phrases the valid
 * values and defaults that errors and --help show. Each option in the static table names a
 * parameter ID. apply finds that parameter and reads the text by the parameter's kind: a switch, a
 * choice, a whole number, a note number or a continuous number. The checks use the parameter's own
 * range, label and the text it shows at its lowest value. validValues phrases that same range for
 * the error. Every rejection is thrown as a RenderError with the usage exit code, and only
 * accepted text reaches the parameter.
 */
#include "ParameterOptions.h"

#include "RenderError.h"
#include "core/ParamIDs.h"

#include <cstdlib>

namespace
{
// Prints three decimals, then trims trailing zeros and then a bare point, so 0.500 becomes "0.5"
// and 20.000 becomes "20".
juce::String formatNumber (double value)
{
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Strict: the whole text must be a number, optionally followed by the parameter's unit.
bool parseNumber (juce::String text, const juce::String& unit, double& result)
{
    // The unit is stripped case-insensitively and only from the end, so "250 ms", "250ms" and "250
    // MS" all read as 250 for a parameter labelled "ms".
    text = text.trim();
    if (unit.isNotEmpty() && text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trim();

    // Text that held only the unit is refused here rather than read by strtod.
    if (text.isEmpty())
        return false;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    result = std::strtod (utf8.c_str(), &end);
    // The parse must consume every byte, so "12x" and "1 2" fail. The finiteness test also refuses
    // "inf" and "nan", which strtod accepts.
    return end == utf8.c_str() + utf8.size() && std::isfinite (result);
}

// The word a parameter shows at its lowest value instead of a number ("Off", "Any"), if any: the
// option takes it, in any case, for that value.
juce::String wordForLowest (juce::RangedAudioParameter& parameter)
{
    // This is the text at normalised 0, the parameter's lowest value. Any digit in it means the
    // lowest value shows as a number, and then there is no word.
    const auto text = parameter.getText (0.0f, 64).trim();
    return text.containsAnyOf ("0123456789") ? juce::String() : text.toLowerCase();
}

// A choice spelt with punctuation ("L/R") is also taken as its letters alone ("lr"), which need no
// quoting in a shell; choices with digits in them ("1/8") keep their one spelling.
juce::String plainSpelling (const juce::String& choice)
{
    // Only ASCII letters survive. "L/R" gives "lr", while "Sync" gives an empty result because
    // dropping nothing leaves the same length.
    const auto letters = choice.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").toLowerCase();
    return choice.containsAnyOf ("0123456789") || letters.length() == choice.length() ? juce::String() : letters;
}

// Case is ignored, the first matching choice wins, and -1 means no choice matched either spelling.
int choiceIndex (const juce::StringArray& choices, const juce::String& text)
{
    const auto trimmed = text.trim();
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].equalsIgnoreCase (trimmed) || (plainSpelling (choices[i]).isNotEmpty() && plainSpelling (choices[i]).equalsIgnoreCase (trimmed)))
            return i;
    return -1;
}

// The note options run from -1 ("off" or "any") to 127 and also take note names; other whole
// numbers ("pattern", "pattern-channel") take only their own range.
bool isNoteNumber (juce::RangedAudioParameter& parameter)
{
    // Whole-number parameters are told apart only by the top of their range: 127 marks the note
    // options, which apply and validValues treat separately.
    return juce::approximatelyEqual (parameter.getNormalisableRange().end, 127.0f);
}

// Declared [[noreturn]] so callers can fall through after calling it without leaving a value
// unset; the message quotes the text exactly as given.
[[noreturn]] void refuse (const ParameterOptions::Option& option, const juce::String& text, const juce::String& valid)
{
    throw RenderError (("--" + option.name + ": \"" + text + "\" is not valid; use " + valid).toStdString(),
                       RenderError::usage);
}
} // namespace

// The table is built once, on the first call, and lives for the whole run, so pointers that find
// returns stay valid. Names carry no dashes and are matched exactly. Only bypass, listen and delta
// are switches, given without a value.
const std::vector<ParameterOptions::Option>& ParameterOptions::all()
{
    static const std::vector<Option> options {
        { "rate", ParamIDs::rate, false, "length of a cycle as a note value (with --rate-mode tempo)" },
        { "depth", ParamIDs::depth, false, "how far the gain dips" },
        { "mix", ParamIDs::mix, false, "the pumped signal against the dry one" },
        { "smooth", ParamIDs::smooth, false, "smoothing of the gain" },
        { "nudge", ParamIDs::nudge, false, "shifts the curve in time" },
        { "spread", ParamIDs::spread, false, "offset between the two channels' cycles" },
        { "trigger", ParamIDs::trigger, false, "what restarts the curve: the grid, MIDI notes or kicks in the audio" },
        { "midi-note", ParamIDs::midiNote, false, "the note that restarts it with --trigger midi" },
        { "threshold", ParamIDs::threshold, false, "level a kick must reach with --trigger audio" },
        { "band", ParamIDs::band, false, "pump the whole signal, or only below or above the crossover" },
        { "crossover", ParamIDs::crossover, false, "frequency of the band split" },
        { "bpm", ParamIDs::bpm, false, "the plug-in's tempo without a host (saved in the state; renders play at --tempo)" },
        { "output-trim", ParamIDs::outputTrim, false, "output level" },
        { "bypass", ParamIDs::bypass, true, "no pump: the audio passes unchanged, in time with the input as with the pump on" },
        { "lookahead", ParamIDs::lookahead, false, "delays the audio so the dip lands on the kick; the output file is realigned with the input, as a host's delay compensation would" },
        { "trigger-low-cut", ParamIDs::triggerLowCut, false, "lower edge of the band the kick detector hears" },
        { "trigger-high-cut", ParamIDs::triggerHighCut, false, "upper edge of that band" },
        { "trigger-hold", ParamIDs::triggerHold, false, "time after a kick during which no new one triggers" },
        { "listen", ParamIDs::listen, true, "output what the kick detector hears, to tune its band (--trigger audio)" },
        { "delta", ParamIDs::delta, true, "output only what the pump removes" },
        { "midi-out-note", ParamIDs::midiOutNote, false, "the note sent for every detected kick (--trigger audio; see --midi-out)" },
        { "rate-mode", ParamIDs::rateMode, false, "what sets a cycle's length, in every trigger mode: --rate's note value at the tempo, or --free-length" },
        { "free-length", ParamIDs::freeLength, false, "length of a cycle with --rate-mode free (it does not choose Free by itself)" },
        { "swing", ParamIDs::swing, false, "cycles go in pairs from the bar's start and the second starts late: at 100 % the first takes three quarters of the pair (--trigger sync)" },
        { "stereo", ParamIDs::stereoMode, false, "pump both channels, or only the mid or only the side, the other passing unchanged (spread has no effect then)" },
        { "pattern", ParamIDs::pattern, false, "the slot whose curve plays (see --curve N=FILE); notes on --pattern-channel switch it from the next cycle start" },
        { "pattern-channel", ParamIDs::patternChannel, false, "MIDI channel whose notes in the --midi file choose the slot, C for 1 up to G for 8 in any octave (they do not trigger)" },
        { "trigger-source", ParamIDs::triggerSource, false, "what the kick detector hears with --trigger audio: the --sidechain file when given, else the input (auto); the input alone; or the --sidechain file alone, silence without one" },
    };
    return options;
}

// The search is linear, exact and case-sensitive over the table; nullptr tells the caller the name
// is no parameter option.
const ParameterOptions::Option* ParameterOptions::find (const juce::String& name)
{
    for (const auto& option : all())
        if (option.name == name)
            return &option;

    return nullptr;
}

// Parses names such as "C#4" or "Eb3" in any case. Example: "Eb3" gives E at 4, lowered by the
// flat to 3, and octave 3, so (3 + 1) × 12 + 3 = 51. "C-1" gives 0, and anything outside 0 to 127
// gives -1.
int ParameterOptions::noteNumberFromName (const juce::String& text)
{
    // Each letter sits at its semitone offset from C: C 0, D 2, E 4, F 5, G 7, A 9, B 11. The
    // spaces fill the semitones that have no letter.
    static const juce::String letters ("C D EF G A B");
    const auto name = text.trim().toUpperCase();
    if (name.isEmpty())
        return -1;

    auto pitch = letters.indexOfChar (name[0]);
    // A space matches a gap in the letter string, so it must be refused explicitly.
    if (pitch < 0 || name[0] == ' ')
        return -1;

    auto rest = name.substring (1);
    // A "B" after the letter is read as a flat only when more follows. That keeps "EB" from being
    // taken as E flat without an octave, while "BB2" reads as B flat 2.
    if (rest.startsWithChar ('#') || (rest.startsWithChar ('B') && rest.length() > 1))
    {
        pitch += rest.startsWithChar ('#') ? 1 : -1;
        rest = rest.substring (1);
    }

    // Only one leading minus is allowed, for octave -1; the octave digits must follow.
    const auto digits = rest.startsWithChar ('-') ? rest.substring (1) : rest;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return -1;

    // The octave starts at (octave + 1) × 12, which puts C4 at 60 and C-1 at 0.
    const auto note = (rest.getIntValue() + 1) * 12 + pitch;
    return note >= 0 && note <= 127 ? note : -1;
}

// The wording matches what apply accepts for each kind of parameter, so the error message and
// --help describe the same rules the parser enforces.
juce::String ParameterOptions::validValues (VelmoDunmoProcessor& processor, const Option& option)
{
    auto* parameter = processor.getParameterState().getParameter (option.parameterId);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        juce::StringArray spellings;
        for (const auto& text : choice->choices)
            spellings.add (text + (plainSpelling (text).isNotEmpty() ? " (" + plainSpelling (text) + ")" : juce::String()));
        return spellings.joinIntoString (", ");
    }

    if (auto* whole = dynamic_cast<juce::AudioParameterInt*> (parameter))
    {
        if (isNoteNumber (*whole))
            return wordForLowest (*whole) + ", a note number 0 to 127 or a note name such as C2 (36; C4 is 60)";

        const auto word = wordForLowest (*whole);
        // When the lowest value has a word, that value is offered only as the word, so the numeric
        // range starts one higher. Example: a range of 0 to 8 whose 0 shows "Off" reads "off or 1
        // to 8".
        const auto low = whole->getRange().getStart() + (word.isNotEmpty() ? 1 : 0);
        return (word.isNotEmpty() ? word + " or " : juce::String()) + juce::String (low) + " to " + juce::String (whole->getRange().getEnd());
    }

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        return "on when given (takes no value)";

    const auto& range = parameter->getNormalisableRange();
    const auto unit = parameter->getLabel();
    const auto word = wordForLowest (*parameter);
    // The word is shown with the number it stands for, then the range and the parameter's unit.
    return (word.isNotEmpty() ? word + " (" + formatNumber (range.start) + ") or " : juce::String()) + formatNumber (range.start) + " to " + formatNumber (range.end) + (unit.isNotEmpty() ? " " + unit : juce::String());
}

juce::String ParameterOptions::defaultText (VelmoDunmoProcessor& processor, const Option& option)
{
    auto* parameter = processor.getParameterState().getParameter (option.parameterId);
    // getDefaultValue is normalised to 0..1, so it is converted back before printing.
    const auto value = parameter->getDefaultValue();

    // A continuous parameter is printed as number and unit, unless its default is the lowest value
    // and that value shows a word. Then, like every other kind, it falls through to the
    // parameter's own text, such as "Off".
    if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr && (value > 0.0f || wordForLowest (*parameter).isEmpty()))
        return formatNumber (parameter->convertFrom0to1 (value)) + (parameter->getLabel().isNotEmpty() ? " " + parameter->getLabel() : juce::String());

    return parameter->getText (value, 64);
}

void ParameterOptions::apply (VelmoDunmoProcessor& processor, const Option& option, const juce::String& text)
{
    auto* parameter = processor.getParameterState().getParameter (option.parameterId);
    // The valid-values text is built up front because each refusal below quotes it.
    const auto valid = validValues (processor, option);
    float value = 0.0f;

    if (option.isSwitch)
    {
        // A switch ignores its text; giving the option turns it on.
        value = 1.0f;
    }
    else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const auto index = choiceIndex (choice->choices, text);
        if (index < 0)
            refuse (option, text, "one of " + valid);
        // The value is passed in the parameter's own units here, a choice index. The one
        // conversion to 0..1 at the end serves every branch.
        value = (float) index;
    }
    else if (auto* whole = dynamic_cast<juce::AudioParameterInt*> (parameter); whole != nullptr && ! isNoteNumber (*whole))
    {
        const auto trimmed = text.trim();
        const auto word = wordForLowest (*whole);
        const auto range = whole->getRange();
        const auto lowestNumber = range.getStart() + (word.isNotEmpty() ? 1 : 0);
        // The nine-digit limit keeps getIntValue below the int range, since 999999999 fits. Signs
        // are refused, so a number below zero can only come in as the word.
        const auto isNumber = trimmed.isNotEmpty() && trimmed.length() <= 9 && trimmed.containsOnly ("0123456789");

        if (word.isNotEmpty() && trimmed.equalsIgnoreCase (word))
            value = (float) range.getStart();
        else if (isNumber && trimmed.getIntValue() >= lowestNumber && trimmed.getIntValue() <= range.getEnd())
            value = (float) trimmed.getIntValue();
        else
            refuse (option, text, valid);
    }
    else if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
    {
        const auto trimmed = text.trim();
        int note = -1;
        // For note options the word, such as "off", is read as -1. Digits with minus signs are
        // read as numbers, and any other text must be a note name.
        if (trimmed.equalsIgnoreCase (wordForLowest (*parameter)))
            note = -1;
        else if (trimmed.containsOnly ("-0123456789") && trimmed.isNotEmpty())
            note = trimmed.getIntValue();
        else if ((note = noteNumberFromName (trimmed)) < 0)
            refuse (option, text, valid);

        // Both numbers and names are then held to the -1 to 127 range, so "200" is refused like an
        // unknown name.
        if (note < -1 || note > 127)
            refuse (option, text, valid);
        value = (float) note;
    }
    else
    {
        const auto& range = parameter->getNormalisableRange();
        const auto word = wordForLowest (*parameter);
        double number = 0.0;
        // The word picks the range's start. Otherwise the text must be a strict number, with the
        // unit allowed at its end.
        if (word.isNotEmpty() && text.trim().equalsIgnoreCase (word))
            number = range.start;
        else if (! parseNumber (text, parameter->getLabel(), number))
            refuse (option, text, word.isNotEmpty() ? valid : "a number from " + valid);
        // A well-formed number outside the range gets its own "out of range" message rather than
        // the generic refusal.
        if (number < range.start || number > range.end)
            throw RenderError (("--" + option.name + ": " + text.trim() + " is out of range; use " + valid).toStdString(),
                               RenderError::usage);
        value = (float) number;
    }

    // Each branch has checked its value against the range, so the normalised value set here lies
    // in 0..1. setValueNotifyingHost also informs the parameter's listeners.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
