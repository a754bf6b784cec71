#pragma once

#include "look/VelmoPillButton.h"

#include <functional>

// One of the pattern slots above the curve: on while it is the edited slot, marked with a lamp while
// it plays, so that both show at once. A double-click asks for it to play.
class DunmoSlotButton : public VelmoPillButton
{
public:
    explicit DunmoSlotButton (int slot);
    ~DunmoSlotButton() override;

    // Repaints only when the lamp changes: the editor's timer sets it on every tick.
    void setPlaying (bool shouldBePlaying);
    bool isPlaying() const noexcept
    {
        return playing;
    }

    // The lamp's place, in the button's own coordinates.
    juce::Rectangle<float> lampArea() const;

    std::function<void()> onDoubleClick;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DunmoSlotButton)
};
