// The processor's output for a fixed set of renders, compared bit for bit with a recording: any
// change to the engine that moves one sample or one published value shows here. The renders cover
// every trigger mode, band, rate type and kernel set, the host positions a host can give, and block
// sizes from 1 upwards.
//
// The recording holds a hash of each render's output and of what it published, and the first
// samples of a few renders in full. It is this build's arithmetic (compiler and maths library), so
// a change of toolchain may need a new recording: set DUNMO_RECORD_GOLDEN=1 and run the test once.
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace
{
// Samples per render on every input channel; each block sequence sums to exactly this, so at 48
// kHz a render covers a quarter of a second.
constexpr int renderLength = 12000;
// The renders whose first samples are kept in full, to show where a mismatch starts.
constexpr int fullFrames = 4096;

// How the test's play head behaves from block to block; render() turns each value into its present
// and playing flags.
enum class Host
{
    playing,
    stopped,
    absent,
    // A position only every fourth block, as LV2 hosts send one only when something changes.
    heldPlaying
};

// One scripted render; its name plus the kernel suffix is its key in the recording, so names must
// differ or one result overwrites another.
struct Render
{
    juce::String name;
    Host host = Host::playing;
    double sampleRate = 48000.0;
    // Block sizes in order; they sum to renderLength, and the largest one sizes both the fixture
    // and the buffer.
    std::vector<int> blocks;
    // Applied once, in this order, after prepareToPlay and before the first block; a later entry
    // for the same parameter wins.
    std::vector<std::pair<juce::String, float>> settings;
    // Parameter changes applied before the block with this index.
    std::vector<std::tuple<int, juce::String, float>> changes;
    // Gives the buffer two sidechain channels and enables the processor's second input bus.
    bool sidechain = false;
    // Index of the block before which factory curve 7 replaces curve 3; -1 never matches, as
    // blocks count from 0.
    int curveChangeBlock = -1;
    // Keeps the first fullFrames frames of both output channels, interleaved left then right, so
    // at most 8192 floats.
    bool keepFull = false;
};

std::vector<int> blockSequence (const juce::String& kind)
{
    std::vector<int> blocks;
    // Repeats the pattern until the total reaches renderLength and trims the block that would
    // overshoot: 512 gives 23 blocks of 512 and a last one of 224, 127 ends with 62, 7 ends with
    // 2, and 480 fits exactly 25 times.
    auto fillWith = [&blocks] (std::initializer_list<int> pattern)
    {
        for (int total = 0; total < renderLength;)
            for (const auto size : pattern)
            {
                const auto n = std::min (size, renderLength - total);
                // Once the total is reached partway through a pattern, n is 0; breaking here
                // leaves the pattern and the outer condition then ends the fill, so no empty block
                // is pushed.
                if (n <= 0)
                    break;
                blocks.push_back (n);
                total += n;
            }
    };

    // Any other kind, mixed included, uses the twelve-size pattern, which sums to 4852: two passes
    // and the start of a third reach 11383, a 3 follows, and the 2048 is cut to 614 to end at
    // exactly 12000.
    if (kind == "512")
        fillWith ({ 512 });
    else if (kind == "1")
        fillWith ({ 1 });
    else if (kind == "7")
        fillWith ({ 7 });
    else if (kind == "127")
        fillWith ({ 127 });
    else if (kind == "480")
        fillWith ({ 480 });
    else
        fillWith ({ 1, 7, 127, 480, 64, 1000, 3, 2048, 33, 511, 513, 65 });

    return blocks;
}

// renders() indexes this with variant % 6, so consecutive renders step through all six sequences.
const char* const sequenceKinds[] = { "512", "1", "7", "127", "480", "mixed" };

const char* hostName (Host host)
{
    switch (host)
    {
        case Host::playing:
            return "playing";
        case Host::stopped:
            return "stopped";
        case Host::absent:
            return "absent";
        case Host::heldPlaying:
            return "held";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::vector<Render> renders()
{
    std::vector<Render> list;
    // Straight, dotted and triplet rates short enough to wrap within a render.
    const int rates[] = { 12, 8, 11 };
    const float crossovers[] = { 90.0f, 320.0f };
    // Keeps counting across the sync, MIDI and audio loops, so each render picks its rate, nudge,
    // sequence and crossover by its place in the whole list rather than within its own loop.
    int variant = 0;

    // Settings shared by every render; the mode-specific ones are pushed after these and are
    // therefore set later.
    auto common = [] (int rate, float nudge, float spread) -> std::vector<std::pair<juce::String, float>>
    {
        return { { ParamIDs::rate, (float) rate }, { ParamIDs::depth, 83.0f }, { ParamIDs::mix, 91.5f }, { ParamIDs::smooth, 1.3f }, { ParamIDs::nudge, nudge }, { ParamIDs::spread, spread }, { ParamIDs::outputTrim, -3.5f }, { ParamIDs::bpm, 133.0f }, { ParamIDs::threshold, -21.0f } };
    };

    // Sync: every host position with every band.
    for (const auto host : { Host::playing, Host::stopped, Host::absent, Host::heldPlaying })
    {
        for (int band = 0; band < 3; ++band)
        {
            // Here variant is three times the host's position plus the band, so the rate follows
            // the band, while the sequence kind moves through all six over each pair of hosts.
            const auto rate = rates[variant % 3];
            const auto nudge = variant % 2 == 0 ? 7.5f : -12.3f;
            const auto spread = variant % 2 == 0 ? 23.0f : -31.0f;
            Render r;
            r.name = juce::String ("sync ") + hostName (host) + " band " + juce::String (band) + " rate " + juce::String (rate);
            r.host = host;
            r.blocks = blockSequence (sequenceKinds[variant % 6]);
            r.name << " blocks " << sequenceKinds[variant % 6];
            r.settings = common (rate, nudge, spread);
            r.settings.push_back ({ ParamIDs::trigger, 0.0f });
            r.settings.push_back ({ ParamIDs::band, (float) band });
            r.settings.push_back ({ ParamIDs::crossover, crossovers[variant % 2] });
            // Trim moves before block 5, so the change happens partway through the render.
            r.changes.push_back ({ 5, ParamIDs::outputTrim, 4.0f });
            // Only one of the twelve sync renders keeps its first samples.
            r.keepFull = host == Host::playing && band == 1;
            list.push_back (r);
            ++variant;
        }
    }

    // Each rate type with the host playing and no nudge or spread.
    for (const auto rate : { 12, 8, 11, 4 })
    {
        Render r;
        // Host stays at the default of playing, and neither band nor crossover is set, so these
        // renders use the processor's own values for them.
        r.name = "sync rate " + juce::String (rate);
        r.blocks = blockSequence ("480");
        r.settings = common (rate, 0.0f, 0.0f);
        r.settings.push_back ({ ParamIDs::trigger, 0.0f });
        list.push_back (r);
    }

    // MIDI: one note and any note, with both signs of nudge, every band.
    for (const auto note : { 36.0f, -1.0f })
    {
        for (int band = 0; band < 3; ++band)
        {
            for (const auto nudge : { 9.7f, -6.1f })
            {
                Render r;
                r.name = "midi note " + juce::String (note) + " band " + juce::String (band) + " nudge " + juce::String (nudge);
                // Alternates between playing and stopped, so MIDI triggering is recorded with the
                // transport running and with it halted.
                r.host = variant % 2 == 0 ? Host::playing : Host::stopped;
                r.blocks = blockSequence (sequenceKinds[variant % 6]);
                r.name << " " << hostName (r.host) << " blocks " << sequenceKinds[variant % 6];
                r.settings = common (rates[variant % 3], nudge, 17.0f);
                r.settings.push_back ({ ParamIDs::trigger, 1.0f });
                r.settings.push_back ({ ParamIDs::midiNote, note });
                r.settings.push_back ({ ParamIDs::band, (float) band });
                r.settings.push_back ({ ParamIDs::crossover, crossovers[variant % 2] });
                // Of these twelve renders, only the one with note -1, band 2 and positive nudge
                // keeps its samples.
                r.keepFull = note < 0.0f && band == 2 && nudge > 0.0f;
                list.push_back (r);
                ++variant;
            }
        }
    }

    // Audio: from the sidechain and from the main input, every band, both signs of nudge.
    for (const auto sidechain : { true, false })
    {
        for (int band = 0; band < 3; ++band)
        {
            Render r;
            r.name = juce::String ("audio ") + (sidechain ? "sidechain" : "main") + " band " + juce::String (band);
            // Even variants play, and odd ones get no position at all.
            r.host = variant % 2 == 0 ? Host::playing : Host::absent;
            r.sidechain = sidechain;
            r.blocks = blockSequence (sequenceKinds[variant % 6]);
            r.name << " " << hostName (r.host) << " blocks " << sequenceKinds[variant % 6];
            r.settings = common (rates[variant % 3], band == 1 ? -8.0f : 4.4f, 0.0f);
            r.settings.push_back ({ ParamIDs::trigger, 2.0f });
            r.settings.push_back ({ ParamIDs::band, (float) band });
            r.settings.push_back ({ ParamIDs::crossover, crossovers[variant % 2] });
            // Threshold drops before block 9, partway through the render.
            r.changes.push_back ({ 9, ParamIDs::threshold, -30.0f });
            r.keepFull = sidechain && band == 0;
            list.push_back (r);
            ++variant;
        }
    }

    // Every block sequence through one render of each trigger mode.
    for (const auto* kind : sequenceKinds)
    {
        for (int trigger = 0; trigger < 3; ++trigger)
        {
            Render r;
            r.name = "sequence " + juce::String (kind) + " trigger " + juce::String (trigger);
            // Only the sync trigger gets the held position, and only the audio trigger is fed the
            // sidechain.
            r.host = trigger == 0 ? Host::heldPlaying : Host::playing;
            r.blocks = blockSequence (kind);
            r.sidechain = trigger == 2;
            r.settings = common (11, 3.3f, -12.0f);
            r.settings.push_back ({ ParamIDs::trigger, (float) trigger });
            // Trigger 0 uses band 1, trigger 1 uses band 2 and trigger 2 uses band 0.
            r.settings.push_back ({ ParamIDs::band, (float) ((trigger + 1) % 3) });
            r.settings.push_back ({ ParamIDs::crossover, 200.0f });
            // The crossover and trim changes fall on consecutive blocks, so they land one sample
            // apart with the sequence of 1 and 512 samples apart with the sequence of 512.
            r.changes.push_back ({ 3, ParamIDs::crossover, 120.0f });
            r.changes.push_back ({ 4, ParamIDs::outputTrim, -9.0f });
            list.push_back (r);
        }
    }

    // Bypass switched on and off again, a curve handed over mid-render, another sample rate.
    {
        Render r;
        r.name = "bypass on and off";
        r.blocks = blockSequence ("127");
        r.settings = common (12, 2.0f, 10.0f);
        r.settings.push_back ({ ParamIDs::band, 1.0f });
        // Bypass on and trim to 6 both apply before block 20, in this order; bypass off follows
        // before block 50.
        r.changes.push_back ({ 20, ParamIDs::bypass, 1.0f });
        r.changes.push_back ({ 20, ParamIDs::outputTrim, 6.0f });
        r.changes.push_back ({ 50, ParamIDs::bypass, 0.0f });
        list.push_back (r);
    }
    {
        Render r;
        r.name = "curve handed over";
        r.host = Host::stopped;
        r.blocks = blockSequence ("mixed");
        r.settings = common (8, -3.0f, 40.0f);
        r.settings.push_back ({ ParamIDs::band, 2.0f });
        // Block 6 of the mixed sequence starts at sample 1679, the sum of the first six sizes.
        r.curveChangeBlock = 6;
        list.push_back (r);
    }
    // The detector's band, hold and lookahead, what it hears, and what the pump removes.
    {
        Render r;
        r.name = "audio sidechain lookahead band hold kicks out";
        r.sidechain = true;
        r.blocks = blockSequence ("mixed");
        r.settings = common (8, 3.0f, 0.0f);
        r.settings.push_back ({ ParamIDs::trigger, 2.0f });
        r.settings.push_back ({ ParamIDs::lookahead, 5.0f });
        r.settings.push_back ({ ParamIDs::triggerLowCut, 45.0f });
        r.settings.push_back ({ ParamIDs::triggerHighCut, 380.0f });
        r.settings.push_back ({ ParamIDs::triggerHold, 140.0f });
        r.settings.push_back ({ ParamIDs::midiOutNote, 36.0f });
        list.push_back (r);
    }
    {
        Render r;
        r.name = "audio main listen lookahead";
        r.blocks = blockSequence ("127");
        r.settings = common (12, 0.0f, 0.0f);
        r.settings.push_back ({ ParamIDs::trigger, 2.0f });
        r.settings.push_back ({ ParamIDs::lookahead, 3.3f });
        r.settings.push_back ({ ParamIDs::listen, 1.0f });
        list.push_back (r);
    }
    {
        Render r;
        r.name = "sync low band delta lookahead";
        r.blocks = blockSequence ("480");
        r.settings = common (11, 0.0f, 20.0f);
        r.settings.push_back ({ ParamIDs::band, 1.0f });
        r.settings.push_back ({ ParamIDs::delta, 1.0f });
        r.settings.push_back ({ ParamIDs::lookahead, 2.0f });
        list.push_back (r);
    }
    {
        Render r;
        r.name = "midi lookahead bypass switched";
        r.host = Host::stopped;
        r.blocks = blockSequence ("mixed");
        r.settings = common (12, 4.0f, 0.0f);
        r.settings.push_back ({ ParamIDs::trigger, 1.0f });
        r.settings.push_back ({ ParamIDs::lookahead, 7.0f });
        r.changes.push_back ({ 10, ParamIDs::bypass, 1.0f });
        r.changes.push_back ({ 30, ParamIDs::bypass, 0.0f });
        list.push_back (r);
    }
    {
        Render r;
        r.name = "44.1 kHz midi";
        // The only render at another rate, so the test builds a second set of inputs for it.
        r.sampleRate = 44100.0;
        r.blocks = blockSequence ("mixed");
        r.settings = common (12, 11.0f, 0.0f);
        r.settings.push_back ({ ParamIDs::trigger, 1.0f });
        list.push_back (r);
    }

    return list;
}

// The inputs: a pad with noise on the main bus, kicks on the main bus and, at other times and
// louder, on the sidechain.
struct Inputs
{
    // Channels 0 and 1 feed the main bus and 2 and 3 the sidechain; render() copies the last two
    // only for sidechain renders.
    std::vector<float> channels[4];

    explicit Inputs (double sampleRate)
    {
        // A fixed seed makes every construction draw the same noise, and the three draws per
        // sample, always in the same order, keep channels 0 to 2 repeatable.
        juce::Random random (20240611);
        constexpr float twoPi = 6.2831853f;

        for (auto& c : channels)
            c.resize ((size_t) renderLength);

        for (int i = 0; i < renderLength; ++i)
        {
            // Time in seconds, so the kicks fall at the same moments at either sample rate while
            // their sample positions differ.
            const auto t = (float) (i / sampleRate);
            const auto kick = [t] (float period, float offset, float level)
            {
                // Each kick lasts 40 ms from the start of its period as a decaying sine whose
                // frequency falls from 130 Hz towards 50 Hz; the rest of the period is silent.
                const auto local = std::fmod (t + offset, period);
                return local < 0.04f ? level * std::exp (-local * 60.0f) * std::sin (twoPi * (50.0f + 80.0f * std::exp (-local * 90.0f)) * local) : 0.0f;
            };
            const auto mainKick = kick (0.093f, 0.0f, 0.6f);
            // Sidechain kicks are louder and repeat on a shorter period with a 30 ms offset, so
            // they fall at other times than the main kicks.
            const auto sideKick = kick (0.071f, 0.03f, 0.9f);
            channels[0][(size_t) i] = 0.2f * std::sin (twoPi * 220.0f * t) + 0.05f * (random.nextFloat() - 0.5f) + mainKick;
            channels[1][(size_t) i] = 0.2f * std::sin (twoPi * 331.0f * t) + 0.05f * (random.nextFloat() - 0.5f) + mainKick;
            channels[2][(size_t) i] = sideKick + 0.01f * (random.nextFloat() - 0.5f);
            // The second sidechain channel adds a steady 3 kHz tone, far above the kick.
            channels[3][(size_t) i] = sideKick * 0.8f + 0.3f * std::sin (twoPi * 3000.0f * t);
        }
    }
};

// Note-ons at odd sample positions, and events that must not trigger.
std::vector<std::pair<int, juce::MidiMessage>> midiEvents()
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    int note = 0;
    // Pairs one sample apart, and a note on the render's last sample, place events on either side
    // of a block boundary and at the very end.
    for (const auto time : { 37, 1501, 1502, 3333, 5003, 7777, 7778, 9001, 10487, 11999 })
    {
        // MIDI channels cycle from 1 to 3 and notes alternate between 36 and 38, all at velocity
        // 100.
        events.push_back ({ time, juce::MidiMessage::noteOn (1 + note % 3, note % 2 == 0 ? 36 : 38, (juce::uint8) 100) });
        ++note;
    }
    events.push_back ({ 2222, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0) });
    events.push_back ({ 4444, juce::MidiMessage::noteOff (1, 36) });
    events.push_back ({ 6001, juce::MidiMessage::controllerEvent (1, 7, 100) });
    // render() walks the events with a single cursor and needs them in time order; all times
    // differ, so even an unstable sort gives one fixed order.
    std::sort (events.begin(), events.end(), [] (const auto& a, const auto& b)
               { return a.first < b.first; });
    return events;
}

// Folds in one byte at a time, xor then multiply, so the value depends on every byte and on their
// order.
struct Hash
{
    juce::uint64 value = 14695981039346656037ull;

    void add (const void* data, size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < bytes; ++i)
        {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }

    // Hashes the float's bytes, so values that compare equal but differ in bits, such as 0 and -0,
    // give different hashes.
    void add (float v)
    {
        add (&v, sizeof (v));
    }
};

// output and published are the two hashes; firstFrames stays empty unless the render keeps
// samples.
struct Result
{
    juce::uint64 output = 0;
    juce::uint64 published = 0;
    std::vector<float> firstFrames;
};

// Builds a new fixture for each render, so no state carries over from another render, then plays
// the blocks in order while hashing the output and the readouts.
Result render (const Render& r, bool avx2, const Inputs& inputs, const std::vector<std::pair<int, juce::MidiMessage>>& events)
{
    const auto maxBlock = *std::max_element (r.blocks.begin(), r.blocks.end());
    EngineFixture f (r.sampleRate, maxBlock);
    VelmoDunmoProcessorTestAccess::useAvx2 (f.processor, avx2);
    // Every render starts from factory curve 3, stored with preset index 3.
    f.processor.getCurveSlots().setCurve (DunmoCurve::fromFactory (3), 3);
    f.processor.getBus (true, 1)->enable (r.sidechain);
    f.processor.prepareToPlay (r.sampleRate, maxBlock);

    for (const auto& [id, value] : r.settings)
        f.set (id, value);

    // The play head runs at 150 bpm while the bpm parameter is set to 133, and ppq starts off the
    // beat at 3.217.
    f.playHead.bpm = 150.0;
    double ppq = 3.217;

    Result result;
    Hash output, published;
    const auto channels = r.sidechain ? 4 : 2;
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    int start = 0;
    size_t nextEvent = 0;

    for (size_t block = 0; block < r.blocks.size(); ++block)
    {
        const auto n = r.blocks[block];

        // This block's changes are applied in list order before it plays, so of two changes to one
        // parameter the later wins.
        for (const auto& [at, id, value] : r.changes)
            if (at == (int) block)
                f.set (id, value);

        if ((int) block == r.curveChangeBlock)
            f.processor.getCurveSlots().setCurve (DunmoCurve::fromFactory (7), 7);

        // held presents a position on blocks 0, 4, 8 and so on; absent never does; playing and
        // stopped always do.
        f.playHead.present = r.host != Host::absent && (r.host != Host::heldPlaying || block % 4 == 0);
        f.playHead.playing = r.host == Host::playing || r.host == Host::heldPlaying;
        f.playHead.ppq = ppq;

        // Resizes to this block without reallocating, since the buffer was built for the largest
        // block.
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, inputs.channels[c].data() + start, n);

        juce::MidiBuffer midi;
        // The cursor carries over from block to block, and each event lands at its offset within
        // the block: at 1502, with start 1501 and n 7, it goes to offset 1.
        for (; nextEvent < events.size() && events[nextEvent].first < start + n; ++nextEvent)
            midi.addEvent (events[nextEvent].second, events[nextEvent].first - start);

        f.process (buffer, midi);

        // Only the two main outputs are hashed, one block of left and then one of right, so the
        // same samples cut into other blocks hash differently.
        for (int c = 0; c < 2; ++c)
            output.add (buffer.getReadPointer (c), sizeof (float) * (size_t) n);

        if (r.keepFull)
            for (int i = 0; i < n && start + i < fullFrames; ++i)
                for (int c = 0; c < 2; ++c)
                    result.firstFrames.push_back (buffer.getSample (c, i));

        // Readouts are sampled after every block, so their value at each block boundary enters the
        // hash.
        published.add (f.processor.getReadout().phase);
        published.add (f.processor.getReadout().gain);
        published.add (f.processor.getReadout().outputLevelDb);
        published.add (f.processor.getReadout().hostPlaying ? 1.0f : 0.0f);

        // Advances by the block's length in beats at 150 bpm: 480 samples at 48 kHz add 480 × 2.5
        // / 48000 = 0.025.
        ppq += n * 150.0 / 60.0 / r.sampleRate;
        start += n;
    }

    // The phase levels are hashed once, as they stand after the last block.
    for (const auto level : f.processor.getReadout().phaseLevels.snapshot())
        published.add (level);

    result.output = output.value;
    result.published = published.value;
    return result;
}

