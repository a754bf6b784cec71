// dunmo-render: runs the plug-in's own processor over audio files, for trying the pump without a
// host, for batch work and for the project's end-to-end checks.

#include "Batch.h"
#include "CommandLine.h"
#include "Console.h"
#include "FileIdentity.h"
#include "FileRenderer.h"
#include "Interruption.h"
#include "ParameterOptions.h"
#include "PendingFile.h"
#include "RenderError.h"
#include "core/ParamIDs.h"
#include "curve/DunmoCurveFile.h"
#include "curve/DunmoCurveMessages.h"
#include "curve/DunmoPresetLibrary.h"
#include "curve/DunmoState.h"
#include "curve/FactoryCurves.h"

#include <csignal>
#include <iostream>
#include <map>
#include <thread>

namespace
{
// The General MIDI kick (C2 as the plug-in names it), for --midi-out when no note was chosen.
constexpr int defaultMidiOutNote = 36;

juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}

void loadState (VelmoDunmoProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        throw RenderError (("cannot read state " + pathOf (file) + ": no such file").toStdString());

    // The plug-in ignores damaged state silently; here the user should hear about it.
    if (DunmoState::read (data.getData(), (int) data.getSize()) == nullptr)
        throw RenderError (("cannot read state " + pathOf (file) + ": not a saved Korrand Dunmo state").toStdString());

    processor.setStateInformation (data.getData(), (int) data.getSize());
}

juce::String slotName (int slot)
{
    return slot > 0 ? " (slot " + juce::String (slot + 1) + ")" : juce::String();
}

void loadPreset (VelmoDunmoProcessor& processor, int slot, const juce::String& text)
{
    auto index = -1;
    const auto trimmed = text.trim();

    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
        index = trimmed.getIntValue() < factoryCurveCount() ? trimmed.getIntValue() : -1;
    else
        for (int i = 0; i < factoryCurveCount() && index < 0; ++i)
            if (factoryCurveName (i).equalsIgnoreCase (trimmed))
                index = i;

    if (index < 0)
    {
        juce::StringArray names;
        for (int i = 0; i < factoryCurveCount(); ++i)
            names.add ("\"" + factoryCurveName (i) + "\"");
        throw RenderError (("--preset" + slotName (slot) + ": \"" + text + "\" is not a factory curve; use an index 0 to " + juce::String (factoryCurveCount() - 1) + " or one of " + names.joinIntoString (", "))
                               .toStdString(),
                           RenderError::usage);
    }

    processor.getCurveSlots().setCurve (slot, DunmoCurve::fromFactory (index), index);
}

// The editor's "Load curve..." reader, so a file it refuses is refused here for the same reason,
// never played as some other curve.
void loadCurve (VelmoDunmoProcessor& processor, int slot, const juce::File& file)
{
    const auto result = DunmoCurveFile::load (file);
    if (! result.curve)
        throw RenderError (("cannot read curve " + pathOf (file) + slotName (slot) + ": " + DunmoCurveMessages::describe (result)).toStdString());

    processor.getCurveSlots().setCurve (slot, *result.curve, customPresetIndex);
}

// The state as the options left it, written beside its target now and moved into place only when
// the run has done its work: a refused or interrupted run leaves no new state behind.
std::unique_ptr<PendingFile> writeState (VelmoDunmoProcessor& processor, const juce::File& file)
{
    if (file == juce::File())
        return {};

    auto pending = std::make_unique<PendingFile> (file);
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    pending->write (data);
    return pending;
}

struct NamedFile
{
    juce::File file;
    juce::String role;
};

