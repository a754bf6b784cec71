#include "DunmoSlotButton.h"

#include "look/Palette.h"

DunmoSlotButton::DunmoSlotButton (int slot)
    : VelmoPillButton (juce::String (slot + 1))
{
    setClickingTogglesState (false);
}

DunmoSlotButton::~DunmoSlotButton() = default;

void DunmoSlotButton::setPlaying (bool shouldBePlaying)
{
    if (playing == shouldBePlaying)
        return;

    playing = shouldBePlaying;
    repaint();
}

juce::Rectangle<float> DunmoSlotButton::lampArea() const
{
    // In the corner, clear of the centred number at every width the row gives a button.
    constexpr float diameter = 6.0f;
    return { (float) getWidth() - diameter - 5.0f, 5.0f, diameter, diameter };
}

void DunmoSlotButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    VelmoPillButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // The playing lamp takes the REC lamp's colour: it is about sound, not about what is edited.
    if (playing)
    {
        g.setColour (Palette::hot);
        g.fillEllipse (lampArea());
    }
}

void DunmoSlotButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}
