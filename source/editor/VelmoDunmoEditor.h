#pragma once

#include "core/VelmoDunmoProcessor.h"
#include "editor/DunmoBandStereoPanel.h"
#include "editor/DunmoCurvePanel.h"
#include "editor/DunmoDetectorPanel.h"
#include "editor/DunmoHeaderPanel.h"
#include "editor/DunmoKnobsPanel.h"
#include "editor/DunmoOutputStrip.h"
#include "editor/DunmoTriggerPanel.h"
#include "editor/VelmoTooltips.h"
#include "look/VelmoBackdrop.h"
#include "look/VelmoLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The plug-in window: the backdrop, the panels that hold every control laid out on it, and the
// language switch in the footer; the panels are refreshed from the processor every 33 ms.
class VelmoDunmoEditor : public juce::AudioProcessorEditor,
                         public juce::Timer
{
public:
    explicit VelmoDunmoEditor (VelmoDunmoProcessor&);
    ~VelmoDunmoEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    friend class VelmoDunmoEditorTestAccess;

    // The detector's panel takes the knob panel's place while it is open.
    void showDetectorPanel (bool open);
    std::vector<DunmoEditorPanel*> panels();
    // Every control in the order Tab and a screen reader visit them.
    std::vector<juce::Component*> focusOrder();

    // Declaration order decides destruction: the look-and-feel outlives every panel, and the
    // tooltips, which every panel registers its controls with, outlive the panels.
    VelmoLookAndFeel lookAndFeel;
    juce::Image wordmarkImage;
    juce::Image dogImage;
    VelmoBackdropLayout backdropLayout;
    juce::Image backdropCache;
    float backdropCacheScale = 1.0f;
    VelmoTooltips tooltips;

    DunmoHeaderPanel headerPanel;
    DunmoCurvePanel curvePanel;
    DunmoKnobsPanel knobsPanel;
    DunmoDetectorPanel detectorPanel;
    DunmoTriggerPanel triggerPanel;
    DunmoBandStereoPanel bandStereoPanel;
    DunmoOutputStrip outputStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoDunmoEditor)
};
