/*
 * Opens the renderer's audio and MIDI inputs and chooses the output format. Every problem becomes
 * a RenderError whose text names the file's role and full path. One format manager, filled in the
 * constructor, serves both reading and choosing the output format. openReader checks the path,
 * then the reader, then the audio's shape. The static readMidi works on its own: it keeps only the
 * note events of every track, with timestamps in samples.
 */
#include "AudioFiles.h"

#include "RenderError.h"

namespace
{
juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

AudioFiles::AudioFiles()
{
    // Gives the manager JUCE's built-in formats. Without it, createReaderFor and
    // findFormatForFileExtension would find nothing.
    formats.registerBasicFormats();
}

std::unique_ptr<juce::AudioFormatReader> AudioFiles::openReader (const juce::File& file, const juce::String& role)
{
    // Builds the error without throwing it, so each check below throws its own, for example
    // "cannot read input /tmp/a.wav: no such file".
    const auto fail = [&] (const juce::String& reason)
    {
        return RenderError (("cannot read " + role + " " + pathOf (file) + ": " + reason).toStdString());
    };

    // Folders are tested first so they get their own reason, since existsAsFile is false for a
    // folder and would otherwise report "no such file".
    if (file.isDirectory())
        throw fail ("it is a folder");
    if (! file.existsAsFile())
        throw fail ("no such file");

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        // A null reader means either an unreadable file or an unrecognised one. Checking access
        // decides which reason to give.
        if (! file.hasReadAccess() || juce::FileInputStream (file).failedToOpen())
            throw fail ("permission denied");
        throw fail ("not a WAV or AIFF audio file");
    }

    // Only files with at least one sample, 1 or 2 channels and 8000 to 768000 Hz (inclusive) pass.
    // A 6-channel file fails with "it has 6 channels".
    if (reader->lengthInSamples <= 0)
        throw fail ("it holds no audio");
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw fail ("it has " + juce::String (reader->numChannels) + " channels; only mono and stereo files are supported");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
        throw fail ("its sample rate " + juce::String (reader->sampleRate) + " Hz is not supported");

    return reader;
}

juce::AudioFormat& AudioFiles::formatForOutput (const juce::File& file)
{
    // Lower-cased so "take.WAV" still picks WAV. Any extension other than .wav, .aif or .aiff
    // leaves format null.
    const auto extension = file.getFileExtension().toLowerCase();
    auto* format = extension == ".wav" ? formats.findFormatForFileExtension ("wav")
                   : (extension == ".aif" || extension == ".aiff") ? formats.findFormatForFileExtension ("aiff")
                                                                     : nullptr;
    // A bad output name is a command-line mistake, hence the usage exit code.
    if (format == nullptr)
        throw RenderError (("cannot write " + pathOf (file) + ": the output file must end in .wav, .aif or .aiff").toStdString(),
                           RenderError::usage);
    return *format;
}

juce::MidiMessageSequence AudioFiles::readMidi (const juce::File& file, double sampleRate, double tempoBpm)
{
    const auto fail = [&] (const juce::String& reason)
    {
        return RenderError (("cannot read MIDI file " + pathOf (file) + ": " + reason).toStdString());
    };

    if (! file.existsAsFile())
        throw fail ("no such file");

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        throw fail ("permission denied");

    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream))
        throw fail ("not a standard MIDI file");

    juce::MidiMessageSequence tempoEvents;
    midiFile.findAllTempoEvents (tempoEvents);
    const auto timeFormat = midiFile.getTimeFormat();
    // The file's own timing is used when it has tempo events, or when its time format is not
    // positive. In that case the ticks are not per quarter note, so tempoBpm cannot scale them.
    // The conversion to seconds is done in place.
    const auto useFileTiming = tempoEvents.getNumEvents() > 0 || timeFormat <= 0;
    if (useFileTiming)
        midiFile.convertTimestampTicksToSeconds();

    // With 480 ticks per quarter at 120 BPM, a tick is 60 / (120 × 480) ≈ 0.00104 s, so tick 960
    // lands at 1 s. The value is used only when the file's timing is not, and then timeFormat is
    // positive.
    const auto secondsPerTick = timeFormat > 0 ? 60.0 / (tempoBpm * timeFormat) : 0.0;

    juce::MidiMessageSequence result;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
    {
        for (const auto* event : *midiFile.getTrack (t))
        {
            if (! event->message.isNoteOnOrOff())
                continue;

            auto message = event->message;
            const auto seconds = useFileTiming ? message.getTimeStamp() : message.getTimeStamp() * secondsPerTick;
            // Seconds are rounded to the nearest sample: 1 s at 48000 Hz becomes 48000.
            message.setTimeStamp (std::round (seconds * sampleRate));
            result.addEvent (message);
        }
    }

    // Events from all tracks end in one sequence ordered by sample time.
    result.sort();
    return result;
}
