#pragma once

#include "FileFormats.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// An input file opened through libsndfile, whatever its type (found from its content). Every
// failure is a one-line RenderError naming the file, including an input shorter than its header
// says: a truncated file is refused rather than rendered with silence in place of its end.
class SoundFileReader
{
public:
    // `role` names the file in messages ("input", "sidechain"). Mono and stereo files only.
    SoundFileReader (const juce::File& file, const juce::String& role);
    ~SoundFileReader();

    double getSampleRate() const noexcept
    {
        return sampleRate;
    }
    juce::int64 getLength() const noexcept
    {
        return length;
    }
    int getNumChannels() const noexcept
    {
        return channels;
    }
    FileFormats::SampleDepth getDepth() const noexcept
    {
        return depth;
    }
    const FileFormats::Format& getFormat() const noexcept
    {
        return *format;
    }

    // Fills both channels of `stereo` with the frames from `start` on (a mono file on both, silence
    // past the end). Reads are cheapest in order.
    void read (juce::AudioBuffer<float>& stereo, juce::int64 start);

    // The whole file as two channels.
    juce::AudioBuffer<float> readAll();

private:
    [[noreturn]] void fail (const juce::String& reason) const;
    [[noreturn]] void failTruncated (juce::int64 presentFrames) const;
    void checkDeclaredLength();

    juce::File file;
    juce::String role;
    // Closed even when the constructor throws.
    struct CloseSoundFile
    {
        void operator() (struct sf_private_tag* file) const noexcept;
    };
    std::unique_ptr<struct sf_private_tag, CloseSoundFile> handle;
    double sampleRate = 0.0;
    juce::int64 length = 0;
    int channels = 0;
    int sndfileFormat = 0;
    FileFormats::SampleDepth depth;
    const FileFormats::Format* format = nullptr;
    juce::int64 position = 0;
    juce::HeapBlock<float> interleaved;
    int interleavedCapacity = 0;
};
