// Loads the built "Korrand Dunmo.vst3" through the framework's VST3 hosting and checks it from
// the outside, the way a host sees it.
#include "HostedBundleTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's interfaces, to ask the module what a host asks it directly.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// A block size that does not divide the cycles, so that cycle starts fall inside blocks.
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 512;
constexpr int renderBlocks = 94;
constexpr int renderLength = renderBlock * renderBlocks;
constexpr int firstNoteSample = 10250;

// Noise from an integer generator: the input is bit-identical on every platform.
juce::AudioBuffer<float> renderInput()
{
    juce::AudioBuffer<float> input (2, renderLength);
    juce::uint32 state = 12345u;
    for (int i = 0; i < renderLength; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            state = state * 1664525u + 1013904223u;
            input.setSample (c, i, ((float) (state >> 8) / 16777216.0f - 0.5f) * 0.8f);
        }
    }
    return input;
}

struct RenderCase
{
    const char* name;
    std::vector<std::pair<int, float>> settings; // parameter index, normalised value
    bool notes;
};

// Processes the whole input block by block, the way a host does, and returns the output.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const RenderCase& renderCase)
{
    PlayingTransport transport { renderRate };
    plugin.setPlayHead (&transport);
    plugin.prepareToPlay (renderRate, renderBlock);

    for (const auto& [index, value] : renderCase.settings)
        plugin.getParameters()[index]->setValueNotifyingHost (value);

    auto output = renderInput();
    juce::AudioBuffer<float> block (2, renderBlock);

    for (int b = 0; b < renderBlocks; ++b)
    {
        const auto start = b * renderBlock;
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, output, c, start, renderBlock);

        juce::MidiBuffer midi;
        if (renderCase.notes)
        {
            // A note-on every 7000 samples from firstNoteSample on, each held for 2000 samples.
            for (int i = 0; i < renderBlock; ++i)
            {
                const auto t = start + i - firstNoteSample;
                if (t >= 0 && t % 7000 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (t / 7000) % 3, (juce::uint8) 100), i);
                if (t >= 2000 && (t - 2000) % 7000 == 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 36 + ((t - 2000) / 7000) % 3), i);
            }
        }

        plugin.processBlock (block, midi);
        transport.samples += renderBlock;

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, renderBlock);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return output;
}

juce::File referenceFile (const juce::String& name)
{
    return juce::File (DUNMO_REFERENCE_DIR).getChildFile (name + ".f32");
}

class HostedPlugin : public HostedBundleTest
{
};
} // namespace

TEST_F (HostedPlugin, Identity)
{
    EXPECT_EQ (description.name, "Korrand Dunmo");
    EXPECT_EQ (description.manufacturerName, "Korrand");
    EXPECT_EQ (description.version, DUNMO_VERSION);
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (bundlePath().getFileName(), "Korrand Dunmo.vst3");

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Korrand Dunmo");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}

TEST_F (HostedPlugin, TheOneProgramHasAName)
{
    // Read through the module's unit interface, as hosts and validators list programs (the
    // framework's host lists programs only for plug-ins with a program parameter).
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)), Steinberg::kResultOk);
    ASSERT_NE (units, nullptr);

    Steinberg::Vst::ProgramListInfo list {};
    Steinberg::Vst::String128 name {};
    EXPECT_EQ (units->getProgramListCount(), 1);
    EXPECT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))), "Default");
    units->release();
}

TEST_F (HostedPlugin, ParametersWithDefaultTexts)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const std::pair<const char*, const char*> expected[] = {
        { "Rate", "1/4" }, { "Depth", "100.0" }, { "Mix", "100.0" }, { "Smooth", "3.0" }, { "Nudge", "0.0" },
        { "Stereo Spread", "0.0" }, { "Trigger", "Sync" }, { "MIDI Note", "Any" }, { "Audio Threshold", "-24.0" },
        { "Band", "Full" }, { "Crossover", "150" }, { "Tempo (no host)", "128.0" }, { "Output", "0.0" }, { "Bypass", "Off" },
        { "Lookahead", "0.0" }, { "Trigger Low Cut", "Off" }, { "Trigger High Cut", "200" }, { "Trigger Hold", "60" },
        { "Trigger Listen", "Off" }, { "Delta", "Off" }, { "MIDI Out Note", "Off" }, { "Rate Mode", "Tempo" },
        { "Free Length", "500.0" }, { "Swing", "0.0" }, { "Stereo", "L/R" }, { "Pattern", "1" }, { "Pattern Channel", "Off" },
        { "Trigger Source", "Auto" },
    };

    // Our "Bypass" is the host's bypass, so the wrapper adds no parameter of its own.
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expected));
    EXPECT_EQ (instance->getBypassParameter(), params[13]);

    for (int i = 0; i < params.size(); ++i)
    {
        EXPECT_EQ (params[i]->getName (100), expected[i].first) << i;
        EXPECT_EQ (params[i]->getCurrentValueAsText(), expected[i].second) << expected[i].first;
    }
}

