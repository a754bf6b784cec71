// Undo and redo, the clipboard, curve files, the right-click menu and the signal trace, driven the
// way a user drives them in the open editor.
#include "CurveTestSupport.h"
#include "EditorTestSupport.h"
#include "ProcessorTestAccess.h"

#include "core/ParamIDs.h"
#include "curve/DunmoCurveFile.h"
#include "curve/DunmoCurveText.h"
#include "curve/DunmoState.h"
#include "curve/FactoryCurves.h"
#include "editor/DunmoCurvePointMenu.h"

#include <thread>

using editortest::EditorTest;

namespace
{
// What the user sees of the edited slot, kept as one value so a recorded edit can be compared
// whole: the processor's curve and preset index, plus the preset box text, which is a factory name
// or "Custom" after a hand edit.
struct Shown
{
    DunmoCurve curve;
    int presetIndex;
    juce::String boxText;
};

// Builds the platform's command-key chord for a letter, adding shift only when asked; ctrl('z',
// true) is the shifted undo chord that the keys test expects to redo.
juce::KeyPress ctrl (char key, bool shift = false)
{
    return juce::KeyPress (key, juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
}

// Opens the editor with its clipboard kept in a string, its files kept in a temporary folder and
// its point menu captured. Every action can then run without the system clipboard, a file dialog
// or a popup.
class CurveWorkflowTest : public EditorTest
{
protected:
    void openEditor()
    {
        // One timer tick runs right after opening, before the hooks below are replaced, so the
        // window has taken in the processor's curve before any test reads it.
        EditorTest::openEditor();
        editor->timerCallback();
        auto& actions = access->curveActions();
        // Paste reads and copy writes the fixture's clipboard string, so a test fills it before a
        // paste and reads it after a copy.
        actions.readClipboard = [this]
        { return clipboard; };
        actions.writeClipboard = [this] (const juce::String& text)
        { clipboard = text; };
        // File actions start in the temporary folder, which TearDown deletes; the menu test checks
        // that the actions carry it.
        actions.folder = folder;
        // A point's menu is answered by the test, never popped up.
        access->curveEditor().showPointMenu = [this] (const juce::PopupMenu&, std::function<void (int)> choose)
        { choosePointItem = std::move (choose); };
    }

    // The base teardown closes the editor first, then the folder and everything saved into it is
    // removed recursively.
    void TearDown() override
    {
        EditorTest::TearDown();
        folder.deleteRecursively();
    }

    // Reads the shown state from the processor's slots and also checks that the curve editor draws
    // the same curve, so a window out of step with the model fails wherever shown() is called.
    Shown shown()
    {
        expectSameCurve (access->curveEditor().getCurve(), processor.getCurveSlots().getCurve(), "curve editor");
        return { processor.getCurveSlots().getCurve(), processor.getCurveSlots().getPresetIndex(), access->presetBox().getText() };
    }

    // Compares curve, preset index and box text one by one, tagging each failure with where so a
    // failing step in a loop can be found.
    void expectShown (const Shown& expected, const juce::String& where)
    {
        const auto now = shown();
        expectSameCurve (now.curve, expected.curve, where);
        EXPECT_EQ (now.presetIndex, expected.presetIndex) << where;
        EXPECT_EQ (now.boxText, expected.boxText) << where;
    }

    // The curve editor is 536 x 370 at the default window size: a 500 x 338 plot.
    static juce::Point<float> plot (float phase, float level)
    {
        // Phase 0 to 1 runs left to right over 500 px from x 18, and level 1 is the top at y 16
        // while level 0 is y 354; plot(0.8, 0.2) gives (418, 286.4).
        return { 18.0f + 500.0f * phase, 16.0f + 338.0f * (1.0f - level) };
    }

    // Builds an event from the main mouse source aimed at the curve editor as both event component
    // and originator, with the down position and time equal to the current ones, so each call
    // looks like a fresh press with the given click count.
    juce::MouseEvent mouse (juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1)
    {
        auto& curve = access->curveEditor();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &curve, &curve, now, position, now,
                 clicks, false };
    }

    // Presses at from, moves in four equal steps and releases at to; the first undo test relies on
    // the whole drag being one edit.
    void dragPoint (juce::Point<float> from, juce::Point<float> to)
    {
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        auto& curve = access->curveEditor();
        curve.mouseDown (mouse (from, left));
        for (int step = 1; step <= 4; ++step)
            curve.mouseDrag (mouse (from + (to - from) * (float) step / 4.0f, left));
        curve.mouseUp (mouse (to, {}));
    }

    // Sends two press and release pairs with click counts 1 and 2, then the double-click callback,
    // in the order a real double click arrives; on empty space this adds one point, as the restore
    // test counts.
    void doubleClick (juce::Point<float> at)
    {
        auto& curve = access->curveEditor();
        for (int clicks = 1; clicks <= 2; ++clicks)
        {
            curve.mouseDown (mouse (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), clicks));
            curve.mouseUp (mouse (at, {}, clicks));
        }
        curve.mouseDoubleClick (mouse (at, {}, 2));
    }

