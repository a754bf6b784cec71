#pragma once

#include <juce_core/juce_core.h>

// A folder of a test's own, removed with everything in it when the test ends.
class TemporaryFolder
{
public:
    explicit TemporaryFolder (const juce::String& prefix = "dunmo-test")
        : folder (juce::File::createTempFile (prefix))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder()
    {
        folder.deleteRecursively();
    }

    const juce::File folder;
};
