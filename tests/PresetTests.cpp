// Whole-setting presets: their text and files, applying them to an instance, the factory set and
// the user's library.
#include "SavedStateRender.h"
#include "curve/DunmoFactoryPresets.h"
#include "curve/DunmoPresetLibrary.h"
#include "curve/FactoryCurves.h"
#include "editor/DunmoCurveActions.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using Problem = DunmoPreset::Problem;

// Dereferences the parameter without a check, so id must name a registered parameter.
juce::RangedAudioParameter& parameter (VelmoDunmoProcessor& processor, const juce::String& id)
{
    return *processor.getParameterState().getParameter (id);
}

// Reads the current value in plain units through the parameter's range, so tests compare hertz or
// percent rather than 0..1.
float plainValue (VelmoDunmoProcessor& processor, const juce::String& id)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getValue());
}

// Converts a plain value to 0..1 and sets it through setValueNotifyingHost, so the processor's
// listeners are told as they would be for a host edit.
void setPlain (VelmoDunmoProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// A four-point curve whose first level is floor, so curves built with different floors differ. The
// segments mix the pulse, sine and hold shapes.
DunmoCurve shapedCurve (float floor)
{
    return DunmoCurve ({ { 0.0f, floor, 0.2f, DunmoSegmentShape::pulse, 5 },
                         { 0.4f, 0.7f, -0.3f, DunmoSegmentShape::sine, 3 },
                         { 0.7f, 1.0f, 0.0f, DunmoSegmentShape::hold, 1 },
                         { 1.0f, 1.0f, 0.0f } });
}

// An instance moved away from every default: parameters, all eight curves and the edited slot.
void changeEverything (VelmoDunmoProcessor& processor)
{
    // Five parameters move off their defaults: rate 7 (default 4), depth 62.5 (100), crossover 222
    // (150), stereoMode 2 (0) and lookahead 4.5 (0).
    setPlain (processor, ParamIDs::rate, 7.0f);
    setPlain (processor, ParamIDs::depth, 62.5f);
    setPlain (processor, ParamIDs::crossover, 222.0f);
    setPlain (processor, ParamIDs::stereoMode, 2.0f);
    setPlain (processor, ParamIDs::lookahead, 4.5f);
    // Slot n gets floor n / 10, so the eight curves differ from each other, and each is stored
    // with customPresetIndex.
    for (int slot = 0; slot < DunmoCurveSlots::slotCount; ++slot)
        processor.getCurveSlots().setCurve (slot, shapedCurve ((float) slot / 10.0f), customPresetIndex);
    processor.getCurveSlots().setEditedSlot (5);
}

// Wraps body in a DUNMOPRESET root after the XML declaration, with version 1 unless another is
// given and a fixed name and category. Used to build preset texts by hand.
juce::String presetText (const juce::String& body, const juce::String& version = "1")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DUNMOPRESET version=\"" + version + "\" name=\"Hostile\" category=\"Test\">" + body + "</DUNMOPRESET>";
}

// The parameters' gesture calls, as a host sees them.
struct GestureCounter : juce::AudioProcessorListener
{
    // A set, so a parameter that changes several times still counts once.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changed.insert (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        ++begins;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
    {
        ++ends;
    }

    // changed holds parameter indexes; begins and ends count gesture calls. The tests expect one
    // begin and one end for each changed parameter.
    std::set<int> changed;
    int begins = 0;
    int ends = 0;
};
} // namespace

