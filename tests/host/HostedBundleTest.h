#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// The built VST3 bundle's folder, or the one DUNMO_VST3_BUNDLE names (an installed copy, for the
// package tests). The build names the module inside Contents/<arch>; a host wants the bundle.
inline juce::File bundlePath()
{
    const auto installed = juce::SystemStats::getEnvironmentVariable ("DUNMO_VST3_BUNDLE", {});
    if (installed.isNotEmpty())
        return juce::File (installed);

    auto f = juce::File (DUNMO_VST3_BINARY);
    while (f.exists() && ! f.hasFileExtension ("vst3") && f != f.getParentDirectory())
        f = f.getParentDirectory();
    while (f.getParentDirectory().hasFileExtension ("vst3"))
        f = f.getParentDirectory();
    return f;
}

// The transport of a host playing at 120 BPM from the start of the song.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    explicit PlayingTransport (double sampleRate) : rate (sampleRate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        info.setPpqPosition ((double) samples / rate * 2.0);
        return info;
    }

    juce::int64 samples = 0;

private:
    double rate;
};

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
