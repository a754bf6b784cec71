#pragma once

#include "FileFormats.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A stereo output file written through libsndfile. Integer samples are rounded here rather than
// by the library, whose float-to-integer scale differs from its integer-to-float one, so a file
// read and written unchanged keeps every sample.
class SoundFileWriter
{
public:
    // `path` is where the bytes go (a temporary file); `target` names the file in messages.
    SoundFileWriter (const juce::File& path, const juce::File& target, const FileFormats::Format& format,
                     FileFormats::SampleDepth depth, double sampleRate);
    ~SoundFileWriter();

    void write (const juce::AudioBuffer<float>& stereo, int numSamples);

    // Completes the file; throws if the library could not.
    void close();

    // The integer a sample of `bits` bits holds for `sample`, rounded and clipped, in the top bits
    // of 32 as libsndfile takes integers.
    static int quantise (float sample, int bits) noexcept;

private:
    [[noreturn]] void fail (const juce::String& reason) const;

    juce::File target;
    int descriptor = -1;
    struct sf_private_tag* handle = nullptr;
    juce::int64 bytesSinceWriteBack = 0;
    int integerBits = 0; // 0: float samples are handed over as they are
    juce::HeapBlock<float> floats;
    juce::HeapBlock<int> integers;
    int capacity = 0;
};
