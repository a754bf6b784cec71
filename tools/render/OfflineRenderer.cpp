#include "OfflineRenderer.h"

#include "GainPlot.h"
#include "RenderError.h"
#include "SimulatedTransport.h"
#include "core/ParamIDs.h"

namespace
{
void enableSidechain (VelmoDunmoProcessor& processor, bool enabled)
{
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (1) = enabled ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    if (! processor.setBusesLayout (layout))
        throw RenderError ("the processor refused its sidechain layout");
}

void setPlain (VelmoDunmoProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A twin of the processor that pumps a constant 1.0 over the whole band, so its output is the
// gain the engine applies sample by sample. It hears the same triggers: the sidechain, or the
// main input where the real one would detect kicks on it.
std::unique_ptr<VelmoDunmoProcessor> makeGainProbe (VelmoDunmoProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto probe = std::make_unique<VelmoDunmoProcessor>();
    probe->setStateInformation (state.getData(), (int) state.getSize());
    setPlain (*probe, ParamIDs::band, 0.0f);
    setPlain (*probe, ParamIDs::outputTrim, 0.0f);
    enableSidechain (*probe, true);
    return probe;
}

juce::MidiBuffer eventsOfBlock (const juce::MidiMessageSequence& midi, int& next, juce::int64 start, int numSamples)
{
    juce::MidiBuffer events;
    const auto end = (double) (start + numSamples);

    for (; next < midi.getNumEvents() && midi.getEventTime (next) < end; ++next)
        if (midi.getEventTime (next) >= (double) start)
            events.addEvent (midi.getEventPointer (next)->message, (int) (midi.getEventTime (next) - (double) start));

    return events;
}
} // namespace

OfflineRenderer::Result OfflineRenderer::render (VelmoDunmoProcessor& processor, const Job& job)
{
    const auto hasSidechain = (bool) job.sidechain;
    enableSidechain (processor, hasSidechain);

    auto probe = job.plot != nullptr ? makeGainProbe (processor) : nullptr;

    SimulatedTransport transport (job.sampleRate, job.tempoBpm);
    processor.setPlayHead (&transport);
    processor.setNonRealtime (true);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    if (probe != nullptr)
    {
        probe->setPlayHead (&transport);
        probe->setNonRealtime (true);
        probe->prepareToPlay (job.sampleRate, job.blockSize);
    }

    // Main left and right, then sidechain left and right: the processor's bus order.
    juce::AudioBuffer<float> block (hasSidechain ? 4 : 2, job.blockSize);
    juce::AudioBuffer<float> probeBlock (4, job.blockSize);
    Result result;
    int nextMidiEvent = 0;

    for (juce::int64 start = 0; start < job.length; start += job.blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) job.blockSize, job.length - start);
        block.setSize (block.getNumChannels(), n, false, false, true);

        juce::AudioBuffer<float> mainView (block.getArrayOfWritePointers(), 2, n);
        job.main (mainView, start);
        if (hasSidechain)
        {
            juce::AudioBuffer<float> sidechainView (block.getArrayOfWritePointers() + 2, 2, n);
            job.sidechain (sidechainView, start);
        }

        auto midi = eventsOfBlock (job.midi, nextMidiEvent, start, n);

        if (probe != nullptr)
        {
            probeBlock.setSize (4, n, false, false, true);
            for (int c = 0; c < 2; ++c)
            {
                juce::FloatVectorOperations::fill (probeBlock.getWritePointer (c), 1.0f, n);
                probeBlock.copyFrom (c + 2, 0, block, hasSidechain ? c + 2 : c, 0, n);
            }

            transport.moveTo (start);
            auto probeMidi = midi;
            probe->processBlock (probeBlock, probeMidi);
            job.plot->add (probeBlock.getReadPointer (0), probeBlock.getReadPointer (1), n);
        }

        transport.moveTo (start);
        processor.processBlock (block, midi);

        if (job.addAfterProcessing != nullptr)
            for (int c = 0; c < 2; ++c)
                block.addFrom (c, 0, *job.addAfterProcessing, c, (int) start, n);

        result.peak = juce::jmax (result.peak, block.getMagnitude (0, 0, n), block.getMagnitude (1, 0, n));

        job.output (block, n);

        if (job.progress)
            job.progress ((double) (start + n) / (double) job.length);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return result;
}
