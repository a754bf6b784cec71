#pragma once

// One fixed render of a saved state: a generated input, fixed block sizes and a fixed host
// position, played by a fresh processor that loaded the state, as a host reopening a session does.
// The recordings under fixtures/saved-states were made by this same code compiled against the
// processor of an earlier release, so it uses only what every release has: the state, the buses,
// the kernel set, prepareToPlay and processBlock.
#include "EngineFixture.h"

#include <cmath>
#include <vector>

namespace SavedStateRender
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int frames = 24000;
inline constexpr int maxBlock = 1024;
inline constexpr int blockPattern[] = { 512, 37, 1024, 256, 1, 480, 129, 64 };

// A transport that plays from an odd bar position at a fixed tempo.
class PlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (startPpq + (double) position * bpm / 60.0 / sampleRate);
        info.setIsPlaying (true);
        return info;
    }

    void advance (int samples)
    {
        position += samples;
    }

private:
    static constexpr double bpm = 126.0;
    static constexpr double startPpq = 5.375;
    juce::int64 position = 0;
};

// Main: two tones, noise and a kick every 0.11 s; sidechain: a louder kick at other times.
inline juce::AudioBuffer<float> input()
{
    juce::AudioBuffer<float> channels (4, frames);
    juce::Random random (7331);
    constexpr float twoPi = 6.2831853f;

    const auto kick = [] (float t, float period, float offset, float level)
    {
        const auto local = std::fmod (t + offset, period);
        return local < 0.05f ? level * std::exp (-local * 50.0f) * std::sin (twoPi * (45.0f + 90.0f * std::exp (-local * 80.0f)) * local) : 0.0f;
    };

    for (int i = 0; i < frames; ++i)
    {
        const auto t = (float) (i / sampleRate);
        const auto mainKick = kick (t, 0.11f, 0.0f, 0.5f);
        const auto sideKick = kick (t, 0.083f, 0.02f, 0.95f);
        channels.setSample (0, i, 0.25f * std::sin (twoPi * 196.0f * t) + 0.04f * (random.nextFloat() - 0.5f) + mainKick);
        channels.setSample (1, i, 0.25f * std::sin (twoPi * 293.0f * t) + 0.04f * (random.nextFloat() - 0.5f) + mainKick);
        channels.setSample (2, i, sideKick + 0.01f * (random.nextFloat() - 0.5f));
        channels.setSample (3, i, 0.8f * sideKick + 0.2f * std::sin (twoPi * 2500.0f * t));
    }

    return channels;
}

// Note-ons of the trigger note and of others, and events that must not trigger.
inline juce::MidiBuffer midi()
{
    juce::MidiBuffer events;
    int n = 0;
    for (const auto at : { 100, 2401, 2402, 6001, 9999, 13337, 17000, 20480, 23999 })
    {
        events.addEvent (juce::MidiMessage::noteOn (1 + n % 2, n % 3 == 2 ? 38 : 36, (juce::uint8) 90), at);
        ++n;
    }
    events.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0), 4000);
    events.addEvent (juce::MidiMessage::noteOff (1, 36), 8000);
    events.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 12000);
    return events;
}

// The stereo output, interleaved.
inline std::vector<float> render (const juce::MemoryBlock& state, bool sidechain, bool avx2)
{
    VelmoDunmoProcessor processor;
    VelmoDunmoProcessorTestAccess::useAvx2 (processor, avx2);
    PlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.getBus (true, 1)->enable (sidechain);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.prepareToPlay (sampleRate, maxBlock);

    const auto source = input();
    const auto events = midi();
    const auto channels = sidechain ? 4 : 2;
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    std::vector<float> output;
    output.reserve ((size_t) frames * 2);

    for (int start = 0, block = 0; start < frames; ++block)
    {
        const auto n = juce::jmin (blockPattern[block % (int) std::size (blockPattern)], frames - start);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, source, c, start, n);

        juce::MidiBuffer blockMidi;
        blockMidi.addEvents (events, start, n, -start);
        processor.processBlock (buffer, blockMidi);

        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                output.push_back (buffer.getSample (c, i));

        playHead.advance (n);
        start += n;
    }

    processor.releaseResources();
    return output;
}
} // namespace SavedStateRender
