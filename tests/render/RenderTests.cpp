#include "core/ParamIDs.h"
#include "core/VelmoDunmoProcessor.h"
#include "curve/DunmoCurveFile.h"
#include "curve/DunmoCurveMessages.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

struct Run
{
    int exitCode = -1;
    juce::String output; // standard output and error together
};

Run runRender (const juce::StringArray& arguments)
{
    juce::StringArray command { DUNMO_RENDER_BINARY };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command))
        return {};

    Run run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

struct Audio
{
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate = sampleRate, int bits = 32)
{
    juce::WavAudioFormat wav;
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

// Outputs are read through libsndfile, which knows every format the tool writes.
Audio readAudio (const juce::File& file)
{
    Audio audio;
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (handle == nullptr)
        return audio;

    std::vector<float> interleaved ((size_t) (info.frames * info.channels));
    const auto frames = (int) sf_readf_float (handle, interleaved.data(), info.frames);
    sf_close (handle);

    audio.buffer.setSize (info.channels, frames);
    for (int c = 0; c < info.channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.buffer.setSample (c, i, interleaved[(size_t) (i * info.channels + c)]);

    audio.rate = info.samplerate;
    switch (info.format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_16:
            audio.bits = 16;
            break;
        case SF_FORMAT_PCM_24:
            audio.bits = 24;
            break;
        case SF_FORMAT_PCM_32:
            audio.bits = 32;
            break;
        case SF_FORMAT_FLOAT:
            audio.bits = 32;
            audio.isFloat = true;
            break;
        default:
            audio.bits = 0;
            break;
    }
    return audio;
}

// Each channel a sine (left 440 Hz, right 660 Hz) at `level`.
juce::AudioBuffer<float> tones (double seconds, float level, double rate = sampleRate)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * (440.0 + 220.0 * c) * i / rate));
    return buffer;
}

// 40 ms bursts of 60 Hz at the given times, each well above the kick detector's threshold.
juce::AudioBuffer<float> kicks (double seconds, const std::vector<double>& kickSeconds, double rate)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    buffer.clear();
    for (auto at : kickSeconds)
        for (int i = 0; i < (int) (0.04 * rate); ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, (int) std::lround (at * rate) + i, 0.9f * (float) std::sin (juce::MathConstants<double>::twoPi * 60.0 * i / rate));
    return buffer;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// The largest difference between two buffers of the same shape; infinite where the shapes differ.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// The level of each 5 ms window, both channels together.
std::vector<float> envelope (const juce::AudioBuffer<float>& audio)
{
    constexpr int window = 240;
    std::vector<float> levels;
    for (int start = 0; start + window <= audio.getNumSamples(); start += window)
        levels.push_back (std::hypot (audio.getRMSLevel (0, start, window), audio.getRMSLevel (1, start, window)));
    return levels;
}

juce::AudioBuffer<float> constant (int channels, double seconds, float level)
{
    juce::AudioBuffer<float> buffer (channels, (int) (seconds * sampleRate));
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, buffer.getNumSamples());
    return buffer;
}

// Samples where the gain falls from near unity to near silence in one step: with no smoothing and
// the default curve (which starts at silence), each marks a restart of the cycle.
std::vector<int> restarts (const juce::AudioBuffer<float>& output, float inputLevel, int channel = 0)
{
    std::vector<int> found;
    const auto* samples = output.getReadPointer (channel);
    for (int i = 1; i < output.getNumSamples(); ++i)
        if (samples[i] / inputLevel < 0.1f && samples[i - 1] / inputLevel > 0.5f)
            found.push_back (i);
    return found;
}

float rms (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < end; ++i)
        {
            const auto d = (double) a.getSample (c, i) - (double) b.getSample (c, i);
            sum += d * d;
        }
    return (float) std::sqrt (sum / (2.0 * (end - start)));
}

class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("dunmo-render-tests-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override
    {
        dir.deleteRecursively();
    }

    juce::String path (const juce::String& name) const
    {
        return dir.getChildFile (name).getFullPathName();
    }

    juce::StringArray filesInDir() const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File dir;
};

// The manual page is made from these two outputs, and the version must be the project's.
TEST_F (RenderTest, VersionAndHelpPrintAndSucceed)
{
    const auto version = runRender ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output, juce::String ("dunmo-render ") + DUNMO_VERSION + "\n");

    const auto help = runRender ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("Usage: dunmo-render ")) << help.output;
    EXPECT_TRUE (help.output.contains ("\n  --version ")) << help.output;
}

TEST_F (RenderTest, DemoDipsRightAfterEveryBeatAndRecoversBeforeTheNext)
{
    const auto wet = runRender ({ "--demo", "-o", path ("demo.wav"), "--png", path ("demo.png") });
    ASSERT_EQ (wet.exitCode, 0) << wet.output;
    // The kick is mixed in after the pump, so the difference to a bypassed render is the pad's
    // lost level alone.
    const auto dry = runRender ({ "--demo", "--bypass", "-q", "-o", path ("dry.wav") });
    ASSERT_EQ (dry.exitCode, 0) << dry.output;

    const auto pumped = readAudio (dir.getChildFile ("demo.wav"));
    const auto bypassed = readAudio (dir.getChildFile ("dry.wav"));
    ASSERT_EQ (pumped.buffer.getNumSamples(), bypassed.buffer.getNumSamples());
    EXPECT_EQ (pumped.rate, sampleRate);

    const auto beat = (int) (sampleRate * 0.5); // 120 BPM
    const auto beats = pumped.buffer.getNumSamples() / beat;
    EXPECT_GE (beats, 8);
    for (int b = 0; b < beats; ++b)
    {
        const auto start = b * beat;
        const auto dip = rms (pumped.buffer, bypassed.buffer, start + 96, start + 2880);     // 2 to 60 ms after the beat
        const auto late = rms (pumped.buffer, bypassed.buffer, start + 16800, start + beat); // the last 150 ms
        EXPECT_GT (dip, 0.02f) << "beat " << b;
        EXPECT_LT (late, 0.002f) << "beat " << b;
    }

    const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("demo.png"));
    EXPECT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 1000);
    EXPECT_EQ (filesInDir(), juce::StringArray ({ "demo.png", "demo.wav", "dry.wav" }));
}

TEST_F (RenderTest, SidechainKicksRestartTheCurveWhereTheyStartAtAnySidechainRate)
{
    const float level = 0.5f;
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 3.0, level));
    const std::vector<double> kickSeconds { 0.25, 1.0, 1.9 };

    // The same kicks at the input's rate and at others, which the tool converts; the restarts must
    // land on the same samples, so the converter adds no delay.
    std::vector<int> atInputRate;
    for (auto rate : { sampleRate, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto name = "kick" + juce::String ((int) rate) + ".wav";
        writeAudio (dir.getChildFile (name), kicks (3.0, kickSeconds, rate), rate);

        const auto run = runRender ({ path ("in.wav"), "-o", path ("out.wav"), "--trigger", "audio", "--smooth", "0",
                                      "--sidechain", path (name) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.output.contains ("converting the sidechain"), rate != sampleRate) << run.output;

        const auto out = readAudio (dir.getChildFile ("out.wav"));
        EXPECT_EQ (out.bits, 32);
        EXPECT_TRUE (out.isFloat);
        const auto found = restarts (out.buffer, level);
        ASSERT_EQ (found.size(), kickSeconds.size());
        for (size_t k = 0; k < found.size(); ++k)
        {
            const auto kick = (int) (kickSeconds[k] * sampleRate);
            EXPECT_GE (found[k], kick);
            EXPECT_LE (found[k], kick + (int) (0.005 * sampleRate)) << "the detector answers within a few milliseconds";
            if (! atInputRate.empty())
            {
                EXPECT_NEAR (found[k], atInputRate[k], 2);
            }
        }
        if (atInputRate.empty())
            atInputRate = found;
    }
}

// Note-ons of 36 at ticks 480, 1500 and 2880 and of 38 at 2000; 960 ticks per beat at 120 BPM,
// so one tick is 25 samples at 48 kHz.
void writeNotes (const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    for (auto [tick, note] : { std::pair { 480, 36 }, { 1500, 36 }, { 2000, 38 }, { 2880, 36 } })
    {
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), tick);
        track.addEvent (juce::MidiMessage::noteOff (1, note), tick + 120);
    }
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (960);
    midiFile.addTrack (track);
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (midiFile.writeTo (stream));
}

struct MidiCase
{
    const char* note;
    std::vector<int> expectedRestarts;
};

void PrintTo (const MidiCase& c, std::ostream* os)
{
    *os << "--midi-note " << c.note;
}

class MidiRenderTest : public RenderTest, public ::testing::WithParamInterface<MidiCase>
{
};

