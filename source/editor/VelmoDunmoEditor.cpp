#include "VelmoDunmoEditor.h"

#include <BinaryData.h>

namespace
{
const AccentColours editorAccents { juce::Colour (0xffb8ff6a), juce::Colour (0xff4fcb3a), juce::Colour (0xff93e86f) };

constexpr int refreshIntervalMs = 33;

juce::Image decodeImage (const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom (data, size);
}

juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height)
{
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height };
}
} // namespace

VelmoDunmoEditor::VelmoDunmoEditor (VelmoDunmoProcessor& p)
    : juce::AudioProcessorEditor (p),
      lookAndFeel (editorAccents),
      tooltips (*this),
      headerPanel (p, tooltips, lookAndFeel),
      curvePanel (p, tooltips, lookAndFeel),
      knobsPanel (p, tooltips, lookAndFeel),
      detectorPanel (p, tooltips, lookAndFeel),
      triggerPanel (p, tooltips, lookAndFeel),
      bandStereoPanel (p, tooltips, lookAndFeel),
      outputStrip (p, tooltips, lookAndFeel)
{
    setLookAndFeel (&lookAndFeel);

    wordmarkImage = decodeImage (BinaryData::wordmark_png, (size_t) BinaryData::wordmark_pngSize);
    dogImage = decodeImage (BinaryData::dog_png, (size_t) BinaryData::dog_pngSize);

    // Undo, clipboard and files: the keys work wherever the focus is inside the window.
    setWantsKeyboardFocus (true);
    addKeyListener (&curvePanel.getCurveKeys());
    addKeyListener (&curvePanel.getToolKeys());

    triggerPanel.onDetectorPanelRequested = [this] (bool open)
    { showDetectorPanel (open); };
    detectorPanel.onOutputReplaced = [this]
    { showDetectorPanel (true); };

    // Tab walks the window in reading order: header, curve row, knobs, modes, output, footer. Each
    // panel orders its own controls; the window orders the panels.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    int order = 0;
    for (auto* panel : panels())
    {
        addAndMakeVisible (*panel);
        panel->setExplicitFocusOrder (++order);
    }
    showDetectorPanel (false);

    addAndMakeVisible (tooltips.languageSwitch);
    tooltips.languageSwitch.setTitle ("Tooltip language");
    tooltips.languageSwitch.setExplicitFocusOrder (++order);

    setSize (1100, 640);
    setResizable (true, true);
    setResizeLimits (960, 600, 1800, 1100);

    startTimer (refreshIntervalMs);
}

VelmoDunmoEditor::~VelmoDunmoEditor()
{
    removeKeyListener (&curvePanel.getCurveKeys());
    removeKeyListener (&curvePanel.getToolKeys());
    stopTimer();
    setLookAndFeel (nullptr);
}

std::vector<DunmoEditorPanel*> VelmoDunmoEditor::panels()
{
    return { &headerPanel, &curvePanel, &knobsPanel, &detectorPanel, &triggerPanel, &bandStereoPanel, &outputStrip };
}

std::vector<juce::Component*> VelmoDunmoEditor::focusOrder()
{
    std::vector<juce::Component*> order;
    for (auto* panel : panels())
        for (auto* control : panel->focusOrder())
            order.push_back (control);
    order.push_back (&tooltips.languageSwitch);
    return order;
}

//==============================================================================
void VelmoDunmoEditor::paint (juce::Graphics& g)
{
    // The backdrop changes only with the size, yet the framework redraws it behind every child that
    // repaints, and the curve editor and the meters repaint on every tick. Its gradients drawn that
    // often cost more than the rest of the refresh, so it is drawn once per size and scale and blitted.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    if (backdropCache.getWidth() != width || backdropCache.getHeight() != height || backdropCacheScale != scale)
    {
        backdropCache = juce::Image (juce::Image::ARGB, width, height, true);
        backdropCacheScale = scale;
        juce::Graphics cacheGraphics (backdropCache);
        cacheGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintBackdrop (cacheGraphics, getWidth(), getHeight(), backdropLayout, dogImage, wordmarkImage, &lookAndFeel);
    }

    // Only the part under the clip is handed over: the framework sizes its work for an image by the
    // image's area on the target, and most repaints (a pulse of the lamp, a meter) are small.
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());
    const auto source = (clip.toFloat() * scale).getSmallestIntegerContainer().getIntersection (backdropCache.getBounds());
    if (! source.isEmpty())
        g.drawImageTransformed (backdropCache.getClippedImage (source),
                                juce::AffineTransform::translation ((float) source.getX(), (float) source.getY()).scaled (1.0f / scale));
}

void VelmoDunmoEditor::resized()
{
    backdropCache = {};

    constexpr int footerHeight = 22;
    tooltips.languageSwitch.setBounds (centredIn (getLocalBounds().removeFromBottom (footerHeight), 60, 17));

    auto area = getLocalBounds().reduced (22, 18);
    area.removeFromBottom (8);
    auto& layout = backdropLayout;
    layout.headerPanel = area.removeFromTop (54);
    area.removeFromTop (8);

    layout.outputPanel = area.removeFromRight (112);
    area.removeFromRight (8);
    auto middle = area.removeFromRight (372);
    area.removeFromRight (8);
    layout.curvePanel = area;
    layout.knobPanel = middle.removeFromTop (236);
    middle.removeFromTop (8);
    layout.modePanel = middle;

    headerPanel.setBounds (layout.headerPanel);
    layout.titleArea = headerPanel.getTitleArea() + layout.headerPanel.getPosition();
    curvePanel.setBounds (layout.curvePanel);
    knobsPanel.setBounds (layout.knobPanel);
    detectorPanel.setBounds (layout.knobPanel);
    outputStrip.setBounds (layout.outputPanel);

    // The trigger's rows above, what pumps below: the two share the backdrop's mode panel, each
    // reaching to its outer edges so that a knob squeezed at the smallest height is not cut off.
    auto mode = layout.modePanel;
    triggerPanel.setBounds (mode.removeFromTop (DunmoTriggerPanel::margin + DunmoTriggerPanel::rowsHeight));
    mode.removeFromTop (4);
    bandStereoPanel.setBounds (mode);
}

void VelmoDunmoEditor::timerCallback()
{
    for (auto* panel : panels())
        panel->refresh();
}

void VelmoDunmoEditor::showDetectorPanel (bool open)
{
    triggerPanel.showDetectorPanelOpen (open);
    knobsPanel.setVisible (! open);
    detectorPanel.setVisible (open);
}
