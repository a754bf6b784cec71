// Drives the built "Korrand Dunmo.vst3" through the framework's VST3 hosting the way outside
// validators do: every usual sample rate and block size, random parameter moves, sidechain, MIDI,
// transports that play, stop and vanish, and a state restored in the middle of the stream.
#include "HostedBundleTest.h"
#include "OutputBound.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
// Every parameter of the plug-in's own, the ones added after the first fourteen included.
constexpr int pluginParameterCount = 27;
constexpr int bypassIndex = 13;
constexpr int triggerIndex = 6;
constexpr int patternChannelIndex = 26;
constexpr float audioTrigger = 1.0f;

// A host transport that plays, stops, or is not there at all.
class Transport : public juce::AudioPlayHead
{
public:
    enum class State
    {
        playing,
        stopped,
        absent
    };

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (state == State::absent)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (state == State::playing);
        info.setTimeInSamples (samples);
        const auto ppq = (double) samples / rate * bpm / 60.0;
        info.setPpqPosition (ppq);
        // Swing pairs its cycles from the bar's start.
        info.setPpqPositionOfLastBarStart (hostileBarStart.value_or (std::floor (ppq / 4.0) * 4.0));
        return info;
    }

    State state = State::playing;
    double bpm = 120.0;
    double rate = 48000.0;
    juce::int64 samples = 0;
    std::optional<double> hostileBarStart;
};

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (int i = 0; i < pluginParameterCount; ++i)
        values.push_back (plugin.getParameters()[i]->getValue());
    return values;
}

class Conformance : public HostedBundleTest
{
};

// One randomised stream: the block sizes, parameter moves, input, notes and transport all come
// from the seed.
struct Stream
{
    double rate;
    int blockSize; // 0: a varying sequence up to maxVaryingBlock
    bool sidechain;
    juce::int64 seed;
};

constexpr int maxVaryingBlock = 2048;

void moveRandomParameters (juce::AudioPluginInstance& plugin, juce::Random& random)
{
    const auto moves = 1 + random.nextInt (3);
    for (int m = 0; m < moves; ++m)
    {
        const auto index = random.nextInt (pluginParameterCount);
        // Bypass is switched on rarely, so that the pump is heard most of the time.
        const auto value = index == bypassIndex ? (random.nextInt (8) == 0 ? 1.0f : 0.0f) : random.nextFloat();
        plugin.getParameters()[index]->setValueNotifyingHost (value);
    }
}

void fillInput (juce::AudioBuffer<float>& buffer, int numSamples, bool sidechain, juce::Random& random, int& kickAge)
{
    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        if (sidechain)
        {
            // 60 Hz kicks at random times.
            if (kickAge > 4000 && random.nextInt (3000) == 0)
                kickAge = 0;
            const auto kick = kickAge < 4000 ? std::sin ((float) kickAge * 0.0078f) * std::exp ((float) -kickAge / 1500.0f) : 0.0f;
            ++kickAge;
            buffer.setSample (2, i, kick);
            buffer.setSample (3, i, kick);
        }
    }
}

// Half the notes on the pattern channel when the moves have set one, so that slot switches meet
// triggers, block edges and restores.
void addRandomNotes (juce::AudioPluginInstance& plugin, juce::MidiBuffer& midi, int numSamples, juce::Random& random)
{
    midi.clear();
    if (random.nextInt (4) != 0)
        return;

    const auto patternChannel = juce::roundToInt (plugin.getParameters()[patternChannelIndex]->getValue() * 16.0f);
    const auto channel = patternChannel > 0 && random.nextBool() ? patternChannel : 1 + random.nextInt (16);
    const auto note = 24 + random.nextInt (48);
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127))), random.nextInt (numSamples));
    if (random.nextBool())
        midi.addEvent (juce::MidiMessage::noteOff (channel, note), random.nextInt (numSamples));
}

int nextBlockSize (const Stream& stream, juce::Random& random)
{
    if (stream.blockSize > 0)
        return stream.blockSize;

    // Mostly odd sizes, with the smallest and the prepared maximum among them.
    switch (random.nextInt (8))
    {
        case 0:
            return 1;
        case 1:
            return maxVaryingBlock;
        default:
            return 1 + random.nextInt (maxVaryingBlock);
    }
}

// A state saved now must bring every parameter back exactly after random moves, and load the
// same into a new instance.
void checkStateRestore (juce::AudioPluginInstance& plugin, juce::Random& random)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    // What the plug-in holds, as the host reads it back after a restore.
    plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto expected = parameterValues (plugin);

    for (int i = 0; i < 4; ++i)
        moveRandomParameters (plugin, random);

    plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = parameterValues (plugin);
    for (int i = 0; i < pluginParameterCount; ++i)
        EXPECT_EQ (restored[(size_t) i], expected[(size_t) i]) << plugin.getParameters()[i]->getName (100);

    juce::MemoryBlock savedAgain;
    plugin.getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