// Before anything is written: no output may be a file the run reads, or another output, under
// whatever path. Paths are compared by the file they lead to, so a link to the input's folder, a
// hard link or another spelling of the name on a case-insensitive volume is found too. Only the
// saved state may replace the state it was loaded from: that is read before anything is written.
void refuseClashes (const RenderSettings& settings, const juce::Array<juce::File>& inputs, const std::vector<NamedFile>& outputs)
{
    std::vector<NamedFile> read;
    for (const auto& input : inputs)
        read.push_back ({ input, "the input" });
    for (const auto& [file, role] : { NamedFile { settings.sidechain, "the sidechain" }, NamedFile { settings.midi, "the MIDI file" },
                                      NamedFile { settings.state, "the state" } })
        if (file != juce::File())
            read.push_back ({ file, role });
    for (const auto& [slot, file] : settings.curves)
        read.push_back ({ file, "the curve" + slotName (slot) });

    std::map<FileIdentity, NamedFile> reads, writes;
    for (const auto& named : read)
        reads.emplace (FileIdentity (named.file), named);

    for (const auto& output : outputs)
    {
        if (output.file == juce::File())
            continue;

        const FileIdentity identity (output.file);
        const auto replaces = [&] (const NamedFile& other)
        {
            const auto same = other.file == output.file ? juce::String() : " under another path";
            return RenderError (("cannot write " + output.file.getFullPathName() + ": it is " + other.role + " " + other.file.getFullPathName() + same + "; choose another output").toStdString(),
                                RenderError::usage);
        };

        const auto readHere = reads.find (identity);
        if (readHere != reads.end() && ! (output.file == settings.saveState && readHere->second.file == settings.state))
            throw replaces (readHere->second);

        const auto writtenHere = writes.find (identity);
        if (writtenHere != writes.end())
            throw replaces (writtenHere->second);
        writes.emplace (identity, NamedFile { output.file, "also " + output.role });
    }
}

// A factory or user preset by name, else a file; every file goes through the editor's reader.
void loadWholePreset (VelmoDunmoProcessor& processor, const juce::String& text)
{
    const DunmoPresetLibrary library;
    std::optional<DunmoPresetLibrary::Entry> named;

    for (const auto& entry : library.list())
        if (! named.has_value() && entry.name.equalsIgnoreCase (text.trim()))
            named = entry;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);
    const auto result = named.has_value() ? library.load (*named) : DunmoPresetFile::load (file);

    if (! result.preset.has_value())
    {
        // The value may have been meant as a slot's curve, as --preset has always taken.
        if (! named.has_value() && result.problem == DunmoPreset::Problem::fileMissing)
        {
            juce::StringArray curves;
            for (int i = 0; i < factoryCurveCount(); ++i)
                curves.add ("\"" + factoryCurveName (i) + "\"");
            throw RenderError (("--preset: \"" + text + "\" is neither a preset's name nor a file (see --list-presets), nor a factory curve (an index 0 to "
                                + juce::String (factoryCurveCount() - 1) + " or one of " + curves.joinIntoString (", ") + ")")
                                   .toStdString(),
                               RenderError::usage);
        }

        throw RenderError (("cannot read preset " + (named.has_value() ? "\"" + named->name + "\"" : pathOf (file)) + ": " + DunmoPreset::describe (result.problem, result.detail)).toStdString());
    }

    result.preset->applyTo (processor.getParameterState(), processor.getCurveSlots());
}

void listPresets()
{
    for (const auto& entry : DunmoPresetLibrary().list())
        std::cout << (entry.factory ? "factory  " : "user     ") << (entry.category.isEmpty() ? juce::String ("-") : entry.category) << " / " << entry.name << "\n";
}

// Written when the run has done its work, as the state is.
void savePreset (VelmoDunmoProcessor& processor, const juce::File& file)
{
    if (file == juce::File())
        return;

    auto preset = DunmoPreset::capture (processor.getParameterState(), processor.getCurveSlots());
    preset.name = file.getFileNameWithoutExtension();
    const auto result = DunmoPresetFile::save (preset, file);
    if (result.problem != DunmoPreset::Problem::none)
        throw RenderError (("cannot write preset " + pathOf (file) + ": " + DunmoPreset::describe (result.problem, result.detail)).toStdString());
}

