#pragma once

#include <juce_core/juce_core.h>

#include <set>

// The presets a user marked, by library key, kept in the suite's settings file beside the other
// settings there (one "presetFavourites=" line), so that every instance and every session shares
// them. A file that cannot be read or written only means the marks are not remembered.
class DunmoPresetFavourites
{
public:
    explicit DunmoPresetFavourites (juce::File settingsFile);

    bool contains (const juce::String& key) const;
    // Flips the mark and writes the file at once.
    void toggle (const juce::String& key);

    static constexpr const char* linePrefix = "presetFavourites=";

private:
    void write() const;

    juce::File file;
    std::set<juce::String> keys;
};
