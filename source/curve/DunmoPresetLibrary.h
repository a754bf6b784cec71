#pragma once

#include "DunmoPresetFile.h"

#include <vector>

// The factory presets and the user's, as the browser and the renderer list them. User presets live
// in one folder, a subfolder per category (a file directly in the folder has no category). The
// folder is "Korrand/Dunmo/Presets" in the user's documents folder (on Linux the XDG documents
// folder, or ~/Documents), unless DUNMO_PRESET_FOLDER names another, which the tests use so as
// never to touch a real home.
class DunmoPresetLibrary
{
public:
    static constexpr const char* folderVariable = "DUNMO_PRESET_FOLDER";

    static juce::File defaultFolder();

    explicit DunmoPresetLibrary (juce::File userFolder = defaultFolder());

    const juce::File& getFolder() const noexcept
    {
        return folder;
    }

    struct Entry
    {
        juce::String name;
        juce::String category;
        bool factory = false;
        // The factory preset's place in DunmoFactoryPresets::all(), or the user's file.
        int factoryIndex = -1;
        juce::File file;

        juce::String key() const;
    };

    // Factory presets first, in their order, then the user's by category and name. Listing reads
    // no file: a damaged one shows up when it is loaded.
    std::vector<Entry> list() const;
    std::vector<Entry> listUser() const;

    // The preset of an entry; a user file is read through DunmoPresetFile.
    DunmoPreset::Result load (const Entry& entry) const;

    // Where a preset of this name and category is kept: characters no file system takes are
    // replaced.
    juce::File fileFor (const juce::String& name, const juce::String& category) const;

    // Saves under the preset's name and category; refuses (alreadyExists) to replace a preset
    // unless told to, so that the editor can ask first.
    DunmoPreset::Result save (const DunmoPreset& preset, bool replace = false) const;
    // A user preset under a new name, in its category; the old file goes once the new one is in.
    DunmoPreset::Result rename (const Entry& entry, const juce::String& newName) const;
    // Deletes a user preset's file (the editor asks first); factory presets cannot be deleted.
    bool remove (const Entry& entry) const;
    // A preset file from elsewhere, checked and copied into the library under its name and
    // category.
    DunmoPreset::Result importFile (const juce::File& file, bool replace = false) const;
    // Any preset to a file of the user's choosing.
    static DunmoPreset::Result exportTo (const DunmoPreset& preset, const juce::File& target);

private:
    juce::File folder;
};
