#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The shape of the segment that starts at a curve point. Each one is a fraction s(t) of the way
// from the segment's first level y0 to its second y1 at t = 0..1 across the segment (level =
// (y1 - y0) * s + y0), with s = 1 at t = 1, so every shape lands on the next point as a curve
// does. `bend` is the point's bend (-1..1), `count` its count (1..64).
//
// - curve:  s = t^(1 + 3 bend) for bend >= 0, 1 - (1 - t)^(1 - 3 bend) below: the bent line the
//           curve has always had. The default.
// - hold:   s = 0 until the next point, where the level steps to y1 (a step curve). Count and
//           bend are unused.
// - sCurve: s = t^q / (t^q + (1 - t)^q), q = 1 + 3 bend for bend >= 0 (slow ends, steep middle),
//           q = 1 / (1 - 3 bend) below (steep ends, flat middle); bend 0 is a straight line. It
//           is point-symmetric about the segment's middle.
// - sine:   s = (1 - cos (pi (2 count - 1) t)) / 2: a raised cosine that rises to y1 `count`
//           times and falls back to y0 between the rises, starting at y0 and ending at y1. Count 1
//           is a smooth ease from y0 to y1. Bend is unused.
// - stairs: count + 1 treads of equal length whose levels climb in `count` equal steps, the
//           first tread at y0 and the last at y1: s = floor (t (count + 1)) / count.
// - pulse:  `count` equal cells, each sitting at y0 and then pulsing to y1 for the last `duty`
//           of the cell, duty = 0.5 + 0.45 bend (5 % to 95 %; bend 0 is a square wave).
//
// Read backwards in time (a reversed curve) sCurve, sine and stairs are themselves, curve and
// pulse are themselves with the bend negated; hold becomes a step at the segment's start, which
// no shape expresses.
enum class DunmoSegmentShape : std::uint8_t
{
    curve,
    hold,
    sCurve,
    sine,
    stairs,
    pulse
};

inline constexpr int segmentShapeCount = 6;
inline constexpr int minSegmentCount = 1;
inline constexpr int maxSegmentCount = 64;

// The name a shape is saved under ("curve", "hold", "scurve", "sine", "stairs", "pulse").
const char* segmentShapeName (DunmoSegmentShape shape) noexcept;
// A saved name, case-insensitive; an unknown one (a later release's shape) reads as curve.
DunmoSegmentShape segmentShapeFromName (const juce::String& name) noexcept;
bool isKnownSegmentShape (DunmoSegmentShape shape) noexcept;
// Whether the shape repeats `count` times (sine, stairs, pulse).
bool segmentShapeUsesCount (DunmoSegmentShape shape) noexcept;

// s(t) of the definitions above, t clamped to 0..1, bend to -1..1, count to 1..64.
float segmentFraction (DunmoSegmentShape shape, float bend, int count, float t) noexcept;
