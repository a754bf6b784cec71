/*
 * Carries out the curve editor's undo, redo, slot copy, clipboard, file and shape actions on the
 * processor's curve slots, and builds the right-click menu whose item ids perform maps back to
 * them. Each edit first records the target slot's present curve as an undo step, then stores only
 * over the version read in that same snapshot. A restore landing in between therefore wins, and
 * the action returns false. beforeStore runs between that read and the store. Results reach the
 * screen only through showCurve and showMessage, and every message goes through text, which picks
 * English or Spanish from language.
 */
#include "DunmoCurveActions.h"

#include "curve/DunmoCurveFile.h"
#include "curve/DunmoCurveMessages.h"
#include "curve/FactoryCurves.h"
#include "editor/DunmoShapeMenu.h"

#include <optional>

namespace
{
// A shortcut with the platform's command modifier (Ctrl, or Cmd on macOS), plus shift when asked.
// It is used only to describe the menu's shortcuts; keyPressed reads the modifiers itself.
juce::KeyPress commandKey (char key, bool shift = false)
{
    return juce::KeyPress (key, juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
}
} // namespace

// Both clipboard callbacks default to the system clipboard and folder defaults to DunmoCurveFile's
// default folder. All three are public, so a caller may replace them after construction.
DunmoCurveActions::DunmoCurveActions (DunmoCurveSlots& s,
                                      std::function<void (const DunmoCurve&, int, int)> show,
                                      std::function<void (const juce::String&)> message,
                                      std::function<int()> lang)
    : readClipboard ([]
                     { return juce::SystemClipboard::getTextFromClipboard(); }),
      writeClipboard ([] (const juce::String& text)
                      { juce::SystemClipboard::copyTextToClipboard (text); }),
      folder (DunmoCurveFile::defaultFolder()),
      slots (s),
      showCurve (std::move (show)),
      showMessage (std::move (message)),
      language (std::move (lang))
{
}

DunmoCurveActions::~DunmoCurveActions() = default;

// A step is recorded only while the shown version is still the slot's version; otherwise a restore
// came in between and the snapshot is not the curve the user edited. The step carries the
// restoreCount read with it.
void DunmoCurveActions::recordStep (int shownSlot, int shownVersion)
{
    if (auto now = slots.getSnapshot (shownSlot); now.version == shownVersion)
        slots.recordStep ({ std::move (now.curve), now.presetIndex, shownSlot, now.restoreCount });
}

// The step and the expected version come from one snapshot of the edited slot. If a restore
// replaces that version before store, setCurveIfUnchanged refuses, the restored curve stays, and
// false is returned.
bool DunmoCurveActions::apply (const DunmoCurve& curve, int presetIndex)
{
    const auto slot = slots.getEditedSlot();
    auto now = slots.getSnapshot (slot);
    slots.recordStep ({ std::move (now.curve), now.presetIndex, slot, now.restoreCount });
    beforeStore();
    return store ({ curve, presetIndex, slot }, now.version);
}

// Returns true only when the main slot took the new curve. The together entries are then written
// without any version check, and showCurve receives the version the main slot now holds.
bool DunmoCurveActions::store (const DunmoCurveHistory::Entry& entry, int expectedVersion)
{
    // A restore that lands after the step was read has already marked the history for clearing,
    // so the step taken from it or recorded into it goes with the rest.
    const auto stored = slots.setCurveIfUnchanged (entry.slot, expectedVersion, entry.curve, entry.presetIndex);

    // A preset's step takes the other slots along; they are not on screen.
    if (stored)
        for (const auto& other : entry.together)
            slots.setCurve (other.slot, other.curve, other.presetIndex);

    // showCurve is optional. The version passed on is the one the editor later hands back to
    // recordStep.
    if (stored && showCurve)
        showCurve (entry.curve, entry.presetIndex, *stored);

    return stored.has_value();
}

void DunmoCurveActions::tell (const juce::String& message)
{
    if (showMessage)
        showMessage (message);
}

// Asks the history which slot the next step belongs to and snapshots that slot. Its present curve
// is traded to the history for the step, so the stored step and the one that reverses it swap
// places. The store is then checked against that snapshot's version.
bool DunmoCurveActions::takeStep (bool isUndo)
{
    const auto slot = isUndo ? slots.getUndoSlot() : slots.getRedoSlot();
    // With nothing to take, nothing changes and false is returned; keyPressed still consumes the
    // key.
    if (! slot)
        return false;

    // The step's own slot keeps its present curve for the opposite step, whichever slot is edited.
    auto now = slots.getSnapshot (*slot);
    DunmoCurveHistory::Entry current { std::move (now.curve), now.presetIndex, *slot };
    const auto step = isUndo ? slots.takeUndoStep (std::move (current)) : slots.takeRedoStep (std::move (current));

    // The history may still refuse. False is then returned before the edited slot is changed or
    // anything is stored.
    if (! step)
        return false;

    // Set before storing so that the slot on screen is the one that changes. It stays set even if
    // the store then loses to a restore.
    slots.setEditedSlot (step->slot);
    beforeStore();
    if (! store (*step, now.version))
        return false;

    // For example, undoing a step of slot index 2 shows "Undone in slot 3".
    tell ((isUndo ? text ("Undone in ", "Deshecho en el ") : text ("Redone in ", "Rehecho en el ")) + slotName (step->slot).toLowerCase());
    return true;
}

bool DunmoCurveActions::undo()
{
    return takeStep (true);
}

bool DunmoCurveActions::redo()
{
    return takeStep (false);
}

// Copying onto the edited slot itself, or outside 0 to slotCount - 1, is refused. The target's
// present curve is recorded as the step, and the store is checked against the target's version,
// not the source's.
bool DunmoCurveActions::copySlotTo (int targetSlot)
{
    const auto source = slots.getEditedSlot();
    if (targetSlot == source || targetSlot < 0 || targetSlot >= DunmoCurveSlots::slotCount)
        return false;

    const auto from = slots.getSnapshot (source);
    auto to = slots.getSnapshot (targetSlot);
    slots.recordStep ({ std::move (to.curve), to.presetIndex, targetSlot, to.restoreCount });
    beforeStore();

    // The edited slot stays on screen: only its version is new.
    const auto stored = slots.setCurveIfUnchanged (targetSlot, to.version, from.curve, from.presetIndex);
    if (! stored)
        return false;

    if (showCurve)
        showCurve (from.curve, from.presetIndex, *stored);

    // For example, copying from slot index 0 to index 2 shows "Slot 1 copied to slot 3".
    tell (slotName (source) + text (" copied to ", " copiado al ") + slotName (targetSlot).toLowerCase());
    return true;
}

// Empty when the editor has given no selection callback.
DunmoCurveSelection::Indices DunmoCurveActions::selected() const
{
    return getSelection ? getSelection() : DunmoCurveSelection::Indices {};
}

// When the selection yields a fragment, only those points go to the clipboard, as fragment text.
// With no selection, or no fragment from it, the whole curve's text goes instead.
void DunmoCurveActions::copy()
{
    if (const auto fragment = DunmoCurveSelection::fragmentOf (slots.getCurve(), selected()))
    {
        writeClipboard (DunmoCurveSelection::toText (*fragment));
        tell (text ("Points copied as text.", "Puntos copiados como texto."));
        return;
    }

    writeClipboard (DunmoCurveText::toText (slots.getCurve()));
    tell (text ("Curve copied as text.", "Curva copiada como texto."));
}

// Pastes at the editor's phase, or 0 when it gives none. pasted reports the indices the new points
// take, so they can be selected afterwards. A missing curve is the one failure reported here, as
// exceeding maxPoints.
bool DunmoCurveActions::pasteFragment (const DunmoCurveSelection::Fragment& fragment)
{
    DunmoCurveSelection::Indices pastedAt;
    const auto phase = getPastePhase ? getPastePhase() : 0.0f;
    const auto result = DunmoCurveSelection::pasted (slots.getCurve(), fragment, phase, &pastedAt);

    if (! result.curve)
    {
        tell (text ("Cannot paste: the curve would have more than ", "No se puede pegar: la curva tendría más de ")
              + juce::String (DunmoCurveTransforms::maxPoints) + text (" points", " puntos"));
        return false;
    }

    // A pasted result is a custom curve: customPresetIndex replaces any preset index the slot had.
    if (! apply (*result.curve, customPresetIndex))
        return false;

    // The selection moves only after a successful store, so a store lost to a restore leaves it
    // unchanged.
    if (selectPoints)
        selectPoints (pastedAt);

    tell (text ("Points pasted.", "Puntos pegados."));
    return true;
}

// Fragment text is tried first and whole-curve text second, so clipboard text that parses as a
// fragment is never read as a curve.
bool DunmoCurveActions::paste()
{
    const auto clipboard = readClipboard();

    if (const auto fragment = DunmoCurveSelection::fragmentFromText (clipboard))
        return pasteFragment (*fragment);

    const auto result = DunmoCurveText::fromText (clipboard);

    if (! result.curve)
    {
        // describe words the parse problem in the current language.
        tell (text ("Cannot paste: ", "No se puede pegar: ") + describe (result));
        return false;
    }

    if (! apply (*result.curve, customPresetIndex))
        return false;

    tell (text ("Curve pasted.", "Curva pegada."));
    return true;
}

// A file that fails to parse leaves the slot untouched; its name and the reason are shown.
bool DunmoCurveActions::loadFile (const juce::File& file)
{
    const auto result = DunmoCurveFile::load (file);

    if (! result.curve)
    {
        tell (text ("Cannot load ", "No se puede cargar ") + file.getFileName() + ": " + describe (result));
        return false;
    }

    if (! apply (*result.curve, customPresetIndex))
        return false;

    tell (text ("Curve loaded: ", "Curva cargada: ") + file.getFileName());
    return true;
}

// Without replace, an existing user shape of that name returns false with no message;
// chooseShapeName asks first, then calls again with replace. Messages name the library's file for
// the shape rather than the typed name.
bool DunmoCurveActions::saveShape (const juce::String& name, bool replace)
{
    if (shapeLibrary.hasUserShape (name) && ! replace)
        return false;

    const auto result = shapeLibrary.save (name, slots.getCurve());
    const auto fileName = shapeLibrary.fileFor (name).getFileNameWithoutExtension();

    if (result.problem != DunmoCurveText::Problem::none)
    {
        // The library's own detail is preferred to the generic description when it has one.
        tell (text ("Cannot save the shape ", "No se puede guardar la forma ") + fileName + ": " + (result.detail.isNotEmpty() ? result.detail : describe (result)));
        return false;
    }

    tell (text ("Shape saved: ", "Forma guardada: ") + fileName);
    return true;
}

bool DunmoCurveActions::loadShape (const DunmoShapeLibrary::Shape& shape)
{
    if (! apply (shape.curve, customPresetIndex))
        return false;

    tell (text ("Shape loaded: ", "Forma cargada: ") + shape.name);
    return true;
}

// A second call while the dialog is open does nothing. The dialog stays in nameDialog so that the
// answer can read the typed name, and it is replaced on the next call.
void DunmoCurveActions::chooseShapeName()
{
    if (naming)
        return;

    naming = true;
    nameDialog = std::make_unique<juce::AlertWindow> (text ("Save as shape", "Guardar como forma"),
                                                      text ("A name for this curve in the shape library, shared by every instance:",
                                                            "Un nombre para esta curva en la biblioteca de formas, compartida por todas las instancias:"),
                                                      juce::MessageBoxIconType::NoIcon);
    nameDialog->addTextEditor ("name", {});
    nameDialog->addButton (text ("Save", "Guardar"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    nameDialog->addButton (text ("Cancel", "Cancelar"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dialogs may answer after the panel that asked has gone with its window.
    const std::weak_ptr<int> guard = lifetime;
    // Answer 1 is Save (Return) and 0 is Cancel (Escape). naming is cleared for either answer,
    // which enables the menu's save-as-shape item again.
    const auto answered = [this, guard] (int answer)
    {
        if (guard.expired())
            return;

        naming = false;
        const auto name = nameDialog->getTextEditorContents ("name");
        if (answer == 0)
            return;

        // A new name is saved at once. An existing one raises a second asynchronous question,
        // whose callback checks the guard again because this object may be gone by then.
        if (! shapeLibrary.hasUserShape (name))
        {
            saveShape (name, false);
            return;
        }

        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                            text ("Replace the shape?", "¿Reemplazar la forma?"),
                                            text ("A shape with this name exists: ", "Ya hay una forma con este nombre: ") + name,
                                            text ("Replace", "Reemplazar"),
                                            text ("Cancel", "Cancelar"),
                                            nullptr,
                                            juce::ModalCallbackFunction::create ([this, guard, name] (int replace)
                                                                                 {
                                                                                     if (! guard.expired() && replace != 0)
                                                                                         saveShape (name, true);
                                                                                 }));
    };
    // The last argument keeps JUCE from deleting the window, since nameDialog owns it.
    nameDialog->enterModalState (true, juce::ModalCallbackFunction::create (answered), false);
}

bool DunmoCurveActions::saveFile (const juce::File& file)
{
    const auto result = DunmoCurveFile::save (slots.getCurve(), file);

    if (result.problem != DunmoCurveText::Problem::none)
    {
        tell (text ("Cannot save ", "No se puede guardar ") + file.getFileName() + ": " + describe (result));
        return false;
    }

    tell (text ("Curve saved: ", "Curva guardada: ") + file.getFileName());
    return true;
}

// One chooser at a time. choosingFile also disables the menu's save and load items until the
// chooser answers.
void DunmoCurveActions::chooseFileToSave()
{
    if (choosingFile)
        return;

    // A folder that cannot be made leaves the chooser wherever the system starts it.
    (void) folder.createDirectory();

    // The suggested name is the factory curve's name when the snapshot's preset index is a factory
    // index, and otherwise a generic one. For example, preset index -1 gives "Custom curve" plus
    // the extension.
    const auto preset = slots.getSnapshot().presetIndex;
    const auto name = preset >= 0 && preset < factoryCurveCount() ? factoryCurveName (preset) : text ("Custom curve", "Curva propia");

    choosingFile = true;
    chooser = std::make_unique<juce::FileChooser> (text ("Save curve", "Guardar curva"),
                                                   folder.getChildFile (name + DunmoCurveFile::extension),
                                                   juce::String ("*") + DunmoCurveFile::extension);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& finished)
                          {
                              choosingFile = false;
                              auto file = finished.getResult();

                              // An empty File means the chooser was cancelled.
                              if (file == juce::File())
                                  return;

                              // A name typed without the curve extension gets it, so the file
                              // matches the load chooser's filter.
                              if (! file.hasFileExtension (DunmoCurveFile::extension))
                                  file = file.withFileExtension (DunmoCurveFile::extension);

                              saveFile (file);
                          });
}

void DunmoCurveActions::chooseFileToLoad()
{
    if (choosingFile)
        return;

    (void) folder.createDirectory();

    choosingFile = true;
    chooser = std::make_unique<juce::FileChooser> (text ("Load curve", "Cargar curva"), folder,
                                                   juce::String ("*") + DunmoCurveFile::extension);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& finished)
                          {
                              choosingFile = false;
                              const auto file = finished.getResult();

                              if (file != juce::File())
                                  loadFile (file);
                          });
}