    // A right-button press and release. On empty space it raises onMenuRequested; on a point the
    // menu goes to showPointMenu, which the fixture captures instead of showing.
    void rightClick (juce::Point<float> at)
    {
        access->curveEditor().mouseDown (mouse (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        access->curveEditor().mouseUp (mouse (at, {}));
    }

    // Moves the shown curve's second point up or down, whatever curve the slot holds.
    void dragSecondPoint()
    {
        // The target keeps the point's phase and moves its level to the other side of 0.5 (0.8
        // goes to 0.25, 0.5 goes to 0.75), so the drag always changes the curve, whatever the slot
        // holds.
        const auto point = access->curveEditor().getCurve().points[1];
        dragPoint (plot (point.x, point.y), plot (point.x, point.y > 0.5f ? 0.25f : 0.75f));
    }

    // Flattens the top level of the curve menu into (text, enabled) pairs without separators, so a
    // whole menu compares as one vector; the iterator is not told to search recursively, so
    // submenu items are left out.
    std::vector<std::pair<juce::String, bool>> menuItems()
    {
        std::vector<std::pair<juce::String, bool>> items;
        const auto menu = access->curveActions().createMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                items.emplace_back (it.getItem().text, it.getItem().isEnabled);
        return items;
    }

    // Text the actions read on paste and write on copy.
    juce::String clipboard;
    // The choose callback of the last point menu; calling it with an item id answers the menu as a
    // user would. It is empty until a right click lands on a point.
    std::function<void (int)> choosePointItem;
    // createTempFile gives a unique path that is not created, so tests that write files call
    // createDirectory first.
    juce::File folder = juce::File::createTempFile ("dunmo-curve-files");
};
} // namespace

//==============================================================================
TEST_F (CurveWorkflowTest, UndoAndRedoOverMixedEditsGiveBackCurvesAndPresets)
{
    // The file is saved before the editor opens, so loading it is the only edit it brings.
    ASSERT_TRUE (folder.createDirectory());
    // Factory curve 5 with its third point lowered to 0.125, so the loaded curve matches no
    // factory curve and the load is a real change.
    auto fileCurve = DunmoCurve::fromFactory (5);
    fileCurve.points[2].y = 0.125f;
    const auto curveFile = folder.getChildFile ("Bounce low.xml");
    ASSERT_EQ (DunmoCurveFile::save (fileCurve, curveFile).problem, DunmoCurveText::Problem::none);

    openEditor();
    auto& actions = access->curveActions();
    // states[0] is the opening state. edit() runs one action and records what is shown afterwards,
    // so states[i] is the state after edit i.
    std::vector<Shown> states { shown() };
    const auto edit = [&] (std::function<void()> action)
    {
        action();
        states.push_back (shown());
    };

    // A whole drag of several steps is one edit.
    edit ([&]
          { dragPoint (plot (0.55f, 1.0f), plot (0.4f, 0.6f)); });
    edit ([&]
          { doubleClick (plot (0.8f, 0.2f)); });
    // Box id 7 + 2 selects factory curve 7, as the check on states[3] confirms.
    edit ([&]
          { access->presetBox().setSelectedId (7 + 2, juce::sendNotificationSync); });
    // Next steps from factory curve 7 to 8 (states[4]).
    edit ([&]
          { access->nextButton().onClick(); });
    edit ([&]
          {
        // A three-point curve as clipboard text; pasting it shows "Custom" (states[5]).
        clipboard = DunmoCurveText::toText (DunmoCurve ({ { 0, 0.25f, 0.3f }, { 0.3f, 0.9f, 0 }, { 1, 0.7f, 0 } }));
        ASSERT_TRUE (actions.paste()); });
    edit ([&]
          { ASSERT_TRUE (actions.loadFile (curveFile)); });
    edit ([&]
          {
        // choosePointItem is only set once this right click lands on a point, so the delete step
        // relies on plot(0.2, 0.85) hitting one of the loaded curve's points; afterwards the curve
        // has 4 points.
        rightClick (plot (0.2f, 0.85f));
        choosePointItem (DunmoCurvePointMenu::deleteItem); });

    // Seven edits plus the opening state.
    ASSERT_EQ (states.size(), 8u);
    EXPECT_EQ (states[1].boxText, "Custom");
    EXPECT_EQ (states[2].curve.points.size(), 4u);
    EXPECT_EQ (states[3].boxText, factoryCurveName (7));
    EXPECT_EQ (states[4].boxText, factoryCurveName (8));
    EXPECT_EQ (states[5].boxText, "Custom");
    expectSameCurve (states[6].curve, fileCurve, "loaded");
    EXPECT_EQ (states[7].curve.points.size(), 4u);

    // Undo walks back from the newest edit, and each undo must land exactly on the state recorded
    // before that edit, box text included.
    for (size_t i = states.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE (actions.undo()) << i;
        expectShown (states[i - 1], "undo to " + juce::String ((int) i - 1));
    }
    // At the opening state undo returns false and changes nothing.
    EXPECT_FALSE (actions.undo());
    expectShown (states[0], "nothing left to undo");

    // Redo then replays every edit in order up to the newest, where it returns false.
    for (size_t i = 1; i < states.size(); ++i)
    {
        ASSERT_TRUE (actions.redo()) << i;
        expectShown (states[i], "redo to " + juce::String ((int) i));
    }
    EXPECT_FALSE (actions.redo());

    // The timer does not pull a curve that undo has already shown.
    editor->timerCallback();
    // A tick after the last redo must not bring back an older curve.
    expectShown (states.back(), "after a tick");
}

TEST_F (CurveWorkflowTest, KeysWorkAndTheHistoryOutlivesTheWindowUntilAStateIsRestored)
{
    // Saved before any edit and restored at the end, to show that a host load clears the history.
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    openEditor();
    // The editor takes keyboard focus, so the shortcuts can reach the actions' key listener.
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    // The actions object is its own key listener; keyPressed returns whether it used the chord.
    auto& keys = static_cast<juce::KeyListener&> (access->curveActions());

    access->nextButton().onClick();
    access->nextButton().onClick();
    // Two clicks on next from preset 0 reach preset 2.
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 2);

    // Ctrl+Z undoes to 1 and Ctrl+Shift+Z redoes to 2. After another undo, Ctrl+Y works as a
    // second redo chord and returns to 2.
    EXPECT_TRUE (keys.keyPressed (ctrl ('z'), editor.get()));
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 1);
    EXPECT_TRUE (keys.keyPressed (ctrl ('z', true), editor.get()));
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 2);
    EXPECT_TRUE (keys.keyPressed (ctrl ('z'), editor.get()));
    EXPECT_TRUE (keys.keyPressed (ctrl ('y'), editor.get()));
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 2);
    // A bare z, or z with alt added to the command key, is not taken.
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('z'), editor.get()));
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier, 0), editor.get()));

    // Ctrl+C then Ctrl+V after another preset brings the copied curve back as Custom.
    EXPECT_TRUE (keys.keyPressed (ctrl ('c'), editor.get()));
    // Copy writes the curve as text holding a CURVE element.
    EXPECT_TRUE (clipboard.contains ("<CURVE"));
    // Next moves to preset 3, and the paste brings back the factory curve 2 that was copied.
    access->nextButton().onClick();
    EXPECT_TRUE (keys.keyPressed (ctrl ('v'), editor.get()));
    expectSameCurve (processor.getCurveSlots().getCurve(), DunmoCurve::fromFactory (2), "pasted");
    EXPECT_EQ (access->presetBox().getText(), "Custom");

    // Closing the window keeps the history; the reopened editor undoes the paste.
    EditorTest::TearDown();
    // The base teardown closed the window. The reopened editor still finds the paste to undo,
    // because the history is kept by the processor's curve slots, which report canUndo.
    openEditor();
    ASSERT_TRUE (access->curveActions().undo());
    // Undoing the paste shows preset 3, the one selected before it.
    EXPECT_EQ (access->presetBox().getText(), factoryCurveName (3));

    // A host loading a preset or a project starts afresh.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // After the restore and a tick, neither undo nor redo has a step, and the curve equals a
    // default-constructed DunmoCurve.
    editor->timerCallback();
    EXPECT_FALSE (access->curveActions().undo());
    EXPECT_FALSE (access->curveActions().redo());
    expectSameCurve (processor.getCurveSlots().getCurve(), DunmoCurve(), "restored");
}

