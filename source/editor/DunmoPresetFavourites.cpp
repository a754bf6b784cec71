/*
 * Keeps the set of favourite keys in lines of the shared settings file. The constructor merges
 * every line that starts with the prefix; the keys on each are pipe-separated and URL-escaped.
 * toggle() flips one key and rewrites the file. The rewrite keeps all other non-empty lines and
 * puts a single prefix line last, so several prefix lines on disk collapse into one.
 */
#include "DunmoPresetFavourites.h"

DunmoPresetFavourites::DunmoPresetFavourites (juce::File settingsFile)
    : file (std::move (settingsFile))
{
    juce::StringArray lines;
    // A missing file, or one of 1 MB or more, is not read, and the set starts empty.
    if (file.existsAsFile() && file.getSize() < 1024 * 1024)
        lines.addLines (file.loadFileAsString());

    for (const auto& line : lines)
    {
        if (! line.startsWith (linePrefix))
            continue;

        juce::StringArray escaped;
        escaped.addTokens (line.fromFirstOccurrenceOf (linePrefix, false, false), "|", "");
        for (const auto& key : escaped)
            if (key.isNotEmpty())
                keys.insert (juce::URL::removeEscapeChars (key));
    }
}

bool DunmoPresetFavourites::contains (const juce::String& key) const
{
    return keys.count (key) > 0;
}

void DunmoPresetFavourites::toggle (const juce::String& key)
{
    // erase returns how many keys it removed, so 0 means the key was absent and is now added; one
    // call decides both directions.
    if (keys.erase (key) == 0)
        keys.insert (key);

    write();
}

void DunmoPresetFavourites::write() const
{
    juce::StringArray lines;
    if (file.existsAsFile())
        lines.addLines (file.loadFileAsString());

    // Every other setting in the file stays as it was.
    juce::StringArray kept;
    for (const auto& line : lines)
        if (! line.startsWith (linePrefix) && line.isNotEmpty())
            kept.add (line);

    juce::StringArray escaped;
    for (const auto& key : keys)
        escaped.add (juce::URL::addEscapeChars (key, true));
    kept.add (linePrefix + escaped.joinIntoString ("|"));

    (void) file.getParentDirectory().createDirectory();
    (void) file.replaceWithText (kept.joinIntoString ("\n") + "\n");
}
