/*
 * Renders one file by filling an OfflineRenderer::Job with callbacks. The main input comes from a
 * SoundFileReader or from the in-memory demo. The sidechain comes from a buffer that is converted
 * once per sample rate and shared among workers. The output goes to a SoundFileWriter. Every check
 * that can refuse runs before the output's temporary is created. The output, PNG and MIDI files
 * are committed only after the render and their encoding have finished. The helpers at the top
 * build the plot's title line from the processor's current parameter values.
 */
#include "FileRenderer.h"

#include "Console.h"
#include "DemoSong.h"
#include "FileFormats.h"
#include "GainPlot.h"
#include "MidiOutFile.h"
#include "MidiTriggers.h"
#include "OfflineRenderer.h"
#include "PendingFile.h"
#include "RenderError.h"
#include "SampleRateConverter.h"
#include "SoundFileReader.h"
#include "SoundFileWriter.h"
#include "core/ParamIDs.h"
#include "core/VelmoDunmoProcessor.h"
#include "curve/FactoryCurves.h"

namespace
{
float readParameter (VelmoDunmoProcessor& processor, const juce::String& id)
{
    // Reads the parameter's plain, not normalised, value; the id must exist in the processor's
    // parameter state.
    return processor.getParameterState().getRawParameterValue (id)->load();
}

// What differs from the plug-in's defaults among the later parameters, by their own names and texts.
juce::String describeAdditions (VelmoDunmoProcessor& processor)
{
    juce::String text;
    for (const auto& id : { ParamIDs::lookahead, ParamIDs::triggerLowCut, ParamIDs::triggerHighCut, ParamIDs::triggerHold,
                            ParamIDs::listen, ParamIDs::delta, ParamIDs::midiOutNote, ParamIDs::pattern, ParamIDs::patternChannel,
                            ParamIDs::triggerSource })
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        const auto value = parameter->getValue();
        // Compares normalised values, so any parameter still at its default is left out of the
        // text.
        if (juce::approximatelyEqual (value, parameter->getDefaultValue()))
            continue;

        text << ", " << parameter->getName (64).toLowerCase().replace ("midi", "MIDI");
        // Bool parameters are shown by name alone; others also get their value text and, when
        // present, their unit label.
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) == nullptr)
            text << " " << parameter->getText (value, 64) << (parameter->getLabel().isNotEmpty() ? " " + parameter->getLabel() : juce::String());
    }
    return text;
}