TEST_F (CurveWorkflowTest, DamagedTextAndFilesChangeNothingAndSayWhy)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto damagedFile = folder.getChildFile ("damaged.xml");
    // The first point's y is not a number, for the load error message below.
    ASSERT_TRUE (damagedFile.replaceWithText ("<CURVE><P x=\"0\" y=\"zero\"/><P x=\"1\"/></CURVE>"));

    openEditor();
    // Box id 6 + 2 selects factory curve 6.
    access->presetBox().setSelectedId (6 + 2, juce::sendNotificationSync);
    auto& actions = access->curveActions();
    // Undo then redo leaves one step to undo and none to redo, so the final checks can show that a
    // refused action neither added history nor cleared the redo side.
    ASSERT_TRUE (actions.undo());
    ASSERT_TRUE (actions.redo());
    const auto before = shown();
    // A refused action must leave the latest version as it is.
    const auto version = processor.getCurveSlots().getLatestVersion();

    // Thirty points at x = i / 29, evenly spread from 0 to 1, are over the 24-point limit the
    // message names.
    juce::String thirtyPoints ("<CURVE>");
    for (int i = 0; i < 30; ++i)
        thirtyPoints << "<P x=\"" << (double) i / 29.0 << "\"/>";
    thirtyPoints << "</CURVE>";

    // Each clipboard text paired with the exact notice its refused paste must show.
    const struct
    {
        juce::String clipboardText;
        const char* message;
    } pastes[] = {
        { "", "Cannot paste: there is no text" },
        { "<!DOCTYPE lol [<!ENTITY a \"aaaaaaaa\">]><CURVE/>", "Cannot paste: the text declares a DOCTYPE or an ENTITY" },
        { "just words", "Cannot paste: the text is not valid XML" },
        { "<CURVE><P x=\"0\"/><P x=\"0.5\" b=\"bent\"/><P x=\"1\"/></CURVE>", "Cannot paste: point 2: \"bent\" is not a number" },
        { thirtyPoints, "Cannot paste: 30 points, at most 24" },
    };

    // Every refusal returns false and makes the notice visible with its reason.
    for (const auto& p : pastes)
    {
        clipboard = p.clipboardText;
        EXPECT_FALSE (actions.paste());
        EXPECT_TRUE (access->curveNotice().isVisible());
        EXPECT_EQ (access->curveNotice().getMessage(), juce::String (p.message));
    }

    // A missing file and a file with a bad number each fail with a message that names the file and
    // the cause.
    EXPECT_FALSE (actions.loadFile (folder.getChildFile ("missing.xml")));
    EXPECT_EQ (access->curveNotice().getMessage(), "Cannot load missing.xml: the file does not exist");
    EXPECT_FALSE (actions.loadFile (damagedFile));
    EXPECT_EQ (access->curveNotice().getMessage(), "Cannot load damaged.xml: point 1: \"zero\" is not a number");

    // The path lies under a regular file, so its parent is not a directory and the write fails;
    // the check also makes sure no file appears.
    const auto blocked = damagedFile.getChildFile ("curve.xml");
    EXPECT_FALSE (actions.saveFile (blocked));
    // Only the start of the message is fixed, because the rest may depend on the platform's error.
    EXPECT_TRUE (access->curveNotice().getMessage().startsWith ("Cannot save curve.xml: the file cannot be written"));
    EXPECT_FALSE (blocked.exists());

    // Nothing changed, and the history was not touched: redo is still unavailable, undo still available.
    expectShown (before, "after the refusals");
    // The version, redo and undo state are all as they were before the refusals.
    EXPECT_EQ (processor.getCurveSlots().getLatestVersion(), version);
    EXPECT_FALSE (processor.getCurveSlots().canRedo());
    EXPECT_TRUE (processor.getCurveSlots().canUndo());

    // The messages follow the tips' language.
    access->languageSwitch().onClick();
    // fromUTF8 is used because the expected Spanish text holds an accented letter.
    clipboard = "just words";
    actions.paste();
    EXPECT_EQ (access->curveNotice().getMessage(), juce::String::fromUTF8 ("No se puede pegar: el texto no es XML válido"));

    const auto saved = folder.getChildFile ("Smooth.xml");
    // A successful save reports in Spanish too, and the file loads back as the curve shown before
    // the refusals.
    EXPECT_TRUE (actions.saveFile (saved));
    EXPECT_EQ (access->curveNotice().getMessage(), juce::String::fromUTF8 ("Curva guardada: Smooth.xml"));
    expectSameCurve (*DunmoCurveFile::load (saved).curve, before.curve, "saved");
}

