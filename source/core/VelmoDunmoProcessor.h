#pragma once

#include "../curve/DunmoCurve.h"
#include "../curve/DunmoCurveHistory.h"
#include "DunmoPhaseLevels.h"
#include "PumpDsp.h"
#include "RawParameterValue.h"
#include "VelmoCrossover.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <atomic>
#include <optional>

class VelmoDunmoProcessor : public juce::AudioProcessor
{
public:
    VelmoDunmoProcessor();
    ~VelmoDunmoProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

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

    // The driving signal's level by phase, published by the audio thread for the editor.
    const DunmoPhaseLevels& getPhaseLevels() const noexcept
    {
        return phaseLevels;
    }

    juce::AudioProcessorValueTreeState parameters;

    // Undo and redo of curve edits, kept here so they outlive the editor window; message thread.
    DunmoCurveHistory curveHistory;

private:
    // The parameters' raw values: the audio thread reads them every block.
    struct RawParameters
    {
        explicit RawParameters (const juce::AudioProcessorValueTreeState& state);

        RawParameterValue rate, depth, mix, smooth, nudge, spread, trigger, midiNote, threshold, band, crossover,
            bpm, outputTrim, bypass;
    };

    const RawParameters raw;

public:

    std::atomic<float> currentPhase { 0.0f };
    std::atomic<float> currentGain { 1.0f };
    std::atomic<float> outputLevelDb { -100.0f };
    std::atomic<bool> hostPlaying { false };

private:
    friend class VelmoDunmoProcessorTestAccess;

    using CurveTable = std::array<float, curveTableSize>;
    // Qualifying note-ons of one block beyond this many are ignored.
    static constexpr int maxTriggersPerBlock = 64;
    using TriggerTimes = std::array<int, maxTriggersPerBlock>;

    struct HostPosition
    {
        double tempoBpm = 120.0;
        double ppq = 0.0;
        bool playing = false;
    };

    // What the host said last, carried through blocks that bring no position: LV2 hosts send
    // one only when the transport or the tempo changes. prepareToPlay keeps it, as it keeps
    // freeRunBeats: a host that prepares the plug-in again need not send its position again.
    struct HeldHostPosition
    {
        bool valid = false;
        bool hasTempo = false;
        double tempoBpm = 0.0;
        bool playing = false;
        double nextPpq = 0.0;
    };

    struct BlockSettings
    {
        double beatsPerSample = 0.0;
        double cycleBeats = 1.0;
        double nudgeMs = 0.0;
        double nudgeBeats = 0.0;
        float depthFraction = 1.0f;
        float mixFraction = 1.0f;
        float spreadCycles = 0.0f;
        int triggerMode = 0;
        int triggerNote = -1;
        int bandMode = 0;
        bool bypass = false;
    };

    struct DetectorInput
    {
        const float* left = nullptr;
        const float* right = nullptr;
    };

    struct SampleLoop
    {
        float* left;
        float* right;
        const float* detectorLeft;
        const float* detectorRight;
        const int* triggerTimes;
        int triggerCount;
        int triggerDelaySamples;
        int numSamples;
        double beatsPerSample, nudgeBeats, cycleBeats, oneShotIncrement;
        float depthFraction, mixFraction, spreadCycles, smoothCoefficient;
        PumpDsp::KickCoefficients kick;
    };

    struct LoopResult
    {
        double position;
        float lastPhaseLeft;
    };

    void refreshAudioTable();
    HostPosition readHostPosition (int numSamples);
    BlockSettings readBlockSettings (double tempoBpm) const;
    static int collectMidiTriggers (const juce::MidiBuffer& midi, int triggerNote, TriggerTimes& times) noexcept;
    DetectorInput detectorInput (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& mainBus) const;
    void updateCrossover();
    LoopResult runSampleLoop (const SampleLoop& loop, int triggerMode, int bandMode, double position);
    template <bool sync, bool detect, int band, typename Kernels>
    LoopResult processSamples (const SampleLoop& loop, double position);
    void processBypass (const juce::AudioBuffer<float>& mainBus);
    void recoverFromNonFiniteInput (bool crossoverRan, bool detectorRan);
    void applyOutputTrim (juce::AudioBuffer<float>& mainBus);
    void publishOutputLevel (const juce::AudioBuffer<float>& mainBus);

    double currentSampleRate = 44100.0;

    // With curveLock held: the curve, its table and its preset index, under a new version.
    int storeCurve (DunmoCurve&& sanitised, int newPresetIndex);

    mutable juce::SpinLock curveLock;
    DunmoCurve curve;
    CurveTable curveTable {};
    int curveVersion = 1;

public:
    std::atomic<int> presetIndex { 0 };

private:
    CurveTable audioTable {};
    int audioTableVersion = 1;
    // audioTable's intervals, rebuilt with every copy: the engine's lookups read these.
    PumpDsp::CurveSegments audioSegments {};

    HeldHostPosition heldHost;
    double freeRunBeats = 0.0;
    double oneShotPhase = 1.0;
    int pendingTriggerSamples = -1;

    float gainLeft = 1.0f, gainRight = 1.0f;

    float detectorLow1 = 0.0f, detectorLow2 = 0.0f, detectorEnvelope = 0.0f;
    bool detectorArmed = true;
    int detectorHold = 0;

    DunmoPhaseLevels phaseLevels;

    // The eight-lane kernels run where the processor has them; the SSE2 ones everywhere else.
    bool useAvx2 = false;

    VelmoCrossover crossoverFilter;
    float lastCrossoverHz = -1.0f;
    PumpDsp::GainRamp outputGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoDunmoProcessor)
};
