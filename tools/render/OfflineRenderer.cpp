#include "OfflineRenderer.h"

#include "GainPlot.h"
#include "RenderError.h"
#include "SimulatedTransport.h"
#include "core/DunmoMidiDelay.h"
#include "core/ParamIDs.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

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
    setPlain (*probe, ParamIDs::listen, 0.0f);
    setPlain (*probe, ParamIDs::delta, 0.0f);
    setPlain (*probe, ParamIDs::midiOutNote, -1.0f);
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

// The events that came in, waiting to pass through the processor: they come out late by its
// latency (the long ones it does not delay at once), and are told apart from what it added.
class PassingMidi
{
public:
    explicit PassingMidi (int latencySamples) : latency (latencySamples) {}

    void add (const juce::MidiBuffer& incoming, juce::int64 start)
    {
        for (const auto event : incoming)
        {
            const auto delayed = event.numBytes <= DunmoMidiDelay::maxEventBytes ? latency : 0;
            pending.push_back ({ start + event.samplePosition + delayed, std::vector<juce::uint8> (event.data, event.data + event.numBytes) });
        }
    }

    // What the processor added to the block's MIDI, its times moved by `offset` and kept at or
    // after the start; what passed through is matched by time and bytes and left out.
    void collectAdded (const juce::MidiBuffer& outgoing, juce::int64 start, juce::int64 offset, juce::MidiMessageSequence& collected)
    {
        for (const auto event : outgoing)
        {
            const auto at = start + event.samplePosition;
            const auto passedThrough = std::find_if (pending.begin(), pending.end(), [&] (const Event& other)
                                                     { return other.at == at && other.bytes.size() == (size_t) event.numBytes
                                                              && std::memcmp (other.bytes.data(), event.data, (size_t) event.numBytes) == 0; });
            if (passedThrough != pending.end())
            {
                pending.erase (passedThrough);
                continue;
            }

            auto message = event.getMessage();
            message.setTimeStamp ((double) juce::jmax ((juce::int64) 0, offset + event.samplePosition));
            collected.addEvent (message);
        }
    }

private:
    struct Event
    {
        juce::int64 at;
        std::vector<juce::uint8> bytes;
    };

    int latency;
    std::deque<Event> pending;
};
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

    // The processor delays its output by its latency: it runs that much past the input's end (on
    // silence) and the output starts that much into what it returns.
    const auto latency = juce::jmax (0, processor.getLatencySamples());
    const auto processedLength = job.length + latency;

    // Main left and right, then sidechain left and right: the processor's bus order.
    juce::AudioBuffer<float> block (hasSidechain ? 4 : 2, job.blockSize);
    juce::AudioBuffer<float> probeBlock (4, job.blockSize);
    Result result;
    result.latency = latency;
    PassingMidi passing (latency);
    int nextMidiEvent = 0;

    for (juce::int64 start = 0; start < processedLength; start += job.blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) job.blockSize, processedLength - start);
        block.setSize (block.getNumChannels(), n, false, false, true);

        juce::AudioBuffer<float> mainView (block.getArrayOfWritePointers(), 2, n);
        job.main (mainView, start);
        if (hasSidechain)
        {
            juce::AudioBuffer<float> sidechainView (block.getArrayOfWritePointers() + 2, 2, n);
            job.sidechain (sidechainView, start);
        }

        auto midi = eventsOfBlock (job.midi, nextMidiEvent, start, n);

        // The part of the block that lies in the output, and where it goes there.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, latency - start);
        const auto count = n - skip;
        const auto outputStart = start + skip - latency;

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
            if (count > 0)
                job.plot->add (probeBlock.getReadPointer (0, skip), probeBlock.getReadPointer (1, skip), count);
        }

        if (job.midiOut != nullptr)
            passing.add (midi, start);
        transport.moveTo (start);
        processor.processBlock (block, midi);

        if (job.midiOut != nullptr)
            passing.collectAdded (midi, start, start - latency, *job.midiOut);

        if (count > 0)
        {
            juce::AudioBuffer<float> output (block.getArrayOfWritePointers(), 2, skip, count);

            if (job.addAfterProcessing != nullptr)
                for (int c = 0; c < 2; ++c)
                    output.addFrom (c, 0, *job.addAfterProcessing, c, (int) outputStart, count);

            result.peak = juce::jmax (result.peak, output.getMagnitude (0, 0, count), output.getMagnitude (1, 0, count));
            job.output (output, count);
        }

        if (job.progress)
            job.progress ((double) (start + n) / (double) processedLength);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return result;
}
