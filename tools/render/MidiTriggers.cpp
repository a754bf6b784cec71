/*
 * Reads the note-ons and note-offs of every track of a standard MIDI file into one sequence timed
 * in samples. It throws a RenderError naming the file when the file is missing, cannot be opened
 * or does not parse.
 */
#include "MidiTriggers.h"

#include "RenderError.h"

juce::MidiMessageSequence MidiTriggers::read (const juce::File& file, double sampleRate, double tempoBpm)
{
    const auto fail = [&] (const juce::String& reason)
    {
        return RenderError (("cannot read MIDI file " + file.getFullPathName() + ": " + reason).toStdString());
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
    // The file's own timing is used when it has tempo events or a non-positive time format.
    // Otherwise its ticks are timed at tempoBpm.
    const auto useFileTiming = tempoEvents.getNumEvents() > 0 || timeFormat <= 0;
    if (useFileTiming)
        midiFile.convertTimestampTicksToSeconds();

    // For example, at 120 BPM and 480 ticks per quarter, a tick is 60 / (120 × 480) = 1/960 s, so
    // tick 960 lands at 1 s, which is 48000 samples at 48 kHz.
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
            message.setTimeStamp (std::round (seconds * sampleRate));
            result.addEvent (message);
        }
    }

    // Tracks are appended one after another, so the events are put back into time order here.
    result.sort();
    return result;
}
