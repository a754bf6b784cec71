#pragma once

#include "../curve/DunmoCurve.h"
#include "../curve/DunmoCurveHistory.h"
#include "DunmoHostTransport.h"
#include "DunmoMidiDelay.h"
#include "DunmoPumpEngine.h"
#include "DunmoTriggerSource.h"
#include "RawParameterValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <atomic>
#include <optional>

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
    // How long a kick's MIDI note lasts unless the next kick comes first.
    static constexpr double kickNoteSeconds = 0.05;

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

    // Eight curves ("slots"), one of which plays. The editor edits one of them, the edited slot:
    // getCurve, setCurve and the rest without a slot act on it.
    static constexpr int slotCount = DunmoPumpEngine::slotCount;

    // The edited slot, 0-based; saved with the state. Message thread.
    int getEditedSlot() const noexcept;
    void setEditedSlot (int slot);
    // The slot that plays, as the audio thread last published it.
    int getPlayingSlot() const noexcept;
    // Plays `slot` from the next cycle start, as a pattern note does: "Pattern" itself, the host's
    // to automate, is left as it is. Any thread.
    void requestPlayingSlot (int slot) noexcept;

    DunmoCurve getSlotCurve (int slot) const;
    int setSlotCurve (int slot, const DunmoCurve& newCurve, int newPresetIndex);
    int getSlotPresetIndex (int slot) const noexcept;

    DunmoCurve getCurve() const;
    // Returns the version the curve was stored as.
    int setCurve (const DunmoCurve& newCurve, int newPresetIndex);
    // Stores the curve only while the stored one is still at expectedVersion, and returns the new
    // version; nothing when another curve, a restored state, arrived since that version was read.
    // An edit or an undo step made against what the editor showed never overwrites a restore.
    std::optional<int> setCurveIfUnchanged (int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex);
    int getCurveVersion() const;

    // The curve with the version and preset index it was stored with, read together: a restore
    // landing between separate reads would pair a newer version with an older curve.
    struct CurveSnapshot
    {
        DunmoCurve curve;
        int version = 0;
        int presetIndex = -1;
    };
    CurveSnapshot getCurveSnapshot() const;
    CurveSnapshot getSlotSnapshot (int slot) const;
    std::optional<int> setSlotCurveIfUnchanged (int slot, int expectedVersion, const DunmoCurve& newCurve, int newPresetIndex);

    int getPresetIndex() const noexcept;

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

    // Undo and redo of curve edits, kept here so they outlive the editor window; message thread.
    // A restored state starts a fresh history, and refuses steps read before it.
    bool recordCurveStep (DunmoCurveHistory::Entry before);
    std::optional<DunmoCurveHistory::Entry> takeUndoStep (DunmoCurveHistory::Entry current);
    std::optional<DunmoCurveHistory::Entry> takeRedoStep (DunmoCurveHistory::Entry current);
    bool canUndoCurve() const noexcept;
    bool canRedoCurve() const noexcept;
    std::optional<int> getUndoSlot() const noexcept;
    std::optional<int> getRedoSlot() const noexcept;