//==============================================================================
TEST (Preset, RoundTripsThroughTextAndFile)
{
    VelmoDunmoProcessor source;
    changeEverything (source);
    // The name, author and notes set below contain quotes, non-ASCII letters, angle brackets, an
    // ampersand and a newline, and each must survive a save to file and a load back.
    auto preset = DunmoPreset::capture (source.getParameterState(), source.getCurveSlots());
    preset.name = "Wobble \"ñandú\" <1>";
    preset.category = "Mine";
    preset.author = "Someone";
    preset.notes = "Two lines,\nwith & and <markup>.";

    // Bypass is left out of the captured parameters, so a preset never carries it.
    EXPECT_EQ (preset.parameters.count (ParamIDs::bypass), 0u);

    TemporaryFolder temporary;
    const auto file = temporary.folder.getChildFile ("a.dunmopreset");
    ASSERT_EQ (DunmoPresetFile::save (preset, file).problem, Problem::none);
    const auto loaded = DunmoPresetFile::load (file);
    ASSERT_TRUE (loaded.preset.has_value()) << DunmoPreset::describe (loaded.problem, loaded.detail);

    EXPECT_EQ (loaded.preset->name, preset.name);
    EXPECT_EQ (loaded.preset->category, preset.category);
    EXPECT_EQ (loaded.preset->author, preset.author);
    EXPECT_EQ (loaded.preset->notes, preset.notes);
    EXPECT_EQ (loaded.preset->editedSlot, 5);
    EXPECT_TRUE (loaded.preset->sameSetting (preset, source.getParameterState()));

    // Applied to a fresh instance, it plays what the first one played.
    VelmoDunmoProcessor target;
    // Applying the loaded preset to a default instance and capturing again must give the original
    // setting, and each slot's points must equal the source's exactly.
    loaded.preset->applyTo (target.getParameterState(), target.getCurveSlots());
    EXPECT_TRUE (DunmoPreset::capture (target.getParameterState(), target.getCurveSlots()).sameSetting (preset, target.getParameterState()));
    for (int slot = 0; slot < DunmoCurveSlots::slotCount; ++slot)
        EXPECT_EQ (target.getCurveSlots().getCurve (slot).points, source.getCurveSlots().getCurve (slot).points) << slot;
    EXPECT_FLOAT_EQ (plainValue (target, ParamIDs::crossover), 222.0f);
}