TEST_F (CurveWorkflowTest, MenuOnEmptySpaceWithEachItemEnabledWhereItCanAct)
{
    openEditor();
    int menus = 0;
    auto& curve = access->curveEditor();
    // Counts curve menu requests, so the test can tell which right clicks open it.
    curve.onMenuRequested = [&]
    { ++menus; };

    // On an end point or a bend handle a right click is not the curve's menu (a point has its own).
    rightClick (plot (0.0f, 0.0f));
    // Neither click, on an end point or on a bend handle, is a menu request; plot(0.8, 0.3) on
    // empty space is.
    rightClick (plot (0.275f, 0.8407f));
    EXPECT_EQ (menus, 0);
    rightClick (plot (0.8f, 0.3f));
    EXPECT_EQ (menus, 1);

    using Items = std::vector<std::pair<juce::String, bool>>;
    // A new window has no history and an empty clipboard string, so Undo, Redo and Paste are
    // disabled and every other item is enabled.
    EXPECT_EQ (menuItems(), (Items { { "Undo", false }, { "Redo", false }, { "Copy curve", true }, { "Paste curve", false }, { "Copy slot to", true }, { "Transform the curve", true }, { "Save curve...", true }, { "Load curve...", true }, { "Load shape", true }, { "Save as shape...", true } }));

    // One preset step enables Undo and names slot 1. Any clipboard text, even text that would not
    // parse, enables Paste.
    access->nextButton().onClick();
    clipboard = "anything";
    // Undo and redo name the slot their step changes.
    EXPECT_EQ (menuItems(), (Items { { "Undo (slot 1)", true }, { "Redo", false }, { "Copy curve", true }, { "Paste curve", true }, { "Copy slot to", true }, { "Transform the curve", true }, { "Save curve...", true }, { "Load curve...", true }, { "Load shape", true }, { "Save as shape...", true } }));

    // perform with undoItem acts like choosing the item, going back to preset 0.
    access->curveActions().perform (DunmoCurveActions::undoItem);
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 0);
    // In Spanish the undone step now shows on Redo with its slot, and Undo is disabled.
    access->languageSwitch().onClick();
    EXPECT_EQ (menuItems(), (Items { { "Deshacer", false }, { "Rehacer (slot 1)", true }, { "Copiar curva", true }, { "Pegar curva", true }, { "Copiar slot a", true }, { "Transformar la curva", true }, { "Guardar curva...", true }, { "Cargar curva...", true }, { "Cargar forma", true }, { "Guardar como forma...", true } }));

    EXPECT_EQ (access->curveActions().folder, folder);
    // Actions built with no folder start in DunmoCurveFile::defaultFolder(); only the fixture's
    // assignment points them at the temporary folder.
    EXPECT_EQ (DunmoCurveActions (processor.getCurveSlots(), {}, {}, {}).folder, DunmoCurveFile::defaultFolder());
}

TEST_F (CurveWorkflowTest, TimerDrawsTheDrivingSignalBehindTheCurve)
{
    openEditor();
    // The processor is prepared at 48 kHz with 512-sample blocks, matching the buffer below.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Eight silent blocks, except that block 2 carries 0.5 on its second channel, so the largest
    // phase level in the readout is exactly 0.5.
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        if (block == 2)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.5f, 512);
        processor.processBlock (buffer, midi);
    }

    const auto levels = processor.getReadout().phaseLevels.snapshot();
    ASSERT_EQ (*std::max_element (levels.begin(), levels.end()), 0.5f);

    // Half of full scale is 6 dB down a 48 dB trace.
    editor->timerCallback();
    // Each height is one minus the level's dB below full scale over 48 dB: 0.5 is about -6.0206
    // dB, giving 1 - 6.0206 / 48 ≈ 0.8746. Phases with zero level draw at 0.
    const auto& heights = access->curveEditor().getSignalHeights();
    for (size_t i = 0; i < heights.size(); ++i)
        EXPECT_NEAR (heights[i], levels[i] > 0.0f ? 1.0f - 6.0206f / 48.0f : 0.0f, 1.0e-4f) << i;
}

//==============================================================================
TEST_F (CurveWorkflowTest, AnEditOfTheCurveShownBeforeARestoreNeverWritesItBack)
{
    // A separate processor holding factory curve 6 as preset 6 produces the state the host
    // restores.
    const auto restoredCurve = DunmoCurve::fromFactory (6);
    VelmoDunmoProcessor source;
    source.getCurveSlots().setCurve (restoredCurve, 6);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    openEditor();
    const auto before = shown();

    // The host restores between two ticks: the window still shows the old curve when the user
    // adds a point to it. The edit was made on a curve that is gone, so the restored one stays.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // The restore has happened but no tick has run, so the double click is aimed at the old curve.
    // It is not applied: the slot keeps the restored curve and preset 6.
    doubleClick (plot (0.8f, 0.2f));
    expectSameCurve (processor.getCurveSlots().getCurve(), restoredCurve, "edited after the restore");
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex(), 6);

    // The tick shows the restored curve with its name, and the dropped edit left no step to undo.
    editor->timerCallback();
    expectShown ({ restoredCurve, 6, factoryCurveName (6) }, "after a tick");
    EXPECT_FALSE (access->curveActions().undo());

    // The restored curve, once shown, is edited as usual.
    doubleClick (plot (0.8f, 0.2f));
    // After the tick a double click adds one point, shows "Custom", and undoes back to the
    // restored curve.
    EXPECT_EQ (processor.getCurveSlots().getCurve().points.size(), restoredCurve.points.size() + 1);
    EXPECT_EQ (shown().boxText, "Custom");
    ASSERT_TRUE (access->curveActions().undo());
    expectShown ({ restoredCurve, 6, factoryCurveName (6) }, "undone");
    // The opening window was not showing factory curve 6, so the restore really changed what is
    // shown.
    EXPECT_NE (before.boxText, factoryCurveName (6));
}

namespace
{
// The curve actions with a host that restores a state on its own thread exactly between reading
// the state a step replaces and storing the step: the point where the two threads meet.
class RestoreBeforeStore : public DunmoCurveActions
{
public:
    // The show callback only counts its calls, so a test can tell whether a step reached the
    // screen; the two further callbacks are left empty.
    explicit RestoreBeforeStore (VelmoDunmoProcessor& p)
        : DunmoCurveActions (p.getCurveSlots(), [this] (const DunmoCurve&, int, int)
                             { ++shownCount; },
                             {}, {}),
          target (p)
    {
    }

    // Arms one restore. The next beforeStore fires it and then clears it, so only one step is
    // interrupted.
    void restoreNextTime (const juce::MemoryBlock& state)
    {
        pending = state;
    }