juce::String plainNumber (float value)
{
    // Formats with one decimal, then strips trailing zeros and the dot: 12.0 gives "12", while
    // 12.5 stays "12.5".
    return juce::String (value, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// The cycle's length as the plug-in's clock sees it: a note value at the tempo, or a free length
// (the tempo then only places the plot's grid).
juce::String describeCycle (VelmoDunmoProcessor& processor, double tempoBpm)
{
    // A rateMode value above 0.5 is taken as the free mode.
    if (readParameter (processor, ParamIDs::rateMode) > 0.5f)
        return "Free " + plainNumber (readParameter (processor, ParamIDs::freeLength)) + " ms, grid at " + juce::String (tempoBpm, 1) + " BPM";
    return juce::String (rateDivisionLabel ((int) readParameter (processor, ParamIDs::rate))) + " at " + juce::String (tempoBpm, 1) + " BPM";
}

juce::String describeSwingAndStereo (VelmoDunmoProcessor& processor)
{
    static const char* stereo[] = { "", ", Mid only", ", Side only" };
    const auto swing = readParameter (processor, ParamIDs::swing);
    // Swing appears only when above zero. stereoMode is clamped to 0..2, and index 0 adds nothing.
    return (swing > 0.0f ? ", Swing " + plainNumber (swing) + " %" : juce::String()) + stereo[juce::jlimit (0, 2, (int) readParameter (processor, ParamIDs::stereoMode))];
}

juce::String describeSettings (VelmoDunmoProcessor& processor, double tempoBpm)
{
    static const char* triggers[] = { "Sync", "MIDI", "Audio" };
    // The curve of the slot that plays first.
    const auto preset = processor.getCurveSlots().getPresetIndex (juce::jlimit (1, VelmoDunmoProcessor::slotCount, (int) readParameter (processor, ParamIDs::pattern)) - 1);
    return juce::String (triggers[juce::jlimit (0, 2, (int) readParameter (processor, ParamIDs::trigger))]) + ", " + describeCycle (processor, tempoBpm) + describeSwingAndStereo (processor) + ", " + (preset >= 0 ? factoryCurveName (preset) : juce::String ("custom curve")) + ", depth " + juce::String (readParameter (processor, ParamIDs::depth), 1) + " %" + describeAdditions (processor);
}

juce::String describeKicks (int count)
{
    // Singular only for exactly one: 1 gives ", 1 kick", while 0 gives ", 0 kicks".
    return ", " + juce::String (count) + (count == 1 ? " kick" : " kicks");
}

void copyFrom (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& stereo, juce::int64 start)
{
    // Cleared first so that samples past the source's end stay silent.
    stereo.clear();
    // Clamped to 0..block size. With a 1000-sample source, a 512-sample block and start 768, n is
    // 232 and the last 280 samples stay zero. A start past the end gives 0, so nothing is copied.
    const auto n = (int) juce::jlimit ((juce::int64) 0, (juce::int64) stereo.getNumSamples(), source.getNumSamples() - start);
    for (int c = 0; c < 2 && n > 0; ++c)
        stereo.copyFrom (c, 0, source, c, (int) start, n);
}
} // namespace

FileRenderer::FileRenderer (const RenderSettings& s, Console& c)
    : settings (s),
      console (c)
{
    // An empty juce::File means no sidechain was given; otherwise the whole file is read into
    // memory once, here.
    if (settings.sidechain != juce::File())
    {
        SoundFileReader reader (settings.sidechain, "sidechain");
        sidechainRate = reader.getSampleRate();
        sidechain = reader.readAll();
    }

    if (settings.midi != juce::File())
        MidiTriggers::read (settings.midi, 48000.0, settings.tempoBpm);
}

std::shared_ptr<const juce::AudioBuffer<float>> FileRenderer::sidechainAt (double sampleRate)
{
    // The lock is held across the conversion, so workers asking for the same rate wait and then
    // share one buffer instead of converting it twice.
    const std::scoped_lock hold (sidechainLock);
    // operator[] inserts an empty pointer on the first request for a rate, and that empty pointer
    // marks the rate as not yet converted.
    auto& converted = convertedSidechains[sampleRate];
    if (converted == nullptr)
    {
        if (juce::approximatelyEqual (sampleRate, sidechainRate))
        {
            // At the sidechain's own rate, the buffer is copied once into the shared pointer with
            // no resampling.
            converted = std::make_shared<const juce::AudioBuffer<float>> (sidechain);
        }
        else
        {
            console.note ("the sidechain runs at " + juce::String (sidechainRate) + " Hz and the input at " + juce::String (sampleRate) + " Hz: converting the sidechain (libsamplerate, best sinc)");
            converted = std::make_shared<const juce::AudioBuffer<float>> (SampleRateConverter::convert (sidechain, sidechainRate, sampleRate));
        }
    }
    return converted;
}

FileRenderer::Outcome FileRenderer::render (VelmoDunmoProcessor& processor, const juce::File& input, const juce::File& output,
                                            const std::function<void (double)>& progress)
{
    // Looked up first, so an unknown extension throws before any file is opened.
    const auto& outputFormat = FileFormats::forOutputFile (output);

    std::unique_ptr<SoundFileReader> reader;
    std::unique_ptr<DemoSong> demo;
    std::shared_ptr<const juce::AudioBuffer<float>> sidechainAudio;
    OfflineRenderer::Job job;
    job.blockSize = settings.blockSize;
    job.tempoBpm = settings.tempoBpm;
    // This depth applies to the demo, which is written as 24-bit wherever the format allows it.
    FileFormats::SampleDepth inputDepth { 24, false };

    if (input == juce::File())
    {
        job.sampleRate = 48000.0;
        // The demo is fixed at 48 kHz and lasts four bars at the set tempo.
        demo = std::make_unique<DemoSong> (job.sampleRate, settings.tempoBpm);
        job.length = demo->getLength();
        // The lambda refers into the demo object, which lives until render returns and so outlasts
        // the job's use of it.
        job.main = [&pad = demo->getPad()] (juce::AudioBuffer<float>& stereo, juce::int64 start)
        { copyFrom (pad, stereo, start); };
        job.addAfterProcessing = &demo->getKick();
    }
    else
    {
        reader = std::make_unique<SoundFileReader> (input, "input");
        job.sampleRate = reader->getSampleRate();
        job.length = reader->getLength();
        inputDepth = reader->getDepth();
        // Only a note to the user; nothing about the reading is changed here.
        if (reader->getNumChannels() == 1)
            console.note (input.getFileName() + " is mono: both channels get its signal and the output is stereo");
        job.main = [r = reader.get()] (juce::AudioBuffer<float>& stereo, juce::int64 start)
        { r->read (stereo, start); };
    }

    if (settings.sidechain != juce::File())
    {
        // Keeping the shared pointer in this frame keeps the buffer that the lambda refers to
        // alive for the whole render.
        sidechainAudio = sidechainAt (job.sampleRate);
        job.sidechain = [&audio = *sidechainAudio] (juce::AudioBuffer<float>& stereo, juce::int64 start)
        { copyFrom (audio, stereo, start); };
    }

    if (settings.midi != juce::File())
        job.midi = MidiTriggers::read (settings.midi, job.sampleRate, settings.tempoBpm);

    const auto depth = FileFormats::depthFor (outputFormat, inputDepth);
    // The note appears only when output and input are both lossless and the depth changed; a lossy
    // file on either side gives no note.
    if (! outputFormat.isLossy() && (depth.bits != inputDepth.bits || depth.isFloat != inputDepth.isFloat) && inputDepth.bits != 0)
        console.note (output.getFileName() + ": " + outputFormat.displayName + " cannot hold " + FileFormats::describe (inputDepth) + " samples; writing " + FileFormats::describe (depth));

    // Only a single render gets here with --midi-out: the command line refuses it for a batch.
    juce::MidiMessageSequence sentMidi;
    std::unique_ptr<PendingFile> midiOutFile;
    if (settings.midiOut != juce::File())
    {
        job.midiOut = &sentMidi;
        midiOutFile = std::make_unique<PendingFile> (settings.midiOut);
        // Prepared before rendering, so a target that cannot take the file stops the job before
        // any audio work.
        midiOutFile->prepare();
    }

    std::unique_ptr<GainPlot> plot;
    std::unique_ptr<PendingFile> pngFile;
    if (settings.png != juce::File())
    {
        plot = std::make_unique<GainPlot> (job.length, job.sampleRate, settings.tempoBpm);
        pngFile = std::make_unique<PendingFile> (settings.png);
        pngFile->prepare(); // a folder that cannot take it is found before the render, not after
    }

    // Everything that can be refused has been checked: only now are files created, and only as
    // temporaries beside their targets.
    PendingFile pendingOutput (output);
    SoundFileWriter writer (pendingOutput.prepare(), output, outputFormat, depth, job.sampleRate);
    job.output = [&writer] (const juce::AudioBuffer<float>& stereo, int numSamples)
    { writer.write (stereo, numSamples); };

    job.plot = plot.get();
    job.progress = progress;

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    // Blocks until the whole file is processed. If progress throws to stop it, none of the commits
    // below run.
    const auto result = OfflineRenderer::render (processor, job);
    // Closed before the timing ends and before the commit, so the elapsed time includes finishing
    // the file, which is complete before it is moved.
    writer.close();
    // Converts milliseconds to seconds.
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;

    // Drawn in memory and written whole, so that every byte of it is known to be in the file
    // before it is moved into place.
    if (plot != nullptr)
    {
        const auto name = input == juce::File() ? juce::String ("demo") : input.getFileName();
        juce::MemoryOutputStream encoded;
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (plot->draw ("Gain applied to " + name + ": " + describeSettings (processor, settings.tempoBpm)), encoded))
            throw RenderError (("cannot write " + settings.png.getFullPathName() + ": the image could not be encoded").toStdString());
        pngFile->write (encoded.getMemoryBlock());
    }

    if (midiOutFile != nullptr)
        midiOutFile->write (MidiOutFile::encode (sentMidi, job.sampleRate, settings.tempoBpm, job.length));

    // Commits come only after the PNG and MIDI have been encoded and written, so a failure in
    // either leaves the audio output uncommitted as well.
    pendingOutput.commit();
    if (pngFile != nullptr)
        pngFile->commit();
    if (midiOutFile != nullptr)
        midiOutFile->commit();

    Outcome outcome;
    outcome.seconds = (double) job.length / job.sampleRate;
    outcome.elapsed = elapsed;
    // The -100 dB floor makes a silent render print -100.0 instead of minus infinity.
    const auto peakDb = juce::Decibels::gainToDecibels (result.peak, -100.0f);
    // Float output keeps values above full scale, so only integer and lossy depths are reported as
    // clipped. For example, a peak of 1.2 is about +1.6 dBFS.
    const auto clips = result.peak > 1.0f && ! depth.isFloat;
    // The real-time ratio divides by at least a microsecond, so an instant render never divides by
    // zero.
    outcome.summary << output.getFullPathName() << ": " << juce::String (outcome.seconds, 2) << " s rendered in " << juce::String (elapsed, 2)
                    << " s (" << juce::String (outcome.seconds / juce::jmax (elapsed, 1.0e-6), 1) << "x real time), peak "
                    << juce::String (peakDb, 1) << " dBFS" << (clips ? " (clipped)" : "")
                    << (plot != nullptr ? ", gain plot " + settings.png.getFullPathName() : juce::String())
                    << (midiOutFile != nullptr ? describeKicks (MidiOutFile::countNotes (sentMidi)) + " as MIDI in " + settings.midiOut.getFullPathName() : juce::String());
    return outcome;
}
