/*
 * Presents a fixed list of library entries as a searchable, category-filtered list. filter()
 * rebuilds `shown` from the search words and the combo's item id, and the list model methods paint
 * and count rows from `shown` only. A double click or Return passes the row's entry to onChosen. A
 * click in the star column or the F key toggles the row's key in the shared favourites object,
 * which writes it at once. Combo item ids from firstCategoryItem upward index `categories`, which
 * the constructor fills.
 */
#include "DunmoPresetBrowser.h"

#include "look/Palette.h"

namespace
{
// A language of 1 picks the Spanish text and any other value picks English. The Spanish literals
// carry accented letters, so they are read as UTF-8.
juce::String text (int language, const char* english, const char* spanish)
{
    return language == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
}

// Width of the column at each row's left edge: a click left of it toggles the favourite, and the
// name is drawn starting from it.
constexpr int starWidth = 24;
} // namespace

DunmoPresetBrowser::DunmoPresetBrowser (std::vector<DunmoPresetLibrary::Entry> all, DunmoPresetFavourites& f,
                                        const juce::String& current, int lang)
    : entries (std::move (all)),
      favourites (f),
      currentKey (current),
      language (lang)
{
    search.setTextToShowWhenEmpty (text (language, "Search by name", "Buscar por nombre"), Palette::muted);
    search.setTitle (text (language, "Search presets", "Buscar presets"));
    search.onTextChange = [this]
    { filter(); };
    // Return in the search field loads the selected row, so the user can type and load without
    // moving focus to the list.
    search.onReturnKey = [this]
    { choose (list.getSelectedRow()); };
    // Listening to the search field as well as the list lets Up and Down move the list's selection
    // while typing.
    search.addKeyListener (this);
    addAndMakeVisible (search);

    categoryBox.setTitle (text (language, "Category", "Categoría"));
    categoryBox.addItem (text (language, "All presets", "Todos los presets"), allItem);
    categoryBox.addItem (text (language, "Favourites", "Favoritos"), favouritesItem);

    // Two passes, factory first and then user, so each group sits under its own heading. Within a
    // pass, categories keep the entries' order and are deduplicated by the (factory, category)
    // pair. An item's id is firstCategoryItem plus its index, so the third distinct pair gets id
    // 12. A name used by both sides becomes two items.
    for (const auto factory : { true, false })
    {
        categoryBox.addSectionHeading (factory ? text (language, "Factory", "De fábrica") : text (language, "User", "Del usuario"));
        for (const auto& entry : entries)
        {
            const auto choice = std::make_pair (factory, entry.category);
            if (entry.factory == factory && std::find (categories.begin(), categories.end(), choice) == categories.end())
            {
                categories.push_back (choice);
                // The user suffix keeps a category name that both sides use from looking like the
                // same item twice.
                categoryBox.addItem ((entry.category.isEmpty() ? text (language, "(no category)", "(sin categoría)") : entry.category) + (factory ? "" : text (language, " (user)", " (usuario)")),
                                     firstCategoryItem + (int) categories.size() - 1);
            }
        }
    }

    // Sets the combo quietly; the explicit filter() at the end of the constructor does the first
    // fill.
    categoryBox.setSelectedId (allItem, juce::dontSendNotification);
    categoryBox.onChange = [this]
    { filter(); };
    addAndMakeVisible (categoryBox);

    list.setModel (this);
    list.setTitle (text (language, "Presets", "Presets"));
    list.setRowHeight (22);
    list.addKeyListener (this);
    addAndMakeVisible (list);

    // Must follow setModel, because updateContent inside filter() reads row counts from this
    // model.
    filter();
    setSize (360, 420);
}

void DunmoPresetBrowser::setSearchText (const juce::String& newText)
{
    // The field tells of a change only later, from the message loop; the list follows at once.
    search.setText (newText, false);
    filter();
}

void DunmoPresetBrowser::setCategoryChoice (int itemId)
{
    // The synchronous notification runs onChange, and so filter(), before returning, so getShown()
    // reflects the new category straight away.
    categoryBox.setSelectedId (itemId, juce::sendNotificationSync);
}

