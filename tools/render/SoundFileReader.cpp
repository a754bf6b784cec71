/*
 * Opens a mono or stereo sound file with libsndfile, refusing unusable files with a message that
 * names the file's role. For WAV and AIFF it also reads the header's declared data size, so a file
 * cut short is reported rather than read short. read serves blocks from any start as two channels,
 * with mono copied to both and silence past the end. It tracks its own file position and seeks
 * only when a caller jumps. readAll fills one buffer by reading in chunks.
 */
#include "SoundFileReader.h"

#include "RenderError.h"

#include <sndfile.h>

#include <optional>

namespace
{
struct DataChunk
{
    // The header's data size, and the bytes actually in the file from the data's start to its end.
    juce::uint64 declaredBytes = 0;
    juce::uint64 presentBytes = 0;
};

juce::uint32 readId (juce::InputStream& in)
{
    // Read big-endian, so the four characters compare directly with id("RIFF") and its kind.
    return (juce::uint32) in.readIntBigEndian();
}

constexpr juce::uint32 id (const char (&text)[5])
{
    // Packs four characters big-endian, matching readId.
    return ((juce::uint32) (juce::uint8) text[0] << 24) | ((juce::uint32) (juce::uint8) text[1] << 16) | ((juce::uint32) (juce::uint8) text[2] << 8) | (juce::uint32) (juce::uint8) text[3];
}

// libsndfile quietly shortens a WAV or AIFF file whose audio data stops before the size its
// header gives, so the header is read here. Unknown sizes (0, or all ones as streaming writers
// leave them) give no answer, nor do other types.
std::optional<DataChunk> findDataChunk (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return std::nullopt;

    const auto fileSize = (juce::uint64) in.getTotalLength();
    const auto container = readId (in);
    // JUCE's readInt is little-endian, the byte order of RIFF sizes, while AIFF uses big-endian,
    // hence the two reads below.
    in.readInt(); // the container's own size, often wrong in the wild
    const auto kind = readId (in);

    const auto isRiff = (container == id ("RIFF") || container == id ("RF64") || container == id ("BW64")) && kind == id ("WAVE");
    const auto isAiff = container == id ("FORM") && (kind == id ("AIFF") || kind == id ("AIFC"));
    if (! isRiff && ! isAiff)
        return std::nullopt;

    std::optional<juce::uint64> ds64DataSize;

    for (int chunks = 0; chunks < 1000 && ! in.isExhausted(); ++chunks)
    {
        const auto chunkId = readId (in);
        const auto size = (juce::uint32) (isRiff ? in.readInt() : in.readIntBigEndian());
        const auto bodyStart = (juce::uint64) in.getPosition();

        // For RF64 and BW64 the ds64 body holds two 64-bit sizes; the second, the data size,
        // stands in when the data chunk's 32-bit size is all ones.
        if (isRiff && chunkId == id ("ds64") && size >= 16)
        {
            in.readInt64(); // the container's size
            ds64DataSize = (juce::uint64) in.readInt64();
        }
        else if (isRiff && chunkId == id ("data"))
        {
            const auto declared = size == 0xffffffffu && ds64DataSize.has_value() ? *ds64DataSize : (juce::uint64) size;
            if (declared == 0 || declared == 0xffffffffu)
                return std::nullopt;
            return DataChunk { declared, fileSize - bodyStart };
        }
        else if (isAiff && chunkId == id ("SSND") && size >= 8)
        {
            const auto offset = (juce::uint32) in.readIntBigEndian();
            const auto dataStart = bodyStart + 8 + offset;
            // This check keeps size - 8 - offset from wrapping below zero and the data start from
            // lying past the file's end.
            if (size - 8 < offset || dataStart > fileSize)
                return std::nullopt;
            return DataChunk { (juce::uint64) size - 8 - offset, fileSize - dataStart };
        }

        // Chunks are padded to an even length, and the walk stops at a failed seek or after 1000
        // chunks.
        if (! in.setPosition ((juce::int64) (bodyStart + size + (size & 1))))
            break;
    }

    return std::nullopt;
}

FileFormats::SampleDepth depthOf (int sndfileFormat)
{
    // Bits per sample and whether the samples are floating point; checkDeclaredLength relies on
    // the bits to size a frame.
    switch (sndfileFormat & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
        case SF_FORMAT_DPCM_8:
            return { 8, false };
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_DWVW_16:
        case SF_FORMAT_DPCM_16:
        case SF_FORMAT_ALAC_16:
            return { 16, false };
        case SF_FORMAT_ALAC_20:
            return { 20, false };
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_DWVW_24:
        case SF_FORMAT_ALAC_24:
            return { 24, false };
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32:
            return { 32, false };
        case SF_FORMAT_FLOAT:
            return { 32, true };
        case SF_FORMAT_DOUBLE:
            return { 64, true };
        default: // lossy codecs and ADPCM kinds: no word length worth keeping
            return { 0, false };
    }
}

juce::String seconds (juce::int64 frames, double sampleRate)
{
    return juce::String ((double) frames / sampleRate, 3) + " s";
}

// MP3 files without a length tag only have an estimated length, which can overshoot by a few
// codec frames; a shortfall that small is the end of the stream, not a truncation.
constexpr juce::int64 mpegLengthSlack = 4 * 1152;
} // namespace

