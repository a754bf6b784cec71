/*
 * Applies one curve editor command to a curve and its selected point indices. It returns the new
 * curve, the selection to keep and any refusal from the transforms. The selection is first clipped
 * to the curve, and an empty result leaves the transform acting on the whole curve. refusalMessage
 * turns a refusal into a sentence in English or Spanish.
 */
#include "DunmoCurveCommands.h"

namespace
{
using Command = DunmoCurveKeys::Command;
using Indices = DunmoCurveSelection::Indices;
using T = DunmoCurveTransforms;

// With no curve (a refusal), the selection becomes empty; otherwise it is clipped to the new
// curve's points.
DunmoCurveCommands::Outcome outcomeOf (const T::Result& result, const Indices& selection)
{
    return { result.curve, result.curve ? DunmoCurveSelection::clipped (*result.curve, selection) : Indices {}, result.refusal };
}
} // namespace

DunmoCurveCommands::Outcome DunmoCurveCommands::run (Command command, const DunmoCurve& curve, const Indices& selection,
                                                     int gridDivisions, juce::int64 randomSeed)
{
    const auto chosen = DunmoCurveSelection::clipped (curve, selection);
    const auto asked = chosen.empty() ? T::Selection {} : T::Selection { chosen };

    switch (command)
    {
        // The selection commands return the curve unchanged.
        case Command::selectAll:
            return { curve, DunmoCurveSelection::all (curve) };
        case Command::clearSelection:
            return { curve, {} };
        case Command::deleteSelection:
            return { DunmoCurveSelection::deleted (curve, chosen), {} };
        case Command::shiftLeft:
        case Command::shiftRight:
            // The cut may split a segment or join the ends: the indices would name other points.
            return outcomeOf (T::shifted (curve, gridDivisions, command == Command::shiftLeft ? -1 : 1), {});
        case Command::invert:
            return { T::inverted (curve, asked), chosen };
        case Command::reverse:
        {
            // Reversing maps index i to size - 1 - i. For example, with 5 points, selected indices
            // 0 and 3 become 4 and 1.
            Indices mirrored;
            for (const auto index : chosen)
                mirrored.insert ((int) curve.points.size() - 1 - index);
            return { T::reversed (curve), mirrored };
        }
        case Command::doubled:
            return outcomeOf (T::doubled (curve), {});
        case Command::randomise:
            return { T::randomised (curve, gridDivisions, randomAmount, randomSeed, asked), chosen };
        case Command::quantise:
            return outcomeOf (T::quantised (curve, gridDivisions, asked), chosen);
    }

    return { curve, chosen };
}

// Language 1 gives Spanish and any other value English. Any refusal other than tooManyPoints is
// described as two points meeting.
juce::String DunmoCurveCommands::refusalMessage (Command command, DunmoCurveTransforms::Refusal refusal, int language)
{
    const auto spanish = language == 1;
    const auto why = refusal == T::Refusal::tooManyPoints
                         ? (spanish ? juce::String::fromUTF8 ("la curva tendría más de ") : juce::String ("the curve would have more than ")) + juce::String (T::maxPoints) + (spanish ? " puntos" : " points")
                         : (spanish ? juce::String::fromUTF8 ("dos puntos se juntarían") : juce::String ("two points would meet"));

    return (spanish ? juce::String ("No se puede ") : juce::String ("Cannot ")) + DunmoCurveKeys::name (command, language).toLowerCase() + ": " + why;
}
