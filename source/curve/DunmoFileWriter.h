#pragma once

#include <juce_core/juce_core.h>

// Writes a file whole or not at all: the text goes into a hidden file beside the target, which then
// replaces it, so a failed save leaves neither a partial file nor a damaged earlier one.
class DunmoFileWriter
{
public:
    enum class Outcome
    {
        written,
        cannotWrite,
        cannotReplace
    };

    struct Result
    {
        Outcome outcome = Outcome::written;
        // The system's reason, where it gave one.
        juce::String reason;
    };

    static Result replaceWithText (const juce::File& target, const juce::String& text);
};
