/*
 * Computes the fraction s(t) that each segment shape climbs from one point's level to the next,
 * and maps shapes to and from their saved names. segmentFraction clamps its inputs, returns 1 at t
 * = 1 for every shape, and hands each shape to its own helper; curve, and any value the switch
 * does not name, fall to the bent line.
 */
#include "DunmoSegmentShape.h"

#include <cmath>

namespace
{
// The order must match the enum, because shapes are looked up here by their numeric value.
constexpr const char* names[segmentShapeCount] = { "curve", "hold", "scurve", "sine", "stairs", "pulse" };

// The bent line, in the same single-precision steps as the curve has always taken: a curve
// without shapes must give the same table to the last bit.
float bentFraction (float bend, float t) noexcept
{
    // Bend 0 gives exponent 1, a straight line; bend 1 gives t^4, so t = 0.5 yields 0.0625.
    return bend >= 0.0f ? std::pow (t, 1.0f + 3.0f * bend)
                        : 1.0f - std::pow (1.0f - t, 1.0f - 3.0f * bend);
}

float sCurveFraction (float bend, float t) noexcept
{
    // Bend -1 gives q = 1/4, which makes the ends steep and the middle flat.
    const auto q = bend >= 0.0f ? 1.0f + 3.0f * bend : 1.0f / (1.0f - 3.0f * bend);
    const auto rising = std::pow (t, q);
    const auto falling = std::pow (1.0f - t, q);
    // At t = 0.5 both terms are equal, so every bend passes through 0.5.
    return rising / (rising + falling);
}

float sineFraction (int count, float t) noexcept
{
    // Count 2 gives three half waves: y0, then y1, back to y0, then y1.
    const auto halfWaves = (float) (2 * count - 1);
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * halfWaves * t);
}

float stairsFraction (int count, float t) noexcept
{
    // Count 4 at t = 0.5 gives floor(2.5) = 2 treads climbed, so s = 0.5; jmin keeps a rounding
    // error from passing the top tread.
    const auto tread = juce::jmin (count, (int) (t * (float) (count + 1)));
    return (float) tread / (float) count;
}

float pulseFraction (float bend, int count, float t) noexcept
{
    const auto cells = t * (float) count;
    const auto withinCell = cells - std::floor (cells);
    // Bend 0 gives duty 0.5; with count 2 at t = 0.3, cells = 0.6, withinCell = 0.6 >= 0.5, so s =
    // 1.
    const auto duty = 0.5f + 0.45f * bend;
    return withinCell >= 1.0f - duty ? 1.0f : 0.0f;
}
} // namespace

const char* segmentShapeName (DunmoSegmentShape shape) noexcept
{
    // A value outside the enum is saved as "curve".
    return isKnownSegmentShape (shape) ? names[(int) shape] : names[0];
}

DunmoSegmentShape segmentShapeFromName (const juce::String& name) noexcept
{
    for (int i = 0; i < segmentShapeCount; ++i)
        if (name.equalsIgnoreCase (names[i]))
            return (DunmoSegmentShape) i;

    return DunmoSegmentShape::curve;
}

bool isKnownSegmentShape (DunmoSegmentShape shape) noexcept
{
    // The enum's underlying type is unsigned, so only the upper bound needs checking.
    return (int) shape < segmentShapeCount;
}

bool segmentShapeUsesCount (DunmoSegmentShape shape) noexcept
{
    return shape == DunmoSegmentShape::sine || shape == DunmoSegmentShape::stairs || shape == DunmoSegmentShape::pulse;
}

float segmentFraction (DunmoSegmentShape shape, float bend, int count, float t) noexcept
{
    t = juce::jlimit (0.0f, 1.0f, t);
    bend = juce::jlimit (-1.0f, 1.0f, bend);
    count = juce::jlimit (minSegmentCount, maxSegmentCount, count);

    // This lets hold and pulse land on y1 at the segment's end, as every shape must.
    if (t >= 1.0f)
        return 1.0f;

    switch (shape)
    {
        case DunmoSegmentShape::hold:
            return 0.0f;
        case DunmoSegmentShape::sCurve:
            return sCurveFraction (bend, t);
        case DunmoSegmentShape::sine:
            return sineFraction (count, t);
        case DunmoSegmentShape::stairs:
            return stairsFraction (count, t);
        case DunmoSegmentShape::pulse:
            return pulseFraction (bend, count, t);
        case DunmoSegmentShape::curve:
            break;
    }

    return bentFraction (bend, t);
}
