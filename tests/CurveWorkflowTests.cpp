// The curve outside the editor's drawing: its undo history, its text and files, and the level of
// the driving signal by phase.
#include "CurveTestSupport.h"
#include "EngineFixture.h"
#include "curve/DunmoCurveFile.h"
#include "curve/DunmoCurveText.h"
#include "curve/FactoryCurves.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Problem = DunmoCurveText::Problem;

// Both points share one level, so points[0].y alone tells which recorded entry an undo or redo
// handed back.
DunmoCurve flatCurve (float level)
{
    return DunmoCurve ({ { 0.0f, level, 0.0f }, { 1.0f, level, 0.0f } });
}

// Point i sits at x = i / (count - 1), so count 3 gives x = firstX, 0.5, 1. Replacing only the
// first x plants one bad number at point 1, the point the refusal cases expect to be named.
juce::String pointsText (int count, const juce::String& firstX = "0")
{
    juce::String text = "<CURVE>";
    for (int i = 0; i < count; ++i)
        text << "<P x=\"" << (i == 0 ? firstX : juce::String ((double) i / (count - 1))) << "\" y=\"0.5\" b=\"0\"/>";
    return text + "</CURVE>";
}

} // namespace

//==============================================================================
TEST (CurveHistory, UndoRedoAndTheOldestStepsDropped)
{
    // A new history holds no entries, so there is nothing to undo.
    DunmoCurveHistory history;
    EXPECT_FALSE (history.canUndo());

    // Each entry is the state before the next edit: curve i with preset i - 1 (-1 = Custom).
    for (int i = 0; i < 4; ++i)
        history.record ({ flatCurve ((float) i / 8.0f), i - 1 });

    // The live state is never recorded. undo takes it so that it can be offered again by redo.
    DunmoCurveHistory::Entry current { flatCurve (0.875f), 7 };
    // Entries come back newest first. The first undo gives entry 3, whose y is 3/8 = 0.375 and
    // whose preset is 2.
    for (int i = 3; i >= 0; --i)
    {
        auto previous = history.undo (current);
        ASSERT_TRUE (previous.has_value()) << i;
        EXPECT_EQ (previous->curve.points[0].y, (float) i / 8.0f);
        EXPECT_EQ (previous->presetIndex, i - 1);
        current = *previous;
    }
    // After four undos every recorded entry has been used, so a fifth undo yields nothing.
    EXPECT_FALSE (history.undo (current).has_value());

    ASSERT_TRUE (history.canRedo());
    // Each undo stored the state it left for redo. Redoing from entry 0 therefore gives entry 1: y
    // is 1/8 and the preset is 0, not the first live state.
    auto next = history.redo (current);
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->curve.points[0].y, 1.0f / 8.0f);
    EXPECT_EQ (next->presetIndex, 0);

    // A new edit after undoing drops what could have been redone.
    history.record (*next);
    // Recording clears the redo side even though the recorded entry equals the one just redone.
    EXPECT_FALSE (history.canRedo());

    DunmoCurveHistory full;
    // This records 20 more entries than the history holds, so the oldest ones must be dropped.
    const auto steps = (int) DunmoCurveHistory::capacity + 20;
    for (int i = 0; i < steps; ++i)
        full.record ({ flatCurve (0.5f), i });

    int undone = 0, oldest = -1;
    // An empty Entry is enough as the live state here, because only the entries that come back are
    // counted.
    for (auto step = full.undo ({}); step.has_value(); step = full.undo ({}))
    {
        ++undone;
        oldest = step->presetIndex;
    }
    EXPECT_GE (DunmoCurveHistory::capacity, 100u);
    EXPECT_EQ (undone, (int) DunmoCurveHistory::capacity);
    // The first 20 records, presets 0 to 19, were pushed out, so the oldest survivor carries
    // preset 20.
    EXPECT_EQ (oldest, 20);
}

