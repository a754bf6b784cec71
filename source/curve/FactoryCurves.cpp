/*
 * Holds the fixed table of ten named factory curves and answers lookups and stepping over it. The
 * table is built once, on first use. factoryCurves() turns each row into a DunmoCurve through
 * DunmoCurve::fromFactory. Name and point lookups clamp their index, so an out-of-range one
 * returns the nearest end row instead of reading past the table.
 */
#include "FactoryCurves.h"

namespace
{
struct FactoryRow
{
    const char* name;
    std::vector<DunmoCurve::Point> points;
};

// Built on the first call and returned by reference from then on; every other function here reads
// this one table.
const std::vector<FactoryRow>& factoryRows()
{
    static const std::vector<FactoryRow> rows {
        { "Classic Pump", { { 0.0f, 0.0f, -0.55f }, { 0.55f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Hard Pump", { { 0.0f, 0.0f, -0.3f }, { 0.78f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Soft Pump", { { 0.0f, 0.35f, -0.6f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Tight Kick", { { 0.0f, 0.0f, -0.5f }, { 0.25f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Long Swell", { { 0.0f, 0.0f, 0.35f }, { 0.9f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Bounce", { { 0.0f, 0.0f, 0.0f }, { 0.2f, 0.85f, 0.0f }, { 0.3f, 0.45f, -0.4f }, { 0.65f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Smooth Sine", { { 0.0f, 1.0f, 0.3f }, { 0.25f, 0.5f, -0.3f }, { 0.5f, 0.05f, 0.3f }, { 0.75f, 0.5f, -0.3f }, { 1.0f, 1.0f, 0.0f } } },
        { "Trance Gate", { { 0.0f, 0.0f, 0.0f }, { 0.12f, 0.0f, 0.0f }, { 0.16f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.54f, 0.0f, 0.0f }, { 0.62f, 0.0f, 0.0f }, { 0.66f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Offbeat Duck", { { 0.0f, 1.0f, 0.0f }, { 0.4f, 1.0f, 0.0f }, { 0.5f, 0.0f, -0.5f }, { 0.9f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "Reverse Pump", { { 0.0f, 1.0f, 0.55f }, { 0.88f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
    };
    return rows;
}

// Pins an index into 0..9: 12 gives 9 (Reverse Pump), and -1 gives 0 (Classic Pump).
int clampFactoryIndex (int index)
{
    const auto last = (int) factoryRows().size() - 1;
    return index > last ? last : (index < 0 ? 0 : index);
}

bool isFactoryIndex (int index)
{
    return index >= 0 && index < (int) factoryRows().size();
}
} // namespace

const std::vector<FactoryCurve>& factoryCurves()
{
    static const std::vector<FactoryCurve> list = []
    {
        std::vector<FactoryCurve> result;
        for (int i = 0; i < (int) factoryRows().size(); ++i)
            result.push_back ({ factoryRows()[(size_t) i].name, DunmoCurve::fromFactory (i) });
        return result;
    }();
    return list;
}

int factoryCurveCount()
{
    return (int) factoryRows().size();
}

juce::String factoryCurveName (int index)
{
    return factoryRows()[(size_t) clampFactoryIndex (index)].name;
}

std::vector<DunmoCurve::Point> factoryCurvePoints (int index)
{
    return factoryRows()[(size_t) clampFactoryIndex (index)].points;
}

// Wraps at the end, so 9 gives 0. Custom (-1), or any index outside the list, starts over at 0.
int nextFactoryCurveIndex (int presetIndex)
{
    return isFactoryIndex (presetIndex) ? (presetIndex + 1) % factoryCurveCount() : 0;
}

// Adding the count before the modulo keeps the operand non-negative, so 0 wraps to 9 rather than
// to -1. A non-factory index starts from the last curve.
int previousFactoryCurveIndex (int presetIndex)
{
    return isFactoryIndex (presetIndex) ? (presetIndex + factoryCurveCount() - 1) % factoryCurveCount()
                                        : factoryCurveCount() - 1;
}

int slotDefaultFactoryIndex (int slot)
{
    // Classic Pump (the default), Hard Pump, Soft Pump, Tight Kick, Bounce, Offbeat Duck, Trance
    // Gate, Long Swell.
    constexpr int set[] = { -1, 1, 2, 3, 5, 8, 7, 4 };
    // Slot 0, a negative slot and any slot from 8 on give -1, so set[0] is never read. Slot 4, for
    // example, gives 5 (Bounce).
    return slot > 0 && slot < (int) std::size (set) ? set[slot] : -1;
}
