#pragma once

#include "core/VelmoDunmoProcessor.h"
#include "editor/VelmoDunmoEditor.h"
#include "editor/VelmoTooltips.h"
#include "look/VelmoBackdrop.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <vector>

// Reaches the editor's private controls for the tests.
class VelmoDunmoEditorTestAccess
{
public:
    explicit VelmoDunmoEditorTestAccess (VelmoDunmoEditor& e)
        : editor (e)
    {
    }

    using Knob = VelmoDunmoEditor::Knob;

    Knob& depth()
    {
        return editor.depthKnob;
    }
    Knob& mix()
    {
        return editor.mixKnob;
    }
    Knob& smooth()
    {
        return editor.smoothKnob;
    }
    Knob& nudge()
    {
        return editor.nudgeKnob;
    }
    Knob& spread()
    {
        return editor.spreadKnob;
    }
    Knob& bpm()
    {
        return editor.bpmKnob;
    }
    Knob& midiNote()
    {
        return editor.midiNoteKnob;
    }
    Knob& threshold()
    {
        return editor.thresholdKnob;
    }
    Knob& crossover()
    {
        return editor.crossoverKnob;
    }
    Knob& lowCut()
    {
        return editor.lowCutKnob;
    }
    Knob& highCut()
    {
        return editor.highCutKnob;
    }
    Knob& hold()
    {
        return editor.holdKnob;
    }
    Knob& lookahead()
    {
        return editor.lookaheadKnob;
    }
    Knob& midiOut()
    {
        return editor.midiOutKnob;
    }

    DunmoCurveEditor& curveEditor()
    {
        return editor.curveEditor;
    }
    DunmoCurveActions& curveActions()
    {
        return editor.curveActions;
    }
    DunmoCurveNotice& curveNotice()
    {
        return editor.curveNotice;
    }
    DunmoSlotButton& slotButton (int slot)
    {
        return *editor.slotButtons[slot];
    }
    juce::ComboBox& presetBox()
    {
        return editor.presetBox;
    }
    juce::ComboBox& rateBox()
    {
        return editor.rateBox;
    }
    juce::Slider& freeLength()
    {
        return editor.freeLengthSlider;
    }
    VelmoPillButton& rateMode()
    {
        return editor.rateModeButton;
    }
    Knob& swing()
    {
        return editor.swingKnob;
    }
    VelmoPillButton& stereoLR()
    {
        return editor.lrButton;
    }
    VelmoPillButton& stereoMid()
    {
        return editor.midButton;
    }
    VelmoPillButton& stereoSide()
    {
        return editor.sideButton;
    }
    juce::TextButton& prevButton()
    {
        return editor.prevButton;
    }
    juce::TextButton& nextButton()
    {
        return editor.nextButton;
    }
    VelmoPillButton& sync()
    {
        return editor.syncButton;
    }
    VelmoPillButton& midi()
    {
        return editor.midiButton;
    }
    VelmoPillButton& audio()
    {
        return editor.audioButton;
    }
    VelmoPillButton& full()
    {
        return editor.fullButton;
    }
    VelmoPillButton& low()
    {
        return editor.lowButton;
    }
    VelmoPillButton& high()
    {
        return editor.highButton;
    }
    VelmoPillButton& detector()
    {
        return editor.detectorButton;
    }
    VelmoPillButton& listen()
    {
        return editor.listenButton;
    }
    VelmoPillButton& triggerSource()
    {
        return editor.triggerSourceButton;
    }
    VelmoPillButton& delta()
    {
        return editor.deltaButton;
    }
    juce::Label& latency()
    {
        return editor.latencyLabel;
    }
    juce::Label& modeHint()
    {
        return editor.modeHintLabel;
    }
    juce::ToggleButton& bypassToggle()
    {
        return editor.bypassToggle;
    }
    juce::Slider& outputTrim()
    {
        return editor.outputTrimSlider;
    }
    VelmoLadderMeter& ladderMeter()
    {
        return editor.ladderMeter;
    }
    VelmoVuArc& vuArc()
    {
        return editor.vuArc;
    }
    std::vector<juce::Component*> focusOrder()
    {
        return editor.focusOrder();
    }
    VelmoLangSwitch& languageSwitch()
    {
        return editor.tooltips.languageSwitch;
    }
    const VelmoTooltips& tooltips() const
    {
        return editor.tooltips;
    }

