// Feeds arbitrary bytes to the state loader, then plays a block of a test signal through the
// processor, and checks what a host relies on: the output stays finite and within the plug-in's
// largest possible gain, and whatever state came out of the load saves, loads into a fresh
// instance and saves again to the same bytes.
#include "OutputBound.h"
#include "core/VelmoDunmoProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 4;

[[noreturn]] void fail (const char* what, int channel = -1, int sample = -1, float value = 0.0f)
{
    std::fprintf (stderr, "state fuzzer: %s (channel %d, sample %d, value %g)\n", what, channel, sample, (double) value);
    std::abort();
}

// A transport that plays for the first blocks, then stops, then disappears.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (block >= 3)
            return {};

        PositionInfo info;
        info.setBpm (123.0);
        info.setIsPlaying (block < 2);
        info.setPpqPosition ((double) (block * blockSize) / sampleRate * 123.0 / 60.0);
        return info;
    }

    int block = 0;
};

// Main input: a low tone with a bright edge at full scale. Sidechain: a 60 Hz kick every 2000
// samples, so the Audio trigger fires.
float mainSignal (int channel, int i)
{
    const auto t = (float) i;
    return juce::jlimit (-1.0f, 1.0f, 0.8f * std::sin (t * 0.0131f + (float) channel) + 0.35f * std::sin (t * 0.71f));
}

float sidechainSignal (int i)
{
    const auto sinceKick = i % 2000;
    return sinceKick < 600 ? std::sin ((float) sinceKick * 0.00785f) * std::exp ((float) -sinceKick / 200.0f) : 0.0f;
}

void playAndCheck (VelmoDunmoProcessor& processor)
{
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    if (! processor.setBusesLayout (layout))
        fail ("the sidechain layout was refused");

    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        playHead.block = b;
        float inputPeak = 0.0f;

        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = b * blockSize + i;
            for (int c = 0; c < 2; ++c)
            {
                buffer.setSample (c, i, mainSignal (c, n));
                buffer.setSample (c + 2, i, sidechainSignal (n));
                inputPeak = std::max (inputPeak, std::abs (buffer.getSample (c, i)));
            }
        }

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 17);
        midi.addEvent (juce::MidiMessage::noteOff (1, 36), 200);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + b, (juce::uint8) 90), 300);

        processor.processBlock (buffer, midi);

        const auto bound = inputPeak * OutputBound::largestGain;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto y = buffer.getSample (c, i);
                if (! std::isfinite (y))
                    fail ("an output sample is not finite", c, b * blockSize + i, y);
                if (std::abs (y) > bound)
                    fail ("an output sample exceeds the largest possible gain", c, b * blockSize + i, y);
            }
        }
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}
} // namespace

// libFuzzer's entry point (CorpusReplay.cpp calls it without libFuzzer).
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    VelmoDunmoProcessor loaded;
    loaded.setStateInformation (data, (int) size);
    playAndCheck (loaded);

    juce::MemoryBlock saved;
    loaded.getStateInformation (saved);
    if (saved.isEmpty())
        fail ("the processor saved no state");

    VelmoDunmoProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    fresh.getStateInformation (again);
    if (again != saved)
    {
        std::fprintf (stderr, "saved:\n%s\nsaved again:\n%s\n", saved.toString().toRawUTF8() + 8, again.toString().toRawUTF8() + 8);
        fail ("a saved state does not load back to the same bytes");
    }

    return 0;
}