TEST (CurveHistory, ARestoredStateStartsAFreshHistoryADamagedOneDoesNot)
{
    // The default state is saved before any step is recorded, so restoring it later is a valid
    // restore.
    VelmoDunmoProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // The step carries the restore count read just now, so it matches and is kept.
    processor.getCurveSlots().recordStep ({ processor.getCurveSlots().getCurve(), processor.getCurveSlots().getPresetIndex(), 0, processor.getCurveSlots().getRestoreCount() });
    // Four bytes of text are not a loadable state. The history survives, as the next check shows.
    processor.setStateInformation ("junk", 4);
    EXPECT_TRUE (processor.getCurveSlots().canUndo());

    // A successful restore replaces the curves and empties the undo history.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (processor.getCurveSlots().canUndo());
    EXPECT_FALSE (processor.getCurveSlots().takeUndoStep ({}).has_value());

    // Recording after the restore starts from nothing but that step.
    processor.getCurveSlots().recordStep ({ awkwardCurve(), -1, 0, processor.getCurveSlots().getRestoreCount() });
    // The single step recorded after the restore can be undone once, and then nothing is left.
    EXPECT_TRUE (processor.getCurveSlots().takeUndoStep ({}).has_value());
    EXPECT_FALSE (processor.getCurveSlots().canUndo());
}

TEST (CurveHistory, AStepReadBeforeARestoreIsRefusedWhenRecordedAfterIt)
{
    VelmoDunmoProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The curve is moved away from the state saved above, so the restore really replaces it.
    processor.getCurveSlots().setCurve (awkwardCurve(), customPresetIndex);

    // The editor reads the step, the host restores, then the editor records what it read.
    auto before = processor.getCurveSlots().getSnapshot();
    processor.setStateInformation (state.getData(), (int) state.getSize());

    // The snapshot still holds the restore count from before the restore, so recordStep returns
    // false and stores nothing.
    EXPECT_FALSE (processor.getCurveSlots().recordStep ({ before.curve, before.presetIndex, 0, before.restoreCount }));
    EXPECT_FALSE (processor.getCurveSlots().canUndo());

    // A snapshot read after the restore carries the new count, so recording it succeeds.
    auto after = processor.getCurveSlots().getSnapshot();
    EXPECT_TRUE (processor.getCurveSlots().recordStep ({ after.curve, after.presetIndex, 0, after.restoreCount }));
    EXPECT_TRUE (processor.getCurveSlots().canUndo());
}

TEST (CurveSlots, EachSlotHasItsOwnVersionSoEditsOfOneNeverRefuseAnother)
{
    DunmoCurveSlots slots;
    // The snapshot keeps slot 1's version, as an editor would when it starts an edit.
    const auto second = slots.getSnapshot (1);

    // Another slot changing in between (a paste, a copy to a slot) leaves the second's edit standing.
    ASSERT_TRUE (slots.setCurveIfUnchanged (5, slots.getVersion (5), awkwardCurve(), customPresetIndex).has_value());
    // Slot 5's change did not touch slot 1's version, so the edit made against the old snapshot
    // still matches.
    const auto stored = slots.setCurveIfUnchanged (1, second.version, awkwardCurve(), customPresetIndex);
    ASSERT_TRUE (stored.has_value());
    // On success the call returns the slot's new version, which is what the next edit must be
    // checked against.
    EXPECT_EQ (slots.getVersion (1), *stored);

    // An edit against the version it replaced is refused, in that slot only.
    EXPECT_FALSE (slots.setCurveIfUnchanged (1, second.version, DunmoCurve(), customPresetIndex).has_value());
    // The refused edit stored nothing: the slot still holds the curve from the accepted edit.
    expectSameCurve (slots.getCurve (1), awkwardCurve());
}

TEST (CurveSlots, ARestoreRefusesEditsOfTheSlotsItReplacedAndKeepsTheOthersVersions)
{
    VelmoDunmoProcessor processor;
    auto& slots = processor.getCurveSlots();
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // Slot 2 now differs from the saved state, so the restore replaces it, while slot 4 keeps its
    // default.
    slots.setCurve (2, awkwardCurve(), customPresetIndex);
    const auto replaced = slots.getSnapshot (2);
    const auto untouched = slots.getSnapshot (4);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    // Each successful restore raises the shared restore count by one.
    EXPECT_EQ (slots.getRestoreCount(), replaced.restoreCount + 1);
    // Slot 4 ends with the content it already had, so its version stays as it was.
    EXPECT_EQ (slots.getVersion (4), untouched.version);
    EXPECT_FALSE (slots.setCurveIfUnchanged (2, replaced.version, DunmoCurve(), customPresetIndex).has_value());
    EXPECT_TRUE (slots.setCurveIfUnchanged (4, untouched.version, DunmoCurve(), customPresetIndex).has_value());
    // The saved state came from a fresh processor, so slot 2 returns to its factory default.
    expectSameCurve (slots.getCurve (2), DunmoCurve::fromFactory (slotDefaultFactoryIndex (2)));
}

