#pragma once

#include "ProcessorTestAccess.h"
#include "core/ParamIDs.h"
#include "core/PumpDspAvx2.h"

// The tests compare the engine with the framework's own filter and gain ramp.
#include <juce_dsp/juce_dsp.h>

#include <optional>
#include <vector>

// The engine's kernel sets this machine can run: SSE2 always, AVX2 where the processor has it.
inline std::vector<bool> kernelSets()
{
#if DUNMO_AVX2
    if (PumpDsp::Avx2::available())
        return { false, true };
#endif
    return { false };
}

// A play head whose tempo, transport and position the test sets before each block.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};

        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (ppq)
            info.setPpqPosition (*ppq);
        if (timeInSamples)
            info.setTimeInSamples (*timeInSamples);
        if (timeInSeconds)
            info.setTimeInSeconds (*timeInSeconds);
        if (barStart)
            info.setPpqPositionOfLastBarStart (*barStart);
        if (timeSignature)
            info.setTimeSignature (*timeSignature);
        info.setIsPlaying (playing);
        return info;
    }

    bool present = true;
    std::optional<double> bpm;
    std::optional<double> ppq;
    std::optional<juce::int64> timeInSamples;
    std::optional<double> timeInSeconds;
    std::optional<double> barStart;
    std::optional<TimeSignature> timeSignature;
    bool playing = false;
};

// A processor prepared at 48 kHz with a play head, driven block by block.
class EngineFixture
{
public:
    explicit EngineFixture (double sampleRate = 48000.0, int maxBlock = 512)
        : rate (sampleRate)
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    void set (const juce::String& id, float value)
    {
        auto* p = processor.getParameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // A curve whose level equals the phase makes the gain read the phase back.
    void useRampCurve()
    {
        processor.getCurveSlots().setCurve (DunmoCurve ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }), -1);
    }

    void useFlatCurve (float level)
    {
        processor.getCurveSlots().setCurve (DunmoCurve ({ { 0.0f, level, 0.0f }, { 1.0f, level, 0.0f } }), -1);
    }

    // Processes `samples` of a constant signal and returns the output buffer.
    juce::AudioBuffer<float> run (int samples, float value = 1.0f, juce::MidiBuffer midi = {}, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer none;
        processor.processBlock (buffer, none);
    }

    VelmoDunmoProcessor processor;
    FakePlayHead playHead;
    double rate;
};