TEST (Preset, HostileTextIsRefusedOrReadSafely)
{
    // Two mebibytes of spaces. They become the body of a file that load refuses as too large.
    const juce::String big (std::string (2 * 1024 * 1024, ' ').c_str());

    struct Case
    {
        const char* what;
        juce::String text;
        Problem problem;
    };

    // Each text comes with the problem fromText must report. Document types, processing
    // instructions, 40 extra levels of nesting and an overlong exponent all give notXml. An
    // unknown id, a nan value, an edited slot of 99, a curve slot of 12 and an unknown element
    // still read.
    const Case cases[] = {
        { "empty", "", Problem::notXml },
        { "not XML", "hello", Problem::notXml },
        { "truncated", presetText ("<PARAM id=\"rate\" value=\"3\"/>").dropLastCharacters (5), Problem::notXml },
        { "another root", "<PARAMETERS version=\"1\"/>", Problem::notAPreset },
        { "no version", "<DUNMOPRESET name=\"x\"/>", Problem::notAPreset },
        { "newer version", presetText ("", "7"), Problem::newerVersion },
        { "document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><DUNMOPRESET version=\"1\">&a;</DUNMOPRESET>", Problem::notXml },
        { "processing instruction", "<?xml version=\"1.0\"?><?pi x?>text<DUNMOPRESET version=\"1\"/>", Problem::notXml },
        { "deep nesting", presetText (juce::String ("<a>").repeatedString ("<a>", 40) + juce::String ("</a>").repeatedString ("</a>", 40)), Problem::notXml },
        { "overlong exponent", presetText ("<PARAM id=\"rate\" value=\"1e99999999999\"/>"), Problem::notXml },
        { "odd but readable", presetText ("<PARAM id=\"nope\" value=\"3\"/><PARAM id=\"depth\" value=\"nan\"/><SLOTS edited=\"99\"><CURVE slot=\"12\"/><CURVE slot=\"2\"/></SLOTS><JUNK/>"), Problem::none },
    };

    for (const auto& c : cases)
    {
        const auto result = DunmoPreset::fromText (c.text);
        EXPECT_EQ (result.problem, c.problem) << c.what;
        // Any problem other than none must come without a preset, and with a description that is
        // not empty.
        EXPECT_EQ (result.preset.has_value(), c.problem == Problem::none) << c.what;
        EXPECT_TRUE (DunmoPreset::describe (result.problem, result.detail).isNotEmpty() || c.problem == Problem::none) << c.what;
    }

    // The newer file says which version it is.
    EXPECT_TRUE (DunmoPreset::describe (Problem::newerVersion, DunmoPreset::fromText (presetText ("", "7")).detail).contains ("7"));

    // Files: missing, too large, and a file that ends inside a UTF-8 sequence.
    TemporaryFolder temporary;
    const auto huge = temporary.folder.getChildFile ("huge.dunmopreset");
    huge.replaceWithText (presetText (big));
    const auto broken = temporary.folder.getChildFile ("broken.dunmopreset");
    // \xc3 starts a two-byte UTF-8 sequence. With nothing after it, the file ends inside that
    // sequence, and load reports notXml.
    const auto bytes = presetText ("") + "\xc3";
    broken.replaceWithData (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
    // A file that is not there gives fileMissing, before any reading.
    EXPECT_EQ (DunmoPresetFile::load (temporary.folder.getChildFile ("none.dunmopreset")).problem, Problem::fileMissing);
    EXPECT_EQ (DunmoPresetFile::load (huge).problem, Problem::fileTooLarge);
    EXPECT_EQ (DunmoPresetFile::load (broken).problem, Problem::notXml);
}

TEST (Preset, UnknownIdsAreIgnoredMissingOnesTakeDefaultsAndValuesAreClamped)
{
    VelmoDunmoProcessor processor;
    changeEverything (processor);
    setPlain (processor, ParamIDs::bypass, 1.0f);

    // depth 4000 clamps to its top, 100. crossover -7 clamps to its bottom, 40. rate 99 clamps to
    // the last division index. The unknown id is dropped, and mix inf counts as missing.
    const auto read = DunmoPreset::fromText (presetText ("<PARAM id=\"unknownThing\" value=\"5\"/>"
                                                         "<PARAM id=\"depth\" value=\"4000\"/>"
                                                         "<PARAM id=\"crossover\" value=\"-7\"/>"
                                                         "<PARAM id=\"rate\" value=\"99\"/>"
                                                         "<PARAM id=\"bypass\" value=\"0\"/>"
                                                         "<PARAM id=\"mix\" value=\"inf\"/>"));
    ASSERT_TRUE (read.preset.has_value());
    read.preset->applyTo (processor.getParameterState(), processor.getCurveSlots());

    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::depth), 100.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::crossover), 40.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::rate), (float) (rateDivisionCount() - 1));
    // Missing (or not a number): the default.
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::mix), 100.0f);
    // stereoMode and lookahead were 2 and 4.5 from changeEverything. Absent from the preset, they
    // go back to their defaults of 0.
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::stereoMode), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::lookahead), 0.0f);
    // A session's bypass is never a preset's to change.
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::bypass), 1.0f);
    // No slots in the file: every slot as a new instance has it.
    for (int slot = 0; slot < DunmoCurveSlots::slotCount; ++slot)
        EXPECT_EQ (processor.getCurveSlots().getPresetIndex (slot), DunmoPreset().curves[(size_t) slot].presetIndex) << slot;
}

