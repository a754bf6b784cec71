#pragma once

#include "core/VelmoDunmoProcessor.h"

// Reads the processor's private hand-over state and its engine for the tests.
class VelmoDunmoProcessorTestAccess
{
public:
    static const DunmoPumpEngine& engine (const VelmoDunmoProcessor& p) { return p.engine; }
    static const std::array<float, curveTableSize>& audioTable (const VelmoDunmoProcessor& p) { return p.engine.getCurveTable(); }
    static const std::array<float, curveTableSize>& audioSlotTable (const VelmoDunmoProcessor& p, int slot) { return p.engine.getSlotTable (slot); }
    static int audioTableVersion (const VelmoDunmoProcessor& p) { return p.curveSlots.audioLatestVersion; }
    static juce::SpinLock& curveLock (VelmoDunmoProcessor& p) { return p.curveSlots.curveLock; }
    static float lastCrossoverHz (const VelmoDunmoProcessor& p) { return p.engine.getCrossoverHz(); }
    static bool detectorArmed (const VelmoDunmoProcessor& p) { return p.engine.isDetectorArmed(); }
    static bool usesAvx2 (const VelmoDunmoProcessor& p) { return p.engine.getKernelSet() == DunmoPumpEngine::KernelSet::avx2; }
    // As the audio thread publishes them after a block.
    static void publishPlayhead (VelmoDunmoProcessor& p, float phase, float gain)
    {
        p.currentPhase = phase;
        p.currentGain = gain;
    }
    static void publishHostPlaying (VelmoDunmoProcessor& p, bool playing) { p.hostPlaying = playing; }
    static void publishOutputLevel (VelmoDunmoProcessor& p, float levelDb) { p.outputPeak = PumpDsp::decibelsToGain (levelDb); }
    static void publishPlayingSlot (VelmoDunmoProcessor& p, int slot) { p.curveSlots.publishPlayingSlot (slot); }
    // The slot the editor asked to play and the audio thread has not yet taken (-1: none).
    static int requestedSlot (const VelmoDunmoProcessor& p) { return p.curveSlots.playingRequest.load(); }
    // The index alone, as a preset change would leave it, without a new curve version.
    static void setPresetIndex (VelmoDunmoProcessor& p, int index) { p.curveSlots.presets[(size_t) p.curveSlots.getEditedSlot()] = index; }
    static void useAvx2 (VelmoDunmoProcessor& p, bool use)
    {
        p.engine.setKernelSet (use ? DunmoPumpEngine::KernelSet::avx2 : DunmoPumpEngine::KernelSet::sse2);
    }
};

inline std::array<float, curveTableSize> tableOf (const DunmoCurve& curve)
{
    std::array<float, curveTableSize> table {};
    curve.fillTable (table.data());
    return table;
}
