/*
 * Unit tests for DunmoCurve, which gives a level for a phase of the cycle from points joined by
 * bendable segments, and for the list of factory curves. Most tests build a curve straight from
 * raw points, which the constructor leaves unsanitised, so each call meets exactly the points the
 * case lists. They then check the resulting points with expectPoints, or sample the curve through
 * evaluate or the table that fillTable writes. Most cases sit in local tables of structs run in a
 * loop, so a new case is one more row.
 */
#include "curve/DunmoCurve.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using P = DunmoCurve::Point;

// The size is checked with ASSERT so that a mismatch ends the check before the loop indexes past
// the shorter vector. Fields are compared with EXPECT_FLOAT_EQ, which allows a few units in the
// last place, and only x, y and bend are looked at.
void expectPoints (const DunmoCurve& c, const std::vector<P>& expected)
{
    ASSERT_EQ (c.points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ (c.points[i].x, expected[i].x) << "point " << i;
        EXPECT_FLOAT_EQ (c.points[i].y, expected[i].y) << "point " << i;
        EXPECT_FLOAT_EQ (c.points[i].bend, expected[i].bend) << "point " << i;
    }
}

// The array is value-initialised and then filled by fillTable; entry i stands for phase i / 1024,
// as TableOfDefaultCurve checks against evaluate.
std::array<float, curveTableSize> tableOf (const DunmoCurve& c)
{
    std::array<float, curveTableSize> t {};
    c.fillTable (t.data());
    return t;
}
} // namespace

