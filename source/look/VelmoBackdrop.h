#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class VelmoLookAndFeel;

// Everything the editor paints behind its controls. The functions take plain rectangles rather than
// the editor, so they can be drawn on their own; each leaves the last colour or fill it used set on
// the context.

void paintChassis (juce::Graphics&, juce::Rectangle<float> area, float cornerSize);
void paintSideRails (juce::Graphics&, juce::Rectangle<float> area);
void paintScrews (juce::Graphics&, juce::Rectangle<float> area, float inset);

// The four screw heads' boxes, top left, top right, bottom left, bottom right.
std::array<juce::Rectangle<float>, 4> screwHeads (juce::Rectangle<float> area, float inset);

// How far the backdrop's screws sit from the window's edges: clear of the side rails, of the panels'
// rounded corners and of the footer's texts.
inline constexpr float backdropScrewInset = 10.0f;
void paintPanel (juce::Graphics&, juce::Rectangle<float> area, bool accented, float cornerSize);

// Boxes of the header's title block, left to right. A missing image has an empty box and gives its
// space to the product name.
struct VelmoTitleBlockBoxes
{
    juce::Rectangle<int> mascot, wordmark, name;
};

VelmoTitleBlockBoxes layoutTitleBlock (juce::Rectangle<int> titleArea, bool hasMascot, bool hasWordmark);

// Images are drawn fully opaque, whatever colour the panels left on the context: at the panels' faint
// alpha the mascot and the wordmark would all but vanish on the dark header.
void paintTitleBlock (juce::Graphics&, juce::Rectangle<int> titleArea, const juce::Image& mascot,
                      const juce::Image& wordmark, const VelmoLookAndFeel* lookAndFeel);

// The footer's text box within a window of the given size, between the bottom screws; the language
// switch sits in its middle.
juce::Rectangle<int> footerTextBox (int width, int height);
juce::String footerProductText();
juce::String footerWebAddress();
void paintFooter (juce::Graphics&, int width, int height, const VelmoLookAndFeel* lookAndFeel);

// The rectangles the editor computes in its layout and the backdrop reads.
struct VelmoBackdropLayout
{
    juce::Rectangle<int> headerPanel, curvePanel, knobPanel, modePanel, outputPanel, titleArea;
};

// The whole backdrop in the editor's painting order.
void paintBackdrop (juce::Graphics&, int width, int height, const VelmoBackdropLayout& layout,
                    const juce::Image& mascot, const juce::Image& wordmark, const VelmoLookAndFeel* lookAndFeel);
