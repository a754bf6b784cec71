// The pattern slots as a host sees them through the VST3 wrapper: "Pattern" stays the host's
// while MIDI notes switch slots, and a state with eight different curves moves between instances.
#include "HostedBundleTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
// 120 BPM and quarter-note cycles: a cycle is 24000 samples, exactly 50 blocks.
constexpr int blockSize = 480;
constexpr int blocksPerCycle = 50;
constexpr int slotCount = 8;
constexpr float inputLevel = 0.5f;

// Slot k (0-based) flat at (k + 1) / 10: at full depth and mix the output's level names the slot
// that plays.
float slotLevel (int slot)
{
    return 0.1f * (float) (slot + 1);
}

void makeFlat (juce::XmlElement& curve, float level)
{
    curve.deleteAllChildElements();
    for (const auto x : { 0.0, 1.0 })
    {
        auto* point = curve.createNewChildElement ("P");
        point->setAttribute ("x", x);
        point->setAttribute ("y", (double) level);
        point->setAttribute ("b", 0.0);
    }
    curve.setAttribute ("presetIndex", -1);
}

// The host's state holds the plug-in's own state (the component's) as base64; the wrapper may
// follow it with data of its own, which is kept.
struct ComponentState
{
    std::unique_ptr<juce::XmlElement> host, plugin;
    juce::MemoryBlock wrapperTail;
};

ComponentState unwrap (const juce::MemoryBlock& hostState)
{
    ComponentState state;
    state.host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (state.host == nullptr || state.host->getChildByName ("IComponent") == nullptr)
        return state;

    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (state.host->getChildByName ("IComponent")->getAllSubText()) || bytes.getSize() < 9)
        return state;

    state.plugin = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    const auto used = 9 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), 4));
    if (used < bytes.getSize())
        state.wrapperTail.append (juce::addBytesToPointer (bytes.getData(), used), bytes.getSize() - used);
    return state;
}

juce::MemoryBlock wrap (const ComponentState& state)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (*state.plugin, component);
    component.append (state.wrapperTail.getData(), state.wrapperTail.getSize());

    auto* element = state.host->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (*state.host, hostState);
    return hostState;
}

// The instance's state with every slot's curve flat at its own level. Slot 1 is the root's CURVE,
// the others are in SLOTS.
bool loadFlatSlots (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    auto state = unwrap (saved);
    if (state.plugin == nullptr || state.plugin->getChildByName ("SLOTS") == nullptr)
        return false;

    auto found = 0;
    for (auto* curve : state.plugin->getChildWithTagNameIterator ("CURVE"))
    {
        makeFlat (*curve, slotLevel (0));
        ++found;
    }
    state.plugin->setAttribute ("presetIndex", -1);
    for (auto* curve : state.plugin->getChildByName ("SLOTS")->getChildWithTagNameIterator ("CURVE"))
    {
        makeFlat (*curve, slotLevel (curve->getIntAttribute ("slot")));
        ++found;
    }
    if (found != slotCount)
        return false;

    const auto flat = wrap (state);
    plugin.setStateInformation (flat.getData(), (int) flat.getSize());
    return true;
}

