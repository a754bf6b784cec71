#pragma once

#include <stdexcept>
#include <string>

// A failure the user can act on: main prints it as one line and exits with the code.
class RenderError : public std::runtime_error
{
public:
    static constexpr int failure = 1;
    static constexpr int usage = 2;
    // A run a signal ended; main exits with the shell's status for that signal (130 for Ctrl-C).
    static constexpr int interrupted = 130;

    explicit RenderError (const std::string& message, int code = failure)
        : std::runtime_error (message), exitCode (code)
    {
    }

    const int exitCode;
};
