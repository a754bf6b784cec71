#pragma once

#include "core/VelmoDunmoProcessor.h"
#include "curve/DunmoPresetLibrary.h"
#include "editor/DunmoPresetBrowser.h"
#include "editor/DunmoPresetFavourites.h"
#include "editor/VelmoTooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The header's preset row: previous and next, the loaded preset's name (a "*" marks a setting
// changed since it was loaded or saved; a click opens the browser), a menu of what can be done
// with presets (save, save as, rename, delete, import, export, init), and the A/B compare with
// its copy. Questions (replace? delete?) and refusals come as the framework's alert windows.
class DunmoPresetBar : public juce::Component
{
public:
    DunmoPresetBar (VelmoDunmoProcessor&, VelmoTooltips&);
    ~DunmoPresetBar() override;

    std::vector<juce::Component*> focusOrder();
    // A tick of the window's timer: the name, the changed mark and the A/B side follow the
    // processor. Comparing the setting costs a copy of the curves, so it runs on every few ticks.
    void refresh();
    void resized() override;

    // What the buttons and the menu do, callable from the tests.
    bool load (const DunmoPresetLibrary::Entry& entry);
    void step (int direction);
    void init();
    // Saves the live setting under a name and category; asks before replacing unless `replace`.
    void saveAs (const juce::String& name, const juce::String& category, bool replace = false);
    void switchSide();
    void copyToOtherSide();
    bool isChanged() const noexcept
    {
        return changed;
    }
    juce::String shownName() const
    {
        return nameButton.getButtonText();
    }
    DunmoPresetBrowser* getBrowser() const noexcept
    {
        return browser.getComponent();
    }
    void openBrowser();

    // The library the bar works on; the tests point it at a folder of their own.
    void setLibrary (const DunmoPresetLibrary& newLibrary);
    // Off in the tests: nothing opens a window, a question is answered no, and a name is not asked.
    bool showDialogs = true;
    // The last refusal or question, as shown.
    juce::String getLastMessage() const
    {
        return lastMessage;
    }

    enum MenuItem
    {
        saveItem = 1,
        saveAsItem,
        renameItem,
        deleteItem,
        importItem,
        exportItem,
        initItem
    };
    void perform (int menuItem);

private:
    juce::String text (const char* english, const char* spanish) const;
    void tell (const juce::String& message);
    void ask (const juce::String& question, const juce::String& yes, std::function<void()> onYes);
    void askForName (const juce::String& title, const juce::String& name, const juce::String& category, bool withCategory,
                     std::function<void (const juce::String&, const juce::String&)> onOk);
    std::optional<DunmoPresetLibrary::Entry> loadedEntry() const;
    void showMenu();
    void updateLabels();

    VelmoDunmoProcessor& processorRef;
    VelmoTooltips& tooltips;
    DunmoPresetLibrary library;
    DunmoPresetFavourites favourites;

    juce::TextButton previousButton { "<" }, nextButton { ">" }, nameButton, menuButton, sideButton, copyButton;
    juce::Component::SafePointer<DunmoPresetBrowser> browser;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String lastMessage;
    bool changed = false;
    int ticks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoPresetBar)
};