TEST (Preset, ApplyingGoesThroughTheHostAndIsOneCurveUndoStep)
{
    VelmoDunmoProcessor processor;
    // Bypass is on in the target, and the preset comes from an instance with five parameters and
    // every slot changed.
    setPlain (processor, ParamIDs::bypass, 1.0f);
    auto& slots = processor.getCurveSlots();
    const auto before = DunmoPreset::capture (processor.getParameterState(), slots);

    VelmoDunmoProcessor other;
    changeEverything (other);
    const auto preset = DunmoPreset::capture (other.getParameterState(), other.getCurveSlots());

    GestureCounter host;
    processor.addListener (&host);
    preset.applyTo (processor.getParameterState(), slots);
    processor.removeListener (&host);

    EXPECT_TRUE (DunmoPreset::capture (processor.getParameterState(), slots).sameSetting (preset, processor.getParameterState()));
    // Five changes, one for each parameter changeEverything moved. Parameters whose value stays
    // the same get no change and no gesture.
    EXPECT_EQ (host.changed.size(), 5u);
    EXPECT_EQ (host.begins, 5);
    EXPECT_EQ (host.ends, 5);
    EXPECT_EQ (host.changed.count (parameter (processor, ParamIDs::bypass).getParameterIndex()), 0u);
    EXPECT_FLOAT_EQ (plainValue (processor, ParamIDs::bypass), 1.0f);

    // One undo takes every slot and the edited slot back; one redo brings the preset again.
    DunmoCurveActions actions (slots, {}, {}, {});
    // The whole application of the preset is one undo step. After one undo nothing is left to
    // undo, each slot has its earlier points back, and so does the edited slot.
    ASSERT_TRUE (actions.undo());
    EXPECT_FALSE (slots.canUndo());
    for (int slot = 0; slot < DunmoCurveSlots::slotCount; ++slot)
        EXPECT_EQ (slots.getCurve (slot).points, before.curves[(size_t) slot].curve.points) << slot;
    EXPECT_EQ (slots.getEditedSlot(), before.editedSlot);

    // One redo brings back every slot of the preset.
    ASSERT_TRUE (actions.redo());
    for (int slot = 0; slot < DunmoCurveSlots::slotCount; ++slot)
        EXPECT_EQ (slots.getCurve (slot).points, preset.curves[(size_t) slot].curve.points) << slot;
}

//==============================================================================
TEST (FactoryPresets, AreManyUniqueAndReadLikeUserFiles)
{
    const auto& presets = DunmoFactoryPresets::all();
    // Every row of the table came through the reader: a row it refused would be missing.
    EXPECT_GE (presets.size(), 40u);

    std::set<juce::String> names, categories;
    for (const auto& preset : presets)
    {
        // Names are compared in lower case, so two names that differ only by case fail.
        EXPECT_TRUE (names.insert (preset.name.toLowerCase()).second) << preset.name;
        EXPECT_TRUE (preset.category.isNotEmpty()) << preset.name;
        categories.insert (preset.category);
        // textOf gives the preset's stored text. Reading it and writing it out again must give the
        // same text as the table's own preset.
        const auto again = DunmoPreset::fromText (DunmoFactoryPresets::textOf (preset));
        ASSERT_TRUE (again.preset.has_value()) << preset.name;
        EXPECT_EQ (again.preset->toText(), preset.toText()) << preset.name;
    }
    EXPECT_GE (categories.size(), 8u);
}

TEST (FactoryPresets, EachSoundsDifferentAudibleAndUnclipped)
{
    const auto& presets = DunmoFactoryPresets::all();
    std::vector<std::vector<float>> outputs;

    for (const auto& preset : presets)
    {
        VelmoDunmoProcessor processor;
        preset.applyTo (processor.getParameterState(), processor.getCurveSlots());
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        // Each factory preset is applied to a fresh instance, and its saved state is rendered with
        // the arguments true and false.
        outputs.push_back (SavedStateRender::render (state, true, false));

        const auto& out = outputs.back();
        // energy sums the squares, so sqrt(energy / size) is the RMS. The RMS must exceed 0.001,
        // about -60 dBFS, and the peak must stay at or below 1.
        float peak = 0.0f, energy = 0.0f;
        for (const auto v : out)
        {
            peak = std::max (peak, std::abs (v));
            energy += v * v;
        }
        EXPECT_LE (peak, 1.0f) << preset.name;
        EXPECT_GT (std::sqrt (energy / (float) out.size()), 1.0e-3f) << preset.name;
    }

    // Compares each pair once, with a < b. For n presets that is n(n - 1) / 2 comparisons of whole
    // buffers.
    for (size_t a = 0; a < outputs.size(); ++a)
        for (size_t b = a + 1; b < outputs.size(); ++b)
            EXPECT_NE (outputs[a], outputs[b]) << presets[a].name << " and " << presets[b].name;
}