TEST_P (MidiRenderTest, NoteOnsRestartTheCurveAtTheirSamples)
{
    // A mono 24-bit input: it comes back stereo, 24-bit, with a note saying so.
    const float level = 0.5f;
    writeAudio (dir.getChildFile ("in.wav"), constant (1, 2.5, level), sampleRate, 24);

    writeNotes (dir.getChildFile ("notes.mid"));

    const auto run = runRender ({ path ("in.wav"), "-o", path ("out.wav"), "--trigger", "midi", "--midi-note", GetParam().note,
                                  "--smooth", "0", "--midi", path ("notes.mid") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("mono")) << run.output;

    const auto out = readAudio (dir.getChildFile ("out.wav"));
    ASSERT_EQ (out.buffer.getNumChannels(), 2);
    EXPECT_EQ (out.bits, 24);
    EXPECT_EQ (restarts (out.buffer, level, 0), GetParam().expectedRestarts);
    EXPECT_EQ (restarts (out.buffer, level, 1), GetParam().expectedRestarts);
}

INSTANTIATE_TEST_SUITE_P (Notes, MidiRenderTest,
                          ::testing::Values (MidiCase { "C2", { 12000, 37500, 72000 } },
                                             MidiCase { "any", { 12000, 37500, 50000, 72000 } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.note); });

struct ClockCase
{
    const char* name;
    juce::StringArray options;
    int pair;        // samples from the start of one pair of cycles to the next
    int firstCycle;  // samples the first cycle of a pair lasts
};

void PrintTo (const ClockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClockRenderTest : public RenderTest, public ::testing::WithParamInterface<ClockCase>
{
};

// Restarts land on their samples: the free length in seconds, swing's late second cycle of each
// pair counted from the file's start, at any block size.
TEST_P (ClockRenderTest, CyclesRestartWhereTheClockOptionsPutThem)
{
    const float level = 0.5f;
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 1.2, level));

    auto arguments = juce::StringArray { path ("in.wav"), "-o", path ("out.wav"), "--smooth", "0" };
    arguments.addArray (GetParam().options);
    const auto run = runRender (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    std::vector<int> expected;
    for (int start = 0; start < (int) (1.2 * sampleRate); start += GetParam().pair)
        for (auto at : { start, start + GetParam().firstCycle })
            if (at > 0 && at < (int) (1.2 * sampleRate))
                expected.push_back (at);

    // The beat clock steps its phase sample by sample and may restart one sample late; the free
    // clock lands exactly, but a sample either way would be inaudible too.
    const auto out = readAudio (dir.getChildFile ("out.wav"));
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto found = restarts (out.buffer, level, channel);
        ASSERT_EQ (found.size(), expected.size()) << "channel " << channel;
        for (size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR (found[k], expected[k], 1) << "restart " << k << " of channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Options, ClockRenderTest,
                          ::testing::Values (ClockCase { "free_375ms", { "--rate-mode", "free", "--free-length", "375" }, 36000, 18000 },
                                             ClockCase { "free_37_5ms_odd_blocks", { "--rate-mode", "free", "--free-length", "37.5", "--block", "100" }, 3600, 1800 },
                                             ClockCase { "free_length_kept_in_tempo_mode", { "--free-length", "375", "--rate", "1/8" }, 24000, 12000 },
                                             ClockCase { "swing_100_eighths", { "--rate", "1/8", "--swing", "100" }, 24000, 18000 },
                                             ClockCase { "swing_50_sixteenths_at_90_bpm", { "--rate", "1/16", "--tempo", "90", "--swing", "50", "--block", "333" }, 16000, 10000 },
                                             ClockCase { "swing_100_free_250ms", { "--rate-mode", "free", "--free-length", "250", "--swing", "100" }, 24000, 18000 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A signal that is all side passes Mid untouched and is pumped by Side; one that is all mid the
// reverse.
TEST_F (RenderTest, StereoModePumpsOnlyTheMidOrOnlyTheSide)
{
    const float level = 0.5f;
    auto side = constant (2, 0.6, level);
    juce::FloatVectorOperations::negate (side.getWritePointer (1), side.getReadPointer (1), side.getNumSamples());
    writeAudio (dir.getChildFile ("side.wav"), side);
    writeAudio (dir.getChildFile ("mid.wav"), constant (2, 0.6, level));

    for (const auto& [input, stereo, pumped] : { std::tuple { "side", "mid", false }, { "side", "side", true }, { "mid", "side", false }, { "mid", "mid", true } })
    {
        const auto what = juce::String (input) + " input, --stereo " + stereo;
        const auto run = runRender ({ path (juce::String (input) + ".wav"), "-o", path ("out.wav"), "--stereo", stereo, "--smooth", "0" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto in = readAudio (dir.getChildFile (juce::String (input) + ".wav"));
        const auto out = readAudio (dir.getChildFile ("out.wav"));
        if (! pumped)
        {
            EXPECT_TRUE (sameSamples (out.buffer, in.buffer)) << what;
            continue;
        }

        // Both channels follow one gain: the left restarts on the beat, the right mirrors it.
        EXPECT_EQ (restarts (out.buffer, level, 0), (std::vector<int> { 24000 })) << what;
        for (int i = 0; i < out.buffer.getNumSamples(); ++i)
            ASSERT_EQ (out.buffer.getSample (1, i), std::string (input) == "side" ? -out.buffer.getSample (0, i) : out.buffer.getSample (0, i)) << what << " at " << i;
    }
}

struct LookaheadCase
{
    const char* name;
    juce::StringArray options;
};

// With a lookahead the processor delays what it returns and reports the delay; the file must come
// out as a host's delay compensation plays it: every sample where it is without the lookahead,
// and as long as the input.
TEST_F (RenderTest, LookaheadLeavesTheOutputInTimeWithTheInput)
{
    // Clicks over quiet tones, so that a shift by one sample shows.
    auto input = tones (1.0, 0.25f);
    for (auto at : { 0, 4800, 30001, 47999 })
        for (int c = 0; c < 2; ++c)
            input.setSample (c, at, 0.9f);
    writeAudio (dir.getChildFile ("in.wav"), input);

    const std::vector<LookaheadCase> cases {
        { "bypassed", { path ("in.wav"), "--bypass" } },
        { "depth 0", { path ("in.wav"), "--depth", "0" } },
        { "sync pump", { path ("in.wav"), "--rate", "1/16" } },
        { "sync pump in blocks shorter than the latency", { path ("in.wav"), "--rate", "1/16", "--block", "16" } },
        { "demo, its kick added after the pump", { "--demo", "--rate", "1/8" } },
    };
    for (const auto& lookahead : { "5", "10" })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", lookahead " + lookahead + " ms");
            auto without = c.options;
            without.addArray ({ "-o", path ("without.wav") });
            auto with = c.options;
            with.addArray ({ "-o", path ("with.wav"), "--lookahead", lookahead });
            const auto reference = runRender (without);
            const auto delayed = runRender (with);
            ASSERT_EQ (reference.exitCode, 0) << reference.output;
            ASSERT_EQ (delayed.exitCode, 0) << delayed.output;

            const auto expected = readAudio (dir.getChildFile ("without.wav"));
            const auto got = readAudio (dir.getChildFile ("with.wav"));
            EXPECT_TRUE (sameSamples (got.buffer, expected.buffer)) << largestDifference (got.buffer, expected.buffer);
            if (c.options.contains ("--bypass"))
            {
                EXPECT_TRUE (sameSamples (got.buffer, input));
            }
        }
    }
}

struct MidiOutCase
{
    const char* name;
    juce::StringArray options;
    int note;
};

// The notes of a MIDI file, every track, with timestamps in ticks.
juce::MidiMessageSequence readMidiFile (const juce::File& file, juce::MidiFile& midiFile)
{
    juce::FileInputStream stream (file);
    juce::MidiMessageSequence notes;
    if (stream.failedToOpen() || ! midiFile.readFrom (stream))
        return notes;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* event : *midiFile.getTrack (t))
            if (event->message.isNoteOnOrOff())
                notes.addEvent (event->message);
    notes.sort();
    return notes;
}

// Sidechain kicks under a constant input with no smoothing: each restart of the curve is a step in
// the output, and the MIDI file must hold a note-on there (or once the kick's level is measured),
// in ticks at the render's tempo, with
// its note-off after it (50 ms later at most, and not after the next kick). The MIDI file given
// as input passes through the processor but is no detected kick.
TEST_F (RenderTest, MidiOutHasANoteWhereEveryKickRestartsTheCurveInTheOutput)
{
    const float level = 0.5f;
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 3.0, level));
    const std::vector<double> kickSeconds { 0.25, 1.0, 1.9 };
    writeAudio (dir.getChildFile ("kick.wav"), kicks (3.0, kickSeconds, sampleRate));
    writeNotes (dir.getChildFile ("notes.mid"));

    // At 100 BPM and 960 ticks per quarter note a tick is 30 samples at 48 kHz.
    constexpr int samplesPerTick = 30;
    const std::vector<MidiOutCase> cases {
        { "no note given", {}, 36 },
        { "a note and a lookahead", { "--midi-out-note", "D1", "--lookahead", "5" }, 26 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray arguments { path ("in.wav"), "-o", path ("out.wav"), "--trigger", "audio", "--smooth", "0", "--tempo", "100",
                                      "--sidechain", path ("kick.wav"), "--midi", path ("notes.mid"), "--midi-out", path ("kicks.mid") };
        arguments.addArray (c.options);
        const auto run = runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("3 kicks as MIDI in " + path ("kicks.mid"))) << run.output;

        const auto found = restarts (readAudio (dir.getChildFile ("out.wav")).buffer, level);
        ASSERT_EQ (found.size(), kickSeconds.size());

        juce::MidiFile midiFile;
        const auto notes = readMidiFile (dir.getChildFile ("kicks.mid"), midiFile);
        EXPECT_EQ (midiFile.getTimeFormat(), 960);
        juce::MidiMessageSequence tempos;
        midiFile.findAllTempoEvents (tempos);
        ASSERT_EQ (tempos.getNumEvents(), 1);
        EXPECT_DOUBLE_EQ (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.6);

        std::vector<const juce::MidiMessageSequence::MidiEventHolder*> ons;
        for (const auto* event : notes)
        {
            EXPECT_EQ (event->message.getChannel(), 1);
            EXPECT_EQ (event->message.getNoteNumber(), c.note);
            if (event->message.isNoteOn())
                ons.push_back (event);
        }
        ASSERT_EQ (ons.size(), kickSeconds.size());
        ASSERT_EQ (notes.getNumEvents(), 2 * (int) ons.size());

        for (size_t k = 0; k < ons.size(); ++k)
        {
            const auto onTick = ons[k]->message.getTimeStamp();
            // At the restart, or later where the kick's first 10 ms were still being measured for
            // its velocity: within 12 ms of its onset.
            const auto onSample = onTick * samplesPerTick;
            EXPECT_GE (onSample, found[k] - samplesPerTick) << "kick " << k;
            EXPECT_LE (onSample, std::max ((double) found[k], (kickSeconds[k] + 0.012) * sampleRate) + samplesPerTick) << "kick " << k;
            EXPECT_GE (ons[k]->message.getVelocity(), 1);

            const auto* off = notes.getEventPointer (notes.getIndexOf (ons[k]) + 1);
            ASSERT_TRUE (off->message.isNoteOff()) << "kick " << k;
            EXPECT_GT (off->message.getTimeStamp(), onTick);
            EXPECT_LE (off->message.getTimeStamp(), onTick + 0.05 * sampleRate / samplesPerTick + 1.0);
            if (k + 1 < ons.size())
            {
                EXPECT_LE (off->message.getTimeStamp(), ons[k + 1]->message.getTimeStamp());
            }
        }
    }
}

struct BadInput
{
    const char* name;
    juce::StringArray arguments; // "@" stands for the test's folder
    const char* message;
};

TEST_F (RenderTest, BadInputFailsWithOneLineAndLeavesNoOutput)
{
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 0.5, 0.5f));
    writeAudio (dir.getChildFile ("sc44.wav"), constant (2, 0.5, 0.5f), 44100.0);
    writeAudio (dir.getChildFile ("three.wav"), constant (3, 0.5, 0.5f));
    dir.getChildFile ("text.wav").replaceWithText ("not audio at all\n");
    // A processing instruction followed by text, in the framework's envelope: its XML parser
    // used to loop on it for ever.
    juce::MemoryOutputStream hanging;
    const juce::String hangingText ("<PARAMETERS><?x?>a</PARAMETERS>");
    hanging.writeInt (0x21324356);
    hanging.writeInt (hangingText.length());
    hanging << hangingText;
    hanging.writeByte (0);
    dir.getChildFile ("hanging.state").replaceWithData (hanging.getData(), hanging.getDataSize());
    const auto before = filesInDir();

    const std::vector<BadInput> cases {
        { "missing input", { "@/absent.wav" }, "no such file" },
        { "text as audio", { "@/text.wav" }, "not an audio file this tool can read (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3)" },
        { "three channels", { "@/three.wav" }, "only mono and stereo" },
        { "unknown format", { "@/in.wav", "@/sc44.wav", "--format", "wma" }, "\"wma\" is not a format; use one of wav, aiff, flac, ogg, opus, mp3" },
        { "several inputs into one file", { "@/in.wav", "@/sc44.wav", "-o", "@/text.wav" }, "is a file" },
        { "png of a batch", { "@/in.wav", "@/sc44.wav", "-o", "@/" }, "--png draws the gain of one file" },
        { "unknown option", { "@/in.wav", "--frobnicate" }, "unknown option --frobnicate" },
        { "depth too high", { "@/in.wav", "--depth", "150" }, "150 is out of range; use 0 to 100 %" },
        { "nudge too low", { "@/in.wav", "--nudge", "-51" }, "use -50 to 50 ms" },
        { "not a number", { "@/in.wav", "--crossover", "loud" }, "use a number from 40 to 400 Hz" },
        { "unknown trigger", { "@/in.wav", "--trigger", "sometimes" }, "Sync, MIDI, Audio" },
        { "unknown note", { "@/in.wav", "--midi-note", "H2" }, "0 to 127" },
        { "unknown preset", { "@/in.wav", "--preset", "Loud" }, "\"Classic Pump\"" },
        { "option without value", { "@/in.wav", "--mix" }, "--mix needs a value" },
        { "text as MIDI", { "@/in.wav", "--midi", "@/text.wav" }, "not a standard MIDI file" },
        { "text as state", { "@/in.wav", "--state", "@/text.wav" }, "not a saved Korrand Dunmo state" },
        { "a state that hung the parser", { "@/in.wav", "--state", "@/hanging.state" }, "not a saved Korrand Dunmo state" },
        { "text as curve", { "@/in.wav", "--curve", "@/text.wav" }, "cannot read curve " },
        { "no input", { "--depth", "50" }, "no input file" },
        { "lookahead too long", { "@/in.wav", "--lookahead", "10.5" }, "10.5 is out of range; use 0 to 10 ms" },
        { "low cut neither off nor a number", { "@/in.wav", "--trigger-low-cut", "of" }, "\"of\" is not valid; use off (20) or 20 to 10000 Hz" },
        { "high cut too high", { "@/in.wav", "--trigger-high-cut", "16001" }, "use 40 to 16000 Hz" },
        { "hold too short", { "@/in.wav", "--trigger-hold", "9" }, "use 10 to 1000 ms" },
        { "listen with a value", { "@/in.wav", "--listen=on" }, "--listen takes no value" },
        { "MIDI out note too high", { "@/in.wav", "--midi-out-note", "128" }, "use off, a note number 0 to 127" },
        { "MIDI out note \"any\"", { "@/in.wav", "--midi-out-note", "any" }, "use off, a note number 0 to 127" },
        { "MIDI out without the audio trigger", { "@/in.wav", "--midi-out", "@/out.mid" }, "give --trigger audio with it" },
        { "MIDI out of a batch", { "@/in.wav", "@/sc44.wav", "-o", "@/", "--midi-out", "@/out.mid" }, "--midi-out writes the kicks of one file" },
        { "unknown rate mode", { "@/in.wav", "--rate-mode", "loose" }, "use one of Tempo, Free" },
        { "free length too short", { "@/in.wav", "--free-length", "4.9" }, "4.9 is out of range; use 5 to 4000 ms" },
        { "free length too long", { "@/in.wav", "--free-length=4000.1" }, "use 5 to 4000 ms" },
        { "free length as a note value", { "@/in.wav", "--free-length", "1/4" }, "use a number from 5 to 4000 ms" },
        { "swing over 100", { "@/in.wav", "--swing", "100.5" }, "use 0 to 100 %" },
        { "swing below 0", { "@/in.wav", "--swing", "-1" }, "use 0 to 100 %" },
        { "unknown stereo mode", { "@/in.wav", "--stereo", "both" }, "use one of L/R (lr), Mid, Side" },
        { "stereo without its letters", { "@/in.wav", "--stereo", "l" }, "use one of L/R (lr), Mid, Side" },
        { "pattern 0", { "@/in.wav", "--pattern", "0" }, "\"0\" is not valid; use 1 to 8" },
        { "pattern 9", { "@/in.wav", "--pattern", "9" }, "use 1 to 8" },
        { "pattern as a note", { "@/in.wav", "--pattern", "C2" }, "use 1 to 8" },
        { "pattern channel 17", { "@/in.wav", "--pattern-channel", "17" }, "use off or 1 to 16" },
        { "pattern channel 0", { "@/in.wav", "--pattern-channel", "0" }, "use off or 1 to 16" },
        { "curve for slot 9", { "@/in.wav", "--curve", "9=@/text.wav" }, "--curve: slot 9 is out of range; use 1 to 8" },
        { "preset for slot 0", { "@/in.wav", "--preset=0=Bounce" }, "--preset: slot 0 is out of range; use 1 to 8" },
        { "curve for a slot without a file", { "@/in.wav", "--curve", "2=" }, "names nothing for the slot" },
        { "text as slot 3's curve", { "@/in.wav", "--curve", "3=@/text.wav" }, "cannot read curve @/text.wav (slot 3): " },
        { "two curves for a slot", { "@/in.wav", "--curve", "2=@/a.xml", "--curve", "2=@/b.xml" }, "--curve is given twice for slot 2" },
        { "the first slot twice", { "@/in.wav", "--preset", "Bounce", "--preset", "1=Hard Pump" }, "--preset is given twice for slot 1" },
        { "preset and curve for a slot", { "@/in.wav", "--preset", "4=Bounce", "--curve", "4=@/text.wav" }, "give --preset or --curve for slot 4, not both" },
        { "unknown preset for slot 5", { "@/in.wav", "--preset", "5=Loud" }, "--preset (slot 5): \"Loud\" is not a factory curve" },
    };

    for (const auto& bad : cases)
    {
        juce::StringArray arguments { "-o", path ("out.wav"), "--png", path ("out.png") };
        for (const auto& a : bad.arguments)
            arguments.add (a.replace ("@", dir.getFullPathName()));

        const auto run = runRender (arguments);
        EXPECT_NE (run.exitCode, 0) << bad.name;
        EXPECT_TRUE (run.output.startsWith ("dunmo-render: error: ")) << bad.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (juce::String (bad.message).replace ("@", dir.getFullPathName()))) << bad.name << ": " << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << bad.name << ": " << run.output;
        EXPECT_EQ (filesInDir(), before) << bad.name;
    }

    // Output targets that cannot be written: a missing folder, an unknown file type, the input
    // itself, and rates the lossy codecs do not have.
    const std::vector<std::pair<juce::String, juce::String>> targets {
        { "in.wav", "missing/out.wav" },
        { "in.wav", "out.wma" },
        { "in.wav", "in.wav" },
        { "sc44.wav", "out.opus" },
    };
    for (const auto& [input, target] : targets)
    {
        const auto run = runRender ({ path (input), "-o", path (target) });
        EXPECT_NE (run.exitCode, 0) << target;
        EXPECT_TRUE (run.output.contains ("cannot write " + path (target))) << run.output;
        EXPECT_EQ (filesInDir(), before) << target;
    }

    // A failed run leaves an earlier result where it was.
    dir.getChildFile ("out.wav").replaceWithText ("an earlier render");
    const auto run = runRender ({ path ("in.wav"), "-o", path ("out.wav"), "--midi", path ("text.wav") });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (dir.getChildFile ("out.wav").loadFileAsString(), "an earlier render");
}

