#pragma once

#include "DunmoPreset.h"

// A preset in a file of its own: the preset's text, written whole or not at all.
class DunmoPresetFile
{
public:
    static constexpr const char* extension = ".dunmopreset";
    // Eight curves of the most points an edit makes take about 20 KB; a curve file pasted in by
    // hand may hold more, but nothing near this.
    static constexpr int64_t maxFileBytes = 1024 * 1024;

    // Refuses what the text would refuse, and files that are missing, unreadable or too large. A
    // preset without a name takes the file's.
    static DunmoPreset::Result load (const juce::File& file);

    // Writes beside the target and moves the finished file into place, so a failed save leaves
    // neither a partial file nor a damaged earlier one. The result carries no preset.
    static DunmoPreset::Result save (const DunmoPreset& preset, const juce::File& target);
};