// Built afresh each time, so the enabled states, the undo and redo slot names and the shape
// listing reflect the moment the menu opens. The clipboard is read only to enable Paste when it
// holds non-whitespace text.
juce::PopupMenu DunmoCurveActions::createMenu() const
{
    const auto clipboardHasText = readClipboard().containsNonWhitespaceChars();

    auto item = [] (int id, const juce::String& name, bool enabled, const juce::KeyPress& key = {})
    {
        juce::PopupMenu::Item entry (name);
        entry.itemID = id;
        entry.isEnabled = enabled;
        // Items without a key show no shortcut text.
        if (key.isValid())
            entry.shortcutKeyDescription = key.getTextDescriptionWithIcons();
        return entry;
    };

    // Undo and redo name their slot: the step may belong to a slot other than the one on screen.
    const auto withSlot = [this] (const juce::String& name, std::optional<int> slot)
    { return slot ? name + " (" + slotName (*slot).toLowerCase() + ")" : name; };

    juce::PopupMenu menu;
    menu.addItem (item (undoItem, withSlot (text ("Undo", "Deshacer"), slots.getUndoSlot()), slots.canUndo(), commandKey ('z')));
    menu.addItem (item (redoItem, withSlot (text ("Redo", "Rehacer"), slots.getRedoSlot()), slots.canRedo(), commandKey ('z', true)));
    menu.addSeparator();
    const auto hasSelection = ! selected().empty();
    menu.addItem (item (copyItem, hasSelection ? text ("Copy points", "Copiar puntos") : text ("Copy curve", "Copiar curva"), true, commandKey ('c')));
    menu.addItem (item (pasteItem, text ("Paste curve", "Pegar curva"), clipboardHasText, commandKey ('v')));

    juce::PopupMenu targets;
    const auto edited = slots.getEditedSlot();
    // Every slot except the edited one, with id copySlotToFirstItem plus the 0-based slot. For
    // example, with slots 0 to 2 and slot 1 edited, the ids are 100 and 102.
    for (int slot = 0; slot < DunmoCurveSlots::slotCount; ++slot)
        if (slot != edited)
            targets.addItem (copySlotToFirstItem + slot, slotName (slot));
    menu.addSubMenu (text ("Copy slot to", "Copiar slot a"), targets);

    // The editor's commands with their keys: the menu is where the keys are found.
    juce::PopupMenu commands;
    const auto lang = language ? language() : 0;
    // Every command item is disabled when the editor has given no runCommand. Its id is
    // firstCommandItem plus the command's enum value.
    const auto commandItem = [&] (DunmoCurveKeys::Command command, bool enabled)
    {
        return item (firstCommandItem + (int) command, DunmoCurveKeys::name (command, lang), enabled && runCommand != nullptr, DunmoCurveKeys::keyFor (command));
    };
    for (const auto command : DunmoCurveKeys::transforms)
        commands.addItem (commandItem (command, true));
    commands.addSeparator();
    commands.addItem (commandItem (DunmoCurveKeys::Command::selectAll, true));
    commands.addItem (commandItem (DunmoCurveKeys::Command::clearSelection, hasSelection));
    commands.addItem (commandItem (DunmoCurveKeys::Command::deleteSelection, hasSelection));
    menu.addSubMenu (hasSelection ? text ("Transform the selection", "Transformar la selección") : text ("Transform the curve", "Transformar la curva"),
                     commands, runCommand != nullptr);
    menu.addSeparator();
    menu.addItem (item (saveItem, text ("Save curve...", "Guardar curva..."), ! choosingFile));
    menu.addItem (item (loadItem, text ("Load curve...", "Cargar curva..."), ! choosingFile));
    menu.addSeparator();
    // Kept in menuShapes so that perform maps a chosen id back to this same listing, even if the
    // library changes while the menu is open.
    menuShapes = shapeLibrary.list();
    auto shapes = DunmoShapeMenu::create (menuShapes, -1);
    // The shape menu's ids start at 1; this menu's are offset past its own.
    juce::PopupMenu offsetShapes;
    for (juce::PopupMenu::MenuItemIterator it (shapes); it.next();)
    {
        auto entry = it.getItem();
        // Items with id 0 or less keep their id. For example, shape id 1 becomes 1000 and id 5
        // becomes 1004.
        if (entry.itemID > 0)
            entry.itemID += loadShapeFirstItem - 1;
        offsetShapes.addItem (std::move (entry));
    }
    menu.addSubMenu (text ("Load shape", "Cargar forma"), offsetShapes);
    menu.addItem (item (saveShapeItem, text ("Save as shape...", "Guardar como forma..."), ! naming));
    return menu;
}

