#pragma once

#include "DunmoCurveText.h"

// Curve files: the curve's text (DunmoCurveText) in a file of its own, kept apart from any project.
class DunmoCurveFile
{
public:
    static constexpr const char* extension = ".xml";

    // "Korrand/Dunmo Curves" in the user's documents folder.
    static juce::File defaultFolder();

    // Refuses what the text would refuse, and files that are missing, unreadable or too large.
    static DunmoCurveText::Result load (const juce::File& file);

    // Writes beside the target and moves the finished file into place, so a failed save leaves
    // neither a partial file nor a damaged earlier one. The result carries no curve.
    static DunmoCurveText::Result save (const DunmoCurve& curve, const juce::File& target);
};
