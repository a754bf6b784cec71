/*
 * Turns the MIDI a render collected, timed in samples of the output, into a format-1 standard MIDI
 * file in memory. samplesToTicks maps sample times to ticks at one fixed tempo, encode writes a
 * tempo track and a note track that both end at the output's length, and countNotes counts the
 * note-ons.
 */
#include "MidiOutFile.h"

#include <array>
#include <cmath>

namespace
{
double samplesToTicks (double samples, double sampleRate, double tempoBpm)
{
    // Seconds times beats per second times ticks per beat, rounded to a whole tick: 48000 samples
    // at 48 kHz and 120 BPM give 1 s × 2 × 960 = 1920 ticks.
    return std::round (samples / sampleRate * tempoBpm / 60.0 * MidiOutFile::ticksPerQuarterNote);
}
} // namespace

juce::MemoryBlock MidiOutFile::encode (const juce::MidiMessageSequence& events, double sampleRate, double tempoBpm, juce::int64 lengthInSamples)
{
    const auto endTick = samplesToTicks ((double) lengthInSamples, sampleRate, tempoBpm);

    juce::MidiMessageSequence tempoTrack;
    // The tempo event holds microseconds per quarter note, so 120 BPM is written as 500000.
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60.0e6 / tempoBpm)));
    tempoTrack.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));
    tempoTrack.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (endTick));

    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::textMetaEvent (3, "Kicks"));

    // Notes sounding, per channel and note number, so the ones left on at the end are released.
    std::array<int, 16 * 128> held {};
    for (const auto* event : events)
    {
        const auto& message = event->message;
        // Channels 1 to 16 and notes 0 to 127 map onto 0 to 2047. For example, channel 2, note 36
        // gives 164. A note-off with no note-on held is still written but changes no count.
        const auto key = (message.getChannel() - 1) * 128 + message.getNoteNumber();
        if (message.isNoteOn())
            ++held[(size_t) key];
        else if (message.isNoteOff() && held[(size_t) key] > 0)
            --held[(size_t) key];

        notes.addEvent (message.withTimeStamp (samplesToTicks (message.getTimeStamp(), sampleRate, tempoBpm)));
    }

    // Decodes the key back, so 164 gives channel 164 / 128 + 1 = 2 and note 164 % 128 = 36. It
    // adds one note-off for each note-on still open.
    for (size_t key = 0; key < held.size(); ++key)
        for (; held[key] > 0; --held[key])
            notes.addEvent (juce::MidiMessage::noteOff ((int) key / 128 + 1, (int) key % 128).withTimeStamp (endTick));

    notes.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (endTick));

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (tempoTrack);
    file.addTrack (notes);

    juce::MemoryOutputStream stream;
    file.writeTo (stream, 1);
    return stream.getMemoryBlock();
}

int MidiOutFile::countNotes (const juce::MidiMessageSequence& events)
{
    auto count = 0;
    for (const auto* event : events)
        count += event->message.isNoteOn() ? 1 : 0;
    return count;
}
