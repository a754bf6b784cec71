#include "VelmoTooltips.h"

namespace
{
constexpr int tipDelayMs = 450;
const char* const spanishKey = "tooltips=es";
} // namespace

VelmoTooltips::VelmoTooltips (juce::Component& parent)
    : tipWindow (&parent, tipDelayMs)
    , language (readLanguage())
{
    languageSwitch.displayedLanguage = 0;
    // The switch only mirrors `language`; a click must not flip its own toggle state.
    languageSwitch.setClickingTogglesState (false);

    if (languageSwitch.displayedLanguage != language)
    {
        languageSwitch.displayedLanguage = language;
        languageSwitch.repaint();
    }

    languageSwitch.onClick = [this]
    { toggleLanguage(); };

    add (languageSwitch,
         "Language of these hover tips: English / Spanish",
         juce::String::fromUTF8 ("Idioma de estos textos de ayuda: inglés / español"));
}

juce::File VelmoTooltips::settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("korrand")
        .getChildFile ("suite-settings.txt");
}

int VelmoTooltips::readLanguage()
{
    const auto file = settingsFile();

    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return 0;

    return file.loadFileAsString().contains (spanishKey) ? 1 : 0;
}

void VelmoTooltips::saveLanguage (int lang)
{
    const auto file = settingsFile();
    // A failed write only means the choice is not remembered; the switch has already changed.
    (void) file.getParentDirectory().createDirectory();
    // The file holds other settings too (the preset favourites): only this line is replaced.
    juce::StringArray lines;
    if (file.existsAsFile())
        lines.addLines (file.loadFileAsString());
    juce::StringArray kept { lang == 1 ? "tooltips=es" : "tooltips=en" };
    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith ("tooltips="))
            kept.add (line);
    (void) file.replaceWithText (kept.joinIntoString ("\n") + "\n");
}

void VelmoTooltips::applyEntry (const TipEntry& entry) const
{
    entry.apply (language == 1 ? entry.spanish : entry.english);
}

void VelmoTooltips::toggleLanguage()
{
    language = language == 0 ? 1 : 0;
    saveLanguage (language);

    if (languageSwitch.displayedLanguage != language)
    {
        languageSwitch.displayedLanguage = language;
        languageSwitch.repaint();
    }

    for (const auto& entry : entries)
        applyEntry (entry);
}
