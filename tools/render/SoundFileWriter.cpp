#include "SoundFileWriter.h"

#include "RenderError.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// How much is written between two requests to start writing back to disk.
constexpr juce::int64 writeBackBytes = 4 << 20;
} // namespace

SoundFileWriter::SoundFileWriter (const juce::File& path, const juce::File& t, const FileFormats::Format& format,
                                  FileFormats::SampleDepth depth, double sampleRate)
    : target (t),
      integerBits (! format.isLossy() && ! depth.isFloat ? depth.bits : 0)
{
    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = 2;
    info.format = FileFormats::sndfileFormatFor (format, depth);

    if (! format.holdsRate (sampleRate))
    {
        juce::StringArray rates;
        for (auto rate : format.sampleRates)
            rates.add (juce::String (rate));
        fail (juce::String (format.displayName) + " holds only " + rates.joinIntoString (", ") + " Hz, and the input runs at " + juce::String (sampleRate) + " Hz; choose another format");
    }
    if (! sf_format_check (&info))
        fail (juce::String (format.displayName) + " cannot hold " + FileFormats::describe (depth) + " stereo at " + juce::String (sampleRate) + " Hz");

    // The file is opened here rather than by libsndfile so that its descriptor stays at hand for
    // the disk writes below.
    descriptor = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail (std::strerror (errno));

    handle = sf_open_fd (descriptor, SFM_WRITE, &info, SF_FALSE);
    if (handle == nullptr)
    {
        const juce::String reason (sf_strerror (nullptr));
        ::close (descriptor); // no destructor runs for a constructor that throws
        fail (reason);
    }

    // A WAV file too big for its 32-bit sizes becomes RF64; smaller ones stay plain WAV.
    if (format.majorFormat == SF_FORMAT_RF64)
        sf_command (handle, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    if (format.compressionLevel >= 0.0)
    {
        auto level = format.compressionLevel;
        sf_command (handle, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level));
    }
}

SoundFileWriter::~SoundFileWriter()
{
    if (handle != nullptr)
        sf_close (handle);
    if (descriptor >= 0)
        ::close (descriptor);
}

void SoundFileWriter::fail (const juce::String& reason) const
{
    throw RenderError (("cannot write " + target.getFullPathName() + ": " + reason).toStdString());
}

int SoundFileWriter::quantise (float sample, int bits) noexcept
{
    const auto scale = std::ldexp (1.0, bits - 1);
    const auto rounded = std::nearbyint ((double) sample * scale);
    const auto clipped = juce::jlimit (-scale, scale - 1.0, std::isnan (rounded) ? 0.0 : rounded);
    return (int) ((juce::int64) clipped * ((juce::int64) 1 << (32 - bits)));
}

void SoundFileWriter::write (const juce::AudioBuffer<float>& stereo, int numSamples)
{
    if (capacity < numSamples)
    {
        capacity = numSamples;
        floats.realloc ((size_t) capacity * 2);
        integers.realloc ((size_t) capacity * 2);
    }

    sf_count_t written = 0;
    if (integerBits > 0)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                integers[i * 2 + c] = quantise (stereo.getSample (c, i), integerBits);
        written = sf_writef_int (handle, integers.get(), numSamples);
    }
    else
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                floats[i * 2 + c] = stereo.getSample (c, i);
        written = sf_writef_float (handle, floats.get(), numSamples);
    }

    if (written != numSamples)
        fail ("writing failed (" + juce::String (sf_strerror (handle)) + "; is the disk full?)");

    // The finished file is synced to disk before it replaces the target. Starting the disk writes
    // as the file grows leaves that final sync little to wait for, so a batch's workers keep the
    // cores busy instead of queueing at the disk at the end of each file.
    bytesSinceWriteBack += (juce::int64) numSamples * 2 * (integerBits > 0 ? integerBits / 8 : 4);
    if (bytesSinceWriteBack >= writeBackBytes)
    {
        sync_file_range (descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
        bytesSinceWriteBack = 0;
    }
}

void SoundFileWriter::close()
{
    if (handle == nullptr)
        return;

    const auto error = sf_error (handle);
    const auto result = sf_close (handle); // writes the header's final sizes
    handle = nullptr;
    if (error != SF_ERR_NO_ERROR || result != 0)
        fail ("completing the file failed (" + juce::String (sf_error_number (error != 0 ? error : result)) + ")");

    const auto synced = ::fsync (descriptor) == 0;
    const auto closed = ::close (descriptor) == 0;
    descriptor = -1;
    if (! synced || ! closed)
        fail ("completing the file failed (" + juce::String (std::strerror (errno)) + ")");
}
