/*
 * Draws a terminal progress bar on standard error. The bar appears only after a second has passed,
 * is redrawn at most every 100 ms, and finish, also called from the destructor, wipes the line.
 */
#include "ProgressBar.h"

#include <iostream>
#include <unistd.h>

ProgressBar::ProgressBar (bool wanted)
    : enabled (wanted && isatty (STDERR_FILENO) != 0), startMs (juce::Time::getMillisecondCounter())
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (double fraction)
{
    const auto now = juce::Time::getMillisecondCounter();
    // The subtractions are on unsigned 32-bit counters, so they stay correct when the millisecond
    // counter wraps around.
    if (! enabled || now - startMs < 1000 || (drawn && now - lastDrawMs < 100))
        return;

    constexpr int width = 40;
    const auto filled = juce::jlimit (0, width, (int) (fraction * width));
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '-') << "] "
              << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << "%" << std::flush;
    drawn = true;
    lastDrawMs = now;
}

void ProgressBar::finish()
{
    if (drawn)
        std::cerr << "\r" << std::string (60, ' ') << "\r" << std::flush;
    drawn = false;
}
