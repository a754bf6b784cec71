// dunmo-render: runs the plug-in's own processor over audio files, for trying the pump without a
// host, for batch work and for the project's end-to-end checks.

#include "Batch.h"
#include "CommandLine.h"
#include "Console.h"
#include "FileRenderer.h"
#include "ParameterOptions.h"
#include "PendingFile.h"
#include "RenderError.h"
#include "core/ParamIDs.h"
#include "curve/DunmoState.h"
#include "curve/FactoryCurves.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

namespace
{
// Ctrl-C or a kill ends the render between two blocks, so the temporary files are removed.
std::atomic<bool> interrupted { false };

extern "C" void onInterrupt (int)
{
    interrupted = true;
}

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

void loadPreset (VelmoDunmoProcessor& processor, const juce::String& text)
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
        throw RenderError (("--preset: \"" + text + "\" is not a factory curve; use an index 0 to " + juce::String (factoryCurveCount() - 1) + " or one of " + names.joinIntoString (", "))
                               .toStdString(),
                           RenderError::usage);
    }

    processor.setCurve (DunmoCurve::fromFactory (index), index);
}

void loadCurve (VelmoDunmoProcessor& processor, const juce::File& file)
{
    const auto fail = [&] (const juce::String& reason)
    {
        return RenderError (("cannot read curve " + pathOf (file) + ": " + reason).toStdString());
    };

    if (! file.existsAsFile())
        throw fail ("no such file");

    auto xml = juce::parseXML (file);
    if (xml == nullptr)
        throw fail ("not an XML file");

    const auto* element = xml->hasTagName ("CURVE") ? xml.get() : xml->getChildByName ("CURVE");
    if (element == nullptr)
        throw fail ("no CURVE element");
    if (element->getNumChildElements() < 2 || element->getChildByName ("P") == nullptr)
        throw fail ("a curve needs at least two P points");

    processor.setCurve (DunmoCurve::fromXml (*element), customPresetIndex);
}

void saveState (VelmoDunmoProcessor& processor, const juce::File& file)
{
    PendingFile pending (file);
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    {
        auto stream = pending.openStream();
        if (! stream->write (data.getData(), data.getSize()) || (stream->flush(), stream->getStatus().failed()))
            throw RenderError (("cannot write " + pathOf (file)).toStdString());
    }
    pending.commit();
}

void configure (VelmoDunmoProcessor& processor, const RenderSettings& settings)
{
    if (settings.state != juce::File())
        loadState (processor, settings.state);
    if (settings.preset.isNotEmpty())
        loadPreset (processor, settings.preset);
    if (settings.curve != juce::File())
        loadCurve (processor, settings.curve);

    for (const auto& [name, text] : settings.parameterValues)
        ParameterOptions::apply (processor, *ParameterOptions::find (name), text);
}

float readParameter (VelmoDunmoProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void noteUnusedTriggers (VelmoDunmoProcessor& processor, const RenderSettings& settings, Console& console)
{
    const auto trigger = (int) readParameter (processor, ParamIDs::trigger);
    if (settings.sidechain != juce::File() && trigger != 2)
        console.note ("the sidechain only triggers the pump with --trigger audio");
    if (settings.midi != juce::File() && trigger != 1)
        console.note ("the MIDI file only triggers the pump with --trigger midi");
}

void throwIfInterrupted()
{
    if (interrupted)
        throw RenderError ("interrupted; nothing was written", 130);
}

int renderOne (VelmoDunmoProcessor& processor, const RenderSettings& settings, Console& console)
{
    if (settings.output == juce::File())
        throw RenderError ("no output file: give -o OUT.wav (see --help)", RenderError::usage);

    FileRenderer renderer (settings, console);
    noteUnusedTriggers (processor, settings, console);

    const auto input = settings.demo ? juce::File() : settings.inputs.getFirst();
    const auto progress = [&console] (double fraction)
    {
        throwIfInterrupted();
        console.progress (fraction);
    };
    const auto outcome = renderer.render (processor, input, settings.output, progress);
    console.finishProgress();
    console.result (outcome.summary);
    return 0;
}

int renderBatch (const RenderSettings& settings, Console& console)
{
    if (settings.output == juce::File())
        throw RenderError ("no output folder: give -o FOLDER with several inputs (see --help)", RenderError::usage);

    const auto items = Batch::plan (settings);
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

    return Batch::run (items, processors, renderer, console, interrupted);
}
} // namespace

int main (int argc, char* argv[])
{
    // Drawing the gain plot needs the GUI side of the framework, though nothing is shown.
    juce::ScopedJuceInitialiser_GUI framework;

    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
    // A closed pipe on standard output must fail a write, not kill the process mid-file.
    std::signal (SIGPIPE, SIG_IGN);

    try
    {
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::CharPointer_UTF8 (argv[i]));

        const auto settings = CommandLine::parse (arguments);

        VelmoDunmoProcessor processor;
        if (settings.help)
        {
            std::cout << CommandLine::usage (processor);
            return 0;
        }

        configure (processor, settings);

        if (settings.saveState != juce::File())
        {
            saveState (processor, settings.saveState);
            if (! settings.demo && settings.inputs.isEmpty())
                return 0;
        }

        if (! settings.demo && settings.inputs.isEmpty())
            throw RenderError ("no input file: give IN.wav or --demo (see --help)", RenderError::usage);

        Console console (settings.quiet);
        return settings.outputIsFolder ? renderBatch (settings, console) : renderOne (processor, settings, console);
    }
    catch (const RenderError& error)
    {
        std::cerr << "dunmo-render: error: " << error.what() << std::endl;
        return error.exitCode;
    }
}
