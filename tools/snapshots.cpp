// Renders every widget of the look and the full backdrop at the editor's default size to PNG files,
// so the visual layer can be inspected without a host or a display.
//
//   DunmoSnapshots <output folder>

#include "look/VelmoBackdrop.h"
#include "look/VelmoLadderMeter.h"
#include "look/VelmoLangSwitch.h"
#include "look/VelmoLookAndFeel.h"
#include "look/VelmoPillButton.h"
#include "look/VelmoVuArc.h"

#include <BinaryData.h>

#include <iostream>

namespace
{
// The look below is built with these three colours, and every snapshot in this file is painted
// through that one look.
const AccentColours editorAccents{juce::Colour (0xffb8ff6a), juce::Colour (0xff4fcb3a), juce::Colour (0xff93e86f)};

// The editor's panel rectangles at its default 1100 x 640.
const VelmoBackdropLayout defaultLayout{
    {22, 18, 1056, 54},
    {22, 80, 556, 534},
    {586, 80, 372, 236},
    {586, 324, 372, 290},
    {966, 80, 112, 534},
    {32, 26, 820, 38},
};

// Collects the snapshots. Each component image is written as its own PNG and also kept for the
// combined sheet, while allOk records whether every write so far succeeded.
class Writer
{
public:
    explicit Writer (juce::File folderToUse)
        : folder (std::move (folderToUse))
    {
    }

    // Returns whether this PNG was written. A failure is printed as FAILED rather than thrown, so
    // the remaining snapshots are still made.
    bool write (const juce::String& name, const juce::Image& image)
    {
        const auto file = folder.getChildFile (name + ".png");
        // JUCE's FileOutputStream appends to an existing file, so without this a rerun would leave
        // the old PNG's bytes in front of the new one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        const auto ok = out.openedOk() && png.writeImageToStream (image, out);
        std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        // Once any write fails, allOk stays false; main turns it into exit status 1.
        allOk = allOk && ok;
        return ok;
    }

    // Components are shown at twice their size on the panel colour they sit on in the editor.
    bool component (const juce::String& name, juce::Component& c, juce::LookAndFeel& lnf)
    {
        // The look is set only while painting and cleared again below, so the component no longer
        // points at it afterwards.
        c.setLookAndFeel (&lnf);
        // The image is twice the component's size. For example, a 104 x 30 pill becomes 208 x 60
        // pixels.
        juce::Image image (juce::Image::ARGB, c.getWidth() * 2, c.getHeight() * 2, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff171a24));
            // The scale is added after the fill, so the panel colour covers the whole doubled
            // image while the component paints in its own 1x coordinates.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            c.paintEntireComponent (g, false);
        }
        c.setLookAndFeel (nullptr);
        // The sheet keeps the order of the calls, and that order decides how the images flow into
        // rows.
        sheet.add ({name, image});
        return write (name, image);
    }

    // All widget snapshots side by side with their names, for a quick look at the whole set.
    bool writeSheet (const juce::String& name)
    {
        // Images are laid out left to right and wrapped into rows within a width of 1100, with
        // gaps of 16 and a caption strip of 16 under each row.
        constexpr int width = 1100, gap = 16, captionHeight = 16;
        int x = gap, y = gap, rowHeight = 0;
        juce::Array<juce::Point<int>> positions;

        for (const auto& entry : sheet)
        {
            // An image starts a new row when it would pass the right margin at 1084, unless it is
            // first in its row. The x > gap test keeps an image wider than the sheet from being
            // pushed down endlessly. For example, four 208-wide pills sit at x 16, 240, 464 and
            // 688. The first 120-wide language switch then fits at 912, because 1032 is within
            // 1084. The next one would reach 1168, so it wraps.
            if (x + entry.image.getWidth() > width - gap && x > gap)
            {
                x = gap;
                y += rowHeight + captionHeight + gap;
                rowHeight = 0;
            }
            positions.add ({x, y});
            // Each slot is at least 100 wide, so a narrow image such as the 32-pixel ladder still
            // leaves room for its caption.
            x += juce::jmax (entry.image.getWidth(), 100) + gap;
            rowHeight = juce::jmax (rowHeight, entry.image.getHeight());
        }

        // The height runs to the bottom of the last row: its top y, plus its tallest image, plus
        // the caption strip and a gap.
        juce::Image image (juce::Image::ARGB, width, y + rowHeight + captionHeight + gap, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff06070d));
            g.setFont (13.0f);
            for (int i = 0; i < sheet.size(); ++i)
            {
                const auto p = positions[i];
                g.drawImageAt (sheet[i].image, p.x, p.y);
                g.setColour (juce::Colour (0xff7a87a3));
                // Each caption is drawn 2 pixels below its own image, not below the row's tallest
                // image.
                g.drawText (sheet[i].name, p.x, p.y + sheet[i].image.getHeight() + 2, 200, captionHeight - 2,
                            juce::Justification::topLeft);
            }
        }
        return write (name, image);
    }

    bool allOk = true;

private:
    struct Entry
    {
        juce::String name;
        juce::Image image;
    };

    juce::File folder;
    juce::Array<Entry> sheet;
};

