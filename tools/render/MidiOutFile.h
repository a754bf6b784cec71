#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The MIDI the processor sent during a render, as a standard MIDI file.
class MidiOutFile
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    // Format 1: a tempo track with the render's tempo, then the events (timestamps in samples of
    // the output) on a track of their own, in ticks at that tempo. A note still held when the
    // output ends is released there.
    static juce::MemoryBlock encode (const juce::MidiMessageSequence& events, double sampleRate, double tempoBpm, juce::int64 lengthInSamples);

    // How many note-ons `events` holds.
    static int countNotes (const juce::MidiMessageSequence& events);
};
