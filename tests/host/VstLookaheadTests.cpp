// The lookahead's latency, the host's bypass and the detected kicks as MIDI, seen from the outside
// through the framework's VST3 hosting: what a host reads back is what it compensates and records.
#include "HostedBundleTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's interfaces, to ask the module for its buses as a host does.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int block = 512;

juce::AudioProcessorParameter& parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return *p;

    ADD_FAILURE() << "no parameter " << name;
    static juce::AudioParameterFloat none ("none", "none", 0.0f, 1.0f, 0.0f);
    return none;
}

// Sets a parameter from the text a user types, as a host's generic editor does.
void setText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    auto& p = parameterNamed (plugin, name);
    p.setValueNotifyingHost (p.getValueForText (text));
}

// The plug-in announces a new latency to the host, which reads it back on the message thread.
int latencyOnceSettled (juce::AudioPluginInstance& plugin, int expected)
{
    auto* messages = juce::MessageManager::getInstance();
    messages->runDispatchLoopUntil (20);
    for (int i = 0; i < 200 && plugin.getLatencySamples() != expected; ++i)
        messages->runDispatchLoopUntil (10);
    return plugin.getLatencySamples();
}

void processSilence (juce::AudioPluginInstance& plugin, int blocks)
{
    const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }
}

class HostedLookahead : public HostedBundleTest
{
};
} // namespace

TEST_F (HostedLookahead, LatencyIsTheLookaheadInSamplesAtTheCurrentRate)
{
    auto plugin = createInstance (true);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, block);
    EXPECT_EQ (latencyOnceSettled (*plugin, 0), 0);

    setText (*plugin, "Lookahead", "5");
    ASSERT_EQ (parameterNamed (*plugin, "Lookahead").getCurrentValueAsText(), "5.0");
    EXPECT_EQ (latencyOnceSettled (*plugin, 240), 240) << "after the change";

    // The same in every trigger mode, bypassed or not, and across switches while playing.
    for (const auto* trigger : { "Sync", "MIDI", "Audio", "Sync" })
    {
        for (const auto bypassed : { false, true })
        {
            SCOPED_TRACE (juce::String (trigger) + (bypassed ? ", bypassed" : ""));
            setText (*plugin, "Trigger", trigger);
            ASSERT_NE (plugin->getBypassParameter(), nullptr);
            plugin->getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            processSilence (*plugin, 4);
            EXPECT_EQ (latencyOnceSettled (*plugin, 240), 240);
        }
    }

    // A new rate: the same time in samples of that rate.
    plugin->releaseResources();
    plugin->prepareToPlay (96000.0, block);
    EXPECT_EQ (latencyOnceSettled (*plugin, 480), 480) << "after prepareToPlay at 96 kHz";

    setText (*plugin, "Lookahead", "0");
    EXPECT_EQ (latencyOnceSettled (*plugin, 0), 0) << "lookahead off";
    plugin->releaseResources();

    // Set before the host first prepares the plug-in.
    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    setText (*fresh, "Lookahead", "5");
    fresh->prepareToPlay (48000.0, block);
    EXPECT_EQ (latencyOnceSettled (*fresh, 240), 240) << "after prepareToPlay";
    fresh->releaseResources();
}

TEST_F (HostedLookahead, DetectedKicksComeBackAsMidiNotes)
{
    auto plugin = createInstance (true);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->producesMidi());

    // A host lists the plug-in as a MIDI source only when it has an event output bus.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);
    EXPECT_EQ (visitor.component->getBusCount (Steinberg::Vst::kEvent, Steinberg::Vst::kOutput), 1);

    plugin->prepareToPlay (48000.0, block);
    setText (*plugin, "Trigger", "Audio");
    setText (*plugin, "MIDI Out Note", "40");
    setText (*plugin, "Lookahead", "5");
    const auto latency = latencyOnceSettled (*plugin, 240);
    ASSERT_EQ (latency, 240);

    // Two 60 Hz kicks on the sidechain that die away within the trigger hold, a tone too bright
    // for the detector on the main input, and a note on another channel that must pass through.
    const int kicks[] = { 10000, 34000 };
    constexpr int passedAt = 20000;
    struct Event
    {
        int at;
        juce::MidiMessage message;
    };
    std::vector<Event> received;
    juce::AudioBuffer<float> buffer (4, block);

    for (int start = 0; start < 48000; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto n = start + i;
            float kick = 0.0f;
            for (const auto at : kicks)
                if (n >= at && n < at + 4000)
                    kick = 0.9f * std::sin ((float) (n - at) * 0.0078f) * std::exp ((float) (at - n) / 600.0f);
            for (int c = 0; c < 2; ++c)
            {
                buffer.setSample (c, i, 0.3f * std::sin ((float) n * 0.6545f));
                buffer.setSample (c + 2, i, kick);
            }
        }

        juce::MidiBuffer midi;
        if (passedAt >= start && passedAt < start + block)
            midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 77), passedAt - start);

        plugin->processBlock (buffer, midi);

        for (const auto metadata : midi)
        {
            EXPECT_GE (metadata.samplePosition, 0);
            EXPECT_LT (metadata.samplePosition, block);
            received.push_back ({ start + metadata.samplePosition, metadata.getMessage() });
        }
    }
    plugin->releaseResources();

    std::vector<Event> noteOns, noteOffs;
    bool passed = false;
    for (const auto& e : received)
    {
        if (e.message.getChannel() == 2)
            passed = passed || (e.message.isNoteOn() && e.message.getNoteNumber() == 60 && e.at == passedAt + latency);
        else if (e.message.isNoteOn())
            noteOns.push_back (e);
        else if (e.message.isNoteOff())
            noteOffs.push_back (e);
    }

    EXPECT_TRUE (passed) << "the incoming note did not pass through, late by the latency";
    ASSERT_EQ (noteOns.size(), std::size (kicks));
    ASSERT_EQ (noteOffs.size(), std::size (kicks));

    for (size_t k = 0; k < std::size (kicks); ++k)
    {
        SCOPED_TRACE ("kick at " + juce::String (kicks[k]));
        const auto& on = noteOns[k];
        EXPECT_EQ (on.message.getChannel(), 1);
        EXPECT_EQ (on.message.getNoteNumber(), 40);
        EXPECT_GE (on.message.getVelocity(), 1);
        EXPECT_LE (on.message.getVelocity(), 127);

        // Where the host's compensation puts it: on the kick, or where its first 10 ms (480
        // samples) have been measured for its velocity, within a few milliseconds.
        EXPECT_GE (on.at - latency, kicks[k] - 240);
        EXPECT_LE (on.at - latency, kicks[k] + 480 + 96);

        // Its note-off a short time later, long before the next kick.
        EXPECT_EQ (noteOffs[k].message.getChannel(), 1);
        EXPECT_EQ (noteOffs[k].message.getNoteNumber(), 40);
        EXPECT_NEAR (noteOffs[k].at - on.at, 2400, 48);
    }
}
