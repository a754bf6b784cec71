#include "Interruption.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Long enough for a render to finish its block and remove its files on a loaded machine; a run
// that has not ended by then is stuck where it does not check.
constexpr auto timeToEndByItself = std::chrono::seconds (10);

std::atomic<bool> interrupted { false };
std::atomic<int> receivedSignal { 0 };

// Never destroyed: the watching thread may still wait on them while the process exits.
struct Watch
{
    std::mutex lock;
    std::condition_variable changed;
    bool endsByItself = false;
    bool finished = false;
    std::vector<std::string> temporaries;
};

Watch& watchState()
{
    static auto* const state = new Watch();
    return *state;
}

sigset_t watchedSignals()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    sigaddset (&signals, SIGHUP);
    return signals;
}

void onSignal (int signal)
{
    receivedSignal = signal;
    interrupted = true;

    auto& state = watchState();
    std::unique_lock hold (state.lock);

    if (state.endsByItself)
        state.changed.wait_for (hold, timeToEndByItself, [&state]
                                { return state.finished; });

    if (state.finished)
        return;

    // Still holding the lock: no temporary file is moved into place or forgotten from here on.
    for (const auto& path : state.temporaries)
        ::unlink (path.c_str());

    const auto* message = state.endsByItself ? "dunmo-render: error: interrupted; files not finished were not written\n"
                                             : "dunmo-render: error: interrupted; nothing was written\n";
    std::fputs (message, stderr);
    std::fflush (stderr);
    ::_exit (128 + signal);
}
} // namespace

void Interruption::watch()
{
    const auto signals = watchedSignals();
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    std::thread ([signals]
                 {
                     auto signal = 0;
                     while (sigwait (&signals, &signal) != 0)
                     {
                     }
                     onSignal (signal);

                     // The run ended by itself: later signals change nothing.
                     for (;;)
                         sigwait (&signals, &signal); })
        .detach();
}

const std::atomic<bool>& Interruption::flag() noexcept
{
    return interrupted;
}

int Interruption::exitStatus (int status) noexcept
{
    const auto signal = receivedSignal.load();
    return signal != 0 ? 128 + signal : status;
}

void Interruption::endsByItself()
{
    auto& state = watchState();
    const std::scoped_lock hold (state.lock);
    state.endsByItself = true;
}

void Interruption::finished()
{
    auto& state = watchState();
    {
        const std::scoped_lock hold (state.lock);
        state.finished = true;
    }
    state.changed.notify_all();
}

void Interruption::track (const juce::File& temporary)
{
    auto& state = watchState();
    const std::scoped_lock hold (state.lock);
    state.temporaries.push_back (temporary.getFullPathName().toStdString());
}

bool Interruption::settle (const juce::File& temporary, const std::function<bool()>& settle)
{
    auto& state = watchState();
    const std::scoped_lock hold (state.lock);
    const auto done = settle();
    const auto path = temporary.getFullPathName().toStdString();

    // A file that could not be moved or deleted stays where it is, so it is still removed if the
    // process is ended before its owner deletes it.
    for (auto it = state.temporaries.begin(); done && it != state.temporaries.end(); ++it)
    {
        if (*it == path)
        {
            state.temporaries.erase (it);
            break;
        }
    }

    return done;
}