//==============================================================================
TEST (PresetLibrary, SavesListsRenamesImportsAndDeletes)
{
    TemporaryFolder temporary;
    const DunmoPresetLibrary library (temporary.folder.getChildFile ("Presets"));

    DunmoPreset preset;
    // The name holds a colon and a question mark, and saving must still succeed.
    preset.name = "My: Pump?";
    preset.category = "Bass";
    ASSERT_EQ (library.save (preset).problem, Problem::none);
    // Saving over an existing one is refused until the user agrees.
    EXPECT_EQ (library.save (preset).problem, Problem::alreadyExists);
    preset.notes = "second";
    // true agrees to replace the file, and the new notes are read back below.
    EXPECT_EQ (library.save (preset, true).problem, Problem::none);

    preset.name = "Loose";
    preset.category = "";
    ASSERT_EQ (library.save (preset).problem, Problem::none);

    auto user = library.listUser();
    // listUser puts the preset with no category before the Bass one.
    ASSERT_EQ (user.size(), 2u);
    EXPECT_EQ (user[0].category, "");
    EXPECT_EQ (user[1].category, "Bass");
    const auto loaded = library.load (user[1]);
    ASSERT_TRUE (loaded.preset.has_value());
    EXPECT_EQ (loaded.preset->notes, "second");

    // Factory first, then the user's.
    const auto all = library.list();
    EXPECT_EQ (all.size(), DunmoFactoryPresets::all().size() + 2);
    EXPECT_TRUE (all.front().factory);
    EXPECT_FALSE (all.back().factory);

    // Renaming moves the file, so the old entry's file no longer exists.
    ASSERT_EQ (library.rename (user[1], "Renamed").problem, Problem::none);
    EXPECT_FALSE (user[1].file.exists());
    // After the rename, index 1 is Renamed in Bass. Loose is free in Bass because the other Loose
    // has no category.
    EXPECT_EQ (library.rename (library.listUser()[1], "Loose").problem, Problem::none) << "another category's name is free";

    // Export, then import into the library (refused while a preset of that name is there).
    const auto exported = temporary.folder.getChildFile ("out.dunmopreset");
    // The exported preset is Loose with no category. Import is refused while the uncategorised
    // Loose exists, and succeeds once that entry, listUser()[0], is removed.
    ASSERT_EQ (DunmoPresetLibrary::exportTo (preset, exported).problem, Problem::none);
    EXPECT_EQ (library.importFile (exported).problem, Problem::alreadyExists);
    ASSERT_TRUE (library.remove (library.listUser()[0]));
    EXPECT_EQ (library.importFile (exported).problem, Problem::none);

    // A damaged file is listed and refused by name when it is loaded; nothing else is lost.
    library.fileFor ("Damaged", "Bass").replaceWithText ("<DUNMOPRESET version=");
    user = library.listUser();
    ASSERT_EQ (user.size(), 3u);
    const auto damaged = std::find_if (user.begin(), user.end(), [] (const auto& e)
                                       { return e.name == "Damaged"; });
    ASSERT_NE (damaged, user.end());
    EXPECT_EQ (library.load (*damaged).problem, Problem::notXml);
    // all.front() is a factory entry, and remove refuses it.
    EXPECT_FALSE (library.remove (all.front()));
}

