#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The file types dunmo-render writes, each with libsndfile's format code and what it can hold.
class FileFormats
{
public:
    // How the input stores its samples; `bits` is 0 for lossy files, which have no word length.
    struct SampleDepth
    {
        int bits = 0;
        bool isFloat = false;
    };

    struct Format
    {
        const char* name; // for --format and messages
        const char* displayName;
        juce::StringArray extensions; // the first is the one given to batch outputs
        int majorFormat;              // SF_FORMAT_WAV, ... (libsndfile)
        int lossySubtype;             // SF_FORMAT_VORBIS, ...; 0 for a lossless format
        std::vector<int> sampleRates; // empty: any rate
        int largestIntegerBits;
        bool holdsFloat;
        double compressionLevel; // libsndfile's 0 (best) to 1 (smallest); below 0: its default

        bool isLossy() const noexcept
        {
            return lossySubtype != 0;
        }
        bool holdsRate (double rate) const;
    };

    static const std::vector<Format>& all();

    // Throws a usage RenderError naming the known extensions.
    static const Format& forOutputFile (const juce::File& file);
    static const Format& forName (const juce::String& name);

    // nullptr when the extension is none of ours.
    static const Format* forExtension (const juce::String& extensionWithoutDot);

    // The format libsndfile found in a file, as one of ours; WAV for the other types it reads.
    static const Format& forSoundFile (int sndfileFormat);

    // The input's depth where `format` can hold it, else the nearest it can; lossy inputs become 24-bit.
    static SampleDepth depthFor (const Format& format, SampleDepth input);

    // libsndfile's format code for writing `depth` in `format`.
    static int sndfileFormatFor (const Format& format, SampleDepth depth);

    static juce::String describe (SampleDepth depth);
    static juce::String nameList(); // "WAV, AIFF, FLAC, ..."
};