private:
    friend class VelmoDunmoProcessorTestAccess;

    // The parameters' raw values: the audio thread reads them every block.
    struct RawParameters
    {
        explicit RawParameters (const juce::AudioProcessorValueTreeState& state);

        RawParameterValue rate, depth, mix, smooth, nudge, spread, trigger, midiNote, threshold, band, crossover,
            bpm, outputTrim, bypass, lookahead, triggerLowCut, triggerHighCut, triggerHold, listen, delta, midiOutNote, rateMode,
            freeLength, swing, stereoMode, pattern, patternChannel, triggerSource;
    };

    using CurveTable = DunmoPumpEngine::CurveTable;
    // Qualifying note-ons of one block beyond this many are ignored.
    static constexpr int maxTriggersPerBlock = 64;
    using TriggerTimes = std::array<int, maxTriggersPerBlock>;


    // Moves the reported latency with "Lookahead". A host may move it from its audio thread,
    // which must neither lock nor allocate: there a flag is all that is set, and the message
    // thread's timer tells the host. prepareToPlay and setStateInformation report it themselves,
    // so a host reads the right latency as soon as either returns.
    class LatencyFollower : private juce::AudioProcessorValueTreeState::Listener,
                            private juce::Timer
    {
    public:
        explicit LatencyFollower (VelmoDunmoProcessor& owner);
        ~LatencyFollower() override;

    private:
        void parameterChanged (const juce::String& parameterID, float newValue) override;
        void timerCallback() override;

        VelmoDunmoProcessor& processor;
        std::atomic<bool> pending { false };
    };

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed);
    void updateLatency();
    void sendKickNotes (juce::MidiBuffer& midi, int numSamples, int midiBudget);
    void refreshAudioTable();
    // With curveLock held: the audio side takes the tables of the slots whose version moved.
    void copyChangedSlots() noexcept;
    // The settings of a block; `hostBypassed` where the host bypasses the plug-in itself.
    DunmoPumpEngine::Settings readSettings (bool hostBypassed) const;
    int readMidiOutNote() const;
    static int collectMidiTriggers (const juce::MidiBuffer& midi, int triggerNote, int patternChannel, TriggerTimes& times) noexcept;
    // The slot this block asks the engine for: the last of a change of "Pattern", the editor's
    // request and a pattern note; audio thread.
    void choosePatternSlot (const juce::MidiBuffer& midi, DunmoPumpEngine::Settings& settings);
    void viewSidechain (const juce::AudioBuffer<float>& buffer, DunmoPumpEngine::Block& block);
    void publish (const DunmoPumpEngine::Readout& readout, const juce::AudioBuffer<float>& mainBus);

    // With curveLock held: a slot's curve, its table and its preset index, under a new version.
    int storeCurve (int slot, DunmoCurve&& sanitised, int newPresetIndex);
    // A slot a restore leaves as it was keeps its version, so that the editor sees no change.
    void restoreSlot (int slot, const DunmoCurve& newCurve, int newPresetIndex);

    juce::AudioProcessorValueTreeState parameters;
    const RawParameters raw;

    DunmoCurveHistory curveHistory;

    // Published once per block by the audio thread for the editor.
    std::atomic<float> currentPhase { 0.0f };
    std::atomic<float> currentGain { 1.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<bool> hostPlaying { false };

    mutable juce::SpinLock curveLock;
    std::array<DunmoCurve, slotCount> slotCurves;
    // Allocated once: the audio thread copies a slot's table from here when its version moved.
    std::vector<CurveTable> slotTables;
    // The version of any store, and of each slot's last one.
    int curveVersion = 1;
    std::array<int, slotCount> slotVersions {};
    // Stored under curveLock with the curves; read without it by getPresetIndex.
    std::array<std::atomic<int>, slotCount> slotPresets {};
    std::atomic<int> editedSlot { 0 };

    // The slot the audio thread last played, and a slot the editor asked to play (-1: none).
    std::atomic<int> playingSlot { 0 };
    std::atomic<int> slotRequest { -1 };

    // Audio thread: the versions of the tables the engine holds, the last "Pattern" read and the
    // slot chosen.
    int audioTableVersion = 1;
    std::array<int, slotCount> audioSlotVersions {};
    float lastPatternParameter = -1.0f;
    // "Pattern Channel" as this block read it (0: off).
    int patternChannel = 0;
    int chosenSlot = 0;
    DunmoHostTransport transport;

    DunmoPumpEngine engine;
    DunmoTriggerSource triggerSource;

    // The lookahead the engine plays, in samples: the latency last reported to the host.
    std::atomic<int> lookaheadForAudio { 0 };
    // Written by prepareToPlay, read where "Lookahead" changes: on whichever threads the host uses.
    std::atomic<double> preparedSampleRate { 0.0 };

    // What passes through on the MIDI output runs late by the latency, as the audio does.
    DunmoMidiDelay midiDelay;

    // The kick note sounding on the MIDI output, and the samples from the next block's start
    // until its note-off; audio thread.
    int soundingKickNote = -1;
    int kickNoteOffIn = 0;

    // Last: it calls back into the members above.
    LatencyFollower latencyFollower { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoDunmoProcessor)
};
