#pragma once

#include "DunmoPreset.h"

#include <vector>

// The presets built into the plug-in. Each is written out as a preset's text and read back through
// DunmoPreset::fromText, the reader every user file goes through, so a factory preset can hold
// nothing a user's file could not.
class DunmoFactoryPresets
{
public:
    // Built on first use, in the order the browser lists them; never changed.
    static const std::vector<DunmoPreset>& all();

    // The text of each, as the reader took it (for the LV2 bundle and the renderer's listing).
    static juce::String textOf (const DunmoPreset& preset);

    // Names are unique across the factory set: the first with this name, case-insensitive.
    static const DunmoPreset* find (const juce::String& name);
};