    int shown() const
    {
        return shownCount;
    }

protected:
    // With nothing armed it returns at once. Otherwise setStateInformation runs on a new thread
    // that is joined before returning, so the restore finishes on another thread at exactly this
    // point of the step, every run; reset() then disarms it.
    void beforeStore() override
    {
        if (pending.isEmpty())
            return;

        std::thread host ([this]
                          { target.setStateInformation (pending.getData(), (int) pending.getSize()); });
        host.join();
        pending.reset();
    }

private:
    // The processor whose state is restored; it must outlive these actions.
    VelmoDunmoProcessor& target;
    juce::MemoryBlock pending;
    // How many times the show callback has run.
    int shownCount = 0;
};
} // namespace

TEST_F (EditorTest, AStateRestoredWhileAStepIsStoredWinsAndStartsAFreshHistory)
{
    VelmoDunmoProcessor source;
    // The source slot holds awkwardCurve as a custom curve, and its state is the restore that
    // carries a curve.
    source.getCurveSlots().setCurve (awkwardCurve(), customPresetIndex);
    juce::MemoryBlock withCurve, withoutCurve;
    source.getStateInformation (withCurve);
    // A state with parameters only keeps the curve there is, so the step stores as if it came just
    // before the restore; the history still starts afresh.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement (DunmoState::rootTag), withoutCurve);

    // The three steps that store into the slots and can be interrupted by a restore.
    enum class Step
    {
        undo,
        redo,
        paste
    };

    // Each step meets each of the two states, on a fresh processor and actions every time.
    for (const auto step : { Step::undo, Step::redo, Step::paste })
        for (const auto* state : { &withCurve, &withoutCurve })
        {
            const auto where = juce::String ("step ") + juce::String ((int) step) + (state == &withCurve ? " with" : " without") + " a curve";
            VelmoDunmoProcessor target;
            RestoreBeforeStore actions (target);
            // The clipboard always yields factory curve 4's text, so an uninterrupted paste stores
            // factory curve 4.
            actions.readClipboard = []
            { return DunmoCurveText::toText (DunmoCurve::fromFactory (4)); };

            // Two applied steps make a history. In the redo case one is undone, so the step under
            // test redoes to factory curve 2.
            ASSERT_TRUE (actions.apply (DunmoCurve::fromFactory (1), 1));
            ASSERT_TRUE (actions.apply (DunmoCurve::fromFactory (2), 2));
            if (step == Step::redo)
            {
                ASSERT_TRUE (actions.undo());
            }

            // The snapshot's version shows whether the step stored exactly once.
            const auto before = target.getCurveSlots().getSnapshot();
            const auto shownBefore = actions.shown();
            actions.restoreNextTime (*state);

            const auto stored = step == Step::undo   ? actions.undo()
                                : step == Step::redo ? actions.redo()
                                                     : actions.paste();
            const auto after = target.getCurveSlots().getSnapshot();

            // A restore that carries a curve wins: the step returns false, nothing is shown, and
            // the slot holds the restored awkward curve as custom.
            if (state == &withCurve)
            {
                EXPECT_FALSE (stored) << where;
                EXPECT_EQ (actions.shown(), shownBefore) << where;
                expectSameCurve (after.curve, awkwardCurve(), where);
                EXPECT_EQ (after.presetIndex, customPresetIndex) << where;
            }
            else
            {
                // A restore without a curve leaves the slot alone, so the step still lands: undo
                // gives factory 1 as preset 1, redo gives 2 as preset 2, and paste gives 4 as
                // custom, each with exactly one new version.
                const auto expected = step == Step::undo ? 1 : (step == Step::redo ? 2 : 4);
                EXPECT_TRUE (stored) << where;
                EXPECT_EQ (actions.shown(), shownBefore + 1) << where;
                expectSameCurve (after.curve, DunmoCurve::fromFactory (expected), where);
                EXPECT_EQ (after.presetIndex, step == Step::paste ? customPresetIndex : expected) << where;
                EXPECT_EQ (after.version, before.version + 1) << where;
            }

            // Either way the restore started a fresh history, so neither undo nor redo has a step
            // left.
            EXPECT_FALSE (actions.undo()) << where;
            EXPECT_FALSE (actions.redo()) << where;
        }
}

//==============================================================================
namespace
{
// What every slot holds, to see which ones an action changed.
struct SlotContents
{
    std::vector<DunmoCurve> curves;
    std::vector<int> presets;

    // Reads each slot's curve and preset in slot order, so a vector index equals the slot number.
    static SlotContents of (const VelmoDunmoProcessor& p)
    {
        SlotContents s;
        for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        {
            s.curves.push_back (p.getCurveSlots().getCurve (slot));
            s.presets.push_back (p.getCurveSlots().getPresetIndex (slot));
        }
        return s;
    }
};

// Compares every slot except changed, whose index -1 matches no slot so that all are compared;
// failures name slots from 1.
void expectSlotsUnchangedBut (const SlotContents& before, const SlotContents& after, int changed, const juce::String& where)
{
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        if (slot != changed)
        {
            expectSameCurve (after.curves[(size_t) slot], before.curves[(size_t) slot], where + ", slot " + juce::String (slot + 1));
            EXPECT_EQ (after.presets[(size_t) slot], before.presets[(size_t) slot]) << where << ", slot " << slot + 1;
        }
}
} // namespace