void configure (VelmoDunmoProcessor& processor, const RenderSettings& settings)
{
    if (settings.state != juce::File())
        loadState (processor, settings.state);
    if (settings.wholePreset.isNotEmpty())
        loadWholePreset (processor, settings.wholePreset);
    for (const auto& [slot, text] : settings.presets)
        loadPreset (processor, slot, text);
    for (const auto& [slot, file] : settings.curves)
        loadCurve (processor, slot, file);

    for (const auto& [name, text] : settings.parameterValues)
        ParameterOptions::apply (processor, *ParameterOptions::find (name), text);
}

float readParameter (VelmoDunmoProcessor& processor, const juce::String& id)
{
    return processor.getParameterState().getRawParameterValue (id)->load();
}

void noteUnusedTriggers (VelmoDunmoProcessor& processor, const RenderSettings& settings, Console& console)
{
    const auto trigger = (int) readParameter (processor, ParamIDs::trigger);
    if (settings.sidechain != juce::File() && trigger != 2)
        console.note ("the sidechain only triggers the pump with --trigger audio");
    const auto patternChannel = (int) readParameter (processor, ParamIDs::patternChannel);
    if (settings.midi != juce::File() && trigger != 1 && patternChannel == 0)
        console.note ("the MIDI file only triggers the pump with --trigger midi, and switches slots only with --pattern-channel");
    if (settings.midi == juce::File() && patternChannel > 0)
        console.note ("--pattern-channel switches slots by the notes of a --midi file");
    if (readParameter (processor, ParamIDs::listen) > 0.5f && trigger != 2)
        console.note ("--listen plays what the kick detector hears, so only with --trigger audio");

    // The free length is kept while the mode is Tempo, as the plug-in keeps it: say why it is unheard.
    const auto given = [&settings] (const juce::String& option)
    {
        for (const auto& [name, text] : settings.parameterValues)
            if (name == option)
                return true;
        return false;
    };
    if (given ("free-length") && readParameter (processor, ParamIDs::rateMode) < 0.5f)
        console.note ("--free-length sets the cycle only with --rate-mode free");
    if (readParameter (processor, ParamIDs::swing) > 0.0f && trigger != 0)
        console.note ("--swing shapes the cycles of --trigger sync only");
}

void throwIfInterrupted()
{
    if (Interruption::flag())
        throw RenderError ("interrupted; nothing was written", RenderError::interrupted);
}

int renderOne (VelmoDunmoProcessor& processor, const RenderSettings& settings, Console& console)
{
    if (settings.output == juce::File())
        throw RenderError ("no output file: give -o OUT.wav (see --help)", RenderError::usage);

    juce::Array<juce::File> inputs;
    if (! settings.demo)
        inputs.add (settings.inputs.getFirst());
    // Only the audio trigger detects kicks; in the other modes the file would stay empty.
    if (settings.midiOut != juce::File() && (int) readParameter (processor, ParamIDs::trigger) != 2)
        throw RenderError ("--midi-out writes the kicks the audio trigger detects; give --trigger audio with it (see --help)", RenderError::usage);

    refuseClashes (settings, inputs, { { settings.output, "the output" }, { settings.png, "the gain plot" }, { settings.midiOut, "the MIDI out file" }, { settings.saveState, "the saved state" }, { settings.savePreset, "the saved preset" } });

    FileRenderer renderer (settings, console);
    noteUnusedTriggers (processor, settings, console);
    const auto state = writeState (processor, settings.saveState);

    // After the state is saved, so that asking for the MIDI file does not change the saved note.
    if (settings.midiOut != juce::File() && readParameter (processor, ParamIDs::midiOutNote) < 0.0f)
    {
        auto* note = processor.getParameterState().getParameter (ParamIDs::midiOutNote);
        note->setValueNotifyingHost (note->convertTo0to1 ((float) defaultMidiOutNote));
    }

    const auto progress = [&console] (double fraction)
    {
        throwIfInterrupted();
        console.progress (fraction);
    };
    const auto outcome = renderer.render (processor, settings.demo ? juce::File() : inputs.getFirst(), settings.output, progress);
    if (state != nullptr)
        state->commit();
    savePreset (processor, settings.savePreset);
    console.finishProgress();
    console.result (outcome.summary);
    return 0;
}