// "Pattern" as the plug-in itself holds it: its saved state (0 when the state has none).
double savedPattern (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto state = unwrap (saved);
    auto* parameter = state.plugin != nullptr ? state.plugin->getChildByAttribute ("id", "pattern") : nullptr;
    return parameter != nullptr ? parameter->getDoubleAttribute ("value") : 0.0;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Every report of a change of one parameter, through both of the framework's listener kinds,
// sorted by whether the host's own call was under way.
class ChangeCounter : public juce::AudioProcessorParameter::Listener,
                      public juce::AudioProcessorListener
{
public:
    explicit ChangeCounter (int index)
        : watched (index)
    {
    }

    void parameterValueChanged (int index, float) override
    {
        count (index);
    }
    void parameterGestureChanged (int, bool) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        count (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void hostSets (juce::AudioProcessorParameter& parameter, float value)
    {
        hostIsSetting = true;
        parameter.setValueNotifyingHost (value);
        hostIsSetting = false;
    }

    std::atomic<int> fromHost { 0 }, fromPlugin { 0 };

private:
    void count (int index)
    {
        if (index == watched)
            ++(hostIsSetting ? fromHost : fromPlugin);
    }

    const int watched;
    std::atomic<bool> hostIsSetting { false };
};

float patternValue (int slot)
{
    return (float) slot / (float) (slotCount - 1);
}

class HostedPatterns : public HostedBundleTest
{
};
} // namespace

// Automation of "Pattern" and pattern notes on channel 5, one event per cycle, each taking over at
// the next cycle start. The sound follows the latest of them; "Pattern" keeps the host's value, as
// the host and the plug-in's own state read it, and the plug-in reports no change of it.
TEST_F (HostedPatterns, AutomationStaysTheHostsWhileMidiSwitches)
{
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (loadFlatSlots (*plugin));

    auto* pattern = parameterNamed (*plugin, "Pattern");
    auto* patternChannel = parameterNamed (*plugin, "Pattern Channel");
    ASSERT_NE (pattern, nullptr);
    ASSERT_NE (patternChannel, nullptr);
    patternChannel->setValueNotifyingHost (5.0f / 16.0f);
    ASSERT_EQ (patternChannel->getCurrentValueAsText(), "5");

    ChangeCounter changes (pattern->getParameterIndex());
    pattern->addListener (&changes);
    plugin->addListener (&changes);

    struct Event
    {
        int cycle;
        int hostSlot;    // -1: none
        int midiChannel; // 0: none
        int note;
        int slotAfter; // what plays from the next cycle on
    };
    const Event events[] = {
        { 0, 1, 0, 0, 1 },   // the host: slot 2
        { 1, -1, 5, 64, 4 }, // E: slot 5
        { 2, 6, 0, 0, 6 },   // the host takes over: slot 7
        { 3, -1, 3, 60, 6 }, // a note on another channel switches nothing
        { 4, -1, 5, 79, 7 }, // G: slot 8
        { 5, 2, 0, 0, 2 },   // the host again: slot 3
    };
    const auto cycles = (int) std::size (events) + 1;

    PlayingTransport transport { rate };
    plugin->setPlayHead (&transport);
    plugin->prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    auto lastHostSlot = 0;

    for (int b = 0; b < cycles * blocksPerCycle; ++b)
    {
        const auto cycle = b / blocksPerCycle;
        juce::MidiBuffer midi;

        // Mid-cycle, so that only the next cycle start can make the switch.
        if (b % blocksPerCycle == blocksPerCycle / 3 && cycle < (int) std::size (events))
        {
            const auto& event = events[cycle];
            if (event.hostSlot >= 0)
            {
                changes.hostSets (*pattern, patternValue (event.hostSlot));
                lastHostSlot = event.hostSlot;
            }
            if (event.midiChannel > 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (event.midiChannel, event.note, (juce::uint8) 100), 123);
                midi.addEvent (juce::MidiMessage::noteOff (event.midiChannel, event.note), 400);
            }
        }

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), inputLevel, blockSize);
        plugin->processBlock (block, midi);
        transport.samples += blockSize;

        // Half a cycle in: what plays was chosen before this cycle began.
        if (b % blocksPerCycle == blocksPerCycle / 2 && cycle > 0)
        {
            const auto expected = slotLevel (events[cycle - 1].slotAfter);
            EXPECT_NEAR (block.getSample (0, 0) / inputLevel, expected, 1.0e-3f) << "cycle " << cycle;
            EXPECT_NEAR (block.getSample (1, 0) / inputLevel, expected, 1.0e-3f) << "cycle " << cycle;
        }

        // A change the plug-in makes on the message thread reaches the listeners through the
        // wrapper's performEdit; one made while processing goes out as an output parameter change,
        // which the framework's host gives only to the plug-in's edit controller: the plug-in's own
        // saved value shows that one.
        if (b % blocksPerCycle == blocksPerCycle - 1)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            EXPECT_EQ (pattern->getValue(), patternValue (lastHostSlot)) << "cycle " << cycle;
            EXPECT_EQ (savedPattern (*plugin), lastHostSlot + 1.0) << "cycle " << cycle;
        }
    }

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (changes.fromHost.load(), 2 * 3) << "each of the host's three moves, to both listeners";
    EXPECT_EQ (changes.fromPlugin.load(), 0) << "the plug-in reported a change of Pattern";
    EXPECT_EQ (pattern->getCurrentValueAsText(), "3");

    plugin->removeListener (&changes);
    pattern->removeListener (&changes);
}

// Eight different curves: saved, loaded into a fresh instance and saved again, byte for byte.
TEST_F (HostedPatterns, StateWithEightDifferentCurvesRoundTrips)
{
    auto first = createInstance();
    auto second = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (loadFlatSlots (*first));
    parameterNamed (*first, "Pattern")->setValueNotifyingHost (patternValue (5));

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    // The curves are the plug-in's, not the defaults of a new instance.
    const auto state = unwrap (saved);
    ASSERT_NE (state.plugin, nullptr);
    ASSERT_NE (state.plugin->getChildByName ("SLOTS"), nullptr);
    for (auto* curve : state.plugin->getChildByName ("SLOTS")->getChildWithTagNameIterator ("CURVE"))
        EXPECT_NEAR (curve->getChildByName ("P")->getDoubleAttribute ("y"), slotLevel (curve->getIntAttribute ("slot")), 1.0e-6) << curve->toString();

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, saved);
    EXPECT_EQ (parameterNamed (*second, "Pattern")->getCurrentValueAsText(), "6");
}
