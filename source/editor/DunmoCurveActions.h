#pragma once

#include "DunmoCurveKeys.h"
#include "curve/DunmoCurveSelection.h"
#include "curve/DunmoShapeLibrary.h"
#include "curve/DunmoCurveSlots.h"
#include "curve/DunmoCurveText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The curve workflow around the curve editor: undo and redo through the processor's history, copy
// and paste as text, curve files, their keys and the right-click menu. It reaches the editor only
// through the callbacks it is given. Message thread only.
class DunmoCurveActions : public juce::KeyListener
{
public:
    enum MenuItem
    {
        undoItem = 1,
        redoItem,
        copyItem,
        pasteItem,
        saveItem,
        loadItem,
        saveShapeItem,
        // "Load shape" shape n of the listing the menu was made from is this plus n.
        loadShapeFirstItem = 1000,
        // "Copy slot to" slot n (0-based) is this plus n.
        copySlotToFirstItem = 100,
        // The curve editor's command n (DunmoCurveKeys::Command's order) is this plus n.
        firstCommandItem = 20
    };

    // showCurve puts on screen a curve and its preset index that the processor now holds as the
    // given version; showMessage shows a short message; language gives the tips' language (0
    // English, 1 Spanish).
    DunmoCurveActions (DunmoCurveSlots& slots,
                       std::function<void (const DunmoCurve&, int, int)> showCurve,
                       std::function<void (const juce::String&)> showMessage,
                       std::function<int()> language);
    ~DunmoCurveActions() override;

    // Called before an edit of the slot's curve shown as the given version: that slot's curve and
    // preset index become one undo step, unless a restored state has replaced that version; the
    // edit then stores nothing either.
    void recordStep (int shownSlot, int shownVersion);
    // An edit of the edited slot as one step: the curve and preset index replace the processor's and
    // are shown, unless a restored state replaced what the step recorded in the meantime, which then
    // stays.
    bool apply (const DunmoCurve& curve, int presetIndex);

    // Undo and redo store into the slot the step belongs to, which becomes the edited slot so that
    // the change is seen.
    bool undo();
    bool redo();
    // The edited slot's curve and preset index into another slot, as one undo step.
    bool copySlotTo (int targetSlot);
    void copy();
    bool paste();
    bool loadFile (const juce::File& file);
    bool saveFile (const juce::File& file);

    // The edited slot's curve into the shape library under a name (a shape of that name is replaced
    // only when asked to), and a library shape into the edited slot as one undo step.
    bool saveShape (const juce::String& name, bool replace);
    bool loadShape (const DunmoShapeLibrary::Shape& shape);
    // Asks for a name, and before replacing a shape of that name.
    void chooseShapeName();

    // Open the asynchronous file choosers in the default curve folder.
    void chooseFileToSave();
    void chooseFileToLoad();

    juce::PopupMenu createMenu() const;
    void showMenu (juce::Component& target);
    void perform (int menuItem);

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, Ctrl+C copies (the selected points, if any),
    // Ctrl+V pastes (Cmd on macOS).
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    // The curve editor's side, when it has one: its selected points (copied instead of the whole
    // curve), the phase a copied group of points is pasted at, the points to select once pasted,
    // and its commands, which the menu lists with their keys.
    std::function<DunmoCurveSelection::Indices()> getSelection;
    std::function<float()> getPastePhase;
    std::function<void (const DunmoCurveSelection::Indices&)> selectPoints;
    std::function<void (DunmoCurveKeys::Command)> runCommand;

    // The system clipboard by default; tests and hosts without a display put their own here.
    std::function<juce::String()> readClipboard;
    std::function<void (const juce::String&)> writeClipboard;

    // Where the file choosers open; DunmoCurveFile::defaultFolder by default.
    juce::File folder;
    // The shared shape library.
    DunmoShapeLibrary shapeLibrary;

    bool isChoosingFile() const noexcept
    {
        return choosingFile;
    }

protected:
    // Runs between reading the state a step replaces and storing the step: the point where a host
    // restoring on its own thread lands in the race that storing only over that state's version
    // settles. Nothing happens here in the plug-in.
    virtual void beforeStore() {}

private:
    bool store (const DunmoCurveHistory::Entry& entry, int expectedVersion);
    bool takeStep (bool isUndo);
    juce::String slotName (int slot) const;
    juce::String text (const char* english, const char* spanish) const;
    juce::String describe (const DunmoCurveText::Result& result) const;
    bool pasteFragment (const DunmoCurveSelection::Fragment& fragment);
    DunmoCurveSelection::Indices selected() const;
    void tell (const juce::String& message);

    DunmoCurveSlots& slots;
    std::function<void (const DunmoCurve&, int, int)> showCurve;
    std::function<void (const juce::String&)> showMessage;
    std::function<int()> language;
    // Kept after it closes: a chooser must not be destroyed from inside its own callback.
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> nameDialog;
    bool naming = false;
    // Expires with this object, for the dialogs' answers that come after it.
    std::shared_ptr<int> lifetime = std::make_shared<int>();
    // The shapes as the last menu listed them: its item ids index this.
    mutable DunmoShapeLibrary::Listing menuShapes;
    bool choosingFile = false;

    JUCE_DECLARE_NON_COPYABLE (DunmoCurveActions)
};
