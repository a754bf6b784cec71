/*
 * Gives the editor tests their fixture and helpers. EditorTest builds a real processor for each
 * test and opens its editor on demand. VelmoDunmoEditorTestAccess holds a reference to that editor
 * and hands out its panels' controls, their bounds in window coordinates, and the lists of shown,
 * tipped and focus-ordered controls. RepaintCounter records each repaint request a component
 * makes, and TemporaryHome moves the user's settings folder into a fresh temporary directory
 * before any test runs. A test must call openEditor() before it uses access, and the access object
 * is dropped before the editor it points into.
 */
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
    // Keeps only a reference to the editor and owns nothing, so it must not outlive that editor;
    // EditorTest::TearDown resets it before the editor for this reason.
    explicit VelmoDunmoEditorTestAccess (VelmoDunmoEditor& e)
        : editor (e)
    {
    }

    using Knob = DunmoEditorPanel::Knob;

    // Each accessor returns a reference into one of the editor's panels, so the reference is good
    // only while that editor lives. Knobs come back as the panel's Knob, and the tests reach its
    // slider and label separately.
    Knob& depth()
    {
        return editor.knobsPanel.depthKnob;
    }
    Knob& mix()
    {
        return editor.knobsPanel.mixKnob;
    }
    Knob& smooth()
    {
        return editor.knobsPanel.smoothKnob;
    }
    Knob& nudge()
    {
        return editor.knobsPanel.nudgeKnob;
    }
    Knob& spread()
    {
        return editor.knobsPanel.spreadKnob;
    }
    Knob& bpm()
    {
        return editor.knobsPanel.bpmKnob;
    }
    // The MIDI note, threshold and swing knobs belong to the trigger panel rather than the knob
    // panel. The detector's knobs belong to the detector panel, which the tests show in the knob
    // panel's place when it is opened.
    Knob& midiNote()
    {
        return editor.triggerPanel.midiNoteKnob;
    }
    Knob& threshold()
    {
        return editor.triggerPanel.thresholdKnob;
    }
    Knob& crossover()
    {
        return editor.bandStereoPanel.crossoverKnob;
    }
    Knob& lowCut()
    {
        return editor.detectorPanel.lowCutKnob;
    }
    Knob& highCut()
    {
        return editor.detectorPanel.highCutKnob;
    }
    Knob& hold()
    {
        return editor.detectorPanel.holdKnob;
    }
    Knob& lookahead()
    {
        return editor.detectorPanel.lookaheadKnob;
    }
    Knob& midiOut()
    {
        return editor.detectorPanel.midiOutKnob;
    }

    DunmoCurveEditor& curveEditor()
    {
        return editor.curvePanel.curveEditor;
    }
    DunmoCurveActions& curveActions()
    {
        return editor.curvePanel.curveActions;
    }
    DunmoCurveNotice& curveNotice()
    {
        return editor.curvePanel.curveNotice;
    }
    // Takes a zero-based slot index and dereferences the pointer that the curve panel stores for
    // that slot. bounds() maps the names "slot 1" to "slot 8" onto indices 0 to 7 of the same
    // array.
    DunmoSlotButton& slotButton (int slot)
    {
        return *editor.curvePanel.slotButtons[slot];
    }
    juce::ComboBox& presetBox()
    {
        return editor.curvePanel.presetBox;
    }
    juce::ComboBox& rateBox()
    {
        return editor.curvePanel.rateBox;
    }
    juce::Slider& freeLength()
    {
        return editor.curvePanel.freeLengthSlider;
    }
    VelmoPillButton& rateMode()
    {
        return editor.curvePanel.rateModeButton;
    }
    Knob& swing()
    {
        return editor.triggerPanel.swingKnob;
    }
    VelmoPillButton& stereoLR()
    {
        return editor.bandStereoPanel.lrButton;
    }
    VelmoPillButton& stereoMid()
    {
        return editor.bandStereoPanel.midButton;
    }
    VelmoPillButton& stereoSide()
    {
        return editor.bandStereoPanel.sideButton;
    }
    juce::TextButton& prevButton()
    {
        return editor.curvePanel.prevButton;
    }
    juce::TextButton& nextButton()
    {
        return editor.curvePanel.nextButton;
    }
    VelmoPillButton& sync()
    {
        return editor.triggerPanel.syncButton;
    }
    VelmoPillButton& midi()
    {
        return editor.triggerPanel.midiButton;
    }
    VelmoPillButton& audio()
    {
        return editor.triggerPanel.audioButton;
    }
    VelmoPillButton& full()
    {
        return editor.bandStereoPanel.fullButton;
    }
    VelmoPillButton& low()
    {
        return editor.bandStereoPanel.lowButton;
    }
    VelmoPillButton& high()
    {
        return editor.bandStereoPanel.highButton;
    }
    VelmoPillButton& detector()
    {
        return editor.triggerPanel.detectorButton;
    }
    VelmoPillButton& listen()
    {
        return editor.detectorPanel.listenButton;
    }
    VelmoPillButton& triggerSource()
    {
        return editor.detectorPanel.triggerSourceButton;
    }
    VelmoPillButton& delta()
    {
        return editor.detectorPanel.deltaButton;
    }
    juce::Label& latency()
    {
        return editor.detectorPanel.latencyLabel;
    }
    juce::Label& modeHint()
    {
        return editor.triggerPanel.modeHintLabel;
    }
    // Unlike the other accessors, this one goes through the header panel's getter rather than
    // naming a field.
    DunmoPresetBar& presetBar()
    {
        return editor.headerPanel.getPresetBar();
    }
    juce::ToggleButton& bypassToggle()
    {
        return editor.headerPanel.bypassToggle;
    }
    juce::Slider& outputTrim()
    {
        return editor.outputStrip.outputTrimSlider;
    }
    VelmoLadderMeter& ladderMeter()
    {
        return editor.outputStrip.ladderMeter;
    }
    VelmoVuArc& vuArc()
    {
        return editor.headerPanel.vuArc;
    }
    // The controls in their turn; the curve's tool bar is a group, visited through its own.
    std::vector<juce::Component*> focusOrder()
    {
        // Flattens the editor's own order into one list of controls, so the tests can compare it
        // directly with what the focus traversers return.
        std::vector<juce::Component*> order;
        for (auto* c : editor.focusOrder())
        {
            // When the editor's order reaches the tool bar, the bar's own tools are spliced in at
            // that position, so the list keeps reading order. The bar itself never appears in the
            // result.
            if (c == &editor.curvePanel.toolBar)
                for (auto* tool : editor.curvePanel.toolBar.focusOrder())
                    order.push_back (tool);
            else
                order.push_back (c);
        }
        return order;
    }
    DunmoCurveToolBar& toolBar()
    {
        return editor.curvePanel.toolBar;
    }
    VelmoPillButton& snapButton()
    {
        return editor.curvePanel.toolBar.snapButton;
    }
    juce::Label& statusLine()
    {
        return editor.curvePanel.statusLine;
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
        // The image is cleared to transparent and sized to the editor's current size. Tests that
        // compare it with the editor's own paint therefore start both images from the same empty
        // state.
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g (image);
        // Uses the editor's own layout rectangles, images and look-and-feel. Any difference from
        // the editor's paint can then come only from how paint() calls this function, for example
        // at a stale size.
        paintBackdrop (g, e.getWidth(), e.getHeight(), e.backdropLayout,
                       e.dogImage, e.wordmarkImage, &e.lookAndFeel);
        return image;
    }

    // Every control with a hover tip.
    std::vector<juce::SettableTooltipClient*> tipControls()
    {
        // The short aliases only keep the long list readable; every pointer still refers into the
        // live editor.
        auto& e = editor;
        auto& c = e.curvePanel;
        auto& k = e.knobsPanel;
        auto& d = e.detectorPanel;
        auto& t = e.triggerPanel;
        auto& b = e.bandStereoPanel;
        auto& bar = c.toolBar;
        // Knobs contribute their sliders, not their captions. The eight slot buttons are taken
        // from the stored pointers without an address-of. A control that gains a hover tip is
        // covered only once it is added to this list.
        return {&e.tooltips.languageSwitch, &c.presetBox, &c.prevButton, &c.nextButton, &c.rateBox,
                &k.depthKnob.slider, &k.mixKnob.slider, &k.smoothKnob.slider, &k.nudgeKnob.slider, &k.spreadKnob.slider,
                &k.bpmKnob.slider, &t.syncButton, &t.midiButton, &t.audioButton, &t.midiNoteKnob.slider,
                &t.thresholdKnob.slider, &b.fullButton, &b.lowButton, &b.highButton, &b.crossoverKnob.slider,
                &e.outputStrip.outputTrimSlider, &e.headerPanel.bypassToggle, &t.detectorButton, &d.lowCutKnob.slider, &d.highCutKnob.slider,
                &d.holdKnob.slider, &d.listenButton, &d.lookaheadKnob.slider, &d.latencyLabel, &d.midiOutKnob.slider,
                &d.deltaButton, &c.freeLengthSlider, &c.rateModeButton, &t.swingKnob.slider, &b.lrButton, &b.midButton,
                &b.sideButton, c.slotButtons[0], c.slotButtons[1], c.slotButtons[2], c.slotButtons[3], c.slotButtons[4],
                c.slotButtons[5], c.slotButtons[6], c.slotButtons[7], &d.triggerSourceButton, &bar.editButton, &bar.lineButton,
                &bar.pencilButton, &bar.paintButton, &bar.shapeBox, &bar.countBox, &bar.stampBox, &bar.gridBox,
                &bar.snapButton, &bar.captureButton};
    }

    // A control's bounds in the window's coordinates, whichever panel holds it.
    juce::Rectangle<int> boundsInEditor (const juce::Component& c)
    {
        // A direct child's bounds are already in the editor's coordinates. For anything deeper,
        // getLocalArea converts through the parent chain, so a control nested more than one panel
        // down still comes out right.
        if (c.getParentComponent() == &editor)
            return c.getBounds();
        return editor.getLocalArea (c.getParentComponent(), c.getBounds());
    }

    // Whether a control would be seen: it and every panel up to the window are visible.
    bool shown (const juce::Component& c)
    {
        // Walks from the control up through its parents and stops at the editor. The editor's own
        // visibility is never checked, and a control that is not inside the editor is judged only
        // by its own chain.
        for (auto* own = &c; own != nullptr && own != &editor; own = own->getParentComponent())
            if (!own->isVisible())
                return false;
        return true;
    }

    // Every control the window shows, panels looked into: what the window's children were before
    // the controls were grouped.
    std::vector<juce::Component*> shownControls()
    {
        std::vector<juce::Component*> controls;
        // Only visible children of the editor are considered, so a hidden panel hides all of its
        // controls at once.
        for (auto* child : editor.getChildren())
        {
            if (!child->isVisible())
                continue;
            // A child that is not a DunmoEditorPanel, such as a plain control sitting directly on
            // the window, is listed whole and its children are not examined.
            if (dynamic_cast<DunmoEditorPanel*> (child) == nullptr)
            {
                controls.push_back (child);
                continue;
            }
            // Only one level is opened: a panel's visible children are listed as they are, even if
            // one of them holds further components.
            for (auto* control : child->getChildren())
                if (control->isVisible())
                    controls.push_back (control);
        }
        return controls;
    }

    // Bounds of a control or a backdrop panel by name, in the window's coordinates.
    juce::Rectangle<int> bounds (const juce::String& name)
    {
        auto& e = editor;
        auto& c = e.curvePanel;
        auto& k = e.knobsPanel;
        auto& d = e.detectorPanel;
        auto& t = e.triggerPanel;
        auto& b = e.bandStereoPanel;
        const auto& layout = e.backdropLayout;
        // Backdrop panel names are tried first and return the layout's rectangles, which are
        // already in window coordinates. Only after that are control names tried.
        const std::pair<const char*, juce::Rectangle<int>> panels[] = {
            {"headerPanel", layout.headerPanel},
            {"curvePanel", layout.curvePanel},
            {"knobPanel", layout.knobPanel},
            {"modePanel", layout.modePanel},
            {"outputPanel", layout.outputPanel},
            {"titleArea", layout.titleArea},
        };
        for (const auto& [panelName, rect] : panels)
            if (name == panelName)
                return rect;

        // Knobs appear twice, as the slider under the bare name and as the label under "<name>
        // caption". Pills and tool buttons are named by their visible text in capitals.
        const std::pair<const char*, juce::Component*> components[] = {
            {"language", &e.tooltips.languageSwitch},
            {"bypassToggle", &e.headerPanel.bypassToggle},
            {"vuArc", &e.headerPanel.vuArc},
            {"curveLabel", &c.curveLabel},
            {"prevButton", &c.prevButton},
            {"presetBox", &c.presetBox},
            {"nextButton", &c.nextButton},
            {"rateMode", &c.rateModeButton},
            {"rateBox", &c.rateBox},
            {"freeLength", &c.freeLengthSlider},
            {"curveEditor", &c.curveEditor},
            {"EDIT", &c.toolBar.editButton},
            {"PAINT", &c.toolBar.paintButton},
            {"gridBox", &c.toolBar.gridBox},
            {"CAPTURE", &c.toolBar.captureButton},
            {"statusLine", &c.statusLine},
            {"triggerCaption", &t.triggerCaption},
            {"SYNC", &t.syncButton},
            {"MIDI", &t.midiButton},
            {"AUDIO", &t.audioButton},
            {"modeHintLabel", &t.modeHintLabel},
            {"bandCaption", &b.bandCaption},
            {"FULL", &b.fullButton},
            {"LOW", &b.lowButton},
            {"HIGH", &b.highButton},
            {"stereoCaption", &b.stereoCaption},
            {"L/R", &b.lrButton},
            {"MID", &b.midButton},
            {"SIDE", &b.sideButton},
            {"swing", &t.swingKnob.slider},
            {"swing caption", &t.swingKnob.label},
            {"outputCaption", &e.outputStrip.outputCaption},
            {"ladderMeter", &e.outputStrip.ladderMeter},
            {"outputTrimSlider", &e.outputStrip.outputTrimSlider},
            {"depth", &k.depthKnob.slider},
            {"depth caption", &k.depthKnob.label},
            {"mix", &k.mixKnob.slider},
            {"smooth", &k.smoothKnob.slider},
            {"nudge", &k.nudgeKnob.slider},
            {"nudge caption", &k.nudgeKnob.label},
            {"spread", &k.spreadKnob.slider},
            {"bpm", &k.bpmKnob.slider},
            {"midiNote", &t.midiNoteKnob.slider},
            {"midiNote caption", &t.midiNoteKnob.label},
            {"threshold", &t.thresholdKnob.slider},
            {"threshold caption", &t.thresholdKnob.label},
            {"crossover", &b.crossoverKnob.slider},
            {"crossover caption", &b.crossoverKnob.label},
            {"DETECTOR", &t.detectorButton},
            {"detectorCaption", &d.detectorCaption},
            {"lowCut", &d.lowCutKnob.slider},
            {"lowCut caption", &d.lowCutKnob.label},
            {"highCut", &d.highCutKnob.slider},
            {"hold", &d.holdKnob.slider},
            {"LISTEN", &d.listenButton},
            {"SOURCE", &d.triggerSourceButton},
            {"sourceCaption", &d.triggerSourceCaption},
            {"lookahead", &d.lookaheadKnob.slider},
            {"lookahead caption", &d.lookaheadKnob.label},
            {"latencyCaption", &d.latencyCaption},
            {"latency", &d.latencyLabel},
            {"midiOut", &d.midiOutKnob.slider},
            {"DELTA", &d.deltaButton},
        };
        // The first matching name wins. Each control's bounds are converted through
        // boundsInEditor, so it does not matter which panel holds the control.
        for (const auto& [componentName, component] : components)
            if (name == componentName)
                return boundsInEditor (*component);
        if (name == "slotLabel")
            return boundsInEditor (c.slotLabel);
        // "slot 1" to "slot 8".
        if (name.startsWith ("slot "))
            return boundsInEditor (*c.slotButtons[name.getTrailingIntValue() - 1]);

        // An unknown name records a non-fatal failure and returns an empty rectangle. The calling
        // test goes on and then also fails its comparison against that rectangle.
        ADD_FAILURE() << "no such control: " << name;
        return {};
    }

    // The editor that every accessor reaches into. It is held by reference, so the access object
    // cannot be re-pointed at a newly opened editor.
    VelmoDunmoEditor& editor;
};

