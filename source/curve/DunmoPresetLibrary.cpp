/*
 * Lists, loads, saves, renames, deletes, imports and exports presets for the browser, putting the
 * built-in factory list together with user files kept in a folder of category subfolders. An Entry
 * holds either an index into DunmoFactoryPresets::all() or a user file, and load() picks the path
 * by the entry's factory flag. User files are handed to DunmoPresetFile, which reads and checks
 * them and writes them whole or not at all. fileFor() turns a name and category into the path that
 * every save, rename and import writes to, so two names that clean to the same file name share one
 * file.
 */
#include "DunmoPresetLibrary.h"

#include "DunmoFactoryPresets.h"

#include <algorithm>

namespace
{
DunmoPreset::Result refused (DunmoPreset::Problem problem, const juce::String& detail = {})
{
    return { std::nullopt, problem, detail };
}

// Dots, spaces and separators at either end would hide the file or leave the folder.
juce::String safeFileName (const juce::String& text)
{
    // After the framework drops illegal characters, dots and spaces are trimmed from both ends; a
    // name such as ".." comes out empty and is saved as "Untitled".
    auto name = juce::File::createLegalFileName (text).trimCharactersAtStart (". ").trimCharactersAtEnd (". ");
    return name.isEmpty() ? juce::String ("Untitled") : name;
}
} // namespace

juce::String DunmoPresetLibrary::Entry::key() const
{
    // The prefix keeps a factory and a user preset of the same category and name apart: category
    // "Pads" and name "Slow" give "user/Pads/Slow", and an uncategorised user file gives
    // "user//Slow".
    return (factory ? "factory/" : "user/") + category + "/" + name;
}

juce::File DunmoPresetLibrary::defaultFolder()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable (folderVariable, {});

    // Only an absolute path is taken; an empty or relative value falls back to the documents
    // location.
    if (overridden.isNotEmpty() && juce::File::isAbsolutePath (overridden))
        return juce::File (overridden);

    // The framework's documents folder is the XDG one on Linux, ~/Documents where XDG names none
    // (or the home itself when neither exists), and Documents on Windows.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Korrand")
        .getChildFile ("Dunmo")
        .getChildFile ("Presets");
}

DunmoPresetLibrary::DunmoPresetLibrary (juce::File userFolder)
    : folder (std::move (userFolder))
{
}

std::vector<DunmoPresetLibrary::Entry> DunmoPresetLibrary::list() const
{
    std::vector<Entry> result;
    const auto& factory = DunmoFactoryPresets::all();

    for (int i = 0; i < (int) factory.size(); ++i)
        result.push_back ({ factory[(size_t) i].name, factory[(size_t) i].category, true, i, {} });

    auto user = listUser();
    result.insert (result.end(), user.begin(), user.end());
    return result;
}

std::vector<DunmoPresetLibrary::Entry> DunmoPresetLibrary::listUser() const
{
    std::vector<Entry> result;

    // A folder that does not exist yet simply gives no user presets.
    if (! folder.isDirectory())
        return result;

    const auto pattern = juce::String ("*") + DunmoPresetFile::extension;

    // One level of categories: deeper folders are not the library's.
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = item.getFile();

        // A subfolder's name is the category; only preset files directly inside it are taken, and
        // nothing deeper is searched.
        if (item.isDirectory())
        {
            for (const auto& inner : juce::RangedDirectoryIterator (file, false, pattern, juce::File::findFiles))
                result.push_back ({ inner.getFile().getFileNameWithoutExtension(), file.getFileName(), false, -1, inner.getFile() });
        }
        else if (file.hasFileExtension (DunmoPresetFile::extension))
        {
            // A preset file lying directly in the folder has an empty category.
            result.push_back ({ file.getFileNameWithoutExtension(), {}, false, -1, file });
        }
    }

    // Sorts by category, then by name, comparing naturally so that "Pad 2" comes before "Pad 10".
    std::sort (result.begin(), result.end(), [] (const Entry& a, const Entry& b)
               {
                   const auto byCategory = a.category.compareNatural (b.category);
                   return byCategory != 0 ? byCategory < 0 : a.name.compareNatural (b.name) < 0; });
    return result;
}