juce::String keyOf (const Render& r, bool avx2)
{
    // The suffix keeps the two kernel sets' results apart under one render name.
    return r.name + (avx2 ? " AVX2" : " SSE2");
}

struct Recording
{
    std::map<juce::String, Result> results;
};

// read() checks this and fileVersion, and a file with another tag or version counts as no
// recording.
const juce::int32 fileTag = 0x444c4744; // "DGLD"
const juce::int32 fileVersion = 1;

juce::File recordingFile()
{
    // The path is fixed at build time by DUNMO_GOLDEN_FILE.
    return juce::File (DUNMO_GOLDEN_FILE);
}

// Layout: tag, version, count, then for each key in map order its string, both hashes as signed
// 64-bit values, the kept-sample count and the samples; read() expects exactly this order.
void write (const Recording& recording, const juce::File& file)
{
    juce::MemoryOutputStream out;
    out.writeInt (fileTag);
    out.writeInt (fileVersion);
    out.writeInt ((int) recording.results.size());

    for (const auto& [key, result] : recording.results)
    {
        out.writeString (key);
        out.writeInt64 ((juce::int64) result.output);
        out.writeInt64 ((juce::int64) result.published);
        out.writeInt ((int) result.firstFrames.size());
        for (const auto v : result.firstFrames)
            out.writeFloat (v);
    }

    // Creates the folder first, so the first recording can be written.
    file.getParentDirectory().createDirectory();
    file.replaceWithData (out.getData(), out.getDataSize());
}

