/*
 * Paints a rounded button from its toggle state, hover and press. The text is in the mono face
 * when the look-and-feel is a VelmoLookAndFeel, and in the current font otherwise.
 */
#include "VelmoPillButton.h"

#include "Palette.h"
#include "VelmoLookAndFeel.h"

VelmoPillButton::VelmoPillButton (const juce::String& buttonText)
    : juce::Button (buttonText)
{
}

VelmoPillButton::~VelmoPillButton() = default;

void VelmoPillButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);
    const juce::Rectangle<float> body (1.0f, 1.0f, w, h);
    const auto on = getToggleState();

    // When on, the fill is a faint accent tint whatever the hover; when off, hover brightens the
    // field.
    if (on)
        g.setColour (Palette::accentBright.withAlpha (0.16f));
    else
        g.setColour (shouldDrawButtonAsHighlighted ? Palette::field.brighter (0.15f) : Palette::field);

    g.fillRoundedRectangle (body, 5.0f);

    if (on)
    {
        g.setColour (Palette::accentBright);
        g.drawRoundedRectangle (body, 5.0f, 1.6f);
    }
    else
    {
        // Pressing an off button strengthens its outline from 0.55 alpha to full.
        g.setColour (shouldDrawButtonAsDown ? Palette::muted : Palette::muted.withAlpha (0.55f));
        g.drawRoundedRectangle (body, 5.0f, 1.0f);
    }

    const auto textHeight = largeText ? 22.0f : 15.0f;
    if (auto* lnf = dynamic_cast<VelmoLookAndFeel*> (&getLookAndFeel()))
        g.setFont (lnf->monoFont (textHeight));
    else
        g.setFont (g.getCurrentFont().withHeight (textHeight));

    g.setColour (on ? Palette::accentBright : Palette::text);
    // The text spans x 5 to w − 3, 4 px inside the body's edges at 1 and w + 1.
    g.drawText (getButtonText(), juce::Rectangle<float> (5.0f, 1.0f, juce::jmax (w - 8.0f, 0.0f), h),
                juce::Justification::centred, true);
}