DunmoPreset::Result DunmoPresetLibrary::load (const Entry& entry) const
{
    if (entry.factory)
    {
        const auto& factory = DunmoFactoryPresets::all();

        // An entry whose index no longer fits the factory list is refused as missing rather than
        // read out of range.
        if (entry.factoryIndex < 0 || entry.factoryIndex >= (int) factory.size())
            return refused (DunmoPreset::Problem::fileMissing);

        return { factory[(size_t) entry.factoryIndex], DunmoPreset::Problem::none, {} };
    }

    auto result = DunmoPresetFile::load (entry.file);

    // The file's place names it in the browser; the loaded preset answers to the same.
    if (result.preset.has_value())
    {
        // Whatever name and category the file holds, the preset takes the ones its file name and
        // folder give it.
        result.preset->name = entry.name;
        result.preset->category = entry.category;
    }

    return result;
}

juce::File DunmoPresetLibrary::fileFor (const juce::String& name, const juce::String& category) const
{
    // A blank or whitespace-only category puts the file in the top folder: name "Slow" and
    // category "  " give Presets/Slow.dunmopreset.
    const auto base = category.trim().isEmpty() ? folder : folder.getChildFile (safeFileName (category));
    return base.getChildFile (safeFileName (name) + DunmoPresetFile::extension);
}

DunmoPreset::Result DunmoPresetLibrary::save (const DunmoPreset& preset, bool replace) const
{
    const auto target = fileFor (preset.name, preset.category);

    // target.exists() also counts a folder of that name; the reported detail is the file name, so
    // the editor can ask and call again with replace set.
    if (! replace && target.exists())
        return refused (DunmoPreset::Problem::alreadyExists, target.getFileNameWithoutExtension());

    return DunmoPresetFile::save (preset, target);
}

DunmoPreset::Result DunmoPresetLibrary::rename (const Entry& entry, const juce::String& newName) const
{
    if (entry.factory)
        return refused (DunmoPreset::Problem::cannotReplace, "factory preset");

    // Loading first means a damaged file refuses the rename with its own problem and stays where
    // it is.
    auto loaded = load (entry);

    if (! loaded.preset.has_value())
        return loaded;

    auto preset = std::move (*loaded.preset);
    // The category is kept from the entry, because load() has set it from the file's folder.
    preset.name = newName.trim().substring (0, DunmoPreset::maxLabelLength);
    const auto target = fileFor (preset.name, preset.category);

    // A new name that only changes case is the same file on some file systems.
    if (target != entry.file && target.exists() && ! target.getFullPathName().equalsIgnoreCase (entry.file.getFullPathName()))
        return refused (DunmoPreset::Problem::alreadyExists, target.getFileNameWithoutExtension());

    // The new file is written before the old one is deleted, so a failed save leaves the old
    // preset in place.
    auto saved = DunmoPresetFile::save (preset, target);

    if (saved.problem == DunmoPreset::Problem::none && target.getFullPathName() != entry.file.getFullPathName())
        (void) entry.file.deleteFile();

    return saved;
}

bool DunmoPresetLibrary::remove (const Entry& entry) const
{
    // Gives false for a factory preset, a file that is already gone, or a delete that fails.
    return ! entry.factory && entry.file.existsAsFile() && entry.file.deleteFile();
}

DunmoPreset::Result DunmoPresetLibrary::importFile (const juce::File& file, bool replace) const
{
    // A preset without a name takes the imported file's name here; it is then saved under the
    // library's path, so an existing preset of that name refuses the import unless replace is set.
    auto loaded = DunmoPresetFile::load (file);

    if (! loaded.preset.has_value())
        return loaded;

    return save (*loaded.preset, replace);
}

DunmoPreset::Result DunmoPresetLibrary::exportTo (const DunmoPreset& preset, const juce::File& target)
{
    // Writes wherever the target points, outside the library, and replaces an existing file
    // without asking.
    return DunmoPresetFile::save (preset, target);
}