namespace editortest
{
// Counts a component's repaint requests and keeps their areas: repaint() invalidates the component's
// cached image, when it has one, before anything else.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // JUCE draws a component that has a cached image through the image's paint, so while a counter
    // is installed the component itself draws nothing.
    void paint (juce::Graphics&) override {}
    // A repaint of the whole component is stored as an empty rectangle. Returning true lets the
    // repaint carry on as usual after it has been recorded.
    bool invalidateAll() override
    {
        areas.push_back ({});
        return true;
    }
    // A partial repaint is stored with its area in the component's own coordinates. This is how
    // the bypass test checks that only the lamp is redrawn.
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    // Installs a counter on the component, which owns it from then on.
    static RepaintCounter& on (juce::Component& component)
    {
        // The counter is created with new because the component takes it over and deletes it. The
        // returned reference stays valid for as long as the component keeps it.
        auto* counter = new RepaintCounter;
        // Replaces whatever cached image the component had before, so a second call on the same
        // component discards the first counter.
        component.setCachedComponentImage (counter);
        return *counter;
    }

    int count() const
    {
        // One entry per repaint request. Tests clear areas before a tick so that the count covers
        // that tick alone.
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
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/dunmo-editor-tests-XXXXXX";
        const auto* made = mkdtemp (pattern);
        // mkdtemp returns null on failure. The assertion then ends SetUp before any environment
        // variable is changed.
        ASSERT_NE (made, nullptr);
        home = juce::File (juce::String (made));
        // The final argument 1 overwrites any value already set, so the real home is replaced for
        // the whole test process.
        setenv ("HOME", made, 1);
        // Points XDG_CONFIG_HOME at .config inside the temporary home, the same place HOME now
        // implies.
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        // Checks, after both variables are set, that the tooltips' settings file really resolves
        // inside the temporary home. The stream output names the path it did resolve to.
        ASSERT_TRUE (VelmoTooltips::settingsFile().isAChildOf (home)) << VelmoTooltips::settingsFile().getFullPathName();
    }