TEST_F (RenderTest, EveryOptionReachesTheSavedState)
{
    const auto run = runRender ({ "--save-state", path ("state.bin"), "--preset", "hard pump", "--rate", "1/8T", "--depth", "80",
                                  "--mix", "50%", "--smooth", "5", "--nudge", "-5", "--spread", "25", "--trigger", "audio",
                                  "--midi-note", "C2", "--threshold", "-30", "--band", "low", "--crossover=200", "--bpm", "100",
                                  "--output-trim", "-3", "--bypass", "--lookahead", "5.5", "--trigger-low-cut", "50 Hz",
                                  "--trigger-high-cut=400", "--trigger-hold", "100", "--listen", "--delta", "--midi-out-note", "D2",
                                  "--rate-mode", "free", "--free-length", "375 ms", "--swing", "60", "--stereo", "Side",
                                  "--pattern", "4", "--pattern-channel", "2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock state;
    ASSERT_TRUE (dir.getChildFile ("state.bin").loadFileAsData (state));
    VelmoDunmoProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    const std::vector<std::pair<juce::String, float>> expected {
        { ParamIDs::rate, 9.0f },
        { ParamIDs::depth, 80.0f },
        { ParamIDs::mix, 50.0f },
        { ParamIDs::smooth, 5.0f },
        { ParamIDs::nudge, -5.0f },
        { ParamIDs::spread, 25.0f },
        { ParamIDs::trigger, 2.0f },
        { ParamIDs::midiNote, 36.0f },
        { ParamIDs::threshold, -30.0f },
        { ParamIDs::band, 1.0f },
        { ParamIDs::crossover, 200.0f },
        { ParamIDs::bpm, 100.0f },
        { ParamIDs::outputTrim, -3.0f },
        { ParamIDs::bypass, 1.0f },
        { ParamIDs::lookahead, 5.5f },
        { ParamIDs::triggerLowCut, 50.0f },
        { ParamIDs::triggerHighCut, 400.0f },
        { ParamIDs::triggerHold, 100.0f },
        { ParamIDs::listen, 1.0f },
        { ParamIDs::delta, 1.0f },
        { ParamIDs::midiOutNote, 38.0f },
        { ParamIDs::rateMode, 1.0f },
        { ParamIDs::freeLength, 375.0f },
        { ParamIDs::swing, 60.0f },
        { ParamIDs::stereoMode, 2.0f },
        { ParamIDs::pattern, 4.0f },
        { ParamIDs::patternChannel, 2.0f },
    };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (processor.getParameterState().getRawParameterValue (id)->load(), value, 1.0e-3f) << id;
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 1);

    // The words for the lowest values, in any case, and plain note numbers.
    const auto words = runRender ({ "--state", path ("state.bin"), "--trigger-low-cut", "OFF", "--midi-out-note", "off", "--midi-note", "127",
                                    "--rate-mode", "TEMPO", "--stereo", "lr", "--save-state", path ("words.bin") });
    ASSERT_EQ (words.exitCode, 0) << words.output;
    juce::MemoryBlock wordsState;
    ASSERT_TRUE (dir.getChildFile ("words.bin").loadFileAsData (wordsState));
    VelmoDunmoProcessor fromWords;
    fromWords.setStateInformation (wordsState.getData(), (int) wordsState.getSize());
    for (const auto& [id, value] : { std::pair { ParamIDs::triggerLowCut, triggerLowCutOffHz }, { ParamIDs::midiOutNote, -1.0f }, { ParamIDs::midiNote, 127.0f }, { ParamIDs::triggerHold, 100.0f },
                                         { ParamIDs::rateMode, 0.0f }, { ParamIDs::freeLength, 375.0f }, { ParamIDs::stereoMode, 0.0f } })
        EXPECT_NEAR (fromWords.getParameterState().getRawParameterValue (id)->load(), value, 1.0e-3f) << id;

    // A loaded state is saved back unchanged, and a curve file makes the curve custom.
    dir.getChildFile ("curve.xml").replaceWithText (R"(<CURVE><P x="0" y="0.2" b="0"/><P x="0.4" y="1" b="0.3"/><P x="1" y="1" b="0"/></CURVE>)");
    const auto again = runRender ({ "--state", path ("state.bin"), "--save-state", path ("again.bin") });
    const auto custom = runRender ({ "--state", path ("state.bin"), "--curve", path ("curve.xml"), "--save-state", path ("custom.bin") });
    ASSERT_EQ (again.exitCode, 0) << again.output;
    ASSERT_EQ (custom.exitCode, 0) << custom.output;

    juce::MemoryBlock againState, customState;
    ASSERT_TRUE (dir.getChildFile ("again.bin").loadFileAsData (againState));
    ASSERT_TRUE (dir.getChildFile ("custom.bin").loadFileAsData (customState));
    EXPECT_EQ (againState, state);

    processor.setStateInformation (customState.getData(), (int) customState.getSize());
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), -1);
    const auto curve = processor.getCurveSlots().getCurve();
    ASSERT_EQ (curve.points.size(), 3u);
    EXPECT_FLOAT_EQ (curve.points[1].x, 0.4f);
    EXPECT_FLOAT_EQ (curve.points[1].bend, 0.3f);
    EXPECT_NEAR (processor.getParameterState().getRawParameterValue (ParamIDs::depth)->load(), 80.0f, 1.0e-3f);
}
struct FormatCase
{
    const char* extension;
    bool lossless;
};

