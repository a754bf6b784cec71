#pragma once

#include "DunmoCurveKeys.h"
#include "curve/DunmoCurveSelection.h"

// What each of the curve editor's commands makes of a curve and its selection, as a plain function:
// the transforms act on the selected points or, with none, the whole curve; shifting, reversing and
// doubling always act on the whole cycle.
class DunmoCurveCommands
{
public:
    static constexpr float randomAmount = 0.25f;

    struct Outcome
    {
        // Nothing when refused.
        std::optional<DunmoCurve> curve;
        DunmoCurveSelection::Indices selection;
        DunmoCurveTransforms::Refusal refusal = DunmoCurveTransforms::Refusal::none;
    };

    static Outcome run (DunmoCurveKeys::Command command, const DunmoCurve& curve, const DunmoCurveSelection::Indices& selection,
                        int gridDivisions, juce::int64 randomSeed);
    // Why a command was refused, for the notice: 0 English, 1 Spanish.
    static juce::String refusalMessage (DunmoCurveKeys::Command command, DunmoCurveTransforms::Refusal refusal, int language);
};
