#pragma once

#include "ProgressBar.h"

#include <mutex>

// dunmo-render's terminal output, shared by the batch's workers: notes and errors on standard
// error, results on standard output, and the progress bar cleared before any line is printed.
class Console
{
public:
    explicit Console (bool quiet);

    void note (const juce::String& message);
    void error (const juce::String& message);
    void result (const juce::String& line);

    void progress (double fraction);
    void finishProgress();

private:
    std::mutex lock;
    bool quiet;
    ProgressBar bar;
};