// Every format both ways: the tool writes it (a render straight into it) and reads it (a bypassed
// copy of the input in it, rendered to WAV). Lossless formats give the WAV render's samples
// exactly; lossy ones its level, window by window, with no shift in time.
TEST_F (RenderTest, EveryFormatRoundTripsToTheWavRender)
{
    writeAudio (dir.getChildFile ("in.wav"), tones (3.0, 0.5f), sampleRate, 24);
    const auto reference = runRender ({ path ("in.wav"), "-o", path ("reference.wav") });
    ASSERT_EQ (reference.exitCode, 0) << reference.output;
    const auto expected = readAudio (dir.getChildFile ("reference.wav"));
    ASSERT_EQ (expected.bits, 24);
    const auto expectedLevels = envelope (expected.buffer);

    const std::vector<FormatCase> cases { { "aiff", true }, { "flac", true }, { "ogg", false }, { "opus", false }, { "mp3", false } };
    for (const auto& format : cases)
    {
        SCOPED_TRACE (format.extension);
        const auto ext = juce::String (format.extension);
        const auto written = runRender ({ path ("in.wav"), "-o", path ("out." + ext) });
        const auto copied = runRender ({ path ("in.wav"), "-o", path ("in." + ext), "--bypass" });
        ASSERT_EQ (written.exitCode, 0) << written.output;
        ASSERT_EQ (copied.exitCode, 0) << copied.output;
        const auto read = runRender ({ path ("in." + ext), "-o", path ("from-" + ext + ".wav") });
        ASSERT_EQ (read.exitCode, 0) << read.output;

        for (const auto& name : { "out." + ext, "from-" + ext + ".wav" })
        {
            SCOPED_TRACE (name);
            const auto audio = readAudio (dir.getChildFile (name));
            ASSERT_EQ (audio.buffer.getNumSamples(), expected.buffer.getNumSamples());
            EXPECT_EQ (audio.rate, sampleRate);

            if (format.lossless)
            {
                EXPECT_EQ (audio.bits, 24);
                EXPECT_TRUE (sameSamples (audio.buffer, expected.buffer));
                continue;
            }

            // Within about 1 dB where there is sound; a shift of the encoder's delay (hundreds of
            // samples) would move every dip of the pump by several windows. The codecs' first and
            // last few milliseconds are left out.
            const auto levels = envelope (audio.buffer);
            auto worst = 0.0f;
            for (size_t w = 2; w + 2 < levels.size(); ++w)
                worst = juce::jmax (worst, std::abs (levels[w] - expectedLevels[w]) - 0.12f * expectedLevels[w]);
            EXPECT_LT (worst, 0.01f);
        }
    }
}