TEST_F (CurveWorkflowTest, SlotButtonsShowTheEditedSlotAndFollowARestoredChoice)
{
    openEditor();
    // Exactly one slot button, the selected one, is toggled on.
    const auto expectOnlySelected = [this] (int selected, const juce::String& where)
    {
        for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
            EXPECT_EQ (access->slotButton (slot).getToggleState(), slot == selected) << where << ", button " << slot + 1;
    };
    expectOnlySelected (0, "new window");

    // Clicked in an order that is not the row's, each shows its own factory curve and name.
    for (const auto slot : { 6, 2, 7, 4 })
    {
        // Clicking a slot makes it the edited slot; an untouched slot shows its default factory
        // curve from slotDefaultFactoryIndex, named after it.
        access->slotButton (slot).onClick();
        const auto factory = slotDefaultFactoryIndex (slot);
        EXPECT_EQ (processor.getCurveSlots().getEditedSlot(), slot);
        expectShown ({ DunmoCurve::fromFactory (factory), factory, factoryCurveName (factory) }, "slot " + juce::String (slot + 1));
        expectOnlySelected (slot, "after a click");
    }

    // A restored state that picks another slot, with no curve changed, is shown on the next tick,
    // and an edit then goes into that slot and no other.
    processor.getCurveSlots().setEditedSlot (3);
    // Changing only the edited slot, as a restore may, shows on the next tick: button 4 is toggled
    // and slot 3's factory curve is shown.
    editor->timerCallback();
    expectOnlySelected (3, "restored");
    expectShown ({ DunmoCurve::fromFactory (3), 3, factoryCurveName (3) }, "restored");
    // The drag changes slot 3 alone and makes its preset custom.
    const auto before = SlotContents::of (processor);
    dragSecondPoint();
    EXPECT_EQ (processor.getCurveSlots().getPresetIndex (3), customPresetIndex);
    expectSlotsUnchangedBut (before, SlotContents::of (processor), 3, "drag");

    // An edit of the slot on screen never lands in a slot that a restore picked meanwhile.
    processor.getCurveSlots().setEditedSlot (5);
    // No tick has run since the edited slot was set to 5, so the drag still goes to slot 3, the
    // slot on screen; slot 5 and every other slot stay as they were.
    dragSecondPoint();
    expectSlotsUnchangedBut (before, SlotContents::of (processor), 3, "drag before the tick");
}

TEST_F (CurveWorkflowTest, EveryCurveActionChangesTheEditedSlotAlone)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto curveFile = folder.getChildFile ("Three points.xml");
    // A three-point curve used both as a file and as clipboard text.
    const DunmoCurve threePoints ({ { 0, 0.2f, 0 }, { 0.5f, 0.8f, 0 }, { 1, 0.2f, 0 } });
    ASSERT_EQ (DunmoCurveFile::save (threePoints, curveFile).problem, DunmoCurveText::Problem::none);

    openEditor();
    auto& actions = access->curveActions();
    // Button 3 makes slot index 2 the edited one for every case.
    access->slotButton (2).onClick();

    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        { "drag", [&]
          { dragSecondPoint(); } },
        { "preset box", [&]
          { access->presetBox().setSelectedId (7 + 2, juce::sendNotificationSync); } },
        { "next", [&]
          { access->nextButton().onClick(); } },
        { "previous", [&]
          { access->prevButton().onClick(); } },
        { "paste", [&]
          {
              clipboard = DunmoCurveText::toText (threePoints);
              EXPECT_TRUE (actions.paste());
          } },
        { "load", [&]
          { EXPECT_TRUE (actions.loadFile (curveFile)); } },
    };
    // For each action, every slot but index 2 stays the same, the latest version moves on, and the
    // editor shows slot 2's new curve.
    for (const auto& c : cases)
    {
        const auto before = SlotContents::of (processor);
        const auto version = processor.getCurveSlots().getLatestVersion();
        c.act();
        EXPECT_NE (processor.getCurveSlots().getLatestVersion(), version) << c.name;
        const auto after = SlotContents::of (processor);
        expectSlotsUnchangedBut (before, after, 2, c.name);
        expectSameCurve (access->curveEditor().getCurve(), after.curves[2], c.name);
    }
    // Load runs last, so slot 2 ends with the file's curve.
    expectSameCurve (processor.getCurveSlots().getCurve (2), threePoints, "loaded into slot 3");

    // Copy and save read the edited slot too.
    actions.copy();
    // The clipboard text parses back to the curve in the edited slot.
    expectSameCurve (*DunmoCurveText::fromText (clipboard).curve, threePoints, "copied");
    const auto saved = folder.getChildFile ("saved.xml");
    EXPECT_TRUE (actions.saveFile (saved));
    expectSameCurve (*DunmoCurveFile::load (saved).curve, threePoints, "saved");
}

TEST_F (CurveWorkflowTest, ShapesSavedFromTheMenuLoadIntoTheEditedSlotAsOneUndoStep)
{
    openEditor();
    auto& actions = access->curveActions();
    // Shapes are kept under the temporary folder, so the test's saves are removed with it.
    actions.shapeLibrary = DunmoShapeLibrary (folder.getChildFile ("Shapes"));
    // Next gives the slot a new curve, which is saved as the shape "Mine".
    access->nextButton().onClick();
    const auto mine = processor.getCurveSlots().getCurve();

    EXPECT_TRUE (actions.saveShape ("Mine", false));
    EXPECT_EQ (access->curveNotice().getMessage(), "Shape saved: Mine");
    // Saving over a shape takes a yes first.
    access->nextButton().onClick();
    // The second call with false is refused, and the file still holds the first curve.
    EXPECT_FALSE (actions.saveShape ("Mine", false));
    expectSameCurve (*DunmoCurveFile::load (actions.shapeLibrary.fileFor ("Mine")).curve, mine, "kept");

    // The menu's shapes: the factory's, then the user's; choosing one is one step on the edited slot.
    access->slotButton (3).onClick();
    const auto before = processor.getCurveSlots().getSnapshot (3);
    int mineId = 0;
    const auto menu = actions.createMenu();
    // The search is recursive because shape items sit in a submenu; the item titled "Mine" gives
    // its id, which must be at or above loadShapeFirstItem.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Mine")
            mineId = it.getItem().itemID;
    ASSERT_GE (mineId, (int) DunmoCurveActions::loadShapeFirstItem);
    // Choosing the shape puts it in slot 3 as custom, and one undo gives back the slot's earlier
    // curve.
    actions.perform (mineId);
    expectSameCurve (processor.getCurveSlots().getSnapshot (3).curve, mine, "loaded");
    EXPECT_EQ (processor.getCurveSlots().getSnapshot (3).presetIndex, customPresetIndex);
    EXPECT_TRUE (actions.undo());
    expectSameCurve (processor.getCurveSlots().getSnapshot (3).curve, before.curve, "undone");

    // A name of only spaces is refused with a message.
    EXPECT_FALSE (actions.saveShape ("  ", false));
    EXPECT_TRUE (access->curveNotice().getMessage().startsWith ("Cannot save the shape")) << access->curveNotice().getMessage();
}