juce::Image loadEmbedded (const void* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

int main (int argc, char* argv[])
{
    // Exactly one argument is accepted. A usage error returns 2, which is kept apart from the 1
    // that means a write failed.
    if (argc != 2)
    {
        std::cerr << "usage: DunmoSnapshots <output folder>\n";
        return 2;
    }

    // Components, fonts and images need JUCE's GUI side set up. This object keeps it alive until
    // main returns.
    juce::ScopedJuceInitialiser_GUI juce;
    VelmoLookAndFeel lnf (editorAccents);

    // A relative argument is resolved against the working directory, and an absolute one is used
    // as given.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // The result is not checked. If the folder is missing, each write reports FAILED and the exit
    // status becomes 1.
    folder.createDirectory();
    Writer writer (folder);

    {
        const auto mascot = loadEmbedded (BinaryData::dog_png, BinaryData::dog_pngSize);
        const auto wordmark = loadEmbedded (BinaryData::wordmark_png, BinaryData::wordmark_pngSize);

        juce::Image image (juce::Image::ARGB, 1100, 640, true);
        {
            juce::Graphics g (image);
            // The backdrop is painted at the same 1100 x 640 that defaultLayout's rectangles
            // assume.
            paintBackdrop (g, 1100, 640, defaultLayout, mascot, wordmark, &lnf);
        }
        writer.write ("backdrop", image);

        // The title block enlarged with square pixels, to judge the art at the size it is shown.
        writer.write ("backdrop-title", image.getClippedImage ({22, 18, 340, 54})
                                            .rescaled (340 * 4, 54 * 4, juce::Graphics::lowResamplingQuality));
    }

    // Each entry names the file, the toggle state and the mouse state. setState forces hover or
    // press without a real mouse.
    for (const auto& [name, on, state] : {std::tuple{"pill-off", false, juce::Button::buttonNormal},
                                          std::tuple{"pill-off-hover", false, juce::Button::buttonOver},
                                          std::tuple{"pill-off-down", false, juce::Button::buttonDown},
                                          std::tuple{"pill-on", true, juce::Button::buttonNormal}})
    {
        VelmoPillButton pill ("SYNC");
        pill.setBounds (0, 0, 104, 30);
        pill.setToggleState (on, juce::dontSendNotification);
        pill.setState (state);
        writer.component (name, pill, lnf);
    }

    for (const auto& [name, language, state] : {std::tuple{"lang-en", 0, juce::Button::buttonNormal},
                                                std::tuple{"lang-es", 1, juce::Button::buttonNormal},
                                                std::tuple{"lang-es-hover", 1, juce::Button::buttonOver}})
    {
        VelmoLangSwitch langSwitch ("language");
        langSwitch.setBounds (0, 0, 60, 17);
        langSwitch.displayedLanguage = language;
        langSwitch.setState (state);
        writer.component (name, langSwitch, lnf);
    }

    // The meter levels are in dB, from far below the scale up to 3 above 0.
    for (const auto& [name, level] : {std::pair{"vu-minus100", -100.0f}, std::pair{"vu-minus16.5", -16.5f},
                                      std::pair{"vu-0", 0.0f}, std::pair{"vu-plus3", 3.0f}})
    {
        VelmoVuArc vu;
        vu.setBounds (0, 0, 92, 34);
        vu.levelDb = level;
        writer.component (name, vu, lnf);
    }

    for (const auto& [name, level] : {std::pair{"ladder-minus100", -100.0f}, std::pair{"ladder-minus20", -20.0f},
                                      std::pair{"ladder-minus4.5", -4.5f}, std::pair{"ladder-0", 0.0f}})
    {
        VelmoLadderMeter ladder;
        ladder.setBounds (0, 0, 16, 494);
        ladder.levelDb = level;
        writer.component (name, ladder, lnf);
    }

    {
        juce::TextButton button ("<");
        button.setBounds (0, 0, 28, 30);
        writer.component ("text-button", button, lnf);

        juce::ComboBox box;
        box.addItem ("Classic Pump", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (0, 0, 200, 30);
        writer.component ("combo-box", box, lnf);

        juce::Label label ({}, "DEPTH");
        label.setBounds (0, 0, 113, 16);
        label.setJustificationType (juce::Justification::centred);
        writer.component ("label", label, lnf);

        for (const auto& [name, bypassed] : {std::pair{"toggle-rec", false}, std::pair{"toggle-bypass", true}})
        {
            juce::ToggleButton toggle;
            toggle.setBounds (0, 0, 110, 38);
            toggle.setToggleState (bypassed, juce::dontSendNotification);
            writer.component (name, toggle, lnf);
        }

        juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        // Setting the look before setTextBoxStyle lets the text box be made by this look rather
        // than the default one.
        rotary.setLookAndFeel (&lnf);
        rotary.setRange (0.0, 100.0);
        rotary.setValue (65.0, juce::dontSendNotification);
        rotary.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
        rotary.setBounds (0, 0, 70, 104);
        writer.component ("rotary-slider", rotary, lnf);

        juce::Slider trim (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        trim.setRange (-24.0, 12.0);
        trim.setValue (-6.0, juce::dontSendNotification);
        trim.setBounds (0, 0, 76, 300);
        writer.component ("linear-slider", trim, lnf);
    }

    {
        const juce::String tip ("Depth: how far the level dips at the bottom of each cycle. 100 % dips to silence.");
        // The look decides the tooltip's size for this text, placed at 100,100 within the editor's
        // area. Only the width and height are used below.
        const auto bounds = lnf.getTooltipBounds (tip, {100, 100}, {0, 0, 1100, 640});
        juce::Image image (juce::Image::ARGB, bounds.getWidth() * 2, bounds.getHeight() * 2, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff171a24));
            g.addTransform (juce::AffineTransform::scale (2.0f));
            lnf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        }
        // The tooltip is painted directly rather than through component(), so it gets its own PNG
        // but is left off the sheet.
        writer.write ("tooltip", image);
    }

    // The sheet is written last, so it holds every component added above.
    writer.writeSheet ("widgets");

    // The exit status is 0 only if every PNG, the sheet included, was written.
    return writer.allOk ? 0 : 1;
}