SoundFileReader::SoundFileReader (const juce::File& f, const juce::String& r)
    : file (f),
      role (r)
{
    // These checks come before sf_open so the message names the actual cause, instead of a generic
    // cannot-open error.
    if (file.isDirectory())
        fail ("it is a folder");
    if (! file.existsAsFile())
        fail ("no such file");
    if (juce::FileInputStream (file).failedToOpen())
        fail ("permission denied");

    SF_INFO info {};
    handle.reset (sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info));
    if (handle == nullptr)
        fail ("not an audio file this tool can read (" + FileFormats::nameList() + ")");

    sampleRate = (double) info.samplerate;
    channels = info.channels;
    sndfileFormat = info.format;
    depth = depthOf (info.format);
    format = &FileFormats::forSoundFile (info.format);

    // An Ogg stream cut short has no last page to give its length.
    if (info.frames == SF_COUNT_MAX)
        fail ("the file is truncated: its Ogg stream stops without its last page, so the missing length is unknown");
    length = (juce::int64) info.frames;

    if (channels < 1 || channels > 2)
        fail ("it has " + juce::String (channels) + " channels; only mono and stereo files are supported");
    if (sampleRate < 8000.0 || sampleRate > 768000.0)
        fail ("its sample rate " + juce::String (sampleRate) + " Hz is not supported");

    // This check runs before the empty-file check. A file whose header declares data but holds
    // none is therefore reported as truncated, not as empty.
    checkDeclaredLength();

    if (length <= 0)
        fail ("it holds no audio");
}

SoundFileReader::~SoundFileReader() = default;

// The deleter for the handle's unique_ptr, so the file closes on every exit, including the throws
// in this constructor.
void SoundFileReader::CloseSoundFile::operator() (struct sf_private_tag* file) const noexcept
{
    sf_close (file);
}

void SoundFileReader::fail (const juce::String& reason) const
{
    throw RenderError (("cannot read " + role + " " + file.getFullPathName() + ": " + reason).toStdString());
}

void SoundFileReader::failTruncated (juce::int64 presentFrames) const
{
    fail ("the file is truncated: " + juce::String (length - presentFrames) + " sample frames (" + seconds (length - presentFrames, sampleRate) + ") of the " + juce::String (length) + " its header declares are missing");
}

void SoundFileReader::checkDeclaredLength()
{
    const auto chunk = findDataChunk (file);
    if (! chunk.has_value() || chunk->presentBytes >= chunk->declaredBytes)
        return;

    // For libsndfile's plain PCM and float subformats, whose codes run up to SF_FORMAT_DOUBLE, a
    // frame is bits / 8 × channels bytes. For other encodings the size is estimated from the bytes
    // and frames present.
    const auto bytesPerFrame = depth.bits > 0 && (sndfileFormat & SF_FORMAT_SUBMASK) <= SF_FORMAT_DOUBLE
                                   ? (double) (depth.bits / 8 * channels)
                                   : (length > 0 ? (double) chunk->presentBytes / (double) length : 0.0);
    if (bytesPerFrame <= 0.0)
        fail ("the file is truncated: its header declares " + juce::String ((juce::int64) chunk->declaredBytes) + " bytes of audio but none are present");

    const auto present = length;
    // length is widened to the declared size only so the message can count the missing frames.
    // Example: 16-bit stereo is 4 bytes a frame, so 400000 declared bytes against 50000 present
    // frames reports 50000 missing.
    length = (juce::int64) ((double) chunk->declaredBytes / bytesPerFrame);
    failTruncated (present);
}

void SoundFileReader::read (juce::AudioBuffer<float>& stereo, juce::int64 start)
{
    const auto wanted = stereo.getNumSamples();
    // The buffer is cleared first, so samples past the end or after a short MPEG read stay silent.
    stereo.clear();

    if (start != position)
    {
        // Starts past the end clamp to the length, so the next read finds nothing left and returns
        // silence.
        if (sf_seek (handle.get(), (sf_count_t) juce::jmin (start, length), SEEK_SET) < 0)
            fail ("cannot seek: " + juce::String (sf_strerror (handle.get())));
        position = juce::jmin (start, length);
    }

    const auto toRead = (int) juce::jlimit ((juce::int64) 0, (juce::int64) wanted, length - position);
    if (toRead == 0)
        return;

    // The interleaved scratch buffer only grows, so steady block sizes allocate once.
    if (interleavedCapacity < toRead * channels)
    {
        interleavedCapacity = toRead * channels;
        interleaved.realloc ((size_t) interleavedCapacity);
    }

    const auto got = (int) sf_readf_float (handle.get(), interleaved.get(), toRead);
    // Any short read means the file is truncated. The exception is MPEG, which may fall short by
    // up to the slack near its estimated end.
    if (got < toRead && (format->majorFormat != SF_FORMAT_MPEG || length - (position + got) > mpegLengthSlack))
        failTruncated (position + juce::jmax (0, got));

    for (int c = 0; c < 2; ++c)
    {
        auto* destination = stereo.getWritePointer (c);
        // Mono files give channel 0 to both outputs; stereo files map channel to channel.
        const auto source = juce::jmin (c, channels - 1);
        for (int i = 0; i < got; ++i)
            destination[i] = interleaved[i * channels + source];
    }

    position += got;
}

juce::AudioBuffer<float> SoundFileReader::readAll()
{
    juce::AudioBuffer<float> all (2, (int) length);
    constexpr int chunk = 65536;

    for (juce::int64 start = 0; start < length; start += chunk)
    {
        const auto n = (int) juce::jmin ((juce::int64) chunk, length - start);
        // Each view writes straight into the whole buffer at its offset, so no chunk is copied.
        juce::AudioBuffer<float> view (all.getArrayOfWritePointers(), 2, (int) start, n);
        read (view, start);
    }
    return all;
}
