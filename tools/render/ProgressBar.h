#pragma once

#include <juce_core/juce_core.h>

// A one-line bar on standard error, drawn only for renders that last over a second and only
// when standard error is a terminal, so logs and pipes stay clean.
class ProgressBar
{
public:
    explicit ProgressBar (bool wanted);
    ~ProgressBar();

    void update (double fraction);
    void finish();

private:
    bool enabled;
    bool drawn = false;
    juce::uint32 startMs;
    juce::uint32 lastDrawMs = 0;
};
