#include "core/ParamIDs.h"
#include "core/VelmoDunmoProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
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

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio audio;
    if (reader == nullptr)
        return audio;

    audio.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.buffer, 0, audio.buffer.getNumSamples(), 0, true, true);
    audio.rate = reader->sampleRate;
    audio.bits = (int) reader->bitsPerSample;
    audio.isFloat = reader->usesFloatingPointData;
    return audio;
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

    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName(); }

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
        const auto dip = rms (pumped.buffer, bypassed.buffer, start + 96, start + 2880);    // 2 to 60 ms after the beat
        const auto late = rms (pumped.buffer, bypassed.buffer, start + 16800, start + beat); // the last 150 ms
        EXPECT_GT (dip, 0.02f) << "beat " << b;
        EXPECT_LT (late, 0.002f) << "beat " << b;
    }

    const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile ("demo.png"));
    EXPECT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 1000);
    EXPECT_EQ (filesInDir(), juce::StringArray ({ "demo.png", "demo.wav", "dry.wav" }));
}

TEST_F (RenderTest, SidechainKicksRestartTheCurveWhereTheyStart)
{
    const float level = 0.5f;
    writeAudio (dir.getChildFile ("in.wav"), constant (2, 3.0, level));

    // 40 ms bursts of 60 Hz, each well above the detector's threshold.
    const std::vector<double> kickSeconds { 0.25, 1.0, 1.9 };
    auto sidechain = constant (2, 3.0, 0.0f);
    for (auto seconds : kickSeconds)
        for (int i = 0; i < (int) (0.04 * sampleRate); ++i)
            for (int c = 0; c < 2; ++c)
                sidechain.setSample (c, (int) (seconds * sampleRate) + i, 0.9f * (float) std::sin (juce::MathConstants<double>::twoPi * 60.0 * i / sampleRate));
    writeAudio (dir.getChildFile ("kick.wav"), sidechain);

    const auto run = runRender ({ path ("in.wav"), "-o", path ("out.wav"), "--trigger", "audio", "--smooth", "0",
                                  "--sidechain", path ("kick.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;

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
    }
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

    // 960 ticks per beat at 120 BPM: one tick is 25 samples at 48 kHz.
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
    {
        juce::FileOutputStream stream (dir.getChildFile ("notes.mid"));
        ASSERT_TRUE (midiFile.writeTo (stream));
    }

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
    const auto before = filesInDir();

    const std::vector<BadInput> cases {
        { "missing input", { "@/absent.wav" }, "no such file" },
        { "text as audio", { "@/text.wav" }, "not a WAV or AIFF audio file" },
        { "three channels", { "@/three.wav" }, "only mono and stereo" },
        { "sidechain rate", { "@/in.wav", "--sidechain", "@/sc44.wav" }, "sidechain runs at 44100 Hz but the input at 48000 Hz" },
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
        { "text as curve", { "@/in.wav", "--curve", "@/text.wav" }, "not an XML file" },
        { "no input", { "--depth", "50" }, "no input file" },
    };

    for (const auto& bad : cases)
    {
        juce::StringArray arguments { "-o", path ("out.wav"), "--png", path ("out.png") };
        for (const auto& a : bad.arguments)
            arguments.add (a.replace ("@", dir.getFullPathName()));

        const auto run = runRender (arguments);
        EXPECT_NE (run.exitCode, 0) << bad.name;
        EXPECT_TRUE (run.output.startsWith ("dunmo-render: error: ")) << bad.name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (bad.message)) << bad.name << ": " << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << bad.name << ": " << run.output;
        EXPECT_EQ (filesInDir(), before) << bad.name;
    }

    // Output targets that cannot be written: a missing folder, and an unknown file type.
    for (const auto& target : { path ("missing/out.wav"), path ("out.mp3") })
    {
        const auto run = runRender ({ path ("in.wav"), "-o", target });
        EXPECT_NE (run.exitCode, 0) << target;
        EXPECT_TRUE (run.output.contains ("cannot write " + target)) << run.output;
        EXPECT_EQ (filesInDir(), before) << target;
    }

    // A failed run leaves an earlier result where it was.
    dir.getChildFile ("out.wav").replaceWithText ("an earlier render");
    const auto run = runRender ({ path ("in.wav"), "-o", path ("out.wav"), "--sidechain", path ("sc44.wav") });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (dir.getChildFile ("out.wav").loadFileAsString(), "an earlier render");
}

TEST_F (RenderTest, EveryOptionReachesTheSavedState)
{
    const auto run = runRender ({ "--save-state", path ("state.bin"), "--preset", "hard pump", "--rate", "1/8T", "--depth", "80",
                                  "--mix", "50%", "--smooth", "5", "--nudge", "-5", "--spread", "25", "--trigger", "audio",
                                  "--midi-note", "C2", "--threshold", "-30", "--band", "low", "--crossover=200", "--bpm", "100",
                                  "--output-trim", "-3", "--bypass" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock state;
    ASSERT_TRUE (dir.getChildFile ("state.bin").loadFileAsData (state));
    VelmoDunmoProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    const std::vector<std::pair<juce::String, float>> expected {
        { ParamIDs::rate, 9.0f }, { ParamIDs::depth, 80.0f }, { ParamIDs::mix, 50.0f }, { ParamIDs::smooth, 5.0f },
        { ParamIDs::nudge, -5.0f }, { ParamIDs::spread, 25.0f }, { ParamIDs::trigger, 2.0f }, { ParamIDs::midiNote, 36.0f },
        { ParamIDs::threshold, -30.0f }, { ParamIDs::band, 1.0f }, { ParamIDs::crossover, 200.0f }, { ParamIDs::bpm, 100.0f },
        { ParamIDs::outputTrim, -3.0f }, { ParamIDs::bypass, 1.0f },
    };
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (processor.parameters.getRawParameterValue (id)->load(), value, 1.0e-3f) << id;
    EXPECT_EQ (processor.presetIndex.load(), 1);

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
    EXPECT_EQ (processor.presetIndex.load(), -1);
    const auto curve = processor.getCurve();
    ASSERT_EQ (curve.points.size(), 3u);
    EXPECT_FLOAT_EQ (curve.points[1].x, 0.4f);
    EXPECT_FLOAT_EQ (curve.points[1].bend, 0.3f);
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParamIDs::depth)->load(), 80.0f, 1.0e-3f);
}
} // namespace
