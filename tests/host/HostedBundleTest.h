#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// The built VST3 bundle's folder. The build names the module inside Contents/<arch>; a host wants
// the bundle. DUNMO_VST3_MODULE names another module file to start from: an installed copy.
// On Windows the module file itself carries the .vst3 extension, so that is what is loaded there
// (the framework's Windows hosting opens the module file, not the bundle's folder).
inline juce::File bundlePath()
{
    auto f = juce::File (juce::SystemStats::getEnvironmentVariable ("DUNMO_VST3_MODULE", DUNMO_VST3_BINARY));
    while (f.exists() && ! f.hasFileExtension ("vst3") && f != f.getParentDirectory())
        f = f.getParentDirectory();
    while (f.getParentDirectory().hasFileExtension ("vst3"))
        f = f.getParentDirectory();
    return f;
}

// The bundle loaded from the outside through the framework's own VST3 hosting, as a host loads
// it: one scan per test suite, a fresh instance per test.
class HostedBundleTest : public ::testing::Test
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

    static std::unique_ptr<juce::AudioPluginInstance> createInstance (bool sidechain = false)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;

        if (instance != nullptr && sidechain)
        {
            auto layout = instance->getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            EXPECT_TRUE (instance->setBusesLayout (layout));
        }

        return instance;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline juce::PluginDescription description;
};
