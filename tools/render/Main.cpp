// dunmo-render: runs the plug-in's own processor over audio files, for trying the pump without a
// host, for batch work and for the project's end-to-end checks.

#include "AudioFiles.h"
#include "CommandLine.h"
#include "DemoSong.h"
#include "GainPlot.h"
#include "OfflineRenderer.h"
#include "ParameterOptions.h"
#include "PendingFile.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "core/ParamIDs.h"
#include "curve/DunmoState.h"
#include "curve/FactoryCurves.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
bool quietRun = false;

// Ctrl-C or a kill ends the render between two blocks, so the temporary files are removed.
std::atomic<bool> interrupted { false };

extern "C" void onInterrupt (int)
{
    interrupted = true;
}

void note (const juce::String& message)
{
    if (! quietRun)
        std::cerr << "dunmo-render: note: " << message << std::endl;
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
        throw RenderError (("--preset: \"" + text + "\" is not a factory curve; use an index 0 to "
                            + juce::String (factoryCurveCount() - 1) + " or one of " + names.joinIntoString (", "))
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

juce::String describeSettings (VelmoDunmoProcessor& processor, double tempoBpm)
{
    static const char* triggers[] = { "Sync", "MIDI", "Audio" };
    const auto preset = processor.presetIndex.load();
    return juce::String (triggers[juce::jlimit (0, 2, (int) readParameter (processor, ParamIDs::trigger))]) + ", "
           + rateDivisionLabel ((int) readParameter (processor, ParamIDs::rate)) + " at " + juce::String (tempoBpm, 1) + " BPM, "
           + (preset >= 0 ? factoryCurveName (preset) : juce::String ("custom curve")) + ", depth "
           + juce::String (readParameter (processor, ParamIDs::depth), 1) + " %";
}

int render (VelmoDunmoProcessor& processor, const RenderSettings& settings)
{
    AudioFiles files;

    if (settings.output == juce::File())
        throw RenderError ("no output file: give -o OUT.wav (see --help)", RenderError::usage);
    auto& outputFormat = files.formatForOutput (settings.output);

    std::unique_ptr<juce::AudioFormatReader> input, sidechain;
    std::unique_ptr<DemoSong> demo;
    OfflineRenderer::Job job;
    job.blockSize = settings.blockSize;
    job.tempoBpm = settings.tempoBpm;
    auto bitsPerSample = 24;

    if (settings.demo)
    {
        job.sampleRate = 48000.0;
        demo = std::make_unique<DemoSong> (job.sampleRate, settings.tempoBpm);
        job.length = demo->getLength();
        job.main = [&pad = demo->getPad()] (juce::AudioBuffer<float>& stereo, juce::int64 start)
        {
            for (int c = 0; c < 2; ++c)
                stereo.copyFrom (c, 0, pad, c, (int) start, stereo.getNumSamples());
        };
        job.addAfterProcessing = &demo->getKick();
    }
    else
    {
        input = files.openReader (settings.input, "input");
        job.sampleRate = input->sampleRate;
        job.length = input->lengthInSamples;
        bitsPerSample = (int) input->bitsPerSample;
        if (input->numChannels == 1)
            note (settings.input.getFileName() + " is mono: both channels get its signal and the output is stereo");
        job.main = [reader = input.get()] (juce::AudioBuffer<float>& stereo, juce::int64 start)
        {
            reader->read (&stereo, 0, stereo.getNumSamples(), start, true, true);
        };
    }

    if (settings.sidechain != juce::File())
    {
        sidechain = files.openReader (settings.sidechain, "sidechain");
        if (! juce::approximatelyEqual (sidechain->sampleRate, job.sampleRate))
            throw RenderError (("the sidechain runs at " + juce::String (sidechain->sampleRate) + " Hz but the input at "
                                + juce::String (job.sampleRate) + " Hz; resample one of them to match")
                                   .toStdString());
        if ((int) readParameter (processor, ParamIDs::trigger) != 2)
            note ("the sidechain only triggers the pump with --trigger audio");
        job.sidechain = [reader = sidechain.get()] (juce::AudioBuffer<float>& stereo, juce::int64 start)
        {
            reader->read (&stereo, 0, stereo.getNumSamples(), start, true, true);
        };
    }

    if (settings.midi != juce::File())
    {
        job.midi = AudioFiles::readMidi (settings.midi, job.sampleRate, settings.tempoBpm);
        if ((int) readParameter (processor, ParamIDs::trigger) != 1)
            note ("the MIDI file only triggers the pump with --trigger midi");
    }

    if (! outputFormat.getPossibleBitDepths().contains (bitsPerSample))
    {
        note (outputFormat.getFormatName() + " cannot hold " + juce::String (bitsPerSample) + "-bit samples; writing 24-bit");
        bitsPerSample = 24;
    }

    // Everything that can be refused has been checked: only now are files created, and only as
    // temporaries beside their targets.
    PendingFile output (settings.output);
    auto stream = output.openStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (outputFormat.createWriterFor (stream.get(), job.sampleRate, 2, bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw RenderError (("cannot write " + pathOf (settings.output) + ": the format refused "
                            + juce::String (bitsPerSample) + "-bit stereo at " + juce::String (job.sampleRate) + " Hz")
                               .toStdString());
    stream.release(); // the writer owns it now
    job.writer = writer.get();

    std::unique_ptr<GainPlot> plot;
    if (settings.png != juce::File())
        plot = std::make_unique<GainPlot> (job.length, job.sampleRate, settings.tempoBpm);
    job.plot = plot.get();

    ProgressBar progress (! settings.quiet);
    job.progress = [&progress] (double fraction)
    {
        if (interrupted)
            throw RenderError ("interrupted; nothing was written", 130);
        progress.update (fraction);
    };

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto result = OfflineRenderer::render (processor, job);
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;
    progress.finish();

    writer.reset(); // completes the header and closes the temporary file

    std::unique_ptr<PendingFile> pngFile;
    if (plot != nullptr)
    {
        pngFile = std::make_unique<PendingFile> (settings.png);
        auto pngStream = pngFile->openStream();
        const auto name = settings.demo ? juce::String ("demo") : settings.input.getFileName();
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (plot->draw ("Gain applied to " + name + ": " + describeSettings (processor, settings.tempoBpm)), *pngStream))
            throw RenderError (("cannot write " + pathOf (settings.png)).toStdString());
    }

    output.commit();
    if (pngFile != nullptr)
        pngFile->commit();

    if (! settings.quiet)
    {
        const auto seconds = (double) job.length / job.sampleRate;
        const auto peakDb = juce::Decibels::gainToDecibels (result.peak, -100.0f);
        std::cout << pathOf (settings.output) << ": " << juce::String (seconds, 2) << " s rendered in " << juce::String (elapsed, 2)
                  << " s (" << juce::String (seconds / juce::jmax (elapsed, 1.0e-6), 1) << "x real time), peak "
                  << juce::String (peakDb, 1) << " dBFS" << (result.peak > 1.0f && bitsPerSample < 32 ? " (clipped)" : "")
                  << (plot != nullptr ? ", gain plot " + pathOf (settings.png) : juce::String()) << std::endl;
    }

    return 0;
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
        quietRun = settings.quiet;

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
            if (! settings.demo && settings.input == juce::File())
                return 0;
        }

        if (! settings.demo && settings.input == juce::File())
            throw RenderError ("no input file: give IN.wav or --demo (see --help)", RenderError::usage);

        return render (processor, settings);
    }
    catch (const RenderError& error)
    {
        std::cerr << "dunmo-render: error: " << error.what() << std::endl;
        return error.exitCode;
    }
}
