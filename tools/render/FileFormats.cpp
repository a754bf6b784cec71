/*
 * Keeps one static table of output formats and maps into it in three ways: from an output file's
 * extension, from a --format name, or from the code libsndfile reports for a file it read. From a
 * table entry it then derives the sample depth to write and libsndfile's code for that depth. An
 * unknown extension or name throws a usage RenderError that lists the choices. A read format that
 * matches no entry falls back to the table's first entry.
 */
#include "FileFormats.h"

#include "RenderError.h"

#include <sndfile.h>

bool FileFormats::Format::holdsRate (double rate) const
{
    // An empty rate list means the codec accepts any rate.
    if (sampleRates.empty())
        return true;
    for (auto r : sampleRates)
        if (juce::approximatelyEqual ((double) r, rate))
            return true;
    return false;
}

const std::vector<FileFormats::Format>& FileFormats::all()
{
    // libsndfile refuses the lossy formats at rates their codecs do not define. Its default lossy
    // settings aim at size (about 128 kbit/s); the levels here give about 200 to 250 kbit/s of
    // stereo, as a render for listening wants.
    static const std::vector<Format> formats {
        { "wav", "WAV", { "wav", "wave" }, SF_FORMAT_RF64, 0, {}, 32, true, -1.0 },
        { "aiff", "AIFF", { "aiff", "aif", "aifc" }, SF_FORMAT_AIFF, 0, {}, 32, true, -1.0 },
        { "flac", "FLAC", { "flac" }, SF_FORMAT_FLAC, 0, {}, 24, false, -1.0 },
        { "ogg", "Ogg Vorbis", { "ogg", "oga" }, SF_FORMAT_OGG, SF_FORMAT_VORBIS, {}, 0, false, 0.3 },
        { "opus", "Opus", { "opus" }, SF_FORMAT_OGG, SF_FORMAT_OPUS, { 8000, 12000, 16000, 24000, 48000 }, 0, false, 0.6 },
        { "mp3", "MP3", { "mp3" }, SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }, 0, false, 0.2 },
    };
    return formats;
}

const FileFormats::Format* FileFormats::forExtension (const juce::String& extensionWithoutDot)
{
    // Extensions are compared ignoring case, so "WAV" finds the wav entry.
    for (const auto& format : all())
        if (format.extensions.contains (extensionWithoutDot, true))
            return &format;
    return nullptr;
}

const FileFormats::Format& FileFormats::forOutputFile (const juce::File& file)
{
    if (const auto* format = forExtension (file.getFileExtension().trimCharactersAtStart (".")))
        return *format;

    juce::StringArray extensions;
    for (const auto& format : all())
        for (const auto& extension : format.extensions)
            extensions.add ("." + extension);
    throw RenderError (("cannot write " + file.getFullPathName() + ": the output file must end in " + extensions.joinIntoString (", "))
                           .toStdString(),
                       RenderError::usage);
}

const FileFormats::Format& FileFormats::forName (const juce::String& name)
{
    // The name is trimmed and lowercased, then matched against the short name, any extension, or
    // "vorbis" as an alias for the Ogg Vorbis entry. So "AIF" and " Ogg " both resolve.
    const auto wanted = name.trim().toLowerCase();
    for (const auto& format : all())
        if (wanted == format.name || format.extensions.contains (wanted) || (wanted == "vorbis" && format.lossySubtype == SF_FORMAT_VORBIS))
            return format;

    juce::StringArray names;
    for (const auto& format : all())
        names.add (format.name);
    throw RenderError (("--format: \"" + name + "\" is not a format; use one of " + names.joinIntoString (", ") + " (see --help)").toStdString(),
                       RenderError::usage);
}

const FileFormats::Format& FileFormats::forSoundFile (int sndfileFormat)
{
    const auto major = sndfileFormat & SF_FORMAT_TYPEMASK;
    const auto subtype = sndfileFormat & SF_FORMAT_SUBMASK;

    for (const auto& format : all())
    {
        // The wav entry writes RF64, but it also claims files read as plain WAV or WAVEX. Lossless
        // entries match any subtype; lossy entries match only their own codec. An Ogg file holding
        // Opus therefore skips the ogg entry and finds the opus one.
        const auto sameMajor = format.majorFormat == major || (format.majorFormat == SF_FORMAT_RF64 && (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX));
        if (sameMajor && (format.lossySubtype == 0 || format.lossySubtype == subtype))
            return format;
    }
    return all().front();
}

FileFormats::SampleDepth FileFormats::depthFor (const Format& format, SampleDepth input)
{
    // A lossy output has no word length, so bits is 0.
    if (format.isLossy())
        return {};
    // A lossy input has no depth to keep, so 24-bit integer is chosen.
    if (input.bits == 0)
        return { 24, false };
    // For example, a 32-bit float input written as FLAC becomes 24-bit integer, while written as
    // WAV it stays float.
    if (input.isFloat)
        return format.holdsFloat ? input : SampleDepth { format.largestIntegerBits, false };
    // Integer input is capped at the format's limit: 32-bit into FLAC gives 24, and 16-bit stays
    // 16.
    return { juce::jmin (input.bits, format.largestIntegerBits), false };
}

int FileFormats::sndfileFormatFor (const Format& format, SampleDepth depth)
{
    if (format.isLossy())
        return format.majorFormat | format.lossySubtype;

    if (depth.isFloat)
        return format.majorFormat | (depth.bits > 32 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);

    // Only WAV stores 8-bit samples unsigned.
    const auto eightBit = format.majorFormat == SF_FORMAT_RF64 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
    // Bit counts between sizes round up: 20-bit is written as 24-bit PCM, and anything above 24 as
    // 32-bit.
    const auto subtype = depth.bits <= 8 ? eightBit : depth.bits <= 16 ? SF_FORMAT_PCM_16
                                                  : depth.bits <= 24   ? SF_FORMAT_PCM_24
                                                                       : SF_FORMAT_PCM_32;
    return format.majorFormat | subtype;
}

juce::String FileFormats::describe (SampleDepth depth)
{
    if (depth.bits == 0)
        return "lossy";
    // For example, {32, true} gives "32-bit float" and {16, false} gives "16-bit".
    return juce::String (depth.bits) + "-bit" + (depth.isFloat ? " float" : "");
}

juce::String FileFormats::nameList()
{
    juce::StringArray names;
    for (const auto& format : all())
        names.add (format.displayName);
    return names.joinIntoString (", ");
}