struct DepthCase
{
    int inputBits; // 32 is float, as the framework writes it
    const char* extension;
    int outputBits;
    bool outputFloat;
};

TEST_F (RenderTest, OutputKeepsTheInputsSampleRateAndDepthWhereTheFormatHoldsThem)
{
    const std::vector<DepthCase> cases {
        { 16, "wav", 16, false },
        { 16, "flac", 16, false },
        { 16, "aiff", 16, false },
        { 24, "flac", 24, false },
        { 32, "wav", 32, true },
        { 32, "aiff", 32, true },
        { 32, "flac", 24, false },
    };
    for (const auto& depth : cases)
    {
        SCOPED_TRACE (juce::String (depth.inputBits) + " bits to " + depth.extension);
        const auto rate = depth.inputBits == 16 ? 44100.0 : 96000.0;
        writeAudio (dir.getChildFile ("in.wav"), tones (0.5, 0.5f, rate), rate, depth.inputBits);

        const auto run = runRender ({ path ("in.wav"), "-o", path ("out." + juce::String (depth.extension)) });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.output.contains ("cannot hold"), depth.outputBits != depth.inputBits) << run.output;

        const auto out = readAudio (dir.getChildFile ("out." + juce::String (depth.extension)));
        EXPECT_EQ (out.rate, rate);
        EXPECT_EQ (out.bits, depth.outputBits);
        EXPECT_EQ (out.isFloat, depth.outputFloat);
    }
}

// The same settings and MIDI for every file, on two workers; a file that cannot be read and one
// that turns out truncated halfway fail alone, leave nothing behind, and make the exit status 1.
TEST_F (RenderTest, BatchRendersEveryReadableFileAndReportsTheOthers)
{
    const auto in = dir.getChildFile ("in");
    const auto out = dir.getChildFile ("out");
    ASSERT_TRUE (in.createDirectory());
    writeAudio (in.getChildFile ("a.wav"), tones (2.5, 0.5f), sampleRate, 24);
    writeAudio (in.getChildFile ("b.wav"), constant (2, 2.5, 0.25f), sampleRate, 16);
    writeAudio (in.getChildFile ("c.wav"), constant (1, 1.0, 0.5f), sampleRate, 16);
    in.getChildFile ("broken.wav").replaceWithText ("not audio at all\n");
    in.getChildFile ("readme.txt").replaceWithText ("not an input: a folder gives only its audio files\n");
    writeNotes (dir.getChildFile ("notes.mid"));

    // Halfway through its audio, so it is found truncated only while rendering.
    const auto made = runRender ({ in.getChildFile ("a.wav").getFullPathName(), "-o", path ("whole.flac"), "--bypass" });
    ASSERT_EQ (made.exitCode, 0) << made.output;
    juce::MemoryBlock flac;
    ASSERT_TRUE (dir.getChildFile ("whole.flac").loadFileAsData (flac));
    ASSERT_TRUE (in.getChildFile ("cut.flac").replaceWithData (flac.getData(), flac.getSize() / 2));

    const juce::StringArray options { "--trigger", "midi", "--midi", path ("notes.mid"), "--smooth", "0", "--format", "flac" };
    auto arguments = juce::StringArray { in.getFullPathName(), "-o", out.getFullPathName(), "--jobs", "2" };
    arguments.addArray (options);
    const auto run = runRender (arguments);
    EXPECT_EQ (run.exitCode, 1) << run.output;

    juce::StringArray errors;
    errors.addLines (run.output);
    errors.removeEmptyStrings();
    errors = juce::StringArray (errors.begin(), errors.size());
    for (int i = errors.size(); --i >= 0;)
        if (! errors[i].startsWith ("dunmo-render: error: "))
            errors.remove (i);
    errors.sort (false);
    ASSERT_EQ (errors.size(), 2) << run.output;
    EXPECT_TRUE (errors[0].contains (in.getChildFile ("broken.wav").getFullPathName() + ": not an audio file")) << errors[0];
    EXPECT_TRUE (errors[1].contains (in.getChildFile ("cut.flac").getFullPathName() + ": the file is truncated")) << errors[1];

    juce::StringArray written;
    for (const auto& f : out.findChildFiles (juce::File::findFilesAndDirectories, false))
        written.add (f.getFileName());
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray ({ "a.flac", "b.flac", "c.flac" }));

    // Each equals the file rendered on its own.
    for (const auto& name : { "a", "b", "c" })
    {
        auto single = juce::StringArray { in.getChildFile (juce::String (name) + ".wav").getFullPathName(), "-o", path ("single.flac") };
        single.addArray (options, 0, 6);
        const auto alone = runRender (single);
        ASSERT_EQ (alone.exitCode, 0) << alone.output;
        EXPECT_TRUE (sameSamples (readAudio (out.getChildFile (juce::String (name) + ".flac")).buffer, readAudio (dir.getChildFile ("single.flac")).buffer)) << name;
    }
}

struct TruncationCase
{
    const char* extension;
    const char* message; // the reason when it is not the missing frames
};

// Inputs cut to 60 % of their bytes, as an interrupted download leaves them.
TEST_F (RenderTest, TruncatedInputIsAnErrorNamingTheMissingLength)
{
    writeAudio (dir.getChildFile ("in.wav"), tones (3.0, 0.5f), sampleRate, 24);

    // The WAV and AIFF files the tool writes end with their audio data: the frames missing are
    // the bytes cut off over six bytes per frame (the last partial frame counts as missing).
    const std::vector<TruncationCase> cases {
        { "wav", nullptr },
        { "aiff", nullptr },
        { "flac", nullptr },
        { "mp3", nullptr },
        { "opus", "its Ogg stream stops without its last page, so the missing length is unknown" },
    };
    for (const auto& truncation : cases)
    {
        SCOPED_TRACE (truncation.extension);
        const auto extension = juce::String (truncation.extension);
        const auto whole = dir.getChildFile ("whole." + extension);
        const auto cut = dir.getChildFile ("cut." + extension);
        const auto made = runRender ({ path ("in.wav"), "-o", whole.getFullPathName(), "--bypass", "-q" });
        ASSERT_EQ (made.exitCode, 0) << made.output;
        juce::MemoryBlock data;
        ASSERT_TRUE (whole.loadFileAsData (data));
        const auto kept = data.getSize() * 6 / 10;
        ASSERT_TRUE (cut.replaceWithData (data.getData(), kept));
        const auto before = filesInDir();

        const auto run = runRender ({ cut.getFullPathName(), "-o", path ("out.wav") });
        EXPECT_EQ (run.exitCode, 1);
        const auto error = "dunmo-render: error: cannot read input " + cut.getFullPathName() + ": the file is truncated: ";
        EXPECT_TRUE (run.output.contains (error)) << run.output;

        if (truncation.message != nullptr)
        {
            EXPECT_TRUE (run.output.contains (error + truncation.message)) << run.output;
        }
        else if (extension == "wav" || extension == "aiff")
        {
            const auto dataStart = (int) data.getSize() - 144000 * 6;
            const auto missing = 144000 - ((int) kept - dataStart) / 6;
            EXPECT_TRUE (run.output.contains (error + juce::String (missing) + " sample frames (")) << run.output;
        }
        EXPECT_TRUE (truncation.message != nullptr || run.output.contains ("of the 144000 its header declares are missing")) << run.output;
        EXPECT_EQ (filesInDir(), before);
    }
}