// Default points: the level rises from 0 at phase 0 to 1 at 0.55 with bend -0.55, then holds at 1
// until the end of the cycle.
TEST (DunmoCurve, DefaultIsClassicPumpUnsanitised)
{
    expectPoints (DunmoCurve(), { { 0.0f, 0.0f, -0.55f }, { 0.55f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
}

// From these cases, a bend b shapes a segment as t^(1 + 3b) for b > 0 and as 1 - (1 - t)^(1 - 3b)
// for b < 0, with b clamped to [-1, 1]. Bend 1 gives t^4, so 0.5 maps to 0.0625.
TEST (DunmoCurve, EvaluateReferenceValues)
{
    struct Case
    {
        std::vector<P> points;
        float phase;
        float expected;
    };

    const std::vector<P> classic = DunmoCurve().points;
    // Worked case: phase 0.275 is half way through the classic curve's first segment (0 to 0.55),
    // and bend -0.55 gives an exponent of 1 + 3 * 0.55 = 2.65, hence 1 - 0.5^2.65. An empty curve
    // yields 1, one point yields its level, a phase outside [0, 1] is clamped, and a phase on a
    // shared x takes the left segment's end.
    const Case cases[] = {
        { {}, 0.3f, 1.0f },                                                  // empty curve
        { { { 0.5f, 0.2f, 0.0f } }, 0.9f, 0.2f },                            // one point
        { classic, 0.275f, 1.0f - std::pow (0.5f, 2.65f) },                  // mid segment, bend -0.55
        { classic, 0.55f, 1.0f },
        { classic, 0.8f, 1.0f },
        { classic, -0.5f, 0.0f },                                            // clamped like phase 0
        { classic, 2.0f, 1.0f },                                             // clamped like phase 1
        { { { 0, 0, 0 }, { 1, 1, 0 } }, 0.3f, 0.3f },                        // bend 0 is linear
        { { { 0, 0, 1 }, { 1, 1, 0 } }, 0.5f, 0.0625f },                     // t^4
        { { { 0, 0, -1 }, { 1, 1, 0 } }, 0.5f, 0.9375f },                    // 1 - (1 - t)^4
        { { { 0, 0, 5 }, { 1, 1, 0 } }, 0.5f, 0.0625f },                     // bend clamped to 1
        { { { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 0.5f, 0.8f, 0 }, { 1, 1, 0 } }, 0.5f, 0.2f }, // on a point: left segment
        { { { 0, 0.3f, 0 }, { 0.0000005f, 0.7f, 0 } }, 0.0f, 0.7f },         // zero-width segment
    };

    for (const auto& c : cases)
        EXPECT_NEAR (DunmoCurve (c.points).evaluate (c.phase), c.expected, 1.0e-5f) << "phase " << c.phase;
}

// Sanitise sorts the points by x, clamps levels to [0, 1] and bends to [-1, 1], and moves the
// first point to x 0 and the last to x 1. It spaces the points at least 0.004 apart and keeps
// interior points within [0.004, 0.996]. Fewer than two points give the default curve. In the
// third case, sorting puts 0.1 first, which moves to 0 with its level -1 clamped to 0. Level 2 and
// bend 5 clamp to 1, and the last point moves to x 1 with bend -3 clamped to -1.
TEST (DunmoCurve, SanitiseEstablishesInvariants)
{
    struct Case
    {
        std::vector<P> input;
        std::vector<P> expected;
    };

    const Case cases[] = {
        { { { 0.5f, 0.2f, 0.0f } }, DunmoCurve().points },
        { {}, DunmoCurve().points },
        { { { 0.3f, 2.0f, 5.0f }, { 0.1f, -1.0f, 0.0f }, { 0.9f, 0.5f, -3.0f } },
          { { 0.0f, 0.0f, 0.0f }, { 0.3f, 1.0f, 1.0f }, { 1.0f, 0.5f, -1.0f } } },
        { { { 0, 0, 0 }, { 0.001f, 1, 0 }, { 1, 1, 0 } }, { { 0, 0, 0 }, { 0.004f, 1, 0 }, { 1, 1, 0 } } },
        { { { 0, 0, 0 }, { 0.999f, 1, 0 }, { 1, 1, 0 } }, { { 0, 0, 0 }, { 0.996f, 1, 0 }, { 1, 1, 0 } } },
        // Equal x keeps the input order (stable sort).
        { { { 0, 0, 0 }, { 0.5f, 0.1f, 0 }, { 0.5f, 0.9f, 0 }, { 1, 1, 0 } },
          { { 0, 0, 0 }, { 0.5f, 0.1f, 0 }, { 0.504f, 0.9f, 0 }, { 1, 1, 0 } } },
        // Points crowding the end of the cycle: those with no room left before 0.996 are dropped.
        { { { 0, 0, 0 }, { 0.999f, 0.2f, 0 }, { 0.999f, 0.4f, 0 }, { 0.998f, 0.6f, 0 }, { 1, 1, 0 } },
          { { 0, 0, 0 }, { 0.996f, 0.6f, 0 }, { 1, 1, 0 } } },
        { { { 0, 0, 0 }, { 0.99f, 0.2f, 0 }, { 0.995f, 0.4f, 0 }, { 0.996f, 0.6f, 0 }, { 1, 1, 0 } },
          { { 0, 0, 0 }, { 0.99f, 0.2f, 0 }, { 0.995f, 0.4f, 0 }, { 1, 1, 0 } } },
    };

    for (const auto& c : cases)
    {
        DunmoCurve curve (c.input);
        // The second sanitise must change nothing; otherwise a curve would drift a little on every
        // save and load.
        curve.sanitise();
        expectPoints (curve, c.expected);

        // A sanitised curve is left as it is, so a saved curve loads back unchanged.
        curve.sanitise();
        expectPoints (curve, c.expected);
    }
}

// A point whose x, y or bend is NaN or infinite is removed before the other rules apply. The
// surviving points are then stretched to the ends as usual. Every table value must still lie in
// [0, 1], so the table never carries a non-finite level.
TEST (DunmoCurve, SanitiseDropsPointsThatAreNotFinite)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        std::vector<P> input;
        std::vector<P> expected;
    };

    const Case cases[] = {
        { { { 0, 0, 0 }, { 0.5f, nan, 0 }, { 0.7f, 0.2f, 0 }, { 1, 1, 0 } }, { { 0, 0, 0 }, { 0.7f, 0.2f, 0 }, { 1, 1, 0 } } },
        { { { 0, 0, 0 }, { nan, 0.5f, 0 }, { 0.5f, 0.5f, inf }, { 1, 1, 0 } }, { { 0, 0, 0 }, { 1, 1, 0 } } },
        // The end points go too; the remaining ones are moved to the ends.
        { { { -inf, 0, 0 }, { 0.3f, 0.4f, 0 }, { 0.6f, 0.8f, 0 }, { 1, 1, nan } }, { { 0, 0.4f, 0 }, { 1, 0.8f, 0 } } },
        // Fewer than two left: the default curve.
        { { { 0, nan, 0 }, { 1, 1, 0 } }, DunmoCurve().points },
        { { { nan, nan, nan }, { inf, -inf, inf }, { 0.5f, 0.5f, 0 } }, DunmoCurve().points },
    };

    for (const auto& c : cases)
    {
        DunmoCurve curve (c.input);
        curve.sanitise();
        expectPoints (curve, c.expected);

        for (const auto v : tableOf (curve))
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    }
}

TEST (DunmoCurve, TableOfDefaultCurve)
{
    const auto t = tableOf (DunmoCurve());
    EXPECT_EQ (t[0], 0.0f);
    EXPECT_NEAR (t[256], 0.7994f, 1.0e-4f);
    EXPECT_NEAR (t[512], 0.9983f, 1.0e-4f);
    EXPECT_EQ (t[1024], 1.0f);

    // EXPECT_EQ, not NEAR: each table entry must be bit for bit the same as evaluate at i / 1024
    // clamped to [0, 1]. t[1024] above also means curveTableSize is at least 1025.
    for (int i = 0; i < curveTableSize; ++i)
        EXPECT_EQ (t[(size_t) i], juce::jlimit (0.0f, 1.0f, DunmoCurve().evaluate ((float) i / 1024.0f))) << i;
}

// The names must come in this order, both from factoryCurveName and from factoryCurves(). An index
// below 0 reads as the first curve and one past the end as the last, both for names and for
// fromFactory.
TEST (FactoryCurves, NamesAndClamping)
{
    const char* names[] = { "Classic Pump", "Hard Pump", "Soft Pump", "Tight Kick", "Long Swell",
                            "Bounce", "Smooth Sine", "Trance Gate", "Offbeat Duck", "Reverse Pump" };

    ASSERT_EQ (factoryCurveCount(), 10);
    ASSERT_EQ (factoryCurves().size(), 10u);

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (factoryCurveName (i), names[i]);
        EXPECT_EQ (factoryCurves()[(size_t) i].name, names[i]);
    }

    EXPECT_EQ (factoryCurveName (-3), "Classic Pump");
    EXPECT_EQ (factoryCurveName (42), "Reverse Pump");
    EXPECT_EQ (DunmoCurve::fromFactory (-1).points.size(), 3u);
    expectPoints (DunmoCurve::fromFactory (99), factoryCurvePoints (9));
}

