#pragma once

#include "look/VelmoLangSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Hover tips in English and Spanish for every control of the editor, the EN/ES switch that picks the
// language, and the one-line settings file that remembers the choice for the next editor opened.
class VelmoTooltips
{
public:
    explicit VelmoTooltips (juce::Component& parent);

    // Any control with setTooltip can be registered. An empty Spanish text falls back to the English.
    template <typename Control>
    void add (Control& control, const juce::String& english, const juce::String& spanish)
    {
        entries.push_back ({[&control] (const juce::String& text)
                            { control.setTooltip (text); },
                            english,
                            spanish.isEmpty() ? english : spanish});
        applyEntry (entries.back());
    }

    int getLanguage() const noexcept
    {
        return language;
    }

    static juce::File settingsFile();
    static void saveLanguage (int lang);

private:
    struct TipEntry
    {
        std::function<void (const juce::String&)> apply;
        juce::String english;
        juce::String spanish;
    };

    static int readLanguage();
    void applyEntry (const TipEntry& entry) const;
    void toggleLanguage();

    juce::TooltipWindow tipWindow;
    int language = 0;

public:
    // Declared here, between the private members, because the switch is built from `language`.
    VelmoLangSwitch languageSwitch{"language"};

private:
    std::vector<TipEntry> entries;

    JUCE_DECLARE_NON_COPYABLE (VelmoTooltips)
};
