/*
 * Turns dunmo-render's argument list into RenderSettings and builds its help text. parse reads the
 * arguments in one pass. Words without a leading dash are input files resolved against the working
 * directory. Options are matched by name, and any other long option is looked up among the
 * processor's parameter options. After the pass it checks how options combine: demo against
 * inputs, folder output, --format against the output's extension, and --preset against --curve per
 * slot. Every mistake goes through usageError. usage assembles fixed text, the factory curve names
 * and each parameter option, wrapping descriptions to a column and a line width.
 */
#include "CommandLine.h"

#include "FileFormats.h"
#include "ParameterOptions.h"
#include "RenderError.h"
#include "core/VelmoDunmoProcessor.h"
#include "curve/FactoryCurves.h"

namespace
{
// [[noreturn]] lets it end the value lambda and other paths that would otherwise need a return
// value.
[[noreturn]] void usageError (const juce::String& message)
{
    throw RenderError ((message + " (see --help)").toStdString(), RenderError::usage);
}

juce::File fileArgument (const juce::String& text)
{
    // Relative paths are resolved against the working directory; absolute paths stand as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

double numberArgument (const juce::String& option, const juce::String& text, double low, double high)
{
    const auto trimmed = text.trim();
    // Only digits and dots pass, so "-5" and "1e3" are refused. The bounds are inclusive, so
    // --jobs 0 fails while --jobs 256 passes.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.getDoubleValue() < low || trimmed.getDoubleValue() > high)
        usageError (option + ": \"" + text + "\" is out of range; use " + juce::String (low) + " to " + juce::String (high));

    return trimmed.getDoubleValue();
}

// "N=VALUE" gives slot N's value (N from 1); any other text is the first slot's, so a file whose
// name starts with digits and "=" is written with a folder in front ("./3=kick.xml").
template <typename Value>
void addForSlot (std::map<int, Value>& values, const juce::String& option, const juce::String& text, Value (*convert) (const juce::String&))
{
    // "3=kick.xml" gives prefix "3" and stores the file under key 2, because map keys are slot
    // numbers minus one.
    const auto prefix = text.upToFirstOccurrenceOf ("=", false, false);
    const auto namesSlot = text.containsChar ('=') && prefix.isNotEmpty() && prefix.containsOnly ("0123456789");
    // A prefix of three or more digits, such as "123=x", becomes slot −1 and so reports out of
    // range. "0=x" fails the same way.
    const auto slot = namesSlot ? (prefix.length() <= 2 ? prefix.getIntValue() : -1) : 1;
    const auto rest = namesSlot ? text.fromFirstOccurrenceOf ("=", false, false) : text;

    if (slot < 1 || slot > VelmoDunmoProcessor::slotCount)
        usageError (option + ": slot " + prefix + " is out of range; use 1 to " + juce::String (VelmoDunmoProcessor::slotCount));
    if (rest.trim().isEmpty())
        usageError (option + " " + text + " names nothing for the slot");
    // emplace refuses an existing key, which turns a second value for the same slot into an error.
    if (! values.emplace (slot - 1, convert (rest)).second)
        usageError (option + " is given twice for slot " + juce::String (slot));
}

// A curve for a slot, as --preset has always taken: "N=..." or a factory curve's name or index.
bool namesSlotCurve (const juce::String& text)
{
    // A slot prefix, an all-digit index, or a factory curve name (matched case-insensitively)
    // makes the text a curve. Anything else, such as a preset file path, is treated as a whole
    // preset.
    const auto prefix = text.upToFirstOccurrenceOf ("=", false, false);
    if (text.containsChar ('=') && prefix.isNotEmpty() && prefix.containsOnly ("0123456789"))
        return true;

    const auto trimmed = text.trim();
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
        return true;

    for (int i = 0; i < factoryCurveCount(); ++i)
        if (factoryCurveName (i).equalsIgnoreCase (trimmed))
            return true;

    return false;
}

// An identity converter, passed to addForSlot where the preset text is stored as given.
juce::String textArgument (const juce::String& text)
{
    return text;
}

// Descriptions start at column 23 and lines stop at 96 characters, matching the fixed help text.
constexpr int descriptionColumn = 23;
constexpr int lineWidth = 96;
const juce::String indent = juce::String().paddedRight (' ', descriptionColumn);

// Breaks a description into lines at spaces, the ones after the first indented to its column. A
// unit stays on the line of its number ("-24 dB").
juce::String wrapped (const juce::String& description)
{
    juce::StringArray tokens, words;
    tokens.addTokens (description, " ", "");
    for (const auto& token : tokens)
    {
        // A token of up to four characters that starts with a letter is joined to a previous word
        // ending in a digit. So "-24" followed by "dB" becomes the single word "-24 dB" and is
        // never split across lines.
        const auto isUnit = token.length() <= 4 && juce::CharacterFunctions::isLetter (token[0]) && ! words.isEmpty() && juce::CharacterFunctions::isDigit (words[words.size() - 1].getLastCharacter());
        if (isUnit)
            words.getReference (words.size() - 1) << " " << token;
        else
            words.add (token);
    }

    juce::String text, line;
    for (const auto& word : words)
    {
        // Every line is measured as if it starts at the description column, including the first.
        // The caller pads the option name to that column.
        if (line.isNotEmpty() && descriptionColumn + line.length() + 1 + word.length() > lineWidth)
        {
            text << line << "\n"
                 << indent;
            line.clear();
        }
        line << (line.isEmpty() ? "" : " ") << word;
    }
    return text + line;
}
} // namespace

RenderSettings CommandLine::parse (const juce::StringArray& arguments)
{
    RenderSettings settings;

    // A single pass. value() may advance i to consume the next argument.
    for (int i = 0; i < arguments.size(); ++i)
    {
        auto argument = arguments[i];

        // A lone "-" is taken as an input file name, not an option.
        if (! argument.startsWith ("-") || argument == "-")
        {
            settings.inputs.add (fileArgument (argument));
            continue;
        }

        // Both "--depth 80" and "--depth=80"; a value may itself start with a dash ("--nudge -5").
        juce::String inlineValue;
        auto hasInlineValue = false;
        // Only long options split at '=': "--depth=80" gives "--depth" and "80", while "-o=x"
        // stays whole and is reported as unknown.
        if (argument.startsWith ("--") && argument.containsChar ('='))
        {
            inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
            argument = argument.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        auto flag = [&]
        {
            // "--quiet=1" is refused, since a switch takes no value.
            if (hasInlineValue)
                usageError (argument + " takes no value");
            return true;
        };

        auto value = [&]() -> juce::String
        {
            if (hasInlineValue)
                return inlineValue;
            // A following argument starting with "--" is taken as the next option, so "--tempo
            // --quiet" reports a missing value. A single dash such as "-5" is still accepted as a
            // value.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith ("--"))
                usageError (argument + " needs a value");
            return arguments[++i];
        };

        // The dashless name is used only for the parameter option lookup.
        const auto name = argument.trimCharactersAtStart ("-");

        if (argument == "-h" || argument == "--help")
            settings.help = flag();
        else if (argument == "--version")
            settings.version = flag();
        else if (argument == "-q" || argument == "--quiet")
            settings.quiet = flag();
        else if (argument == "--demo")
            settings.demo = flag();
        else if (argument == "-o" || argument == "--output")
        {
            const auto text = value();
            settings.output = fileArgument (text);
            // A trailing slash marks a folder even when it does not exist yet.
            settings.outputIsFolder = text.endsWithChar ('/');
        }
        else if (argument == "--sidechain")
            settings.sidechain = fileArgument (value());
        else if (argument == "--midi")
            settings.midi = fileArgument (value());
        else if (argument == "--midi-out")
            settings.midiOut = fileArgument (value());
        else if (argument == "--png")
            settings.png = fileArgument (value());
        else if (argument == "--curve")
            addForSlot (settings.curves, argument, value(), fileArgument);
        else if (argument == "--state")
            settings.state = fileArgument (value());
        else if (argument == "--save-state")
            settings.saveState = fileArgument (value());
        else if (argument == "--preset")
        {
            const auto text = value();
            // Slot curves go into the per-slot map. Only one whole preset is allowed.
            if (namesSlotCurve (text))
                addForSlot (settings.presets, argument, text, textArgument);
            else if (settings.wholePreset.isNotEmpty())
                usageError ("--preset names a whole preset once; " + settings.wholePreset + " was given before");
            else
                settings.wholePreset = text;
        }
        else if (argument == "--list-presets")
            settings.listPresets = flag();
        else if (argument == "--save-preset")
            settings.savePreset = fileArgument (value());
        else if (argument == "--tempo")
            settings.tempoBpm = numberArgument (argument, value(), 20.0, 400.0);
        else if (argument == "--format")
            settings.format = FileFormats::forName (value()).name;
        else if (argument == "--jobs" || argument == "-j")
            settings.jobs = (int) numberArgument (argument, value(), 1.0, 256.0);
        else if (argument == "--block")
            settings.blockSize = (int) numberArgument (argument, value(), 16.0, 8192.0);
        else if (auto* option = argument.startsWith ("--") ? ParameterOptions::find (name) : nullptr)
        {
            // A switch consumes no argument and records empty text; flag still refuses an inline
            // value.
            const auto text = option->isSwitch ? juce::String() : value();
            if (option->isSwitch)
                flag();
            settings.parameterValues.emplace_back (option->name, text);
        }
        else
            usageError ("unknown option " + argument);
    }

    if (settings.demo && ! settings.inputs.isEmpty())
        usageError ("--demo renders its own music; give no input file with it");

    // A folder as output: several inputs, a folder of them, or -o naming a folder (existing, or
    // written with a trailing slash).
    const auto outputText = settings.output.getFullPathName();
    auto anyFolder = false;
    for (const auto& input : settings.inputs)
        anyFolder = anyFolder || input.isDirectory();
    // Any of the four conditions makes the output a folder, including a -o that already exists as
    // a directory.
    settings.outputIsFolder = settings.outputIsFolder || anyFolder || settings.inputs.size() > 1 || settings.output.isDirectory();

    // A folder output rules out a file at that path, --demo, --midi-out and --png. Without a
    // folder, --format must name the same format as the output's extension: "-o out.wav --format
    // flac" fails, "-o out.wav --format wav" passes.
    if (settings.outputIsFolder)
    {
        if (settings.output.existsAsFile())
            usageError ("several inputs need -o to name a folder, and " + outputText + " is a file");
        if (settings.demo)
            usageError ("--demo writes one file; give -o FILE");
        if (settings.midiOut != juce::File())
            usageError ("--midi-out writes the kicks of one file; give it with a single input and output file");
        if (settings.png != juce::File())
            usageError ("--png draws the gain of one file; give it with a single input and output file");
    }
    else if (settings.format.isNotEmpty() && settings.output != juce::File() && FileFormats::forExtension (settings.output.getFileExtension().trimCharactersAtStart (".")) != &FileFormats::forName (settings.format))
        usageError ("--format " + settings.format + " is for outputs written into a folder; the output file's extension chooses its format");

    // Keys are slot numbers minus one, hence the +1 in the message.
    for (const auto& preset : settings.presets)
        if (settings.curves.count (preset.first) > 0)
            usageError ("give --preset or --curve for slot " + juce::String (preset.first + 1) + ", not both");

    return settings;
}

// The processor supplies each parameter option's valid values and default text.
juce::String CommandLine::usage (VelmoDunmoProcessor& processor)
{
    juce::String text;
    text << "Usage: dunmo-render IN -o OUT [options]\n"
         << "   or: dunmo-render IN... | FOLDER -o OUT-FOLDER [--format F] [--jobs N] [options]\n"
         << "   or: dunmo-render --demo -o demo.wav [options]\n\n"
         << "Runs the Korrand Dunmo pump over audio files. Reads WAV, AIFF, FLAC, Ogg Vorbis, Opus and\n"
         << "MP3 (recognised by content); writes the type the output's extension names, at the input's\n"
         << "sample rate and, where the type holds it, its bit depth. The transport plays from each\n"
         << "file's start at --tempo.\n\n"
         << "Inputs and outputs:\n"
         << "  -o, --output FILE    the rendered audio: .wav, .aif/.aiff, .flac, .ogg, .opus or .mp3\n"
         << "  --sidechain FILE     audio for the sidechain input (triggers with --trigger audio); at\n"
         << "                       another sample rate than the input it is converted\n"
         << "  --midi FILE          standard MIDI file whose note-ons trigger (with --trigger midi)\n"
         << "  --midi-out FILE      also write the kicks the audio trigger detects as a standard MIDI\n"
         << "                       file at --tempo, one note per kick on channel 1, in time with the\n"
         << "                       output (one input only; needs --trigger audio). The note is\n"
         << "                       --midi-out-note's, or C2 (36) when that is off\n"
         << "  --png FILE           also draw the applied gain over time (one input only)\n"
         << "  --curve [N=]FILE     an XML pump curve (a CURVE element with P points) for slot N, 1 to\n"
         << "                       8 (default 1); give it once per slot\n"
         << "  --state FILE         load a saved plug-in state first\n"
         << "  --save-state FILE    write the plug-in state after the options are applied\n"
         << "  --save-preset FILE   write the setting the options make as a preset (.dunmopreset)\n\n"
         << "Batch (several inputs or a folder; -o names the output folder, made if missing):\n"
         << "  --format F           type of the outputs: wav, aiff, flac, ogg, opus or mp3 (default:\n"
         << "                       each input's own); each output keeps its input's name\n"
         << "  -j, --jobs N         files rendered at once, 1 to 256 (default: one per core)\n"
         << "                       --sidechain and --midi apply to every file; a file that fails is\n"
         << "                       reported and the others go on (exit status 1)\n\n"
         << "Rendering:\n"
         << "  --demo               render built-in music: a kick and a pad pumped by the defaults\n"
         << "  --tempo BPM          transport tempo, 20 to 400 (default 120)\n"
         << "  --block N            samples per processed block, 16 to 8192 (default 512)\n"
         << "  -q, --quiet          no progress bar, notes or summary\n"
         << "  -h, --help           this text\n"
         << "  --version            the program's name and version\n\n"
         << "Presets:\n"
         << "  --preset NAME|FILE   a whole preset (every parameter but bypass, the eight curves),\n"
         << "                       applied after --state and before the other options: a factory\n"
         << "                       or user preset's name, or a .dunmopreset file\n"
         << "  --list-presets       list the factory and user presets by category, and stop\n\n"
         << "Curve:\n"
         << "  --preset [N=]NAME|INDEX\n"
         << "                       a factory curve for slot N, 1 to 8 (default 1):";

    // Factory curves are listed four per line with their index. Indices start at 0, while slots
    // start at 1.
    for (int i = 0; i < factoryCurveCount(); ++i)
        text << (i % 4 == 0 ? "\n                         " : "") << i << " \"" << factoryCurveName (i) << "\""
             << (i + 1 < factoryCurveCount() ? ", " : "");

    text << "\n                       The slots of a new instance start from:";
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
    {
        const auto factory = slotDefaultFactoryIndex (slot);
        // A slot whose default factory index is negative is shown with curve 0's name.
        text << (slot % 4 == 0 ? "\n                         " : "") << (slot + 1) << " \"" << factoryCurveName (factory < 0 ? 0 : factory) << "\""
             << (slot + 1 < VelmoDunmoProcessor::slotCount ? ", " : "");
    }
    text << "\n                       --pattern chooses the slot that plays.";

    text << "\n\nParameters:\n";
    for (const auto& option : ParameterOptions::all())
    {
        auto description = option.about + ": " + ParameterOptions::validValues (processor, option);
        if (! option.isSwitch)
            description << " (default " << ParameterOptions::defaultText (processor, option) << ")";

        const auto left = "  --" + option.name + (option.isSwitch ? juce::String() : " VALUE");
        // A short option name is padded to the description column. A name within two characters of
        // it puts the description on the next line, indented.
        text << (left.length() + 2 <= descriptionColumn ? left.paddedRight (' ', descriptionColumn) : left + "\n" + indent);
        text << wrapped (description) << "\n";
    }

    return text;
}
