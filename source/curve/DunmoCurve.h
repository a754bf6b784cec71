#pragma once

#include "DunmoSegmentShape.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Number of entries in a curve lookup table: 1024 intervals plus the end point.
inline constexpr int curveTableSize = 1025;
// How many curves an instance holds: its pattern slots.
inline constexpr int curveSlotCount = 8;

// One cycle of the pump shape: points joined by bendable segments, copied by value.
class DunmoCurve
{
public:
    struct Point
    {
        float x = 0.0f;    // phase within the cycle, 0..1
        float y = 1.0f;    // level, 1 = no ducking
        float bend = 0.0f; // curvature of the segment that starts here, -1..1
        // The segment's shape and, for the repeating shapes, how many times it repeats (1..64);
        // the defaults are the bent line every curve had before shapes.
        DunmoSegmentShape shape = DunmoSegmentShape::curve;
        int count = 1;

        bool operator== (const Point& other) const noexcept
        {
            return x == other.x && y == other.y && bend == other.bend && shape == other.shape && count == other.count;
        }

        bool operator!= (const Point& other) const noexcept
        {
            return ! (*this == other);
        }
    };

    // The first factory curve, as it stands (it already satisfies the invariants).
    DunmoCurve();
    explicit DunmoCurve (std::vector<Point> initialPoints);

    float evaluate (float phase) const;
    void sanitise();
    void fillTable (float* destination) const;

    // Default curve with the points of factory row `index` (clamped to the list), sanitised.
    static DunmoCurve fromFactory (int index);

    // Edits as the curve editor makes them, in the curve's own units. Each keeps the order and the
    // ends of a sanitised curve, and returns false, leaving the curve alone, when it cannot apply.

    // The most points an edit adds up to.
    static constexpr int maxEditablePoints = 24;
    // The grid a drag snaps to: sixteenths of the cycle and twentieths of the level.
    static float snapPhaseToGrid (float phase);
    static float snapLevelToGrid (float level);
    // Moves a point to a phase and level, both clamped to 0..1. An interior point stays between its
    // neighbours, at least a minimal gap from each; the end points keep their phases of 0 and 1.
    bool movePoint (size_t index, float phase, float level);
    // Bends a segment so that it passes through a level at its middle phase; a flat segment has no
    // bend that could, and the bend is capped where it would pass through nearly the segment's ends.
    bool bendSegmentThrough (size_t segment, float level);
    // Adds a point on the curve at a phase, unbent, while the curve has fewer than maxEditablePoints.
    bool addPointAt (float phase);
    // Deletes a point other than the two ends.
    bool deleteInteriorPoint (size_t index);

    std::unique_ptr<juce::XmlElement> toXml() const;
    static DunmoCurve fromXml (const juce::XmlElement& element);

    std::vector<Point> points;
};
