#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The curve editor's commands on the selection (or, with none, the whole curve) and the keys that
// give them, shared by the editor's keys and the curve menu's list of them.
class DunmoCurveKeys
{
public:
    enum class Command
    {
        selectAll,
        clearSelection,
        deleteSelection,
        shiftLeft,
        shiftRight,
        invert,
        reverse,
        doubled,
        randomise,
        quantise
    };

    // The transforms, in the menu's order.
    static constexpr Command transforms[] = { Command::shiftLeft, Command::shiftRight, Command::invert, Command::reverse,
                                              Command::doubled, Command::randomise, Command::quantise };

    // Ctrl+A (Cmd on macOS) selects all, Escape clears, Delete or Backspace deletes; Alt or Ctrl with
    // Left or Right shifts by a grid step; I, R, D, Shift+R and Q invert, reverse, double, randomise
    // and quantise.
    static std::optional<Command> commandFor (const juce::KeyPress& key);
    // The key shown beside the command in a menu.
    static juce::KeyPress keyFor (Command command);
    // The command's name in a menu: 0 English, 1 Spanish.
    static juce::String name (Command command, int language);
};