// Every file under `folder`, hidden ones too (temporary files are), with its bytes.
std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        if (! file.isDirectory() || file.isSymbolicLink())
            file.loadFileAsData (contents[file.getRelativePathFrom (folder)]);
        else
            contents[file.getRelativePathFrom (folder) + "/"];
    return contents;
}

struct Clash
{
    const char* name;
    juce::StringArray arguments; // "@" stands for the test's folder; in/ holds the inputs, link/ leads to in/
    const char* output;          // the path refused, under "@"
    const char* other;           // the file it would have replaced, under "@"
};

// An output must never replace a file the run reads (or another output) under another path: a
// folder linked to the input's, a hard link. The run is refused before anything is written.
TEST_F (RenderTest, OutputThatIsAnotherPathToAFileTheRunUsesIsRefused)
{
    const auto in = dir.getChildFile ("in");
    ASSERT_TRUE (in.createDirectory());
    writeAudio (in.getChildFile ("a.wav"), constant (2, 0.2, 0.5f), sampleRate, 16);
    writeAudio (in.getChildFile ("b.wav"), constant (2, 0.2, 0.25f), sampleRate, 16);
    in.getChildFile ("curve.xml").replaceWithText (R"(<CURVE><P x="0" y="0.2" b="0"/><P x="1" y="1" b="0"/></CURVE>)");
    writeNotes (in.getChildFile ("notes.mid"));
    ASSERT_EQ (::link (in.getChildFile ("a.wav").getFullPathName().toRawUTF8(), in.getChildFile ("hard.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (in.createSymbolicLink (dir.getChildFile ("link"), true));
    ASSERT_TRUE (dir.createSymbolicLink (dir.getChildFile ("here"), true));
    const auto before = contentsOf (dir);

    const std::vector<Clash> cases {
        { "output into a linked folder", { "@/in/a.wav", "-o", "@/link/a.wav" }, "link/a.wav", "in/a.wav" },
        { "output on a hard link", { "@/in/a.wav", "-o", "@/in/hard.wav" }, "in/hard.wav", "in/a.wav" },
        { "batch into a linked folder", { "@/in/a.wav", "@/in/b.wav", "-o", "@/link/" }, "link/a.wav", "in/a.wav" },
        { "sidechain", { "@/in/a.wav", "-o", "@/link/b.wav", "--sidechain", "@/in/b.wav" }, "link/b.wav", "in/b.wav" },
        { "gain plot over the input", { "@/in/a.wav", "-o", "@/out.wav", "--png", "@/in/hard.wav" }, "in/hard.wav", "in/a.wav" },
        { "gain plot over the curve", { "@/in/a.wav", "-o", "@/out.wav", "--curve", "@/in/curve.xml", "--png", "@/link/curve.xml" }, "link/curve.xml", "in/curve.xml" },
        { "saved state over the input", { "@/in/a.wav", "-o", "@/out.wav", "--save-state", "@/link/a.wav" }, "link/a.wav", "in/a.wav" },
        { "saved state alone over a batch input", { "@/in/a.wav", "@/in/b.wav", "-o", "@/out/", "--save-state", "@/link/b.wav" }, "link/b.wav", "in/b.wav" },
        { "gain plot over the output", { "@/in/a.wav", "-o", "@/out.wav", "--png", "@/here/out.wav" }, "here/out.wav", "out.wav" },
        { "MIDI out over the MIDI in", { "@/in/a.wav", "-o", "@/out.wav", "--trigger", "audio", "--midi", "@/in/notes.mid", "--midi-out", "@/link/notes.mid" }, "link/notes.mid", "in/notes.mid" },
        { "MIDI out over the output", { "@/in/a.wav", "-o", "@/out.wav", "--trigger", "audio", "--midi-out", "@/here/out.wav" }, "here/out.wav", "out.wav" },
    };

    for (const auto& clash : cases)
    {
        juce::StringArray arguments;
        for (const auto& a : clash.arguments)
            arguments.add (a.replace ("@", dir.getFullPathName()));

        const auto run = runRender (arguments);
        EXPECT_NE (run.exitCode, 0) << clash.name;
        EXPECT_TRUE (run.output.startsWith ("dunmo-render: error: cannot write " + path (clash.output) + ": it is ")) << clash.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (" " + path (clash.other) + " under another path; ")) << clash.name << ": " << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << clash.name << ": " << run.output;
        EXPECT_TRUE (contentsOf (dir) == before) << clash.name;
    }

    // The one replacement that is meant: a state saved back over the state it was loaded from.
    const auto saved = runRender ({ "--save-state", path ("state.bin") });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    const auto updated = runRender ({ "--state", path ("state.bin"), "--depth", "40", "--save-state", path ("here/state.bin") });
    EXPECT_EQ (updated.exitCode, 0) << updated.output;
    juce::MemoryBlock state;
    ASSERT_TRUE (dir.getChildFile ("state.bin").loadFileAsData (state));
    VelmoDunmoProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (processor.getParameterState().getRawParameterValue (ParamIDs::depth)->load(), 40.0f, 1.0e-3f);
}

struct CurveCase
{
    const char* name;
    std::string text;
    const char* reason; // part of the editor's message
};

std::string points (int count)
{
    std::string text = "<CURVE>";
    for (int i = 0; i < count; ++i)
        text += "<P x=\"" + std::to_string ((double) i / (count - 1)) + "\" y=\"0.5\" b=\"0\"/>";
    return text + "</CURVE>";
}

// --curve refuses what the editor's "Load curve..." refuses, with its message, and renders nothing.
TEST_F (RenderTest, CurveFileIsReadAsTheEditorReadsIt)
{
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 0.2, 0.5f));

    const std::vector<CurveCase> cases {
        { "a number with a suffix", R"(<CURVE><P x="0" y="0.5x" b="0"/><P x="1" y="1" b="0"/></CURVE>)", "point 1: \"0.5x\" is not a number" },
        { "not a number", R"(<CURVE><P x="0" y="0" b="0"/><P x="abc" y="1" b="0"/></CURVE>)", "point 2: \"abc\" is not a number" },
        { "too many points", points (25), "25 points, at most 24" },
        { "over 64 KB", points (3) + std::string (64 * 1024, ' '), "the file is too large for a curve" },
        { "a DOCTYPE", R"(<!DOCTYPE CURVE [<!ENTITY y "0.5">]><CURVE><P x="0" y="&y;" b="0"/><P x="1" y="1" b="0"/></CURVE>)", "declares a DOCTYPE or an ENTITY" },
        { "not UTF-8", "<CURVE><P x=\"0\" y=\"0\" b=\"0\"/><P x=\"1\" y=\"1\" b=\"0\" n=\"\xc3\"/></CURVE>", "not valid XML" },
        { "no curve", "<STATE/>", "there is no CURVE element" },
        { "a processing instruction before text", R"(<CURVE><P x="0" y="0" b="0"/><?x?>a<P x="1" y="1" b="0"/></CURVE>)", "markup a curve never has" },
    };

    for (const auto& curve : cases)
    {
        dir.getChildFile ("out.wav").deleteFile();
        const auto file = dir.getChildFile ("curve.xml");
        ASSERT_TRUE (file.replaceWithData (curve.text.data(), curve.text.size()));
        const auto editorSays = DunmoCurveMessages::describe (DunmoCurveFile::load (file));
        EXPECT_TRUE (editorSays.contains (curve.reason)) << curve.name << ": " << editorSays;

        const auto run = runRender ({ path ("in.wav"), "-o", path ("out.wav"), "--curve", file.getFullPathName() });
        EXPECT_NE (run.exitCode, 0) << curve.name;
        EXPECT_EQ (run.output.trimEnd(), "dunmo-render: error: cannot read curve " + file.getFullPathName() + ": " + editorSays) << curve.name;
        EXPECT_FALSE (dir.getChildFile ("out.wav").exists()) << curve.name;
    }
}