int renderBatch (VelmoDunmoProcessor& processor, const RenderSettings& settings, Console& console)
{
    if (settings.output == juce::File())
        throw RenderError ("no output folder: give -o FOLDER with several inputs (see --help)", RenderError::usage);

    const auto items = Batch::plan (settings);
    juce::Array<juce::File> inputs;
    std::vector<NamedFile> outputs { { settings.saveState, "the saved state" }, { settings.savePreset, "the saved preset" } };
    for (const auto& item : items)
    {
        inputs.add (item.input);
        outputs.push_back ({ item.output, "the output" });
    }
    refuseClashes (settings, inputs, outputs);

    FileRenderer renderer (settings, console);

    // Processors are made and set up here, on the main thread; the workers only render.
    const auto cores = (int) juce::jmax (1u, std::thread::hardware_concurrency());
    const auto workers = juce::jmin (settings.jobs > 0 ? settings.jobs : cores, (int) items.size());
    std::vector<std::unique_ptr<VelmoDunmoProcessor>> processors;
    for (int w = 0; w < workers; ++w)
    {
        processors.push_back (std::make_unique<VelmoDunmoProcessor>());
        configure (*processors.back(), settings);
    }
    noteUnusedTriggers (*processors.front(), settings, console);

    if (! settings.output.isDirectory() && ! settings.output.createDirectory())
        throw RenderError (("cannot create the output folder " + settings.output.getFullPathName()).toStdString());

    const auto state = writeState (processor, settings.saveState);
    const auto status = Batch::run (items, processors, renderer, console, Interruption::flag());
    // The files that failed were reported; the state still describes the ones written.
    if (state != nullptr && status != RenderError::interrupted)
        state->commit();
    if (status != RenderError::interrupted)
        savePreset (processor, settings.savePreset);
    return status;
}

int run (int argc, char* argv[])
{
    // Drawing the gain plot needs the GUI side of the framework, though nothing is shown.
    juce::ScopedJuceInitialiser_GUI framework;

    // A closed pipe on standard output must fail a write, not kill the process mid-file, and so
    // must a file-size limit: either way the temporary files are removed.
    std::signal (SIGPIPE, SIG_IGN);
    std::signal (SIGXFSZ, SIG_IGN);

    try
    {
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::CharPointer_UTF8 (argv[i]));

        const auto settings = CommandLine::parse (arguments);

        if (settings.version)
        {
            std::cout << "dunmo-render " << DUNMO_VERSION << "\n";
            return 0;
        }

        VelmoDunmoProcessor processor;
        if (settings.help)
        {
            std::cout << CommandLine::usage (processor);
            return 0;
        }

        if (settings.listPresets)
        {
            listPresets();
            return 0;
        }

        configure (processor, settings);

        // Only what follows checks for a signal; until here one ends the process at once.
        Interruption::endsByItself();

        if (! settings.demo && settings.inputs.isEmpty())
        {
            if (settings.saveState == juce::File() && settings.savePreset == juce::File())
                throw RenderError ("no input file: give IN.wav or --demo (see --help)", RenderError::usage);

            refuseClashes (settings, {}, { { settings.saveState, "the saved state" }, { settings.savePreset, "the saved preset" } });
            const auto state = writeState (processor, settings.saveState);
            throwIfInterrupted();
            if (state != nullptr)
                state->commit();
            savePreset (processor, settings.savePreset);
            return 0;
        }

        Console console (settings.quiet);
        const auto status = settings.outputIsFolder ? renderBatch (processor, settings, console) : renderOne (processor, settings, console);
        return status == RenderError::interrupted ? Interruption::exitStatus (status) : status;
    }
    catch (const RenderError& error)
    {
        std::cerr << "dunmo-render: error: " << error.what() << std::endl;
        return error.exitCode == RenderError::interrupted ? Interruption::exitStatus (error.exitCode) : error.exitCode;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    // Before any other thread starts, so that every one of them leaves the signals to the watch.
    Interruption::watch();
    const auto status = run (argc, argv);
    Interruption::finished();
    return status;
}