    // The backdrop exactly as the drawing functions make it from the editor's rectangles and images.
    juce::Image directBackdrop()
    {
        auto& e = editor;
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        paintBackdrop (g, e.getWidth(), e.getHeight(), {e.headerPanel, e.curvePanel, e.knobPanel, e.modePanel, e.outputPanel, e.titleArea},
                       e.dogImage, e.wordmarkImage, &e.lookAndFeel);
        return image;
    }

    // Every control with a hover tip, in registration order.
    std::vector<juce::SettableTooltipClient*> tipControls()
    {
        auto& e = editor;
        return {&e.tooltips.languageSwitch, &e.curveEditor, &e.presetBox, &e.prevButton, &e.nextButton, &e.rateBox,
                &e.depthKnob.slider, &e.mixKnob.slider, &e.smoothKnob.slider, &e.nudgeKnob.slider, &e.spreadKnob.slider,
                &e.bpmKnob.slider, &e.syncButton, &e.midiButton, &e.audioButton, &e.midiNoteKnob.slider,
                &e.thresholdKnob.slider, &e.fullButton, &e.lowButton, &e.highButton, &e.crossoverKnob.slider,
                &e.outputTrimSlider, &e.bypassToggle, &e.detectorButton, &e.lowCutKnob.slider, &e.highCutKnob.slider,
                &e.holdKnob.slider, &e.listenButton, &e.lookaheadKnob.slider, &e.latencyLabel, &e.midiOutKnob.slider,
                &e.deltaButton, &e.freeLengthSlider, &e.rateModeButton, &e.swingKnob.slider, &e.lrButton, &e.midButton,
                &e.sideButton, e.slotButtons[0], e.slotButtons[1], e.slotButtons[2], e.slotButtons[3], e.slotButtons[4],
                e.slotButtons[5], e.slotButtons[6], e.slotButtons[7], &e.triggerSourceButton};
    }

    // Bounds of a control or a backdrop panel by name.
    juce::Rectangle<int> bounds (const juce::String& name)
    {
        auto& e = editor;
        const std::pair<const char*, juce::Rectangle<int>> panels[] = {
            {"headerPanel", e.headerPanel},
            {"curvePanel", e.curvePanel},
            {"knobPanel", e.knobPanel},
            {"modePanel", e.modePanel},
            {"outputPanel", e.outputPanel},
            {"titleArea", e.titleArea},
        };
        for (const auto& [panelName, rect] : panels)
            if (name == panelName)
                return rect;

        const std::pair<const char*, juce::Component*> components[] = {
            {"language", &e.tooltips.languageSwitch},
            {"bypassToggle", &e.bypassToggle},
            {"vuArc", &e.vuArc},
            {"curveLabel", &e.curveLabel},
            {"prevButton", &e.prevButton},
            {"presetBox", &e.presetBox},
            {"nextButton", &e.nextButton},
            {"rateMode", &e.rateModeButton},
            {"rateBox", &e.rateBox},
            {"freeLength", &e.freeLengthSlider},
            {"curveEditor", &e.curveEditor},
            {"triggerCaption", &e.triggerCaption},
            {"SYNC", &e.syncButton},
            {"MIDI", &e.midiButton},
            {"AUDIO", &e.audioButton},
            {"modeHintLabel", &e.modeHintLabel},
            {"bandCaption", &e.bandCaption},
            {"FULL", &e.fullButton},
            {"LOW", &e.lowButton},
            {"HIGH", &e.highButton},
            {"stereoCaption", &e.stereoCaption},
            {"L/R", &e.lrButton},
            {"MID", &e.midButton},
            {"SIDE", &e.sideButton},
            {"swing", &e.swingKnob.slider},
            {"swing caption", &e.swingKnob.label},
            {"outputCaption", &e.outputCaption},
            {"ladderMeter", &e.ladderMeter},
            {"outputTrimSlider", &e.outputTrimSlider},
            {"depth", &e.depthKnob.slider},
            {"depth caption", &e.depthKnob.label},
            {"mix", &e.mixKnob.slider},
            {"smooth", &e.smoothKnob.slider},
            {"nudge", &e.nudgeKnob.slider},
            {"nudge caption", &e.nudgeKnob.label},
            {"spread", &e.spreadKnob.slider},
            {"bpm", &e.bpmKnob.slider},
            {"midiNote", &e.midiNoteKnob.slider},
            {"midiNote caption", &e.midiNoteKnob.label},
            {"threshold", &e.thresholdKnob.slider},
            {"threshold caption", &e.thresholdKnob.label},
            {"crossover", &e.crossoverKnob.slider},
            {"crossover caption", &e.crossoverKnob.label},
            {"DETECTOR", &e.detectorButton},
            {"detectorCaption", &e.detectorCaption},
            {"lowCut", &e.lowCutKnob.slider},
            {"lowCut caption", &e.lowCutKnob.label},
            {"highCut", &e.highCutKnob.slider},
            {"hold", &e.holdKnob.slider},
            {"LISTEN", &e.listenButton},
            {"SOURCE", &e.triggerSourceButton},
            {"sourceCaption", &e.triggerSourceCaption},
            {"lookahead", &e.lookaheadKnob.slider},
            {"lookahead caption", &e.lookaheadKnob.label},
            {"latencyCaption", &e.latencyCaption},
            {"latency", &e.latencyLabel},
            {"midiOut", &e.midiOutKnob.slider},
            {"DELTA", &e.deltaButton},
        };
        for (const auto& [componentName, component] : components)
            if (name == componentName)
                return component->getBounds();
        if (name == "slotLabel")
            return e.slotLabel.getBounds();
        // "slot 1" to "slot 8".
        if (name.startsWith ("slot "))
            return e.slotButtons[name.getTrailingIntValue() - 1]->getBounds();

        ADD_FAILURE() << "no such control: " << name;
        return {};
    }