//==============================================================================
TEST (CurveText, CopiedInOneProcessorPastesBitExactInAnother)
{
    VelmoDunmoProcessor source, target;
    source.getCurveSlots().setCurve (awkwardCurve(), customPresetIndex);

    // The text is built from the stored curve, so a source that sanitised the curve would still
    // round-trip.
    const auto text = DunmoCurveText::toText (source.getCurveSlots().getCurve());
    EXPECT_TRUE (text.contains ("<CURVE>"));

    const auto pasted = DunmoCurveText::fromText (text);
    ASSERT_TRUE (pasted.curve.has_value());
    EXPECT_EQ (pasted.problem, Problem::none);
    target.getCurveSlots().setCurve (*pasted.curve, customPresetIndex);

    // The check is bit for bit, as the test name says: the text must keep every float exactly.
    expectSameCurve (target.getCurveSlots().getCurve(), source.getCurveSlots().getCurve());
}

TEST (CurveText, DamagedOrHostileTextIsRefusedWhole)
{
    // point is the 1-based point where the problem was found, or the point count for the too-few
    // and too-many cases, and 0 when no point is involved.
    const struct
    {
        juce::String text;
        Problem problem;
        int point;
    } cases[] = {
        { "", Problem::empty, 0 },
        { " \n\t", Problem::empty, 0 },
        { juce::String::repeatedString ("x", DunmoCurveText::maxTextBytes + 1), Problem::tooLong, 0 },
        { "<!DOCTYPE CURVE [<!ENTITY a \"0.5\">]><CURVE><P x=\"&a;\"/><P x=\"1\"/></CURVE>", Problem::documentType, 0 },
        { "<CURVE><!ENTITY a \"x\"><P x=\"0\"/><P x=\"1\"/></CURVE>", Problem::documentType, 0 },
        { "Classic Pump", Problem::notXml, 0 },
        { "<CURVE><P x=\"0\"/><P x=\"1\"/>", Problem::notXml, 0 },
        { "<PARAMETERS><CURVE><P x=\"0\"/><P x=\"1\"/></CURVE></PARAMETERS>", Problem::notACurve, 0 },
        { "<CURVE><P x=\"0.5\" y=\"0.2\"/></CURVE>", Problem::tooFewPoints, 1 },
        { pointsText (DunmoCurveText::maxPoints + 1), Problem::tooManyPoints, DunmoCurveText::maxPoints + 1 },
        { pointsText (3, "abc"), Problem::notANumber, 1 },
        { pointsText (3, "0.5x"), Problem::notANumber, 1 },
        { pointsText (3, ""), Problem::notANumber, 1 },
        { pointsText (3, "nan"), Problem::notANumber, 1 },
        { pointsText (3, "-inf"), Problem::notANumber, 1 },
        { pointsText (3, "0.E599999964237213"), Problem::notANumber, 1 }, // its exponent would overflow the reading
        { "<CURVE><P x=\"0\"/><P x=\"0.5\" b=\"1e999\"/><P x=\"1\"/></CURVE>", Problem::notANumber, 2 },
    };

    for (const auto& c : cases)
    {
        const auto result = DunmoCurveText::fromText (c.text);
        // Only the first 80 characters are printed, because the tooLong case is longer than
        // maxTextBytes.
        EXPECT_FALSE (result.curve.has_value()) << c.text.substring (0, 80);
        EXPECT_EQ (result.problem, c.problem) << c.text.substring (0, 80);
        EXPECT_EQ (result.point, c.point) << c.text.substring (0, 80);
    }

    // What the state accepts is accepted here too: missing attributes take their defaults, other
    // children are ignored, numbers may have exponents and spaces, and the curve is sanitised.
    const auto lenient = DunmoCurveText::fromText ("<curve><NOTE/><P x=\" 5e-1 \"/><p x=\"1\" y=\"2\"/><P y=\"0\"/></curve>");
    // Per the expected curve: tags are read in either case, NOTE is skipped, " 5e-1 " reads as
    // 0.5, y 2 ends at 1, and the point with no x lands at 0 and sorts first.
    ASSERT_TRUE (lenient.curve.has_value());
    expectSameCurve (*lenient.curve, DunmoCurve ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    // Exactly maxPoints points is still accepted, so the limit is inclusive.
    ASSERT_TRUE (DunmoCurveText::fromText (pointsText (DunmoCurveText::maxPoints)).curve.has_value());
}

//==============================================================================
TEST (CurveFile, RoundTripIsBitExact)
{
    TemporaryFolder temp;
    // TemporaryFolder gives each test its own folder, so the file counts below see only this
    // test's files.
    const auto file = temp.folder.getChildFile ("Awkward.xml");

    // save reports through the same Problem values as the text reader, and none means written.
    ASSERT_EQ (DunmoCurveFile::save (awkwardCurve(), file).problem, Problem::none);
    const auto loaded = DunmoCurveFile::load (file);
    ASSERT_TRUE (loaded.curve.has_value());
    expectSameCurve (*loaded.curve, awkwardCurve());

    // Saving over an existing file replaces it whole; nothing else is left in the folder.
    ASSERT_EQ (DunmoCurveFile::save (DunmoCurve::fromFactory (7), file).problem, Problem::none);
    expectSameCurve (*DunmoCurveFile::load (file).curve, DunmoCurve::fromFactory (7));
    // With hidden files skipped and then counted (next line), the folder holds only the saved
    // file, so no hidden or temporary copy is left.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // The default folder ends in Korrand, then the separator, then Dunmo Curves, built with the
    // platform separator so the check holds on every system.
    EXPECT_TRUE (DunmoCurveFile::defaultFolder().getFullPathName().endsWith ("Korrand" + juce::File::getSeparatorString() + "Dunmo Curves"));
}

TEST (CurveFile, FailedSaveSaysWhyAndLeavesNoFile)
{
    TemporaryFolder temp;
    // A plain file cannot serve as a parent folder, so saving under it must fail.
    const auto notAFolder = temp.folder.getChildFile ("plain-file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // A folder takes the target's name, so the write could succeed but replacing the target
    // cannot.
    const auto aFolder = temp.folder.getChildFile ("taken.xml");
    ASSERT_TRUE (aFolder.createDirectory());

    const struct
    {
        juce::File target;
        Problem problem;
    } cases[] = {
        { notAFolder.getChildFile ("curve.xml"), Problem::cannotWrite },
        { temp.folder.getChildFile ("missing-folder").getChildFile ("curve.xml"), Problem::cannotWrite },
        { aFolder, Problem::cannotReplace },
    };

    for (const auto& c : cases)
    {
        // Each case tries to save the same curve, so only the target decides the outcome.
        const auto result = DunmoCurveFile::save (awkwardCurve(), c.target);
        EXPECT_EQ (result.problem, c.problem) << c.target.getFullPathName();
        // No failure may leave a file at the target, not even a partly written one.
        EXPECT_FALSE (c.target.existsAsFile()) << c.target.getFullPathName();
    }

    // Only what the test made: no temporary file was left behind.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
    // The folder in the target's place stays empty: nothing was written inside it while trying to
    // replace it.
    EXPECT_EQ (aFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST (CurveFile, LoadRefusesMissingLargeAndDamagedFiles)
{
    TemporaryFolder temp;
    const auto large = temp.folder.getChildFile ("large.xml");
    // The two-point text is valid, but the padding takes the file past maxTextBytes, so the size
    // alone refuses it.
    ASSERT_TRUE (large.replaceWithText (pointsText (2) + juce::String::repeatedString (" ", DunmoCurveText::maxTextBytes)));
    const auto damaged = temp.folder.getChildFile ("damaged.xml");
    // The replaced x of point 1 cannot be read as a number.
    ASSERT_TRUE (damaged.replaceWithText (pointsText (3, "oops")));
    // A file cut inside a multi-byte character: the framework's UTF-8 reading steps past the end of
    // the data, and the cut text then even read as a curve.
    const auto cut = temp.folder.getChildFile ("cut.xml");
    juce::MemoryBlock cutData;
    cutData.append (pointsText (2).toRawUTF8(), pointsText (2).getNumBytesAsUTF8());
    // 0xf0 begins a four-byte UTF-8 sequence, so the data ends mid-character inside an unclosed
    // comment.
    const unsigned char cutEnd[] = { '<', '!', '-', '-', ' ', 0xf0 };
    cutData.append (cutEnd, sizeof (cutEnd));
    ASSERT_TRUE (cut.replaceWithData (cutData.getData(), cutData.getSize()));

    const struct
    {
        juce::File file;
        Problem problem;
    } cases[] = {
        { temp.folder.getChildFile ("missing.xml"), Problem::fileMissing },
        { temp.folder, Problem::fileMissing },
        { large, Problem::fileTooLarge },
        { damaged, Problem::notANumber },
        { cut, Problem::notXml },
    };

    for (const auto& c : cases)
    {
        const auto result = DunmoCurveFile::load (c.file);
        EXPECT_FALSE (result.curve.has_value()) << c.file.getFileName();
        EXPECT_EQ (result.problem, c.problem) << c.file.getFileName();
    }
}

//==============================================================================
namespace
{
// A decaying 60 Hz burst of 20 ms, peaking 4 ms after its start.
float kick (int samplesSinceStart)
{
    // 960 samples is 20 ms at 48 kHz. Outside that span, including negative offsets before the
    // kick, the result is silence.
    if (samplesSinceStart < 0 || samplesSinceStart >= 960)
        return 0.0f;
    const auto t = (float) samplesSinceStart / 48000.0f;
    // A 60 Hz sine shaped by exp(-40 t), with 0.9 as its largest possible height.
    return 0.9f * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * t) * std::exp (-t * 40.0f);
}

int loudestBin (const DunmoPhaseLevels::Levels& levels)
{
    // This returns the index of the first largest bin, so a tie goes to the lower bin.
    return (int) (std::max_element (levels.begin(), levels.end()) - levels.begin());
}

// 24000 samples per cycle: 120 BPM, "1/4", 48 kHz; bin 16 starts at phase 0.25, sample 6000.
constexpr int cycle = 24000;
// Four cycles of 24000 samples take 187.5 blocks of 512, so the last block runs past the fourth
// cycle.
constexpr int blockSize = 512;
} // namespace

TEST (PhaseLevels, TheKickLandsInItsPhaseBinInEveryMode)
{
    struct Case
    {
        const char* name;
        int trigger;
        bool sidechain;
        int kickOffset; // from the start of each cycle
        int expectedBin;
    };

    // 6000 / 24000 is phase 0.25, and 0.25 x 64 bins gives bin 16. In Audio mode the kick itself
    // starts the cycle, so it lands in bin 0.
    const Case cases[] = {
        { "Sync", 0, false, 6000, 16 },
        { "MIDI", 1, false, 6000, 16 }, // a note-on at each cycle start
        { "Audio", 2, true, 0, 0 },     // the kick on the sidechain is the trigger
    };

    for (const auto& c : cases)
    {
        EngineFixture f (48000.0, blockSize);
        // Bus 1 is the sidechain input. It is switched before prepareToPlay so that preparing sees
        // the bus layout in use.
        f.processor.getBus (true, 1)->enable (c.sidechain);
        f.processor.prepareToPlay (48000.0, blockSize);
        f.set (ParamIDs::trigger, (float) c.trigger);
        f.playHead.bpm = 120.0;
        f.playHead.playing = true;

        // With the sidechain enabled, channels 0 and 1 are the main input and channels 2 and 3 are
        // the sidechain.
        const auto channels = c.sidechain ? 4 : 2;
        const auto total = 4 * cycle;

        for (int start = 0; start < total; start += blockSize)
        {
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;

            for (int i = 0; i < blockSize; ++i)
            {
                const auto n = start + i;
                // Before its offset within the cycle, n % cycle - kickOffset is negative, so kick
                // returns 0.
                const auto k = kick (n % cycle - c.kickOffset);
                // With the sidechain on, the main input carries a steady tone the trace must not show.
                buffer.setSample (0, i, c.sidechain ? 0.5f : k);
                buffer.setSample (1, i, c.sidechain ? 0.5f : k);
                if (c.sidechain)
                {
                    buffer.setSample (2, i, k);
                    buffer.setSample (3, i, k);
                }
                // The note-on is sent in every mode but only matters in MIDI mode, where it marks
                // each cycle start.
                if (n % cycle == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), i);
            }

            // At 120 BPM and 48 kHz a quarter note is 24000 samples, so ppq is start / 24000.
            f.playHead.ppq = (double) start / 24000.0;
            f.process (buffer, midi);
        }

        const auto levels = f.processor.getReadout().phaseLevels.snapshot();
        EXPECT_EQ (loudestBin (levels), c.expectedBin) << c.name;
        // The kick peaks below 0.9, so a level above 0.5 shows its energy was gathered in that bin
        // rather than spread out.
        EXPECT_GT (levels[(size_t) c.expectedBin], 0.5f) << c.name;

        // Far from the kick the trace is quiet: no tone from the main input in Audio mode.
        EXPECT_LT (levels[(size_t) (c.expectedBin + 32) % 64], 0.05f) << c.name;
    }
}

TEST (PhaseLevels, NonFiniteInputAndTinyBlocksLeaveAFiniteTrace)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // The default fixture is used, and the test relies on it running at 48 kHz, as the ppq
        // step below assumes.
        EngineFixture f;
        f.playHead.bpm = 120.0;
        f.playHead.ppq = 0.0;
        f.playHead.playing = true;
        juce::AudioBuffer<float> buffer (2, 3);
        // 40 blocks of 3 is 120 samples. Bin 0 spans 24000 / 64 = 375 samples, so every block
        // falls inside bin 0.
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 3; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, block == 7 ? bad : 0.25f);
            // Each block advances ppq by 3 samples' worth: block * 3 / 24000 quarter notes.
            f.playHead.ppq = block * 3 / 24000.0;
            f.process (buffer);
        }

        const auto levels = f.processor.getReadout().phaseLevels.snapshot();
        for (const auto level : levels)
        {
            EXPECT_TRUE (std::isfinite (level));
            // 1000 is the highest level the trace may hold, reached here by the infinite input.
            EXPECT_LE (level, 1000.0f);
        }
        // Blocks of three samples are read whole; a NaN is dropped, infinity held at the ceiling.
        EXPECT_EQ (levels[0], std::isnan (bad) ? 0.25f : 1000.0f);
    }
}

