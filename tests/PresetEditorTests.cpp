// The header's preset bar and its browser, driven as the window drives them.
#include "EditorTestSupport.h"
#include "core/ParamIDs.h"
#include "curve/DunmoFactoryPresets.h"

using editortest::EditorTest;
using editortest::TemporaryHome;

namespace
{
// Each call makes a new folder under the test home, named with a random 64-bit number in hex. Each
// library therefore starts empty and never sees another test's files.
juce::File makeLibraryFolder()
{
    auto folder = TemporaryHome::home.getChildFile ("library-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    return folder;
}

// Calls refresh eight times. The tests call this after a change and before they read isChanged or
// the shown name.
void tick (DunmoPresetBar& bar)
{
    for (int i = 0; i < 8; ++i)
        bar.refresh();
}
} // namespace

TEST_F (EditorTest, PresetBarLoadsStepsMarksChangesAndSaves)
{
    // With no preset loaded, step(1) shows the first factory preset and step(-1) from there wraps
    // to the last. Two more forward steps wrap to the first again and then reach factory[1], whose
    // rate is 7.
    openEditor();
    auto& bar = access->presetBar();
    // With dialogs off, the test reads the bar's questions and reports through getLastMessage.
    bar.showDialogs = false;
    const DunmoPresetLibrary library (makeLibraryFolder());
    bar.setLibrary (library);

    const auto& factory = DunmoFactoryPresets::all();
    bar.step (1);
    EXPECT_EQ (bar.shownName(), factory.front().name);
    bar.step (-1);
    EXPECT_EQ (bar.shownName(), factory.back().name);
    bar.step (1);
    bar.step (1);
    EXPECT_EQ (bar.shownName(), factory[1].name);
    EXPECT_FLOAT_EQ (processor.getParameterState().getRawParameterValue (ParamIDs::rate)->load(), 7.0f);

    // A change marks the name; saving takes the mark away.
    setParameter (ParamIDs::depth, 25.0f);
    tick (bar);
    EXPECT_TRUE (bar.isChanged());
    EXPECT_TRUE (bar.shownName().endsWith (" *"));

    // Writes the file that library.fileFor names for the name Mine in the category Bass.
    bar.saveAs ("Mine", "Bass");
    const auto file = library.fileFor ("Mine", "Bass");
    ASSERT_TRUE (file.existsAsFile());
    // Looking at another slot changes no sound.
    processor.getCurveSlots().setEditedSlot (3);
    tick (bar);
    EXPECT_FALSE (bar.isChanged());
    EXPECT_EQ (bar.shownName(), "Mine");

    // Saving over it asks first, and nothing is written until the answer.
    const auto before = file.loadFileAsString();
    setParameter (ParamIDs::depth, 75.0f);
    bar.saveAs ("Mine", "Bass");
    EXPECT_TRUE (bar.getLastMessage().contains ("Replace")) << bar.getLastMessage();
    EXPECT_EQ (file.loadFileAsString(), before);

    // A damaged user file is reported by name and stepped over.
    library.fileFor ("Nnn damaged", "Bass").replaceWithText ("<DUNMOPRESET");
    // From Mine, the next step meets the damaged file, reports it by name and moves on. The bar
    // ends on the first factory preset, so nothing after the damaged file is listed here.
    bar.step (1);
    EXPECT_TRUE (bar.getLastMessage().contains ("Nnn damaged")) << bar.getLastMessage();
    EXPECT_EQ (bar.shownName(), factory.front().name);

    // Init: the defaults, with Bypass left as it was.
    setParameter (ParamIDs::bypass, 1.0f);
    bar.init();
    EXPECT_EQ (bar.shownName(), "Init");
    EXPECT_FLOAT_EQ (processor.getParameterState().getRawParameterValue (ParamIDs::rate)->load(), 4.0f);
    EXPECT_FLOAT_EQ (processor.getParameterState().getRawParameterValue (ParamIDs::bypass)->load(), 1.0f);
}

TEST_F (EditorTest, PresetBarComparesTwoSettings)
{
    openEditor();
    auto& bar = access->presetBar();
    bar.showDialogs = false;

    // copyToOtherSide puts depth 50 on side B, and the first switch makes B active, where depth is
    // set to 20. Each later switch brings back that side's depth: 0.5 on A, then 0.2 on B. After
    // three switches, side 1 is active.
    setParameter (ParamIDs::depth, 50.0f);
    bar.copyToOtherSide();
    bar.switchSide();
    setParameter (ParamIDs::depth, 20.0f);
    bar.switchSide();
    EXPECT_NEAR (processor.getParameterState().getParameter (ParamIDs::depth)->getValue(), 0.5f, 1.0e-6f);
    bar.switchSide();
    EXPECT_NEAR (processor.getParameterState().getParameter (ParamIDs::depth)->getValue(), 0.2f, 1.0e-6f);
    EXPECT_EQ (processor.getPresetSession().getActiveSide(), 1);
}

TEST_F (EditorTest, PresetBrowserFiltersAsTypedAndKeepsFavouritesBesideOtherSettings)
{
    // The settings file starts with a tooltips line. Favourites are written into the same file,
    // and the end of the test checks that this line survives.
    const auto settings = VelmoTooltips::settingsFile();
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("tooltips=es\n");

    DunmoPresetFavourites favourites (settings);
    const DunmoPresetLibrary library (makeLibraryFolder());
    DunmoPreset mine;
    mine.name = "My Gate";
    mine.category = "Mine";
    library.save (mine);

    DunmoPresetBrowser browser (library.list(), favourites, {}, 0);
    // Lists every factory preset plus the one user preset saved above.
    EXPECT_EQ (browser.getShown().size(), DunmoFactoryPresets::all().size() + 1);

    // Every shown name must contain gate in any case and 1/16 exactly as written.
    browser.setSearchText ("GATE 1/16");
    ASSERT_FALSE (browser.getShown().empty());
    for (const auto& entry : browser.getShown())
        EXPECT_TRUE (entry.name.containsIgnoreCase ("gate") && entry.name.contains ("1/16")) << entry.name;

    browser.setSearchText ("gate");
    const auto first = browser.getShown().front();
    // Marks the first gate preset by its key. With the search cleared and the favourites item
    // chosen, it is the only entry shown.
    favourites.toggle (first.key());
    browser.setSearchText ("");
    browser.setCategoryChoice (DunmoPresetBrowser::favouritesItem);
    ASSERT_EQ (browser.getShown().size(), 1u);
    EXPECT_EQ (browser.getShown().front().key(), first.key());

    // The user's category is listed apart from the factory's.
    auto& box = browser.getCategoryBox();
    // Finds the item whose text starts with Mine and takes its id. 0 remains only if no such item
    // exists, which the assertion catches.
    auto userItem = 0;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i).startsWith ("Mine"))
            userItem = box.getItemId (i);
    ASSERT_NE (userItem, 0);
    browser.setCategoryChoice (userItem);
    ASSERT_EQ (browser.getShown().size(), 1u);
    EXPECT_FALSE (browser.getShown().front().factory);

    // Kept for the next window, with the language line left in place.
    EXPECT_TRUE (DunmoPresetFavourites (settings).contains (first.key()));
    EXPECT_TRUE (settings.loadFileAsString().contains ("tooltips=es"));
}
