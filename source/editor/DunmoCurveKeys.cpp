/*
 * Maps key presses to the curve editor's commands and back, and names each command for menus in
 * English or Spanish. commandFor tests its cases in a fixed order: select-all, then the shifts,
 * then a refusal of every other modifier, then the plain keys. keyFor gives the single key that a
 * menu shows beside each command, and name gives its label. The letter tests lowercase the key
 * code, so a key code in either case matches.
 */
#include "DunmoCurveKeys.h"

namespace
{
juce::String text (int language, const char* english, const char* spanish)
{
    return language == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
}

bool isLetter (const juce::KeyPress& key, char letter)
{
    return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == (juce::juce_wchar) letter;
}
} // namespace

std::optional<DunmoCurveKeys::Command> DunmoCurveKeys::commandFor (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();

    // Command is Ctrl on Windows and Linux and Cmd on macOS. Adding Shift or Alt turns it into
    // something other than select-all.
    if (mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown() && isLetter (key, 'a'))
        return Command::selectAll;

    // Alt on one system and Ctrl on another may be taken by the host or the desktop; either shifts.
    if ((mods.isAltDown() || mods.isCommandDown()) && ! mods.isShiftDown())
    {
        if (code == juce::KeyPress::leftKey)
            return Command::shiftLeft;
        if (code == juce::KeyPress::rightKey)
            return Command::shiftRight;
    }

    // Any combination not handled above gives no command, including Ctrl on macOS, where it is a
    // separate key from Cmd.
    if (mods.isCommandDown() || mods.isAltDown() || mods.isCtrlDown())
        return std::nullopt;

    // Escape, Delete and Backspace are checked before Shift is, so they work with or without it.
    if (code == juce::KeyPress::escapeKey)
        return Command::clearSelection;
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return Command::deleteSelection;

    // With Shift held only R counts, and it means randomise. This test must stay ahead of the
    // plain R below, which would otherwise take Shift+R as reverse.
    if (mods.isShiftDown())
        return isLetter (key, 'r') ? std::optional<Command> (Command::randomise) : std::nullopt;

    if (isLetter (key, 'i'))
        return Command::invert;
    if (isLetter (key, 'r'))
        return Command::reverse;
    if (isLetter (key, 'd'))
        return Command::doubled;
    if (isLetter (key, 'q'))
        return Command::quantise;

    return std::nullopt;
}

juce::KeyPress DunmoCurveKeys::keyFor (Command command)
{
    switch (command)
    {
        case Command::selectAll:
            return juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0);
        case Command::clearSelection:
            return juce::KeyPress (juce::KeyPress::escapeKey);
        case Command::deleteSelection:
            return juce::KeyPress (juce::KeyPress::deleteKey);
        case Command::shiftLeft:
            // The menu shows Alt alone, though commandFor also accepts Command with the same
            // arrows.
            return juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::altModifier, 0);
        case Command::shiftRight:
            return juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::altModifier, 0);
        case Command::invert:
            return juce::KeyPress ('i');
        case Command::reverse:
            return juce::KeyPress ('r');
        case Command::doubled:
            return juce::KeyPress ('d');
        case Command::randomise:
            return juce::KeyPress ('r', juce::ModifierKeys::shiftModifier, 0);
        case Command::quantise:
            return juce::KeyPress ('q');
    }

    // Reached only for a value outside the enum's cases, and gives an empty key press.
    return {};
}

juce::String DunmoCurveKeys::name (Command command, int language)
{
    switch (command)
    {
        case Command::selectAll:
            return text (language, "Select all points", "Seleccionar todos los puntos");
        case Command::clearSelection:
            return text (language, "Clear the selection", "Quitar la selección");
        case Command::deleteSelection:
            return text (language, "Delete selected points", "Borrar los puntos seleccionados");
        case Command::shiftLeft:
            return text (language, "Shift left one grid step", "Correr un paso de grilla a la izquierda");
        case Command::shiftRight:
            return text (language, "Shift right one grid step", "Correr un paso de grilla a la derecha");
        case Command::invert:
            return text (language, "Invert", "Invertir");
        case Command::reverse:
            return text (language, "Reverse", "Dar vuelta en el tiempo");
        case Command::doubled:
            return text (language, "Double (twice as fast)", "Duplicar (el doble de rápido)");
        case Command::randomise:
            return text (language, "Randomise levels", "Niveles al azar");
        case Command::quantise:
            return text (language, "Quantise to the grid", "Cuantizar a la grilla");
    }

    return {};
}
