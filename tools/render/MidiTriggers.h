#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The note events of a standard MIDI file, for the MIDI trigger.
class MidiTriggers
{
public:
    // Note events of every track with timestamps in samples. The file's own tempo map times the
    // events; a file without one is read at `tempoBpm`. Failures are RenderErrors naming the file.
    static juce::MidiMessageSequence read (const juce::File& file, double sampleRate, double tempoBpm);
};