    void TearDown() override
    {
        // A default File means SetUp never got as far as assigning home. In that case there is
        // nothing to delete, and no recursive delete runs on an empty path.
        if (home != juce::File())
            home.deleteRecursively();
    }

    // Static so that EditorTest::SetUp can check each test's settings path against it without
    // holding the environment object.
    static inline juce::File home;
};

// A real processor with its editor, the way the host opens the window; no display needed.
class EditorTest : public ::testing::Test
{
public:
    // One GUI initialiser serves the whole suite. It is created before any test's fixture builds
    // its processor and is released after the last test's fixture is gone.
    static void SetUpTestSuite()
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    static void TearDownTestSuite()
    {
        gui.reset();
    }

protected:
    // Runs before every test body, after the fixture's processor has been constructed.
    void SetUp() override
    {
        // A test that finds the settings file outside the temporary home must not go on to write it.
        ASSERT_TRUE (VelmoTooltips::settingsFile().isAChildOf (TemporaryHome::home));
        // Deletes the whole settings directory, so each test starts without the tooltips' saved
        // settings left behind by an earlier test.
        VelmoTooltips::settingsFile().getParentDirectory().deleteRecursively();
    }

    // Kept out of SetUp so that a test can prepare the processor, its rate or its parameters first
    // and open the window on that state. The access object is built after the editor it refers to.
    void openEditor()
    {
        editor = std::make_unique<VelmoDunmoEditor> (processor);
        access = std::make_unique<VelmoDunmoEditorTestAccess> (*editor);
    }

    // The access object goes first because it holds a reference into the editor. The processor is
    // a member declared before the editor, so it is destroyed after it. A test may call TearDown
    // itself to reopen the window, and then resetting again is harmless.
    void TearDown() override
    {
        access.reset();
        editor.reset();
    }

    // Takes the value in the parameter's own units. For example, depth 40 is normalised by
    // convertTo0to1 and sent through setValueNotifyingHost, the same path a host change takes.
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        // An unknown id fails here. ASSERT only leaves this helper, so the calling test carries
        // on.
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A fresh processor for every test, built before SetUp runs, so every test begins from the
    // processor's defaults.
    VelmoDunmoProcessor processor;
    std::unique_ptr<VelmoDunmoEditor> editor;
    std::unique_ptr<VelmoDunmoEditorTestAccess> access;

private:
    // Static inline so that the suite-level hooks can create it and reset it without an
    // out-of-class definition.
    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
} // namespace editortest
