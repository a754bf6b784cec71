#pragma once

#include "../curve/DunmoCurveSlots.h"
#include "DunmoHostTransport.h"
#include "DunmoLatencyFollower.h"
#include "DunmoMidiInOut.h"
#include "DunmoPresetSession.h"
#include "DunmoParameterReader.h"
#include "DunmoPumpEngine.h"
#include "DunmoTriggerSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

class VelmoDunmoProcessor : public juce::AudioProcessor
{
public:
    VelmoDunmoProcessor();
    ~VelmoDunmoProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // Hosts that bypass the plug-in themselves get the same delayed, dry audio as "Bypass".
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    // The latency a lookahead gives at a sample rate, in whole samples.
    static int lookaheadSamplesFor (float lookaheadMs, double sampleRate) noexcept;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static constexpr int slotCount = DunmoCurveSlots::slotCount;

    // The eight curves, the edited slot and their undo history: the editor, the tools and the tests
    // work on them directly.
    DunmoCurveSlots& getCurveSlots() noexcept;
    const DunmoCurveSlots& getCurveSlots() const noexcept;

    // The preset last loaded and the A/B compare's other side, saved with the session.
    DunmoPresetSession& getPresetSession() noexcept
    {
        return presetSession;
    }

    // The host-automatable parameters: what the editor's controls attach to and the tools set.
    juce::AudioProcessorValueTreeState& getParameterState() noexcept;
    const juce::AudioProcessorValueTreeState& getParameterState() const noexcept;

    // What the editor shows of the running engine, as the audio thread published it after its
    // last block; read without a lock.
    struct Readout
    {
        float phase;
        float gain;
        float outputLevelDb;
        bool hostPlaying;
        // The driving signal's level by phase.
        const DunmoPhaseLevels& phaseLevels;
    };
    Readout getReadout() const noexcept;

    // Records the next whole cycle of what the kick detector hears as a curve: start() and
    // cancel(), getState() and, once done, takeCurve(), all on the message thread.
    DunmoCurveCapture& getCurveCapture() noexcept
    {
        return engine.getCurveCapture();
    }

private:
    friend class VelmoDunmoProcessorTestAccess;

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed);
    void updateLatency();
    // The engine takes the tables of the slots whose curves changed; the audio thread never waits.
    void takeChangedTables() noexcept;
    void viewSidechain (const juce::AudioBuffer<float>& buffer, DunmoPumpEngine::Block& block);
    void publish (const DunmoPumpEngine::Readout& readout, const juce::AudioBuffer<float>& mainBus);

    juce::AudioProcessorValueTreeState parameters;
    const DunmoParameterReader reader;
    DunmoCurveSlots curveSlots;
    DunmoPresetSession presetSession;

    // Published once per block by the audio thread for the editor.
    std::atomic<float> currentPhase { 0.0f };
    std::atomic<float> currentGain { 1.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<bool> hostPlaying { false };

    DunmoHostTransport transport;
    DunmoMidiInOut midiInOut;
    DunmoPumpEngine engine;
    // Audio thread: whether the detector hears the sidechain, the input or nothing.
    DunmoTriggerSource triggerSource;

    // The lookahead the engine plays, in samples: the latency last reported to the host.
    std::atomic<int> lookaheadForAudio { 0 };
    // Written by prepareToPlay, read where "Lookahead" changes: on whichever threads the host uses.
    std::atomic<double> preparedSampleRate { 0.0 };

    // Last: it calls back into the members above.
    DunmoLatencyFollower latencyFollower { parameters, [this]
                                           { updateLatency(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoDunmoProcessor)
};