// The menu takes the target's look and feel and opens at the mouse; the choice arrives later
// through the callback.
void DunmoCurveActions::showMenu (juce::Component& target)
{
    auto menu = createMenu();
    menu.setLookAndFeel (&target.getLookAndFeel());

    // The menu outlives nothing: its answer is ignored once the component that asked for it is gone.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withMousePosition(),
                        [this, asker = juce::Component::SafePointer<juce::Component> (&target)] (int chosen)
                        {
                            if (asker != nullptr)
                                perform (chosen);
                        });
}

// The fixed ids come first, then the ranges: shapes from 1000, slot targets from 100, and commands
// from 20 up to 20 plus quantise. The ranges must not overlap for each id to reach one action. Id
// 0, a dismissed menu, matches none of them and does nothing.
void DunmoCurveActions::perform (int menuItem)
{
    switch (menuItem)
    {
        case undoItem:
            undo();
            break;
        case redoItem:
            redo();
            break;
        case copyItem:
            copy();
            break;
        case pasteItem:
            paste();
            break;
        case saveItem:
            chooseFileToSave();
            break;
        case loadItem:
            chooseFileToLoad();
            break;
        case saveShapeItem:
            chooseShapeName();
            break;
        default:
            // Besides a shape being found for the index, the id must also be at least
            // loadShapeFirstItem before a shape is loaded.
            if (const auto* shape = DunmoShapeMenu::shapeOf (menuShapes, menuItem - loadShapeFirstItem + 1); shape != nullptr && menuItem >= loadShapeFirstItem)
                loadShape (*shape);
            else if (menuItem >= copySlotToFirstItem && menuItem < copySlotToFirstItem + DunmoCurveSlots::slotCount)
                copySlotTo (menuItem - copySlotToFirstItem);
            else if (menuItem >= firstCommandItem && menuItem <= firstCommandItem + (int) DunmoCurveKeys::Command::quantise && runCommand)
                runCommand ((DunmoCurveKeys::Command) (menuItem - firstCommandItem));
            break;
    }
}

