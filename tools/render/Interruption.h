#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// Ctrl-C, a kill or a closed terminal (SIGINT, SIGTERM, SIGHUP) ends the tool promptly wherever
// it is, with the shell's status for the signal (128 + its number) and no temporary file left
// behind. A thread of its own takes the signals, so none lands inside a system call or a lock of
// the work. It raises the flag that the render loops check between blocks, so that a render ends
// itself, says so and removes its files. Where nothing checks the flag (reading the state, the
// curves and the options; a read that blocks), the thread removes the temporary files itself and
// ends the process.
class Interruption
{
public:
    // Takes the signals from here on, in this thread and every thread started after it: the
    // first thing main does.
    static void watch();

    static const std::atomic<bool>& flag() noexcept;

    // 128 + the number of the signal that came, or `status` when none did.
    static int exitStatus (int status) noexcept;

    // From here on the run checks the flag and ends by itself: a signal gives it some seconds to
    // do so before the process is ended as above.
    static void endsByItself();

    // The run is over and returns its own status: a signal that comes now ends nothing.
    static void finished();

    // A temporary file to remove if the process is ended.
    static void track (const juce::File& temporary);

    // Moves the file into place or deletes it and, when that succeeded, stops tracking it, with
    // no ending of the process in between. Returns what `settle` returned.
    static bool settle (const juce::File& temporary, const std::function<bool()>& settle);
};