// Each factory curve's raw points must already be in sanitised form, so fromFactory and the cached
// list give the same points. The Trance Gate shows how the list writes jumps: a 0.04 wide ramp,
// not a shared x.
TEST (FactoryCurves, AllAreAlreadySanitised)
{
    for (int i = 0; i < factoryCurveCount(); ++i)
    {
        const auto raw = factoryCurvePoints (i);
        expectPoints (DunmoCurve::fromFactory (i), raw);
        expectPoints (factoryCurves()[(size_t) i].curve, raw);
    }

    expectPoints (DunmoCurve::fromFactory (7), { { 0, 0, 0 }, { 0.12f, 0, 0 }, { 0.16f, 1, 0 }, { 0.5f, 1, 0 },
                                                 { 0.54f, 0, 0 }, { 0.62f, 0, 0 }, { 0.66f, 1, 0 }, { 1, 1, 0 } });
}

// Tight Kick must reach full level exactly by a quarter of the cycle (entry 256).
TEST (FactoryCurves, TightKickTable)
{
    const auto t = tableOf (DunmoCurve::fromFactory (3));
    EXPECT_EQ (t[0], 0.0f);
    EXPECT_EQ (t[256], 1.0f);
    EXPECT_EQ (t[1024], 1.0f);
}

// Stepping wraps: next from 9 is 0 and previous from 0 is 9. Any index outside 0 to 9 steps to 0
// going forward and to 9 going back. The int limits are included because from + 1 or from - 1
// would overflow there.
TEST (FactoryCurves, Stepping)
{
    struct Case
    {
        int from, next, previous;
    };

    const Case cases[] = {
        { 0, 1, 9 }, { 4, 5, 3 }, { 9, 0, 8 }, { -1, 0, 9 },
        // Restored indexes outside the list step as Custom, even at the limits of int.
        { 10, 0, 9 }, { std::numeric_limits<int>::max(), 0, 9 }, { std::numeric_limits<int>::min(), 0, 9 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (nextFactoryCurveIndex (c.from), c.next) << c.from;
        EXPECT_EQ (previousFactoryCurveIndex (c.from), c.previous) << c.from;
    }
}

//==============================================================================
// The edits the curve editor makes with the mouse, without a window.
namespace
{
// classicPoints repeats the default curve's points; fourPoints gives point 1 a bend of 0.3, so the
// edits can be seen keeping a segment's bend.
const std::vector<P> classicPoints = { { 0.0f, 0.0f, -0.55f }, { 0.55f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
const std::vector<P> fourPoints = { { 0.0f, 0.0f, 0.0f }, { 0.25f, 0.5f, 0.3f }, { 0.5f, 0.8f, 0.0f }, { 1.0f, 1.0f, 0.0f } };

// The vector is taken by value, so each expectation is a copy with one point replaced.
std::vector<P> withPoint (std::vector<P> points, size_t index, P point)
{
    points[index] = point;
    return points;
}
} // namespace

TEST (DunmoCurveEdits, MovePointStaysBetweenItsNeighboursAndKeepsTheEnds)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* what;
        size_t index;
        float phase, level;
        bool applied;
        std::vector<P> expected;
    } cases[] = {
        { "into free room", 1, 0.3f, 0.4f, true, withPoint (fourPoints, 1, { 0.3f, 0.4f, 0.3f }) },
        { "past the right neighbour", 1, 0.9f, 0.2f, true, withPoint (fourPoints, 1, { 0.5f - 0.004f, 0.2f, 0.3f }) },
        { "past the left neighbour", 2, 0.1f, 0.9f, true, withPoint (fourPoints, 2, { 0.25f + 0.004f, 0.9f, 0.0f }) },
        { "the first point moves only up and down", 0, 0.4f, 0.7f, true, withPoint (fourPoints, 0, { 0.0f, 0.7f, 0.0f }) },
        { "the last point moves only up and down", 3, 0.2f, 0.1f, true, withPoint (fourPoints, 3, { 1.0f, 0.1f, 0.0f }) },
        { "levels above the top", 1, 0.25f, 1.7f, true, withPoint (fourPoints, 1, { 0.25f, 1.0f, 0.3f }) },
        { "levels below the bottom", 2, 0.5f, -3.0f, true, withPoint (fourPoints, 2, { 0.5f, 0.0f, 0.0f }) },
        { "no such point", 4, 0.5f, 0.5f, false, fourPoints },
        { "a phase that is no number", 1, nan, 0.5f, false, fourPoints },
        { "a level that is no number", 1, 0.3f, nan, false, fourPoints },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DunmoCurve curve (fourPoints);
        EXPECT_EQ (curve.movePoint (c.index, c.phase, c.level), c.applied);
        expectPoints (curve, c.expected);
    }
}

// Phases round to the nearest sixteenth: 0.03 * 16 = 0.48 gives 0, and 0.04 * 16 = 0.64 gives
// 1/16. Levels round to the nearest 0.05: 0.026 / 0.05 = 0.52 gives 0.05, and 0.53 gives 10.6, so
// 0.55.
TEST (DunmoCurveEdits, SnapsToSixteenthsOfTheCycleAndTwentiethsOfTheLevel)
{
    const std::pair<float, float> phases[] = { { 0.03f, 0.0f }, { 0.04f, 0.0625f }, { 0.5f, 0.5f }, { 0.72f, 0.75f }, { 0.97f, 1.0f } };
    for (const auto& [phase, snapped] : phases)
        EXPECT_FLOAT_EQ (DunmoCurve::snapPhaseToGrid (phase), snapped) << phase;

    const std::pair<float, float> levels[] = { { 0.024f, 0.0f }, { 0.026f, 0.05f }, { 0.52f, 0.5f }, { 0.53f, 0.55f }, { 0.99f, 1.0f } };
    for (const auto& [level, snapped] : levels)
        EXPECT_FLOAT_EQ (DunmoCurve::snapLevelToGrid (level), snapped) << level;
}

// bendSegmentThrough sets the bend of the segment that starts at the given point, so that at the
// segment's middle the curve passes through the level. It never moves x or y. For a rising 0 to 1
// segment and level 0.25, 0.5^(1 + 3b) = 0.25 gives b = 1/3. On the falling segment, 0.25 is three
// quarters of the way down, so b = -1/3. Levels out of reach clamp to a bend of 1 or -1. A flat
// segment, or an index with no next point, returns false and keeps the bend.
TEST (DunmoCurveEdits, BendPassesTheSegmentThroughTheLevelAtItsMiddle)
{
    const std::vector<P> rising = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
    const std::vector<P> falling = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
    const std::vector<P> flat = { { 0.0f, 0.5f, 0.2f }, { 1.0f, 0.5f, 0.0f } };
    const struct
    {
        const char* what;
        std::vector<P> points;
        size_t segment;
        float level;
        bool applied;
        float bend;
        bool throughLevel;
    } cases[] = {
        { "half way is straight", rising, 0, 0.5f, true, 0.0f, true },
        { "low sags", rising, 0, 0.25f, true, 1.0f / 3.0f, true },
        { "high bulges", rising, 0, 0.75f, true, -1.0f / 3.0f, true },
        { "a falling segment", falling, 0, 0.25f, true, -1.0f / 3.0f, true },
        { "below the segment's start, the fullest bend", rising, 0, -0.5f, true, 1.0f, false },
        { "beyond its end, the fullest bend the other way", rising, 0, 1.0f, true, -1.0f, false },
        { "a later segment", fourPoints, 2, 0.95f, true, -1.0f / 3.0f, true },
        { "a flat segment cannot bend", flat, 0, 0.9f, false, 0.2f, false },
        { "no segment after the last point", rising, 1, 0.5f, false, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DunmoCurve curve (c.points);
        EXPECT_EQ (curve.bendSegmentThrough (c.segment, c.level), c.applied);
        EXPECT_NEAR (curve.points[c.segment].bend, c.bend, 1.0e-5f);
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            EXPECT_EQ (curve.points[i].x, c.points[i].x) << "point " << i;
            EXPECT_EQ (curve.points[i].y, c.points[i].y) << "point " << i;
        }
        if (c.throughLevel)
        {
            // Only for levels that can be reached: the middle of the segment must then evaluate to
            // the requested level.
            const auto middle = (c.points[c.segment].x + c.points[c.segment + 1].x) * 0.5f;
            EXPECT_NEAR (curve.evaluate (middle), c.level, 1.0e-5f);
        }
    }
}

// full holds maxEditablePoints evenly spaced points, so one more addition must be refused.
TEST (DunmoCurveEdits, AddAndDeletePoints)
{
    std::vector<P> full;
    for (int i = 0; i < DunmoCurve::maxEditablePoints; ++i)
        full.push_back ({ (float) i / (float) (DunmoCurve::maxEditablePoints - 1), 0.5f, 0.0f });

    const struct
    {
        const char* what;
        std::vector<P> points;
        float phase;
        bool applied;
        std::vector<P> expected;
    } additions[] = {
        { "on the curve, unbent", classicPoints, 0.275f, true,
          { { 0.0f, 0.0f, -0.55f }, { 0.275f, 1.0f - std::pow (0.5f, 2.65f), 0.0f }, { 0.55f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "on the first point's phase, a minimal gap inside", classicPoints, 0.0f, true,
          { { 0.0f, 0.0f, -0.55f }, { 0.004f, 0.0f, 0.0f }, { 0.55f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "on the last point's phase, which becomes the new end", classicPoints, 1.0f, true,
          { { 0.0f, 0.0f, -0.55f }, { 0.55f, 1.0f, 0.0f }, { 0.996f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        { "a full curve takes no more", full, 0.5f, false, full },
        { "a phase that is no number", classicPoints, std::numeric_limits<float>::quiet_NaN(), false, classicPoints },
    };
    for (const auto& c : additions)
    {
        SCOPED_TRACE (c.what);
        DunmoCurve curve (c.points);
        EXPECT_EQ (curve.addPointAt (c.phase), c.applied);
        expectPoints (curve, c.expected);
    }

    const struct
    {
        size_t index;
        bool applied;
        std::vector<P> expected;
    } deletions[] = {
        { 1, true, { fourPoints[0], fourPoints[2], fourPoints[3] } },
        { 2, true, { fourPoints[0], fourPoints[1], fourPoints[3] } },
        { 0, false, fourPoints },
        { 3, false, fourPoints },
        { 7, false, fourPoints },
    };
    // deleteInteriorPoint removes only interior points; the two ends and an index past the end
    // return false with the curve unchanged.
    for (const auto& c : deletions)
    {
        SCOPED_TRACE ("deleting point " + std::to_string (c.index));
        DunmoCurve curve (fourPoints);
        EXPECT_EQ (curve.deleteInteriorPoint (c.index), c.applied);
        expectPoints (curve, c.expected);
    }
}