TEST_F (CurveWorkflowTest, CopySlotToOffersTheOtherSlotsAndIsOneUndoStep)
{
    openEditor();
    auto& actions = access->curveActions();
    // Slot 1 is edited and then given a new preset, so it differs from the slot it is copied to.
    access->slotButton (1).onClick();
    access->nextButton().onClick();

    // The submenu lists the seven other slots.
    juce::StringArray targets;
    const auto menu = actions.createMenu();
    // Ids from copySlotToFirstItem up to slotCount above it map to the target slot as id -
    // copySlotToFirstItem; the edited slot 1 is left out, so seven entries remain.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID >= DunmoCurveActions::copySlotToFirstItem && it.getItem().itemID < DunmoCurveActions::copySlotToFirstItem + DunmoCurveSlots::slotCount)
            targets.add (it.getItem().text + "=" + juce::String (it.getItem().itemID - DunmoCurveActions::copySlotToFirstItem));
    EXPECT_EQ (targets.joinIntoString (" "), "Slot 1=0 Slot 3=2 Slot 4=3 Slot 5=4 Slot 6=5 Slot 7=6 Slot 8=7");

    const auto before = SlotContents::of (processor);
    // Copies slot 1's curve and preset to slot 5; every other slot is unchanged and slot 1 stays
    // edited.
    actions.perform (DunmoCurveActions::copySlotToFirstItem + 5);
    const auto after = SlotContents::of (processor);
    expectSameCurve (after.curves[5], before.curves[1], "copied");
    EXPECT_EQ (after.presets[5], before.presets[1]);
    expectSlotsUnchangedBut (before, after, 5, "copy");
    EXPECT_EQ (processor.getCurveSlots().getEditedSlot(), 1);
    EXPECT_EQ (access->curveNotice().getMessage(), "Slot 2 copied to slot 6");
    // Copying onto itself is no step.
    const auto version = processor.getCurveSlots().getLatestVersion();
    // Copying slot 1 onto itself is refused and stores no version.
    EXPECT_FALSE (actions.copySlotTo (1));
    EXPECT_EQ (processor.getCurveSlots().getLatestVersion(), version);

    // Undo restores every slot to before the copy and makes slot 5, the slot the step changed, the
    // edited one.
    ASSERT_TRUE (actions.undo());
    expectSlotsUnchangedBut (before, SlotContents::of (processor), -1, "undone copy");
    EXPECT_EQ (processor.getCurveSlots().getEditedSlot(), 5);
}

TEST_F (CurveWorkflowTest, UndoAndRedoAcrossSlotsStoreIntoTheirOwnSlotAndSayWhich)
{
    openEditor();
    auto& actions = access->curveActions();
    const auto initial = SlotContents::of (processor);

    // Three steps in three slots: next in slot 0, a drag in slot 3, and a copy from slot 6 into 7.
    // Button 3 then puts slot 2 on screen, which is no step.
    access->nextButton().onClick();
    access->slotButton (3).onClick();
    dragSecondPoint();
    access->slotButton (6).onClick();
    actions.copySlotTo (7);
    const auto edited = SlotContents::of (processor);
    access->slotButton (2).onClick();

    // Newest first: the copy into slot 8, the drag in slot 4, the preset in slot 1. Each step shows
    // its slot, however far from the one on screen, and names it in the menu and the message.
    const struct
    {
        int slot;
        const char* menu;
        const char* message;
    } undos[] = { { 7, "Undo (slot 8)", "Undone in slot 8" }, { 3, "Undo (slot 4)", "Undone in slot 4" }, { 0, "Undo (slot 1)", "Undone in slot 1" } };
    // Starts from the edited contents, and each undo sets one more slot back to its initial curve
    // and preset.
    auto expected = edited;
    for (const auto& u : undos)
    {
        EXPECT_EQ (menuItems()[0].first, u.menu);
        ASSERT_TRUE (actions.undo()) << u.menu;
        expected.curves[(size_t) u.slot] = initial.curves[(size_t) u.slot];
        expected.presets[(size_t) u.slot] = initial.presets[(size_t) u.slot];
        expectSlotsUnchangedBut (expected, SlotContents::of (processor), -1, u.message);
        EXPECT_EQ (processor.getCurveSlots().getEditedSlot(), u.slot);
        EXPECT_TRUE (access->slotButton (u.slot).getToggleState()) << u.message;
        EXPECT_EQ (access->curveNotice().getMessage(), u.message);
        // The box's own text is passed here, so only the curve and preset index are really
        // compared.
        expectShown ({ initial.curves[(size_t) u.slot], initial.presets[(size_t) u.slot], access->presetBox().getText() }, u.message);
    }
    // With all three steps undone, undo has nothing left.
    EXPECT_FALSE (actions.undo());

    // Redo goes forward through the same slots, in Spanish too.
    access->slotButton (5).onClick();
    access->languageSwitch().onClick();
    // After all the undos the oldest step, in slot 1, is the first to redo, and it is named in
    // Spanish.
    EXPECT_EQ (menuItems()[1].first, "Rehacer (slot 1)");
    for (const auto slot : { 0, 3, 7 })
    {
        // Each redo makes its slot the edited one and names it in the Spanish message.
        ASSERT_TRUE (actions.redo());
        EXPECT_EQ (processor.getCurveSlots().getEditedSlot(), slot);
        EXPECT_EQ (access->curveNotice().getMessage(), "Rehecho en el slot " + juce::String (slot + 1));
    }
    // After the three redos every slot is back as it was edited.
    expectSlotsUnchangedBut (edited, SlotContents::of (processor), -1, "all redone");
}

