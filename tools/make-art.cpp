// Draws the plug-in's two images, the "KORRAND" wordmark and the dog-head mascot, and writes them
// as PNG files. Run it again after changing the drawing; the output is committed under resources/.
//
//   DunmoMakeArt <resources folder>
//
// The wordmark is set in Chakra Petch Bold, read from the same folder, so it matches the interface.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// The palette's greens, with a near-black green for outlines that keeps the shapes readable when
// the picture is shrunk to a few dozen pixels.
const juce::Colour brightGreen{0xffb8ff6a};
const juce::Colour baseGreen{0xff4fcb3a};
const juce::Colour midGreen{0xff93e86f};
const juce::Colour deepGreen{0xff2e8a25};
const juce::Colour paleGreen{0xffdcffc0};
const juce::Colour inkGreen{0xff0c2410};
const juce::Colour tongueRed{0xffff5a36};

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

void fillAndOutline (juce::Graphics& g, const juce::Path& path, juce::Colour fill, float outline)
{
    g.setColour (fill);
    g.fillPath (path);
    g.setColour (inkGreen);
    g.strokePath (path, juce::PathStrokeType (outline, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Image drawWordmark (juce::Typeface::Ptr bold)
{
    constexpr int width = 895, height = 232;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (bold).withHeight (200.0f).withExtraKerningFactor (0.04f), "KORRAND", 0.0f, 0.0f);
    juce::Path text;
    glyphs.createPath (text);

    // Leave room for the outline so it is not clipped at the image's edges.
    const auto target = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (14.0f, 18.0f);
    text.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                             .getTransformToFit (text.getBounds(), target));

    g.setColour (inkGreen);
    g.strokePath (text, juce::PathStrokeType (16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::ColourGradient fill (brightGreen, 0.0f, target.getY(), baseGreen, 0.0f, target.getBottom(), false);
    fill.addColour (0.5, midGreen);
    g.setGradientFill (fill);
    g.fillPath (text);

    return image;
}

juce::Path ear (bool left)
{
    // Drawn for the left side and mirrored for the right.
    juce::Path p;
    p.startNewSubPath (300.0f, 250.0f);
    p.cubicTo (200.0f, 200.0f, 90.0f, 260.0f, 70.0f, 420.0f);
    p.cubicTo (50.0f, 580.0f, 80.0f, 700.0f, 160.0f, 720.0f);
    p.cubicTo (230.0f, 735.0f, 260.0f, 620.0f, 270.0f, 520.0f);
    p.cubicTo (280.0f, 420.0f, 330.0f, 320.0f, 300.0f, 250.0f);
    p.closeSubPath();

    if (!left)
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (900.0f, 0.0f));

    return p;
}

juce::Image drawMascot()
{
    constexpr int width = 900, height = 1017;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    constexpr float outline = 26.0f;

    // The drawing below was laid out on a smaller head; enlarge it to fill the canvas, so the
    // mascot keeps as many pixels as possible when shrunk into the header.
    g.addTransform (juce::AffineTransform::translation (-450.0f, -585.0f).scaled (1.1f).translated (450.0f, 508.0f));

    // Neck and collar first, so the head overlaps them.
    juce::Path neck;
    neck.startNewSubPath (310.0f, 760.0f);
    neck.lineTo (590.0f, 760.0f);
    neck.lineTo (650.0f, 990.0f);
    neck.lineTo (250.0f, 990.0f);
    neck.closeSubPath();
    fillAndOutline (g, neck, deepGreen, outline);

    juce::Path collar;
    collar.addRoundedRectangle (250.0f, 850.0f, 400.0f, 70.0f, 30.0f);
    fillAndOutline (g, collar, inkGreen, outline);

    juce::Path tag;
    tag.addEllipse (405.0f, 895.0f, 90.0f, 90.0f);
    fillAndOutline (g, tag, brightGreen, outline);

    juce::Path head;
    head.addEllipse (150.0f, 180.0f, 600.0f, 660.0f);
    juce::ColourGradient fur (midGreen, 450.0f, 240.0f, baseGreen, 450.0f, 800.0f, false);
    g.setGradientFill (fur);
    g.fillPath (head);
    g.setColour (inkGreen);
    g.strokePath (head, juce::PathStrokeType (outline));

    fillAndOutline (g, ear (true), deepGreen, outline);
    fillAndOutline (g, ear (false), deepGreen, outline);

    juce::Path muzzle;
    muzzle.addEllipse (255.0f, 545.0f, 390.0f, 290.0f);
    fillAndOutline (g, muzzle, paleGreen, outline);

    // Tongue before the mouth line, so the smile sits on top of it.
    juce::Path tongue;
    tongue.startNewSubPath (395.0f, 735.0f);
    tongue.lineTo (505.0f, 735.0f);
    tongue.lineTo (505.0f, 800.0f);
    tongue.cubicTo (505.0f, 850.0f, 395.0f, 850.0f, 395.0f, 800.0f);
    tongue.closeSubPath();
    fillAndOutline (g, tongue, tongueRed, 20.0f);
    g.setColour (inkGreen);
    g.drawLine (450.0f, 750.0f, 450.0f, 805.0f, 10.0f);

    juce::Path mouth;
    mouth.startNewSubPath (450.0f, 660.0f);
    mouth.lineTo (450.0f, 715.0f);
    mouth.startNewSubPath (345.0f, 700.0f);
    mouth.quadraticTo (395.0f, 760.0f, 450.0f, 715.0f);
    mouth.quadraticTo (505.0f, 760.0f, 555.0f, 700.0f);
    g.setColour (inkGreen);
    g.strokePath (mouth, juce::PathStrokeType (22.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path nose;
    nose.startNewSubPath (365.0f, 590.0f);
    nose.cubicTo (365.0f, 555.0f, 535.0f, 555.0f, 535.0f, 590.0f);
    nose.cubicTo (535.0f, 625.0f, 480.0f, 670.0f, 450.0f, 670.0f);
    nose.cubicTo (420.0f, 670.0f, 365.0f, 625.0f, 365.0f, 590.0f);
    nose.closeSubPath();
    g.setColour (inkGreen);
    g.fillPath (nose);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillEllipse (400.0f, 575.0f, 45.0f, 22.0f);

    for (const auto cx : {330.0f, 570.0f})
    {
        g.setColour (inkGreen);
        g.fillEllipse (cx - 58.0f, 400.0f, 116.0f, 132.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (cx - 28.0f, 420.0f, 40.0f, 40.0f);

        // Raised brows make the face read as cheerful even when tiny.
        g.setColour (inkGreen);
        juce::Path brow;
        brow.startNewSubPath (cx - 55.0f, 350.0f);
        brow.quadraticTo (cx, 300.0f, cx + 55.0f, 350.0f);
        g.strokePath (brow, juce::PathStrokeType (24.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    return image;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: DunmoMakeArt <resources folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::MemoryBlock fontData;
    if (!folder.getChildFile ("ChakraPetch-Bold.ttf").loadFileAsData (fontData))
    {
        std::cerr << "ChakraPetch-Bold.ttf not found in " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto bold = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (bold == nullptr)
    {
        std::cerr << "ChakraPetch-Bold.ttf could not be read\n";
        return 1;
    }

    const auto ok = writePng (drawWordmark (bold), folder.getChildFile ("wordmark.png")) && writePng (drawMascot(), folder.getChildFile ("dog.png"));

    if (!ok)
    {
        std::cerr << "could not write the images\n";
        return 1;
    }

    return 0;
}
