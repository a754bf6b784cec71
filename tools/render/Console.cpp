/*
 * Serialises output from the batch's workers under one mutex. Each printing call finishes the
 * progress bar before it writes, so a line never lands inside the bar. Quiet mode drops notes and
 * results but never errors, and the bar is built with the opposite of quiet.
 */
#include "Console.h"

#include <iostream>

Console::Console (bool q)
    : quiet (q),
      bar (! q)
{
}

void Console::note (const juce::String& message)
{
    if (quiet)
        return;
    const std::scoped_lock hold (lock);
    bar.finish();
    std::cerr << "dunmo-render: note: " << message << std::endl;
}

void Console::error (const juce::String& message)
{
    const std::scoped_lock hold (lock);
    bar.finish();
    std::cerr << "dunmo-render: error: " << message << std::endl;
}

void Console::result (const juce::String& line)
{
    if (quiet)
        return;
    const std::scoped_lock hold (lock);
    bar.finish();
    std::cout << line << std::endl;
}

void Console::progress (double fraction)
{
    const std::scoped_lock hold (lock);
    bar.update (fraction);
}

void Console::finishProgress()
{
    const std::scoped_lock hold (lock);
    bar.finish();
}
