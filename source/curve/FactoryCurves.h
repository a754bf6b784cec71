#pragma once

#include "DunmoCurve.h"

#include <juce_core/juce_core.h>

#include <vector>

// presetIndex value of a curve the user edited.
inline constexpr int customPresetIndex = -1;
// Preset box item id of "Custom"; factory curve i has the id i + 2.
inline constexpr int customItemId = 1;

struct FactoryCurve
{
    juce::String name;
    DunmoCurve curve;
};

// The ten named curves, built on first use and never changed.
const std::vector<FactoryCurve>& factoryCurves();
int factoryCurveCount();
juce::String factoryCurveName (int index);

// Raw points of factory row `index` (clamped to the list); shared with DunmoCurve's default.
std::vector<DunmoCurve::Point> factoryCurvePoints (int index);

// The factory curve each of the eight pattern slots of a new instance starts from: a set that goes
// from the default pump through harder, softer and tighter ones to rhythmic shapes and a swell.
// -1 for the first slot, which starts from the default curve.
int slotDefaultFactoryIndex (int slot);

// Previous/next stepping through the list; anything but a factory index counts as Custom.
int nextFactoryCurveIndex (int presetIndex);
int previousFactoryCurveIndex (int presetIndex);
