#pragma once

#include "DunmoCurve.h"

#include <juce_core/juce_core.h>

#include <optional>

// A curve as text: the CURVE element of the saved state, so that a curve copied from one instance
// pastes into another, opens in a text editor and feeds the command-line renderer. Text that comes
// back is checked as a restored state is (DunmoXmlReader), though it may hold comments, and more
// strictly: anything damaged is refused whole.
class DunmoCurveText
{
public:
    enum class Problem
    {
        none,
        empty,
        tooLong,
        documentType,
        notXml,
        // Well-formed XML that a curve never holds and that is not read: a processing
        // instruction, character data, an entity, or more nesting, attributes or elements than
        // any state has.
        unsupportedMarkup,
        notACurve,
        tooFewPoints,
        tooManyPoints,
        notANumber,
        // Files only (DunmoCurveFile).
        fileMissing,
        fileUnreadable,
        fileTooLarge,
        cannotWrite,
        cannotReplace
    };

    struct Result
    {
        std::optional<DunmoCurve> curve;
        Problem problem = Problem::none;
        // The point at fault (1-based) for tooManyPoints (the count) and notANumber.
        int point = 0;
        // The offending text, or the system's reason for a file problem.
        juce::String detail;
    };

    // As many as the curve editor lets a user make.
    static constexpr int maxPoints = 24;
    // A curve of maxPoints takes about 2 KB; longer text is not worth parsing.
    static constexpr int maxTextBytes = 64 * 1024;

    static juce::String toText (const DunmoCurve& curve);
    static Result fromText (const juce::String& text);
};