// A curve at one level from start to end: the gain it gives shows which slot plays.
void writeFlatCurve (const juce::File& file, float level)
{
    file.replaceWithText ("<CURVE><P x=\"0\" y=\"" + juce::String (level) + "\" b=\"0\"/><P x=\"1\" y=\"" + juce::String (level) + "\" b=\"0\"/></CURVE>");
}

struct SlotOptionsCase
{
    const char* name;
    juce::StringArray arguments; // "@" stands for the test's folder
    int pattern;
    int patternChannel;
    std::map<int, int> presets; // slot (0-based) to preset index, where it differs from a new instance
};

TEST_F (RenderTest, SlotOptionsReachTheSlotsInTheSavedState)
{
    writeFlatCurve (dir.getChildFile ("flat.xml"), 0.25f);
    // A file whose name starts like a slot is still a file when its folder is given.
    writeFlatCurve (dir.getChildFile ("2=flat.xml"), 0.25f);

    const std::vector<SlotOptionsCase> cases {
        { "defaults", {}, 1, 0, {} },
        { "every slot option", { "--pattern", "3", "--pattern-channel", "10", "--curve", "@/flat.xml", "--curve", "2=@/flat.xml", "--preset", "4=Bounce", "--preset=5=2", "--curve=8=@/flat.xml" }, 3, 10, { { 0, -1 }, { 1, -1 }, { 3, 5 }, { 4, 2 }, { 7, -1 } } },
        { "words and the first slot", { "--pattern", "8", "--pattern-channel", "OFF", "--preset", "hard pump" }, 8, 0, { { 0, 1 } } },
        { "a file named like a slot", { "--curve", "@/2=flat.xml", "--pattern-channel", "16" }, 1, 16, { { 0, -1 } } },
    };

    const VelmoDunmoProcessor fresh;
    for (const auto& slotCase : cases)
    {
        SCOPED_TRACE (slotCase.name);
        juce::StringArray arguments { "--save-state", path ("state.bin") };
        for (const auto& a : slotCase.arguments)
            arguments.add (a.replace ("@", dir.getFullPathName()));
        const auto run = runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        juce::MemoryBlock state;
        ASSERT_TRUE (dir.getChildFile ("state.bin").loadFileAsData (state));
        VelmoDunmoProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (processor.getParameterState().getRawParameterValue (ParamIDs::pattern)->load(), (float) slotCase.pattern);
        EXPECT_EQ (processor.getParameterState().getRawParameterValue (ParamIDs::patternChannel)->load(), (float) slotCase.patternChannel);
        for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        {
            const auto changed = slotCase.presets.find (slot);
            EXPECT_EQ (processor.getCurveSlots().getPresetIndex (slot), changed != slotCase.presets.end() ? changed->second : fresh.getCurveSlots().getPresetIndex (slot)) << "slot " << slot + 1;
            if (changed != slotCase.presets.end() && changed->second < 0)
            {
                EXPECT_FLOAT_EQ (processor.getCurveSlots().getCurve (slot).points[0].y, 0.25f) << "slot " << slot + 1;
            }
        }
    }
}

// Slot 1 at full level and slot 3 at a quarter: the whole file has the level of the slot --pattern
// names, from the first sample.
TEST_F (RenderTest, PatternPlaysItsSlotsCurve)
{
    const float level = 0.5f;
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 1.0, level));
    writeFlatCurve (dir.getChildFile ("full.xml"), 1.0f);
    writeFlatCurve (dir.getChildFile ("quarter.xml"), 0.25f);

    for (const auto& [pattern, gain] : { std::pair { "1", 1.0f }, { "3", 0.25f } })
    {
        const auto run = runRender ({ path ("in.wav"), "-o", path ("out.wav"), "--curve", path ("full.xml"), "--curve", "3=" + path ("quarter.xml"),
                                      "--pattern", pattern, "--depth", "100", "--mix", "100", "--smooth", "0" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto out = readAudio (dir.getChildFile ("out.wav"));
        ASSERT_EQ (out.buffer.getNumSamples(), (int) sampleRate);
        for (int c = 0; c < 2; ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (out.buffer.getReadPointer (c), out.buffer.getNumSamples());
            EXPECT_NEAR (range.getStart(), level * gain, 1.0e-4f) << "--pattern " << pattern;
            EXPECT_NEAR (range.getEnd(), level * gain, 1.0e-4f) << "--pattern " << pattern;
        }
    }
}

// Where the output's level steps from one sample to the next.
std::vector<int> levelSteps (const juce::AudioBuffer<float>& output, int channel, float threshold)
{
    std::vector<int> found;
    const auto* samples = output.getReadPointer (channel);
    for (int i = 1; i < output.getNumSamples(); ++i)
        if (std::abs (samples[i] - samples[i - 1]) > threshold)
            found.push_back (i);
    return found;
}

// Pattern notes on channel 2 at 120 BPM, 960 ticks per beat (25 samples a tick at 48 kHz): C#3 at
// tick 480 (slot 2), D3 at 1200 on channel 1 (not the pattern channel: no switch), E4 at 2400
// (slot 5). Quarter-note cycles start every 24000 samples, so the switches land at 24000 and 72000,
// whatever the block size.
TEST_F (RenderTest, MidiPatternNotesSwitchSlotsAtTheNextCycleStart)
{
    const float level = 0.5f;
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 2.0, level));
    const std::vector<std::pair<int, float>> slotLevels { { 1, 1.0f }, { 2, 0.5f }, { 3, 0.1f }, { 5, 0.25f } };
    juce::StringArray curveOptions;
    for (const auto& [slot, gain] : slotLevels)
    {
        const auto file = dir.getChildFile ("slot" + juce::String (slot) + ".xml");
        writeFlatCurve (file, gain);
        curveOptions.addArray ({ "--curve", juce::String (slot) + "=" + file.getFullPathName() });
    }

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    for (auto [tick, channel, note] : { std::tuple { 480, 2, 49 }, { 1200, 1, 50 }, { 2400, 2, 64 } })
    {
        track.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), tick);
        track.addEvent (juce::MidiMessage::noteOff (channel, note), tick + 120);
    }
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (960);
    midiFile.addTrack (track);
    {
        juce::FileOutputStream stream (dir.getChildFile ("pattern.mid"));
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

    for (const auto* block : { "512", "100", "8192" })
    {
        SCOPED_TRACE (juce::String ("--block ") + block);
        juce::StringArray arguments { path ("in.wav"), "-o", path ("out.wav"), "--midi", path ("pattern.mid"), "--pattern-channel", "2",
                                      "--depth", "100", "--mix", "100", "--smooth", "0", "--block", block };
        arguments.addArray (curveOptions);
        const auto run = runRender (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto out = readAudio (dir.getChildFile ("out.wav"));
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (levelSteps (out.buffer, c, 0.01f), (std::vector<int> { 24000, 72000 })) << "channel " << c;
            for (const auto& [at, gain] : { std::pair { 23999, 1.0f }, { 24000, 0.5f }, { 71999, 0.5f }, { 72000, 0.25f }, { 95999, 0.25f } })
                EXPECT_NEAR (out.buffer.getSample (c, at), level * gain, 1.0e-4f) << "channel " << c << ", sample " << at;
        }
    }
}

struct FailedWrite
{
    const char* name;
    juce::StringArray arguments; // "@" stands for the test's folder
    int fileSizeLimit;           // bytes, for every file the tool writes
    const char* target;          // the file whose write fails
};

// A write that fails (here at a file-size limit, as on a full disk) is an error, and neither the
// partial file nor its temporary stays: what was at the target before is still there.
TEST_F (RenderTest, FailedWriteOfAnyOutputLeavesNothingBehind)
{
    writeAudio (dir.getChildFile ("long.wav"), constant (2, 1.0, 0.5f), sampleRate, 16);   // 192 KB out
    writeAudio (dir.getChildFile ("short.wav"), constant (2, 0.05, 0.5f), sampleRate, 16); // 9.6 KB out
    for (const auto& name : { "out.wav", "out.png", "state.bin" })
        dir.getChildFile (name).replaceWithText ("an earlier result");
    const auto before = contentsOf (dir);

    // The plot is drawn over a fixed width whatever the length: some tens of KB.
    const std::vector<FailedWrite> cases {
        { "audio", { "@/long.wav", "-o", "@/out.wav" }, 64 * 1024, "out.wav" },
        { "gain plot", { "@/short.wav", "-o", "@/out.wav", "--png", "@/out.png" }, 12 * 1024, "out.png" },
        { "saved state", { "--depth", "40", "--save-state", "@/state.bin" }, 100, "state.bin" },
    };

    for (const auto& failure : cases)
    {
        juce::StringArray arguments { "prlimit", "--fsize=" + juce::String (failure.fileSizeLimit), DUNMO_RENDER_BINARY };
        for (const auto& a : failure.arguments)
            arguments.add (a.replace ("@", dir.getFullPathName()));

        juce::ChildProcess process;
        ASSERT_TRUE (process.start (arguments));
        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE (process.waitForProcessToFinish (120000));
        EXPECT_EQ (process.getExitCode(), 1u) << failure.name << ": " << output;
        EXPECT_TRUE (output.startsWith ("dunmo-render: error: cannot write " + path (failure.target) + ": ")) << failure.name << ": " << output;
        EXPECT_TRUE (contentsOf (dir) == before) << failure.name << ": " << output;
    }
}