bool DunmoCurveActions::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    // Keys without the command modifier, and any combination with Alt, are passed on to other
    // listeners.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto shift = mods.isShiftDown();

    // The keys are taken even when there is nothing to undo, so that a host does not undo its own
    // last action behind the user's back.
    switch (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()))
    {
        // The key code is lowered first, so a shifted letter reported in upper case still matches.
        case 'z':
            shift ? redo() : undo();
            return true;
        case 'y':
            redo();
            return true;
        case 'c':
            // Shift with C or V is left to other listeners.
            if (shift)
                return false;
            copy();
            return true;
        case 'v':
            if (shift)
                return false;
            paste();
            return true;
        default:
            return false;
    }
}

// Spanish only when the language callback exists and returns 1; anything else gives English. The
// Spanish literals are read as UTF-8 so that accented letters survive.
juce::String DunmoCurveActions::text (const char* english, const char* spanish) const
{
    return language && language() == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
}

// Slots are 0-based in code and 1-based on screen: slot 0 is "Slot 1".
juce::String DunmoCurveActions::slotName (int slot) const
{
    return "Slot " + juce::String (slot + 1);
}

// With no language callback, 0 (English) is passed.
juce::String DunmoCurveActions::describe (const DunmoCurveText::Result& result) const
{
    return DunmoCurveMessages::describe (result, language ? language() : 0);
}
