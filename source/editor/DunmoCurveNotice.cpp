/*
 * Shows a one-line message across the bottom of its parent and hides itself once shownForMs have
 * passed. Each call to show sets the text and the accessible title, places the component, makes it
 * visible and restarts the timer. The timer callback only hides it. The parent-size and hierarchy
 * hooks place it again, so it stays aligned when the editor resizes or when it is first added.
 */
#include "DunmoCurveNotice.h"

#include "look/Palette.h"
#include "look/VelmoLookAndFeel.h"

namespace
{
// Inside the curve editor's plot, which keeps 18 px left and right and 16 px top and bottom.
constexpr int insetX = 26;
constexpr int insetBottom = 24;
constexpr int height = 24;
} // namespace

DunmoCurveNotice::DunmoCurveNotice()
{
    // The notice lets every click through, so the editor beneath it still gets them.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

void DunmoCurveNotice::show (const juce::String& newMessage)
{
    message = newMessage;
    setTitle (message);
    placeInParent();
    setVisible (true);
    repaint();
    // Starting a running timer restarts its count, so a new message gets its full time.
    startTimer (shownForMs);

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
}

void DunmoCurveNotice::timerCallback()
{
    stopTimer();
    setVisible (false);
}

void DunmoCurveNotice::parentSizeChanged()
{
    placeInParent();
}

void DunmoCurveNotice::parentHierarchyChanged()
{
    placeInParent();
}

void DunmoCurveNotice::placeInParent()
{
    if (auto* parent = getParentComponent())
        setBounds (insetX, parent->getHeight() - insetBottom - height, juce::jmax (0, parent->getWidth() - 2 * insetX), height);
}

void DunmoCurveNotice::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Palette::background.withAlpha (0.9f));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (Palette::muted.withAlpha (0.6f));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    // With any other look and feel, a null typeface is passed.
    const auto* look = dynamic_cast<VelmoLookAndFeel*> (&getLookAndFeel());
    g.setFont (VelmoLookAndFeel::makeFont (look != nullptr ? look->getRegularTypeface() : nullptr, 14.0f));
    g.setColour (Palette::text);
    // The text is kept to one line, shrunk to as little as 0.9 of its width before it is cut
    // short.
    g.drawFittedText (message, getLocalBounds().reduced (10, 0), juce::Justification::centredLeft, 1, 0.9f);
}
