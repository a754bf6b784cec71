/*
 * Tests the shape library against a temporary folder: factory shapes come first with unique names
 * and already-sanitised curves, user shapes are saved, listed after them and removed, and bad
 * names or files are refused or reported per file. Each test gets a fresh library from the
 * fixture, which deletes the folder afterwards.
 */
#include "curve/DunmoShapeLibrary.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct ShapeLibraryTest : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    // Declared after folder, so the library is built with the path already set, since members
    // initialise in declaration order.
    DunmoShapeLibrary library { folder };

    ~ShapeLibraryTest() override
    {
        // Saves write files into the folder, so it is removed with its contents.
        folder.deleteRecursively();
    }
};
} // namespace

TEST_F (ShapeLibraryTest, FactoryShapesComeFirstWithUniqueNamesAndTheFactoryCurves)
{
    const auto listing = library.list();
    const auto& factory = DunmoShapeLibrary::factoryShapes();
    ASSERT_EQ (listing.shapes.size(), factory.size());
    EXPECT_TRUE (listing.problems.isEmpty());

    std::set<juce::String> names;
    for (const auto& shape : factory)
    {
        EXPECT_TRUE (shape.factory);
        EXPECT_TRUE (names.insert (shape.name).second) << shape.name;
        // Sanitising a copy must leave its points unchanged, so each factory curve is stored
        // already sanitised.
        auto sanitised = shape.curve;
        sanitised.sanitise();
        EXPECT_EQ (sanitised.points, shape.curve.points) << shape.name;
    }
    for (int i = 0; i < factoryCurveCount(); ++i)
        EXPECT_EQ (names.count (factoryCurveName (i)), 1u) << i;

    // The stamps that repeat well are single segments, so that a painted run can become one.
    EXPECT_EQ (factory.front().curve.points.size(), 2u);
}

TEST_F (ShapeLibraryTest, UserShapesSaveListInNameOrderAndRemove)
{
    DunmoCurve pulses ({ { 0.0f, 0.2f, 0.3f, DunmoSegmentShape::pulse, 16 }, { 1.0f, 1.0f } });
    pulses.sanitise();

    ASSERT_FALSE (library.save ("b side", pulses).curve.has_value());
    // Saving the same name a second time reports no problem, so a save replaces an existing shape.
    EXPECT_EQ (library.save ("b side", pulses).problem, DunmoCurveText::Problem::none);
    EXPECT_EQ (library.save ("A first", DunmoCurve::fromFactory (3)).problem, DunmoCurveText::Problem::none);
    EXPECT_TRUE (library.hasUserShape ("b side"));

    const auto listing = library.list();
    // User shapes follow the factory ones, so those are skipped by count.
    const auto user = std::vector<DunmoShapeLibrary::Shape> (listing.shapes.begin() + (std::ptrdiff_t) DunmoShapeLibrary::factoryShapes().size(), listing.shapes.end());
    ASSERT_EQ (user.size(), 2u);
    EXPECT_EQ (user[0].name, "A first");
    EXPECT_EQ (user[1].name, "b side");
    EXPECT_FALSE (user[1].factory);
    EXPECT_EQ (user[1].curve.points, pulses.points);

    EXPECT_TRUE (library.remove ("b side"));
    // The file is already gone, so a second remove reports false.
    EXPECT_FALSE (library.remove ("b side"));
    EXPECT_EQ (library.list().shapes.size(), DunmoShapeLibrary::factoryShapes().size() + 1);
}

TEST_F (ShapeLibraryTest, BadNamesAndFilesAreRefusedOrSkippedByName)
{
    // A name cannot lead out of the folder or hide the file; an empty one is refused.
    EXPECT_EQ (library.fileFor ("../../escape").getParentDirectory(), folder);
    // Leading dots are stripped, so the name cannot make a hidden file.
    EXPECT_EQ (library.fileFor ("..hidden").getFileName(), "hidden.xml");
    // A name of only spaces is refused and reported as cannotWrite.
    EXPECT_EQ (library.save ("   ", DunmoCurve()).problem, DunmoCurveText::Problem::cannotWrite);

    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("broken.xml").replaceWithText ("<CURVE><P x="));
    ASSERT_TRUE (folder.getChildFile ("notes.xml").replaceWithText ("<NOTES/>"));
    ASSERT_TRUE (folder.getChildFile ("ignored.txt").replaceWithText ("anything"));
    EXPECT_EQ (library.save ("good", DunmoCurve()).problem, DunmoCurveText::Problem::none);

    const auto listing = library.list();
    EXPECT_EQ (listing.shapes.size(), DunmoShapeLibrary::factoryShapes().size() + 1);
    // Only the two .xml files are reported, one unparsable and one with the wrong root; the .txt
    // file is neither listed nor reported.
    ASSERT_EQ (listing.problems.size(), 2);
    EXPECT_TRUE (listing.problems[0].startsWith ("broken.xml: ")) << listing.problems[0];
    EXPECT_TRUE (listing.problems[1].startsWith ("notes.xml: ")) << listing.problems[1];
}