void playStream (juce::AudioPluginInstance& plugin, const Stream& stream)
{
    juce::Random random (stream.seed);
    Transport transport;
    transport.rate = stream.rate;

    const auto maxBlock = stream.blockSize > 0 ? stream.blockSize : maxVaryingBlock;
    plugin.setPlayHead (&transport);
    plugin.prepareToPlay (stream.rate, maxBlock);

    // Enough blocks to cross the state restore with a few on each side, and a few cycles of
    // small blocks.
    const auto length = juce::jmax (32768, 8 * maxBlock);
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    juce::MidiBuffer midi;
    int kickAge = 1 << 20;
    bool restored = false;

    for (juce::int64 done = 0; done < length;)
    {
        const auto numSamples = nextBlockSize (stream, random);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, numSamples);

        if (random.nextInt (juce::jmax (2, 2048 / numSamples)) == 0)
            moveRandomParameters (plugin, random);

        if (random.nextInt (juce::jmax (2, 8192 / numSamples)) == 0)
        {
            transport.state = (Transport::State) random.nextInt (3);
            transport.bpm = 40.0 + random.nextDouble() * 200.0;

            // Now and then a tempo no sane host sends.
            const double hostile[] = { 0.0, -120.0, 1.0e9, std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN() };
            if (random.nextInt (4) == 0)
                transport.bpm = hostile[random.nextInt ((int) std::size (hostile))];

            const double hostileBars[] = { -1.0e12, 1.0e12, std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN() };
            transport.hostileBarStart.reset();
            if (random.nextInt (4) == 0)
                transport.hostileBarStart = hostileBars[random.nextInt ((int) std::size (hostileBars))];
        }

        if (! restored && done >= length / 2)
        {
            restored = true;
            checkStateRestore (plugin, random);
        }

        fillInput (block, numSamples, stream.sidechain, random, kickAge);
        addRandomNotes (plugin, midi, numSamples, random);
        plugin.processBlock (block, midi);

        // What the plug-in sends back (its detected kicks, the notes passed through) lies within
        // the block, note-offs held over from an earlier block included.
        for (const auto metadata : midi)
            ASSERT_TRUE (metadata.samplePosition >= 0 && metadata.samplePosition < numSamples)
                << metadata.getMessage().getDescription() << " at " << metadata.samplePosition << " in a block of " << numSamples;

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto y = block.getSample (c, i);
                ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= OutputBound::largestGain)
                    << y << " at sample " << done + i << " of channel " << c;
            }
        }

        done += numSamples;
        if (transport.state == Transport::State::playing)
            transport.samples += numSamples;
    }

    EXPECT_TRUE (restored);
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}
} // namespace

TEST_F (Conformance, RandomStreamsAtEveryRateAndBlockSize)
{
    for (const bool sidechain : { false, true })
    {
        auto plugin = createInstance (sidechain);
        ASSERT_NE (plugin, nullptr);

        juce::int64 seed = sidechain ? 7100 : 7000;
        for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            for (const int blockSize : { 1, 17, 64, 512, 4096, 0 })
            {
                const Stream stream { rate, blockSize, sidechain, ++seed };
                SCOPED_TRACE (juce::String ("seed ") + juce::String (stream.seed) + ", " + juce::String (rate) + " Hz, block " + (blockSize > 0 ? juce::String (blockSize) : juce::String ("varying")) + (sidechain ? ", sidechain" : ", no sidechain"));
                playStream (*plugin, stream);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

namespace
{
// Processes a 5 kHz tone on the main input, too bright for the kick detector, with one kick at
// `kickAt` on the main input or on the sidechain. Returns the largest departure of the output from
// the input, or -1 when the output moved before the kick.
float departureAfterKick (juce::AudioPluginInstance& plugin, bool kickOnSidechain, int kickAt)
{
    Transport transport;
    plugin.setPlayHead (&transport);
    plugin.prepareToPlay (48000.0, 512);
    plugin.getParameters()[triggerIndex]->setValueNotifyingHost (audioTrigger);

    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, 512);
    juce::MidiBuffer midi;
    float departure = 0.0f;
    bool movedEarly = false;

    for (int start = 0; start < 48000; start += 512)
    {
        block.clear();
        for (int i = 0; i < 512; ++i)
        {
            const auto n = start + i;
            const auto sinceKick = n - kickAt;
            const auto kick = sinceKick >= 0 && sinceKick < 4000 ? 0.9f * std::sin ((float) sinceKick * 0.0078f) : 0.0f;
            const auto tone = 0.3f * std::sin ((float) n * 0.6545f);
            for (int c = 0; c < 2; ++c)
            {
                block.setSample (c, i, tone + (kickOnSidechain ? 0.0f : kick));
                if (channels > 2)
                    block.setSample (c + 2, i, kickOnSidechain ? kick : 0.0f);
            }
        }

        const juce::AudioBuffer<float> input (block);
        plugin.processBlock (block, midi);
        transport.samples += 512;

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto d = std::abs (block.getSample (c, i) - input.getSample (c, i));
                movedEarly = movedEarly || (start + i < kickAt && d != 0.0f);
                departure = std::max (departure, d);
            }
        }
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return movedEarly ? -1.0f : departure;
}
} // namespace

TEST_F (Conformance, AudioTriggerListensToTheSidechainWhenItIsEnabled)
{
    struct Case
    {
        bool sidechainEnabled, kickOnSidechain, restarts;
    };

    const Case cases[] = {
        { true, true, true },   // a kick on the sidechain restarts the cycle
        { true, false, false }, // one on the main input then does not
        { false, false, true }, // without the sidechain the main input is listened to
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("sidechain ") + (c.sidechainEnabled ? "on" : "off") + ", kick on " + (c.kickOnSidechain ? "sidechain" : "main input"));
        auto plugin = createInstance (c.sidechainEnabled);
        ASSERT_NE (plugin, nullptr);
        ASSERT_EQ (plugin->getTotalNumInputChannels(), c.sidechainEnabled ? 4 : 2);

        // The default curve starts its cycle at silence: a restart pulls the tone down to nothing.
        const auto departure = departureAfterKick (*plugin, c.kickOnSidechain, 10000);
        ASSERT_GE (departure, 0.0f) << "the output moved before the kick";
        if (c.restarts)
            EXPECT_GT (departure, 0.2f);
        else
            EXPECT_EQ (departure, 0.0f);
    }
}
