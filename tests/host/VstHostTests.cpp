// Loads the built "Korrand Dunmo.vst3" through the framework's VST3 hosting and checks it from
// the outside, the way a host sees it.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
juce::File bundlePath()
{
    // The target file is the module inside Contents/<arch>; the host wants the bundle folder.
    auto f = juce::File (DUNMO_VST3_BINARY);
    while (f.exists() && ! f.hasFileExtension ("vst3") && f != f.getParentDirectory())
        f = f.getParentDirectory();
    while (f.getParentDirectory().hasFileExtension ("vst3"))
        f = f.getParentDirectory();
    return f;
}

class HostedPlugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        format = std::make_unique<juce::VST3PluginFormat>();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, bundlePath().getFullPathName());
        ASSERT_EQ (found.size(), 1) << bundlePath().getFullPathName();
        description = *found[0];
    }

    static void TearDownTestSuite()
    {
        format.reset();
        gui.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline juce::PluginDescription description;
};
} // namespace

TEST_F (HostedPlugin, Identity)
{
    EXPECT_EQ (description.name, "Korrand Dunmo");
    EXPECT_EQ (description.manufacturerName, "Korrand");
    EXPECT_EQ (description.version, "0.0.1");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (bundlePath().getFileName(), "Korrand Dunmo.vst3");

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Korrand Dunmo");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}

TEST_F (HostedPlugin, FourteenParametersWithDefaultTexts)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const std::pair<const char*, const char*> expected[] = {
        { "Rate", "1/4" }, { "Depth", "100.0" }, { "Mix", "100.0" }, { "Smooth", "3.0" }, { "Nudge", "0.0" },
        { "Stereo Spread", "0.0" }, { "Trigger", "Sync" }, { "MIDI Note", "Any" }, { "Audio Threshold", "-24.0" },
        { "Band", "Full" }, { "Crossover", "150" }, { "Tempo (no host)", "128.0" }, { "Output", "0.0" }, { "Bypass", "Off" },
    };

    // The wrapper adds its own host-bypass parameter after ours, and nothing else.
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 15);

    for (int i = 0; i < 14; ++i)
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

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText()) << i;

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, state);
}