TEST_F (HostedPlugin, SidechainCanBeEnabledAndMonoIsRefused)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->getBusCount (true), 2);

    auto layout = instance->getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (instance->setBusesLayout (layout));
    EXPECT_EQ (instance->getChannelCountOfBus (true, 1), 2);

    auto mono = instance->getBusesLayout();
    mono.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    mono.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (instance->setBusesLayout (mono));
    EXPECT_EQ (instance->getChannelCountOfBus (true, 0), 2);
}

TEST_F (HostedPlugin, StateMovesBetweenInstances)
{
    auto first = createInstance();
    auto second = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    auto& params = first->getParameters();
    params[1]->setValueNotifyingHost (0.437f); // depth
    params[6]->setValueNotifyingHost (1.0f);   // trigger: Audio
    params[9]->setValueNotifyingHost (0.5f);   // band: Low
    params[17]->setValueNotifyingHost (0.61f); // trigger hold
    params[20]->setValueNotifyingHost (0.25f); // MIDI out note

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText()) << i;

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, state);
}

TEST_F (HostedPlugin, SyncAndMidiRendersMatchTheLinuxBuild)
{
    const RenderCase cases[] = {
        // Sync at 1/8 with a stereo offset, dipping only the lows: both crossover bands run.
        { "sync", { { 0, 7.0f / 12.0f }, { 5, 0.3f }, { 9, 0.5f } }, false },
        // MIDI, any note, at 80 % depth and half mix.
        { "midi", { { 6, 0.5f }, { 1, 0.8f }, { 2, 0.5f } }, true },
    };

    const auto input = renderInput();

    for (const auto& renderCase : cases)
    {
        SCOPED_TRACE (renderCase.name);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        const auto output = render (*instance, renderCase);

        // The pump acts: the output moves well away from the input.
        float largestChange = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < renderLength; ++i)
            {
                ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << c << ", " << i;
                largestChange = juce::jmax (largestChange, std::abs (output.getSample (c, i) - input.getSample (c, i)));
            }
        }
        EXPECT_GT (largestChange, 0.1f);

        // Before the first note a one-shot cycle has not started, so the audio passes as it came.
        if (renderCase.notes)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < firstNoteSample; ++i)
                    ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i), 1.0e-6f) << c << ", " << i;
        }

        const auto file = referenceFile (renderCase.name);
       #if DUNMO_WRITES_REFERENCE
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Raw little-endian floats, channel after channel, as the Windows build reads them back.
        juce::MemoryBlock bytes;
        for (int c = 0; c < 2; ++c)
            bytes.append (output.getReadPointer (c), sizeof (float) * (size_t) renderLength);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << file.getFullPathName();
       #else
        juce::MemoryBlock reference;
        ASSERT_TRUE (file.loadFileAsData (reference)) << "no output of the Linux host tests in " << file.getFullPathName();
        ASSERT_EQ (reference.getSize(), sizeof (float) * 2 * (size_t) renderLength);

        const auto* expected = static_cast<const float*> (reference.getData());
        float worst = 0.0f;
        int worstAt = 0;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < renderLength; ++i)
            {
                const auto difference = std::abs (output.getSample (c, i) - expected[c * renderLength + i]);
                if (difference > worst)
                {
                    worst = difference;
                    worstAt = c * renderLength + i;
                }
            }
        }
        EXPECT_LE (worst, 1.0e-6f) << "at sample " << worstAt % renderLength << " of channel " << worstAt / renderLength
                                   << " (the Linux host tests rewrite " << file.getFullPathName() << " on every run)";
       #endif
    }
}

TEST_F (HostedPlugin, AValueSetOffTheMessageThreadIsInTheStateAndComesBackOnRestore)
{
    // The sequence of pluginval's shuffled runs that reported "Rate" not restored: the host plays
    // with "Rate" automated, then sets it from a thread of its own with no audio after it, saves,
    // sets another value, restores and reads it back. A host that hands the value over before it
    // saves (this framework's does, at getStateInformation) gets it back, for each value the
    // validator reported; pluginval 1.0.3's host did not hand it over, so its plug-in never had it.
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto* rate = plugin->getParameters()[0];
    ASSERT_EQ (rate->getName (64), "Rate");

    const struct
    {
        float set, other;
    } cases[] = { { 0.0913306f, 0.583333f }, { 0.65371f, 0.333333f }, { 0.885485f, 0.166667f } };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        rate->setValue (c.other);
        plugin->processBlock (block, midi);

        std::thread host ([&] { rate->setValue (c.set); });
        host.join();

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);

        std::thread fuzz ([&] { rate->setValue (c.other); });
        fuzz.join();
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        EXPECT_NEAR (rate->getValue(), c.set, 0.1f) << c.set;
    }
}