TEST (PresetLibrary, FolderFollowsTheEnvironment)
{
    TemporaryFolder temporary;
    // The variable's earlier value is kept and set again at the end if it was not empty. Without
    // the variable, defaultFolder falls back to a fixed path under the user's folders.
    const auto previous = juce::SystemStats::getEnvironmentVariable (DunmoPresetLibrary::folderVariable, {});
    setenv (DunmoPresetLibrary::folderVariable, temporary.folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (DunmoPresetLibrary::defaultFolder(), temporary.folder);
    unsetenv (DunmoPresetLibrary::folderVariable);
    EXPECT_TRUE (DunmoPresetLibrary::defaultFolder().getFullPathName().endsWith ("Korrand/Dunmo/Presets"));
    if (previous.isNotEmpty())
        setenv (DunmoPresetLibrary::folderVariable, previous.toRawUTF8(), 1);
}

//==============================================================================
TEST (PresetSession, LoadedPresetAndTheOtherSideTravelWithTheState)
{
    VelmoDunmoProcessor processor;
    auto& session = processor.getPresetSession();
    const auto& factory = *DunmoFactoryPresets::find ("Low Band Pump");
    factory.applyTo (processor.getParameterState(), processor.getCurveSlots());
    // setLoaded records the preset together with its key, which here has the form
    // factory/category/name.
    session.setLoaded (DunmoPresetSession::Loaded { factory, "factory/Band Pump/Low Band Pump" });

    // A holds the factory preset; B starts as its copy and is then changed.
    session.copyToOtherSide (processor.getParameterState(), processor.getCurveSlots());
    session.switchSide (processor.getParameterState(), processor.getCurveSlots());
    setPlain (processor, ParamIDs::depth, 33.0f);
    EXPECT_EQ (session.getActiveSide(), 1);

    juce::MemoryBlock state;
    // The state is saved and restored into a second instance. That instance must get back the
    // loaded preset, its key, side B as active (index 1) and depth 33.
    processor.getStateInformation (state);
    VelmoDunmoProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    auto& again = restored.getPresetSession();
    ASSERT_TRUE (again.getLoaded().has_value());
    EXPECT_EQ (again.getLoaded()->preset.name, "Low Band Pump");
    EXPECT_EQ (again.getLoaded()->key, "factory/Band Pump/Low Band Pump");
    EXPECT_EQ (again.getActiveSide(), 1);
    EXPECT_FLOAT_EQ (plainValue (restored, ParamIDs::depth), 33.0f);
    // The parameter tree keeps no trace of the session.
    EXPECT_FALSE (restored.getParameterState().copyState().getChildWithName (DunmoPresetSession::tag).isValid());

    // Back to A: the factory setting plays again, and B keeps the change.
    again.switchSide (restored.getParameterState(), restored.getCurveSlots());
    // Depth 100 and band 1 are the factory preset's values, restored on side A.
    EXPECT_FLOAT_EQ (plainValue (restored, ParamIDs::depth), 100.0f);
    EXPECT_FLOAT_EQ (plainValue (restored, ParamIDs::band), 1.0f);
    ASSERT_TRUE (again.getOtherSide().has_value());
    // The other side is now B, and its parameters hold plain values, so depth is 33.
    EXPECT_FLOAT_EQ (again.getOtherSide()->parameters.at (ParamIDs::depth), 33.0f);
}

TEST (PresetSession, StatesSavedBeforePresetsLoadWithoutOne)
{
    // Each .state file is restored into an instance that already has a loaded preset. The restore
    // must clear that preset and go back to side A.
    const auto states = juce::File (DUNMO_SAVED_STATES_DIR).findChildFiles (juce::File::findFiles, false, "*.state");
    ASSERT_FALSE (states.isEmpty());

    for (const auto& file : states)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        VelmoDunmoProcessor processor;
        processor.getPresetSession().setLoaded (DunmoPresetSession::Loaded { DunmoPreset(), "x" });
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_FALSE (processor.getPresetSession().getLoaded().has_value()) << file.getFileName();
        EXPECT_EQ (processor.getPresetSession().getActiveSide(), 0) << file.getFileName();

        // Saved again without presets, the state is what it was before they existed.
        juce::MemoryBlock again;
        processor.getStateInformation (again);
        // getChildByName gives nullptr when no child carries the session tag.
        EXPECT_EQ (DunmoState::read (again.getData(), (int) again.getSize())->getChildByName (DunmoPresetSession::tag), nullptr);
    }
}
