#include "EditorTestSupport.h"

#include "look/VelmoLookAndFeel.h"

#include <cstdlib>

using editortest::EditorTest;

// The whole window as a new instance shows it, compared pixel for pixel with pictures recorded from
// an earlier build: any change to how the window looks, meant or not, shows here first.
//
// To record new pictures after a deliberate change of the look, run with
// DUNMO_WRITE_EDITOR_PICTURES=<folder>: the pictures are written there and the test fails, so a run
// that passes never has the switch on. Copy them into tests/fixtures/editor-pictures once checked.
namespace
{
struct PictureSize
{
    int width, height;
};

// The smallest, the default and the largest window.
constexpr PictureSize pictureSizes[] = { { 960, 600 }, { 1100, 640 }, { 1800, 1100 } };

juce::String pictureName (PictureSize size)
{
    return "editor-" + juce::String (size.width) + "x" + juce::String (size.height) + ".png";
}

bool writePicture (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// The picture as a PNG file holds it: the file keeps straight colours while the image is
// premultiplied, so faint pixels of a drawn image move by a step on the way through a file.
juce::Image throughPng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return {};
    return juce::ImageFileFormat::loadFrom (out.getData(), out.getDataSize()).convertedToFormat (juce::Image::ARGB);
}

// Where the pictures differ: how many pixels, and the first of them.
struct PictureDifference
{
    int pixels = 0;
    juce::Point<int> first;
    juce::Colour expected, actual;
};

PictureDifference comparePictures (const juce::Image& expected, const juce::Image& actual)
{
    PictureDifference difference;
    const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto e = a.getPixelColour (x, y), c = b.getPixelColour (x, y);
            if (e.getARGB() != c.getARGB())
            {
                if (difference.pixels++ == 0)
                    difference = { 1, { x, y }, e, c };
            }
        }
    return difference;
}
} // namespace

class EditorPictureTest : public EditorTest
{
protected:
    // A fresh window with no audio processed and default parameters, after one refresh of the
    // timer; the REC lamp, which breathes with the clock, is held at one time.
    juce::Image render (PictureSize size)
    {
        openEditor();
        dynamic_cast<VelmoLookAndFeel&> (editor->getLookAndFeel()).freezeLampAt (0.0);
        // From another size first: the framework places its corner resizer on a resize.
        editor->setSize (size.width - 1, size.height);
        editor->setSize (size.width, size.height);
        editor->timerCallback();
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        access.reset();
        editor.reset();
        return image.convertedToFormat (juce::Image::ARGB);
    }
};

TEST_F (EditorPictureTest, WindowLooksAsRecorded)
{
    const juce::File references (DUNMO_EDITOR_PICTURES_DIR);
    const auto* writeTo = std::getenv ("DUNMO_WRITE_EDITOR_PICTURES");

    for (const auto size : pictureSizes)
    {
        const auto name = pictureName (size);
        SCOPED_TRACE (name);
        const auto image = render (size);
        ASSERT_EQ (image.getWidth(), size.width);
        ASSERT_EQ (image.getHeight(), size.height);

        // Drawn twice from scratch, the window must come out the same, or no recorded picture could hold.
        const auto again = render (size);
        EXPECT_EQ (comparePictures (image, again).pixels, 0) << "two renders of the same window differ";

        if (writeTo != nullptr && *writeTo != 0)
        {
            const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (writeTo)));
            ASSERT_TRUE (folder.createDirectory());
            const auto file = folder.getChildFile (name);
            EXPECT_TRUE (writePicture (image, file)) << file.getFullPathName();
            ADD_FAILURE() << "wrote " << file.getFullPathName() << "; DUNMO_WRITE_EDITOR_PICTURES is a recording switch, never left on";
            continue;
        }

        const auto referenceFile = references.getChildFile (name);
        const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
        ASSERT_TRUE (reference.isValid()) << "no recorded picture at " << referenceFile.getFullPathName()
                                          << "; record one with DUNMO_WRITE_EDITOR_PICTURES=<folder>";
        ASSERT_EQ (reference.getWidth(), size.width);
        ASSERT_EQ (reference.getHeight(), size.height);

        const auto difference = comparePictures (reference.convertedToFormat (juce::Image::ARGB), throughPng (image));
        if (difference.pixels > 0)
        {
            // What was drawn, for a look beside the recorded one; never into the source tree.
            const auto actualFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dunmo-editor-pictures").getChildFile (name);
            actualFile.getParentDirectory().createDirectory();
            writePicture (image, actualFile);
            ADD_FAILURE() << difference.pixels << " pixels differ, the first at " << difference.first.toString() << ": recorded "
                          << difference.expected.toDisplayString (true) << ", drawn " << difference.actual.toDisplayString (true)
                          << "; drawn picture at " << actualFile.getFullPathName();
        }
    }
}
