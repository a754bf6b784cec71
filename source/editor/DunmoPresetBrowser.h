#pragma once

#include "curve/DunmoPresetLibrary.h"
#include "editor/DunmoPresetFavourites.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The preset list the bar opens: a search field that filters by name as the user types, a choice of
// category (all, favourites, then the factory's and the user's categories apart), and the list. The
// keyboard works throughout: typing filters, Up and Down move in the list from the search field,
// Return loads, and F (or a click on the star) marks a favourite.
class DunmoPresetBrowser : public juce::Component,
                           private juce::ListBoxModel,
                           private juce::KeyListener
{
public:
    DunmoPresetBrowser (std::vector<DunmoPresetLibrary::Entry> entries, DunmoPresetFavourites& favourites,
                        const juce::String& currentKey, int language);

    // The entry the user picked (Return, or a double click).
    std::function<void (const DunmoPresetLibrary::Entry&)> onChosen;

    // The shown entries, after the search and the category.
    const std::vector<DunmoPresetLibrary::Entry>& getShown() const noexcept
    {
        return shown;
    }
    void setSearchText (const juce::String& text);
    void setCategoryChoice (int itemId);
    juce::ComboBox& getCategoryBox() noexcept
    {
        return categoryBox;
    }
    juce::TextEditor& getSearchField() noexcept
    {
        return search;
    }

    void resized() override;
    void paint (juce::Graphics& g) override;
    using juce::Component::keyPressed;

    static constexpr int allItem = 1;
    static constexpr int favouritesItem = 2;
    static constexpr int firstCategoryItem = 10;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    void filter();
    void choose (int row);

    std::vector<DunmoPresetLibrary::Entry> entries;
    std::vector<DunmoPresetLibrary::Entry> shown;
    // Category choices after the first two: (factory?, name).
    std::vector<std::pair<bool, juce::String>> categories;
    DunmoPresetFavourites& favourites;
    juce::String currentKey;
    int language;

    juce::TextEditor search;
    juce::ComboBox categoryBox;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoPresetBrowser)
};