std::optional<Recording> read (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return std::nullopt;

    juce::MemoryInputStream in (data, false);
    if (in.readInt() != fileTag || in.readInt() != fileVersion)
        return std::nullopt;

    Recording recording;
    const auto count = in.readInt();
    // Stops early if the stream runs out and keeps the results read so far; a negative count reads
    // none.
    for (int i = 0; i < count && ! in.isExhausted(); ++i)
    {
        const auto key = in.readString();
        Result result;
        result.output = (juce::uint64) in.readInt64();
        result.published = (juce::uint64) in.readInt64();
        // A negative sample count becomes an empty vector.
        result.firstFrames.resize ((size_t) juce::jmax (0, in.readInt()));
        for (auto& v : result.firstFrames)
            v = in.readFloat();
        // A repeated key keeps the last entry read.
        recording.results[key] = std::move (result);
    }

    return recording;
}
} // namespace

TEST (GoldenOutput, RendersMatchTheRecordingBitForBit)
{
    const auto list = renders();
    const auto events = midiEvents();
    // Inputs depend only on the sample rate, so one set is built for each distinct rate, here 48
    // kHz and 44.1 kHz.
    std::map<double, Inputs> inputs;
    for (const auto& r : list)
        inputs.try_emplace (r.sampleRate, r.sampleRate);

    // Recording mode writes the file and then goes on to the comparison, so each render runs twice
    // and the file is read back, which checks that rendering repeats exactly and that the file
    // round-trips.
    if (std::getenv ("DUNMO_RECORD_GOLDEN") != nullptr)
    {
        Recording recording;
        for (const bool avx2 : kernelSets())
            for (const auto& r : list)
                recording.results[keyOf (r, avx2)] = render (r, avx2, inputs.at (r.sampleRate), events);
        write (recording, recordingFile());
    }

    const auto recording = read (recordingFile());
    // Without a readable recording nothing else is checked; the message gives the path.
    ASSERT_TRUE (recording.has_value()) << recordingFile().getFullPathName();

    const auto sets = kernelSets();
    size_t compared = 0;

    for (const bool avx2 : sets)
    {
        for (const auto& r : list)
        {
            const auto key = keyOf (r, avx2);
            SCOPED_TRACE (key);
            const auto found = recording->results.find (key);
            // A failing ASSERT leaves the whole test, so one missing key stops every comparison
            // after it.
            ASSERT_NE (found, recording->results.end()) << "not recorded";

            const auto result = render (r, avx2, inputs.at (r.sampleRate), events);
            const auto& expected = found->second;

            // The kept samples show where the output first departs.
            ASSERT_EQ (result.firstFrames.size(), expected.firstFrames.size());
            for (size_t i = 0; i < result.firstFrames.size(); ++i)
                ASSERT_EQ (result.firstFrames[i], expected.firstFrames[i]) << "frame " << i / 2 << " channel " << i % 2;

            // These use EXPECT, so a mismatch in the output and one in the published values are
            // both reported.
            EXPECT_EQ (result.output, expected.output) << "output";
            EXPECT_EQ (result.published, expected.published) << "published values";
            ++compared;
        }
    }

    // A recording made where AVX2 runs holds renders this machine cannot repeat; all others count.
    EXPECT_EQ (compared, list.size() * sets.size());
    // The recording may hold more keys than were compared, but never fewer.
    EXPECT_GE (recording->results.size(), compared);
}