TEST_F (CurveWorkflowTest, PlayingLampFollowsTheProcessorAndADoubleClickAsksToPlay)
{
    openEditor();
    // Checks the playing lamp and the toggle separately on every slot button.
    const auto expectLamp = [this] (int playing, int selected, const juce::String& where)
    {
        for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        {
            EXPECT_EQ (access->slotButton (slot).isPlaying(), slot == playing) << where << ", button " << slot + 1;
            EXPECT_EQ (access->slotButton (slot).getToggleState(), slot == selected) << where << ", button " << slot + 1;
        }
    };
    expectLamp (0, 0, "new window");

    // The lamp follows what the audio thread publishes, apart from the edited slot.
    for (const auto playing : { 4, 7, 0 })
    {
        // The test access publishes a playing slot as the audio thread would; after a tick the
        // lamp moves while the toggle stays on edited slot 0.
        VelmoDunmoProcessorTestAccess::publishPlayingSlot (processor, playing);
        editor->timerCallback();
        expectLamp (playing, 0, "published " + juce::String (playing + 1));
    }

    // A double-click (after its first click) edits the slot and asks for it to play, leaving the
    // host's "Pattern" as it was; the lamp waits for the audio thread.
    const auto pattern = processor.getParameterState().getParameter (ParamIDs::pattern)->getValue();
    // The click selects slot 5 and the double click requests it to play, while the Pattern
    // parameter keeps its value.
    access->slotButton (5).onClick();
    access->slotButton (5).onDoubleClick();
    EXPECT_EQ (VelmoDunmoProcessorTestAccess::requestedSlot (processor), 5);
    EXPECT_EQ (processor.getParameterState().getParameter (ParamIDs::pattern)->getValue(), pattern);
    // The lamp stays on slot 0 until the audio thread publishes slot 5.
    editor->timerCallback();
    expectLamp (0, 5, "requested");

    // The lamp repaints only when it moves.
    auto& counter = editortest::RepaintCounter::on (access->slotButton (0));
    // The count taken right after installing the counter is the baseline.
    const auto installed = counter.count();
    // A tick with no lamp change causes no repaint of button 1.
    editor->timerCallback();
    EXPECT_EQ (counter.count(), installed);
    // Publishing slot 5 moves the lamp off button 1, which repaints exactly once.
    VelmoDunmoProcessorTestAccess::publishPlayingSlot (processor, 5);
    editor->timerCallback();
    EXPECT_EQ (counter.count(), installed + 1);
    expectLamp (5, 5, "playing the edited slot");
}

TEST_F (CurveWorkflowTest, SelectedPointsPasteAtTheMouseAndCommandsUndoInOneStepEach)
{
    openEditor();
    auto& actions = access->curveActions();
    auto& keys = static_cast<juce::KeyListener&> (actions);
    auto& curve = access->curveEditor();
    // Five points with bends, so the copied points carry more than positions.
    const DunmoCurve five ({ { 0.0f, 0.2f, 0.3f }, { 0.2f, 0.4f, 0.0f }, { 0.4f, 0.8f, -0.5f }, { 0.6f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    // Applied as a custom curve, which gives the paste a known starting curve.
    ASSERT_TRUE (actions.apply (five, customPresetIndex));

    // Copied, the selection is a group of points that pastes where the mouse last was.
    curve.setSelection ({ 1, 2 });
    // With points 1 and 2 selected, copy writes a fragment that fragmentFromText can read back,
    // not a whole curve.
    EXPECT_TRUE (keys.keyPressed (ctrl ('c'), editor.get()));
    const auto fragment = DunmoCurveSelection::fragmentFromText (clipboard);
    ASSERT_TRUE (fragment.has_value());
    // The mouse is moved to phase 0.5, so the expected curve is DunmoCurveSelection::pasted at
    // 0.5, and the pasted points become the new selection, 3 and 4.
    curve.mouseMove (mouse (plot (0.5f, 0.1f), {}));
    EXPECT_TRUE (keys.keyPressed (ctrl ('v'), editor.get()));
    expectSameCurve (processor.getCurveSlots().getCurve(), *DunmoCurveSelection::pasted (five, *fragment, 0.5f).curve, "pasted");
    EXPECT_EQ (curve.getSelection(), (DunmoCurveSelection::Indices { 3, 4 }));
    EXPECT_EQ (access->curveNotice().getMessage(), "Points pasted.");
    // A single undo removes the whole paste.
    EXPECT_TRUE (keys.keyPressed (ctrl ('z'), editor.get()));
    expectSameCurve (processor.getCurveSlots().getCurve(), five, "paste undone");

    // A command from the menu, and one by key, are one undo step each.
    actions.perform (DunmoCurveActions::firstCommandItem + (int) DunmoCurveKeys::Command::invert);
    // A command's menu id is firstCommandItem plus the command's enum value.
    expectSameCurve (processor.getCurveSlots().getCurve(), DunmoCurveTransforms::inverted (five), "inverted");
    // The r key, sent straight to the curve editor, reverses the inverted curve.
    EXPECT_TRUE (curve.keyPressed (juce::KeyPress ('r')));
    expectSameCurve (processor.getCurveSlots().getCurve(), DunmoCurveTransforms::reversed (DunmoCurveTransforms::inverted (five)), "reversed");
    // Each undo takes back one command: first the reverse, then the invert.
    EXPECT_TRUE (keys.keyPressed (ctrl ('z'), editor.get()));
    expectSameCurve (processor.getCurveSlots().getCurve(), DunmoCurveTransforms::inverted (five), "reverse undone");
    EXPECT_TRUE (keys.keyPressed (ctrl ('z'), editor.get()));
    expectSameCurve (processor.getCurveSlots().getCurve(), five, "invert undone");

    // Past the point limit a paste is refused whole and says so.
    std::vector<DunmoCurve::Point> many;
    // 23 points at x = i / 44 (0 up to 0.5) plus the end point at 1 make 24, the limit, so any
    // pasted point would go over it.
    for (int i = 0; i < 23; ++i)
        many.push_back ({ (float) i / 44.0f, 0.5f, 0.0f });
    many.push_back ({ 1.0f, 0.5f, 0.0f });
    ASSERT_TRUE (actions.apply (DunmoCurve (many), customPresetIndex));
    curve.mouseMove (mouse (plot (0.7f, 0.1f), {}));
    // The paste is refused whole: the curve keeps its 24 points and the notice gives the reason.
    EXPECT_FALSE (actions.paste());
    EXPECT_EQ (processor.getCurveSlots().getCurve().points.size(), 24u);
    EXPECT_EQ (access->curveNotice().getMessage(), "Cannot paste: the curve would have more than 24 points");
}