TEST (PhaseLevels, EveryBinABlockChangesIsPublished)
{
    DunmoPhaseLevels levels;
    levels.reset();
    // Each block has 16 samples. The quiet and loud signals are constant, so a bin's level is
    // simply 0.2 or 0.8.
    std::vector<float> phases (16), quiet (16, 0.2f), loud (16, 0.8f);

    // Blocks in bin 5, the second louder than the first (the bin last touched again), then one
    // that runs on into bin 6, where the level left from the start decays.
    const struct
    {
        float from, to;
        const std::vector<float>& signal;
        float published5, published6;
    } blocks[] = {
        { 5.1f, 5.2f, quiet, 0.2f, 0.0f },
        { 5.3f, 5.4f, loud, 0.8f, 0.0f },
        { 5.5f, 5.6f, quiet, 0.8f, 0.0f },
        { 5.9f, 6.2f, loud, 0.8f, 0.8f },
    };

    for (const auto& b : blocks)
    {
        for (size_t k = 0; k < phases.size(); ++k)
            phases[k] = (b.from + (b.to - b.from) * (float) k / 15.0f) / 64.0f;
        // The same signal is passed for both channel arguments, so the level cannot depend on how
        // the two are combined.
        levels.accumulate (phases.data(), b.signal.data(), b.signal.data(), (int) phases.size());
        // The snapshot below reads what publish made visible, so each block is checked on its own.
        levels.publish();

        const auto snapshot = levels.snapshot();
        EXPECT_EQ (snapshot[5], b.published5) << b.from;
        EXPECT_EQ (snapshot[6], b.published6) << b.from;
        // No block reaches bin 4, so it stays at the 0 left by reset.
        EXPECT_EQ (snapshot[4], 0.0f);
    }
}
