#pragma once

#include "DunmoCurveFile.h"

#include <vector>

// The shapes the paint tool stamps and "load shape" puts into a slot: the factory shapes built in,
// then the user's own, one curve file each in a folder that every instance shares.
class DunmoShapeLibrary
{
public:
    struct Shape
    {
        juce::String name;
        DunmoCurve curve;
        bool factory = true;
    };

    struct Listing
    {
        std::vector<Shape> shapes;
        // One line per user file that was skipped: its name and why.
        juce::StringArray problems;
    };

    // More user shapes than this are not listed: a folder filled by mistake must not stall the menu.
    static constexpr int maxUserShapes = 500;

    explicit DunmoShapeLibrary (juce::File userFolder = defaultFolder());

    // "Korrand/Dunmo/Shapes" in the user's documents folder.
    static juce::File defaultFolder();
    const juce::File& getFolder() const noexcept
    {
        return folder;
    }

    // The built-in shapes: single segments first (a run of them across the grid stays one
    // segment with a count), then the factory curves.
    static const std::vector<Shape>& factoryShapes();

    // The factory shapes, then the user's in name order.
    Listing list() const;

    // The file a user shape of that name is kept in; the name is made safe for a file name first.
    juce::File fileFor (const juce::String& name) const;
    bool hasUserShape (const juce::String& name) const;
    // Saves (or replaces: the editor asks first) a user shape. An empty name is refused.
    DunmoCurveText::Result save (const juce::String& name, const DunmoCurve& curve) const;
    bool remove (const juce::String& name) const;

private:
    juce::File folder;
};