    VelmoDunmoEditor& editor;
};

namespace editortest
{
// Counts a component's repaint requests and keeps their areas: repaint() invalidates the component's
// cached image, when it has one, before anything else.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({});
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    // Installs a counter on the component, which owns it from then on.
    static RepaintCounter& on (juce::Component& component)
    {
        auto* counter = new RepaintCounter;
        component.setCachedComponentImage (counter);
        return *counter;
    }

    int count() const
    {
        return (int) areas.size();
    }

    // Empty rectangles stand for the whole component.
    std::vector<juce::Rectangle<int>> areas;
};

// Points the user's application-data folder at a fresh temporary home for the whole test program,
// before anything reads it, so no test ever touches the real user's settings. JUCE 7 on Linux finds
// that folder through HOME (~/.config); later versions read XDG_CONFIG_HOME, set as well.
class TemporaryHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/dunmo-editor-tests-XXXXXX";
        const auto* made = mkdtemp (pattern);
        ASSERT_NE (made, nullptr);
        home = juce::File (juce::String (made));
        setenv ("HOME", made, 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ASSERT_TRUE (VelmoTooltips::settingsFile().isAChildOf (home)) << VelmoTooltips::settingsFile().getFullPathName();
    }

    void TearDown() override
    {
        if (home != juce::File())
            home.deleteRecursively();
    }

    static inline juce::File home;
};

// A real processor with its editor, the way the host opens the window; no display needed.
class EditorTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    static void TearDownTestSuite()
    {
        gui.reset();
    }

protected:
    void SetUp() override
    {
        // A test that finds the settings file outside the temporary home must not go on to write it.
        ASSERT_TRUE (VelmoTooltips::settingsFile().isAChildOf (TemporaryHome::home));
        VelmoTooltips::settingsFile().getParentDirectory().deleteRecursively();
    }

    void openEditor()
    {
        editor = std::make_unique<VelmoDunmoEditor> (processor);
        access = std::make_unique<VelmoDunmoEditorTestAccess> (*editor);
    }

    void TearDown() override
    {
        access.reset();
        editor.reset();
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    VelmoDunmoProcessor processor;
    std::unique_ptr<VelmoDunmoEditor> editor;
    std::unique_ptr<VelmoDunmoEditorTestAccess> access;

private:
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace editortest
