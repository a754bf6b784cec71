#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opening the tool's inputs, each failure turned into a one-line RenderError naming the file.
class AudioFiles
{
public:
    AudioFiles();

    // `role` names the file in messages ("input", "sidechain"). Mono and stereo files only.
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, const juce::String& role);

    // The WAV or AIFF format chosen by the output file's extension.
    juce::AudioFormat& formatForOutput (const juce::File& file);

    // Note events of every track with timestamps in samples. The file's own tempo map times the
    // events; a file without one is read at `tempoBpm`.
    static juce::MidiMessageSequence readMidi (const juce::File& file, double sampleRate, double tempoBpm);

private:
    juce::AudioFormatManager formats;
};
