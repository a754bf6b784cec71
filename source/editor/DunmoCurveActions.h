#pragma once

#include "core/VelmoDunmoProcessor.h"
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
        loadItem
    };

    // showCurve puts a curve and its preset index into the processor and on screen; showMessage
    // shows a short message; language gives the tips' language (0 English, 1 Spanish).
    DunmoCurveActions (VelmoDunmoProcessor& processor,
                       std::function<void (const DunmoCurve&, int)> showCurve,
                       std::function<void (const juce::String&)> showMessage,
                       std::function<int()> language);
    ~DunmoCurveActions() override;

    // Called before an edit: the processor's curve and preset index become one undo step.
    void recordStep();

    bool undo();
    bool redo();
    void copy();
    bool paste();
    bool loadFile (const juce::File& file);
    bool saveFile (const juce::File& file);

    // Open the asynchronous file choosers in the default curve folder.
    void chooseFileToSave();
    void chooseFileToLoad();

    juce::PopupMenu createMenu() const;
    void showMenu (juce::Component& target);
    void perform (int menuItem);

    // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, Ctrl+C copies, Ctrl+V pastes (Cmd on macOS).
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    // The system clipboard by default; tests and hosts without a display put their own here.
    std::function<juce::String()> readClipboard;
    std::function<void (const juce::String&)> writeClipboard;

    // Where the file choosers open; DunmoCurveFile::defaultFolder by default.
    juce::File folder;

    bool isChoosingFile() const noexcept
    {
        return choosingFile;
    }

private:
    DunmoCurveHistory::Entry currentEntry() const;
    juce::String text (const char* english, const char* spanish) const;
    juce::String describe (const DunmoCurveText::Result& result) const;
    void show (const DunmoCurve& curve, int presetIndex);
    void tell (const juce::String& message);

    VelmoDunmoProcessor& processor;
    std::function<void (const DunmoCurve&, int)> showCurve;
    std::function<void (const juce::String&)> showMessage;
    std::function<int()> language;
    // Kept after it closes: a chooser must not be destroyed from inside its own callback.
    std::unique_ptr<juce::FileChooser> chooser;
    bool choosingFile = false;

    JUCE_DECLARE_NON_COPYABLE (DunmoCurveActions)
};
