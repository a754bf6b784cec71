/*
 * Gathers the shapes that the paint tool and slot loading offer: a fixed list built once from
 * single-segment curves and the factory curves, followed by curve files read from one user folder.
 * Listing reads and checks each user file through DunmoCurveFile, caps how many are read, and
 * records a line for each file it skips instead of failing. Checking, saving and removing all go
 * through fileFor(), which cleans the name so it stays a plain file inside the folder.
 */
#include "DunmoShapeLibrary.h"

#include "FactoryCurves.h"

#include <algorithm>

namespace
{
DunmoShapeLibrary::Shape singleSegment (const char* name, float startLevel, float endLevel, DunmoSegmentShape shape, float bend, int count)
{
    // Two points at x 0 and 1; the first carries the shape, bend and count of the single segment
    // between them.
    DunmoCurve curve ({ { 0.0f, startLevel, bend, shape, count }, { 1.0f, endLevel } });
    curve.sanitise();
    return { name, curve, true };
}

juce::String problemText (DunmoCurveText::Problem problem)
{
    using Problem = DunmoCurveText::Problem;
    // Short reasons for the listing's problem lines; any other problem, such as a later version,
    // gets the last text.
    if (problem == Problem::fileTooLarge)
        return "too large";
    if (problem == Problem::fileUnreadable)
        return "cannot be read";
    if (problem == Problem::notXml)
        return "not a curve file";
    return "not a curve this release can read";
}
// A name as a file name: nothing that leads out of the folder or hides the file.
juce::String safeName (const juce::String& name)
{
    // Trims, drops illegal characters and leading dots and spaces, cuts to 100 characters and
    // trims again: "  .hidden  " becomes "hidden".
    return juce::File::createLegalFileName (name.trim()).trimCharactersAtStart (". ").substring (0, 100).trim();
}
} // namespace

DunmoShapeLibrary::DunmoShapeLibrary (juce::File userFolder)
    : folder (std::move (userFolder))
{
}

juce::File DunmoShapeLibrary::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Korrand")
        .getChildFile ("Dunmo")
        .getChildFile ("Shapes");
}

const std::vector<DunmoShapeLibrary::Shape>& DunmoShapeLibrary::factoryShapes()
{
    // Built once on first use and shared by every library.
    static const std::vector<Shape> shapes = []
    {
        using S = DunmoSegmentShape;
        std::vector<Shape> list {
            singleSegment ("Dip", 0.0f, 1.0f, S::curve, 0.6f, 1),
            singleSegment ("Ramp Up", 0.0f, 1.0f, S::curve, 0.0f, 1),
            singleSegment ("Ramp Down", 1.0f, 0.0f, S::curve, 0.0f, 1),
            singleSegment ("Gate", 0.0f, 1.0f, S::pulse, 0.0f, 1),
            singleSegment ("Wave", 0.0f, 1.0f, S::sine, 0.0f, 1),
            singleSegment ("Stairs", 0.0f, 1.0f, S::stairs, 0.0f, 4),
            singleSegment ("Swell", 0.0f, 1.0f, S::sCurve, 0.5f, 1),
        };
        // The factory curves follow the single segments, each under its factory name.
        for (int i = 0; i < factoryCurveCount(); ++i)
            list.push_back ({ factoryCurveName (i), DunmoCurve::fromFactory (i), true });
        return list;
    }();
    return shapes;
}

DunmoShapeLibrary::Listing DunmoShapeLibrary::list() const
{
    Listing listing;
    // Each listing starts with a copy of the factory shapes.
    listing.shapes = factoryShapes();

    if (! folder.isDirectory())
        return listing;

    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + DunmoCurveFile::extension);
    // Sorting comes before the cap, so the files kept are the first by name.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()) < 0; });

    // With 520 files, the line reads "20 more shapes not listed" and only the first 500 are
    // loaded.
    if (files.size() > maxUserShapes)
    {
        listing.problems.add (juce::String (files.size() - maxUserShapes) + " more shapes not listed");
        files.removeRange (maxUserShapes, files.size());
    }

    for (const auto& file : files)
    {
        // Every listed file is read in full here, and any that fails to load is reported rather
        // than listed.
        const auto loaded = DunmoCurveFile::load (file);
        if (loaded.curve.has_value())
            listing.shapes.push_back ({ file.getFileNameWithoutExtension(), *loaded.curve, false });
        else
            listing.problems.add (file.getFileName() + ": " + problemText (loaded.problem));
    }

    return listing;
}

juce::File DunmoShapeLibrary::fileFor (const juce::String& name) const
{
    return folder.getChildFile (safeName (name) + DunmoCurveFile::extension);
}

bool DunmoShapeLibrary::hasUserShape (const juce::String& name) const
{
    // A folder carrying the name does not count.
    return fileFor (name).existsAsFile();
}

DunmoCurveText::Result DunmoShapeLibrary::save (const juce::String& name, const DunmoCurve& curve) const
{
    // A name that cleans to nothing, such as "...", is refused before any folder is made.
    if (safeName (name).isEmpty())
        return { std::nullopt, DunmoCurveText::Problem::cannotWrite, 0, "a shape needs a name" };

    // Makes the shapes folder when it is missing.
    if (! folder.createDirectory())
        return { std::nullopt, DunmoCurveText::Problem::cannotWrite, 0, "the shapes folder cannot be made" };

    // An existing shape of that name is replaced without a check here.
    return DunmoCurveFile::save (curve, fileFor (name));
}

bool DunmoShapeLibrary::remove (const juce::String& name) const
{
    const auto file = fileFor (name);
    // Gives false when there is no such file or when deleting it fails.
    return file.existsAsFile() && file.deleteFile();
}
