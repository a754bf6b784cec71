#pragma once

#include "core/RawParameterValue.h"
#include "editor/DunmoCurveActions.h"
#include "editor/DunmoCurveEditor.h"
#include "editor/DunmoCurveNotice.h"
#include "editor/DunmoCurveToolBar.h"
#include "editor/DunmoEditorPanel.h"
#include "editor/DunmoSlotButton.h"
#include "look/VelmoPillButton.h"

// The curve and what chooses it: the preset row with the rate, the eight slots, and the curve
// editor with its undo, clipboard and file actions.
class DunmoCurvePanel : public DunmoEditorPanel
{
public:
    DunmoCurvePanel (VelmoDunmoProcessor&, VelmoTooltips&, juce::LookAndFeel&);

    // Undo, clipboard and files by key: the window listens with this wherever its focus is.
    juce::KeyListener& getCurveKeys()
    {
        return curveActions;
    }
    // The drawing tools' single keys.
    juce::KeyListener& getToolKeys()
    {
        return toolBar;
    }

    std::vector<juce::Component*> focusOrder() override;
    void refresh() override;
    void resized() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    void loadFactoryCurve (int index);
    // Shows a curve and preset index that the processor holds as the given version.
    void showCurve (const DunmoCurve& curve, int presetIndex, int version);
    void stepFactoryCurve (int delta);
    void curveEdited (const DunmoCurve& edited);
    void presetBoxChanged();
    void showPresetInBox (int index);
    // A slot button's click: shows the slot for editing, or with Alt held asks for it to play.
    void slotClicked (int slot, bool playInstead);
    void refreshSlotButtons();
    // The tool bar's choices into the curve editor.
    void toolsChanged();
    void showStatus (const juce::String& status);
    // The capture button starts a capture, or cancels one under way; the timer takes a finished one.
    void toggleCapture();
    void refreshCapture();

    void layoutCurveRow (juce::Rectangle<int> row);
    void layoutSlotRow (juce::Rectangle<int> row);
    int comboBoxWidthForItems (const juce::ComboBox& box);

    DunmoCurveSlots& slots;

    // What the timer shows, read as the engine reads it: a value the host made NaN reads as the
    // default, never reaching a float-to-int conversion.
    struct ShownParameters
    {
        RawParameterValue trigger, rate, depth, rateMode, swing;
    };
    const ShownParameters shownParameters;

    DunmoCurveEditor curveEditor;
    DunmoCurveNotice curveNotice;
    DunmoCurveToolBar toolBar;
    // Under the curve: the tool's hint, or what a drag is doing. A tooltip there would cover the
    // curve being drawn.
    juce::Label statusLine;
    DunmoCurveActions curveActions;
    juce::ComboBox presetBox;
    juce::Label slotLabel;
    juce::OwnedArray<DunmoSlotButton> slotButtons;
    juce::ComboBox rateBox;
    // Takes the rate box's place while the rate mode is Free.
    juce::Slider freeLengthSlider;
    // Lit and reading FREE while the rate mode is Free, reading TEMPO otherwise.
    VelmoPillButton rateModeButton { "TEMPO" };
    juce::Label curveLabel;
    juce::TextButton prevButton { "<" }, nextButton { ">" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rateAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> freeLengthAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> rateModeAttachment;
    int lastPresetIndex = -2;
    int lastCurveVersion = -1;
    // The slot whose curve the curve editor holds: its edits go there even if a restored state
    // has meanwhile made another slot the edited one.
    int shownSlot = 0;
    bool suppressPresetBoxChange = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoCurvePanel)
};