void DunmoPresetBrowser::filter()
{
    // Every space-separated word must occur somewhere in the name, ignoring case: "dark bass"
    // matches "Deep Bass Dark". An empty search gives no words, so every entry passes. Empty
    // tokens from double spaces are skipped below.
    const auto words = juce::StringArray::fromTokens (search.getText(), " ", "");
    const auto choice = categoryBox.getSelectedId();
    shown.clear();

    for (const auto& entry : entries)
    {
        auto matches = true;
        for (const auto& word : words)
            matches = matches && (word.isEmpty() || entry.name.containsIgnoreCase (word));

        // The all-presets id, and any id in neither range, adds no condition beyond the search.
        if (choice == favouritesItem)
            matches = matches && favourites.contains (entry.key());
        else if (choice >= firstCategoryItem && choice - firstCategoryItem < (int) categories.size())
            matches = matches && categories[(size_t) (choice - firstCategoryItem)] == std::make_pair (entry.factory, entry.category);

        if (matches)
            shown.push_back (entry);
    }

    // Refreshes the row count before selecting, so the selection refers to the new `shown`.
    list.updateContent();
    // The selection falls back to row 0 when the current preset is filtered out. If several shown
    // entries share the current key, the last one wins.
    auto selected = 0;
    for (int i = 0; i < (int) shown.size(); ++i)
        if (shown[(size_t) i].key() == currentKey)
            selected = i;
    list.selectRow (selected);
    list.repaint();
}

void DunmoPresetBrowser::choose (int row)
{
    // A row of -1 (no selection), a row past the end, or an unset callback does nothing.
    if (row >= 0 && row < (int) shown.size() && onChosen)
        onChosen (shown[(size_t) row]);
}

int DunmoPresetBrowser::getNumRows()
{
    return (int) shown.size();
}

void DunmoPresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) shown.size())
        return;

    const auto& entry = shown[(size_t) row];
    if (selected)
        g.fillAll (Palette::hot.withAlpha (0.35f));

    g.setColour (favourites.contains (entry.key()) ? Palette::hot : Palette::muted);
    g.setFont (juce::Font ((float) height * 0.7f));
    // The glyph depends on whether the key is a favourite, matching the colour chosen just above.
    g.drawText (juce::String::fromUTF8 (favourites.contains (entry.key()) ? "\xe2\x98\x85" : "\xe2\x98\x86"), 0, 0, starWidth, height, juce::Justification::centred);

    g.setColour (Palette::text);
    g.setFont (juce::Font ((float) height * 0.6f));
    // The name gets the space between the star column and a 130-pixel strip on the right. At width
    // 344 it spans x 24 to 214, and the side and category text sits from 216 to 340.
    g.drawText (entry.name, starWidth, 0, width - starWidth - 130, height, juce::Justification::centredLeft, true);
    g.setColour (Palette::muted);
    g.drawText ((entry.factory ? text (language, "Factory", "Fábrica") : text (language, "User", "Usuario")) + " / " + entry.category,
                width - 128, 0, 124, height, juce::Justification::centredRight, true);
}

void DunmoPresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // Only clicks inside the star column toggle the mark; a click elsewhere just selects the row.
    if (row >= 0 && row < (int) shown.size() && event.x < starWidth)
    {
        favourites.toggle (shown[(size_t) row].key());
        list.repaintRow (row);
    }
}

void DunmoPresetBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    choose (row);
}

void DunmoPresetBrowser::returnKeyPressed (int row)
{
    choose (row);
}

bool DunmoPresetBrowser::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    const auto row = list.getSelectedRow();

    if (key == juce::KeyPress::downKey || key == juce::KeyPress::upKey)
    {
        // The new row is clamped to the shown range. Down from no selection (-1) gives 0, Up on
        // row 0 stays at 0, and an empty list stays at 0.
        const auto next = juce::jlimit (0, juce::jmax (0, (int) shown.size() - 1), row + (key == juce::KeyPress::downKey ? 1 : -1));
        list.selectRow (next);
        return true;
    }

    // In the list F marks; in the search field it is a letter.
    if (origin != &search && juce::CharacterFunctions::toLowerCase (key.getTextCharacter()) == 'f' && row >= 0 && row < (int) shown.size())
    {
        favourites.toggle (shown[(size_t) row].key());
        list.repaintRow (row);
        return true;
    }

    // Any other key passes on, so the search field still receives typing.
    return false;
}

void DunmoPresetBrowser::resized()
{
    // Top row, 26 pixels tall: the 150-wide combo on the right, a 6-pixel gap, and the search
    // field in the rest. The list fills what remains below a 6-pixel gap.
    auto area = getLocalBounds().reduced (8);
    auto top = area.removeFromTop (26);
    categoryBox.setBounds (top.removeFromRight (150));
    top.removeFromRight (6);
    search.setBounds (top);
    area.removeFromTop (6);
    list.setBounds (area);
}

void DunmoPresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (Palette::well);
}
