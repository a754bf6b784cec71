#pragma once

#include "core/VelmoDunmoProcessor.h"

// Reads the processor's private hand-over state for the tests.
class VelmoDunmoProcessorTestAccess
{
public:
    static const std::array<float, curveTableSize>& audioTable (const VelmoDunmoProcessor& p) { return p.audioTable; }
    static int audioTableVersion (const VelmoDunmoProcessor& p) { return p.audioTableVersion; }
    static juce::SpinLock& curveLock (VelmoDunmoProcessor& p) { return p.curveLock; }
    static float lastCrossoverHz (const VelmoDunmoProcessor& p) { return p.lastCrossoverHz; }
    static bool detectorArmed (const VelmoDunmoProcessor& p) { return p.detectorArmed; }
    static bool usesAvx2 (const VelmoDunmoProcessor& p) { return p.useAvx2; }
    static void useAvx2 (VelmoDunmoProcessor& p, bool use) { p.useAvx2 = use; }
};

inline std::array<float, curveTableSize> tableOf (const DunmoCurve& curve)
{
    std::array<float, curveTableSize> table {};
    curve.fillTable (table.data());
    return table;
}