struct Interruption
{
    int signal;
    const char* name;
};

// Starts dunmo-render with `arguments` (the program first), its output and errors into `log`;
// the child's pid, or 0 when it could not start.
pid_t spawnRender (std::vector<std::string>& arguments, const juce::File& log)
{
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, DUNMO_RENDER_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return spawned == 0 ? pid : 0;
}

// A signal halfway: the render stops between two blocks and every file it was writing goes with
// it. The signal is sent once the render is writing its output, and the input is long enough that
// it cannot be done by then; a render that finished anyway fails the test.
TEST_F (RenderTest, InterruptedRenderLeavesNoFileBehind)
{
    writeAudio (dir.getChildFile ("in.wav"), tones (60.0, 0.5f), sampleRate, 24);
    const auto log = dir.getSiblingFile (dir.getFileName() + ".log");
    const auto before = contentsOf (dir);

    for (const auto& interruption : { Interruption { SIGINT, "SIGINT" }, Interruption { SIGTERM, "SIGTERM" }, Interruption { SIGHUP, "SIGHUP" } })
    {
        SCOPED_TRACE (interruption.name);
        std::vector<std::string> arguments { DUNMO_RENDER_BINARY, path ("in.wav").toStdString(), "-o", path ("out.flac").toStdString(),
                                             "--png", path ("out.png").toStdString(), "--save-state", path ("state.bin").toStdString(),
                                             "--block", "16" };
        const auto pid = spawnRender (arguments, log);
        ASSERT_GT (pid, 0);

        // The output's temporary file appears once every check has passed and rendering starts.
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;
        auto rendering = false;
        const auto running = [pid]
        {
            siginfo_t info {};
            return ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        };
        while (! rendering && juce::Time::getMillisecondCounter() < deadline && running())
        {
            rendering = dir.findChildFiles (juce::File::findFiles, false, ".out.flac.part-*").size() > 0;
            if (! rendering)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        ::kill (pid, interruption.signal);
        auto status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);

        const auto output = log.loadFileAsString();
        ASSERT_TRUE (rendering) << output;
        ASSERT_TRUE (WIFEXITED (status)) << output;
        ASSERT_NE (WEXITSTATUS (status), 0) << "the render finished before the signal: " << output;
        EXPECT_EQ (WEXITSTATUS (status), 128 + interruption.signal) << output;
        EXPECT_TRUE (output.contains ("interrupted; nothing was written")) << output;
        EXPECT_TRUE (contentsOf (dir) == before);
    }
    log.deleteFile();
}

// A signal while a state or a curve is still being read (here from a pipe whose writer sends
// nothing) ends the tool at once with the shell's status for it. Nothing checks for the signal
// there, so it used to be noted and ignored, and only SIGKILL ended the tool. A tool that does not
// end is killed after a minute and fails the test.
TEST_F (RenderTest, SignalDuringLoadingEndsTheRun)
{
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 0.2, 0.5f));
    // Beside the folder, so that reading the folder's files does not wait on it.
    const auto pipe = dir.getSiblingFile (dir.getFileName() + ".pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto log = dir.getSiblingFile (dir.getFileName() + ".log");
    const auto before = contentsOf (dir);

    for (const auto* option : { "--state", "--curve" })
    {
        for (const auto& interruption : { Interruption { SIGINT, "SIGINT" }, Interruption { SIGTERM, "SIGTERM" }, Interruption { SIGHUP, "SIGHUP" } })
        {
            SCOPED_TRACE (juce::String (option) + " " + interruption.name);
            std::vector<std::string> arguments { DUNMO_RENDER_BINARY, path ("in.wav").toStdString(), "-o", path ("out.wav").toStdString(),
                                                 "--save-state", path ("state.bin").toStdString(), option, pipe.getFullPathName().toStdString() };
            const auto pid = spawnRender (arguments, log);
            ASSERT_GT (pid, 0);

            const auto running = [pid]
            {
                siginfo_t info {};
                return ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
            };

            // The pipe opens for writing once the tool has opened it for reading; the writer then
            // holds it open and sends nothing, so the tool waits in its read.
            auto writer = -1;
            auto deadline = juce::Time::getMillisecondCounter() + 60000;
            while (writer < 0 && juce::Time::getMillisecondCounter() < deadline && running())
            {
                writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (writer < 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            ASSERT_GE (writer, 0) << log.loadFileAsString();
            ::kill (pid, interruption.signal);

            auto status = 0;
            auto ended = false;
            deadline = juce::Time::getMillisecondCounter() + 60000;
            while (! ended && juce::Time::getMillisecondCounter() < deadline)
            {
                ended = ::waitpid (pid, &status, WNOHANG) == pid;
                if (! ended)
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            ::close (writer);
            if (! ended)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
            }

            const auto output = log.loadFileAsString();
            ASSERT_TRUE (ended) << "the signal did not end the tool: " << output;
            ASSERT_TRUE (WIFEXITED (status)) << output;
            EXPECT_EQ (WEXITSTATUS (status), 128 + interruption.signal) << output;
            EXPECT_EQ (output.trimEnd(), "dunmo-render: error: interrupted; nothing was written");
            EXPECT_TRUE (contentsOf (dir) == before);
        }
    }
    log.deleteFile();
    pipe.deleteFile();
}
} // namespace

// A whole preset saved from the options, listed, and loaded back by its file or its name; the
// per-slot --preset keeps its meaning beside it.
TEST_F (RenderTest, WholePresetsAreSavedListedAndLoadedByFileOrName)
{
    const auto library = dir.getChildFile ("library");
    setenv ("DUNMO_PRESET_FOLDER", library.getFullPathName().toRawUTF8(), 1);

    auto run = runRender ({ "--save-preset", path ("Mine.dunmopreset"), "--depth", "40", "--preset", "3=Bounce", "--band", "high" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (library.getChildFile ("Bass").createDirectory());
    ASSERT_TRUE (dir.getChildFile ("Mine.dunmopreset").copyFileTo (library.getChildFile ("Bass").getChildFile ("Mine.dunmopreset")));
    dir.getChildFile ("Broken.dunmopreset").replaceWithText ("<DUNMOPRESET version=\"1\"");

    run = runRender ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("factory  Sidechain / Classic Quarter Pump")) << run.output;
    EXPECT_TRUE (run.output.contains ("user     Bass / Mine")) << run.output;

    const auto stateAfter = [this] (const juce::StringArray& options)
    {
        juce::StringArray arguments { "--save-state", path ("state.bin") };
        arguments.addArray (options);
        const auto result = runRender (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        juce::MemoryBlock state;
        dir.getChildFile ("state.bin").loadFileAsData (state);
        auto processor = std::make_unique<VelmoDunmoProcessor>();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        return processor;
    };

    for (const auto& given : { path ("Mine.dunmopreset"), juce::String ("mine") })
    {
        SCOPED_TRACE (given);
        const auto processor = stateAfter ({ "--preset", given });
        EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue (ParamIDs::depth)->load(), 40.0f);
        EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue (ParamIDs::band)->load(), 2.0f);
        EXPECT_EQ (processor->getCurveSlots().getPresetIndex (2), 5);
    }

    // A factory preset by name, then options on top of it; and a curve for slot 1 as before.
    auto processor = stateAfter ({ "--preset", "low band pump", "--crossover", "99" });
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue (ParamIDs::band)->load(), 1.0f);
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue (ParamIDs::crossover)->load(), 99.0f);
    processor = stateAfter ({ "--preset", "2" });
    EXPECT_EQ (processor->getCurveSlots().getPresetIndex (0), 2);

    run = runRender ({ "--preset", "No Such Thing", "--save-state", path ("x.bin") });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("neither a preset's name nor a file")) << run.output;
    run = runRender ({ "--preset", path ("Broken.dunmopreset"), "--save-state", path ("x.bin") });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("Broken.dunmopreset")) << run.output;
    EXPECT_FALSE (dir.getChildFile ("x.bin").exists());

    unsetenv ("DUNMO_PRESET_FOLDER");
}
