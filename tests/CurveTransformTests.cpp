/*
 * Tests for DunmoCurveTransforms, the whole-curve operations: shift, invert, reverse, double,
 * randomise and quantise. Operations that can fail (shifted, doubled, quantised) return a result
 * holding an optional curve and a Refusal reason. A refusal leaves no partial curve, while
 * inverted, reversed and randomised return a curve directly. Besides bend, points carry a segment
 * shape and a repeat count. Checks compare point lists within fixed tolerances, or sample evaluate
 * at phases offset from the grid, so that sample points miss segment ends and step edges.
 */
#include "curve/DunmoCurveTransforms.h"

#include <gtest/gtest.h>

namespace
{
using Shape = DunmoSegmentShape;
using T = DunmoCurveTransforms;
using Point = DunmoCurve::Point;

// The shared tolerances for positions and levels in expectPoints.
constexpr float xTolerance = 1.0e-6f;
constexpr float yTolerance = 1.0e-6f;

// Positions, levels and the played attributes (the last point's are never played).
void expectPoints (const DunmoCurve& actual, const std::vector<Point>& expected, const std::string& what)
{
    // The size is asserted first so that the loop never reads past the shorter list.
    ASSERT_EQ (actual.points.size(), expected.size()) << what;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& a = actual.points[i];
        const auto& e = expected[i];
        EXPECT_NEAR (a.x, e.x, xTolerance) << what << " point " << i;
        EXPECT_NEAR (a.y, e.y, yTolerance) << what << " point " << i;

        // Bend, shape and count describe the segment that starts at a point, so the last point's
        // values are skipped.
        if (i + 1 < expected.size())
        {
            EXPECT_NEAR (a.bend, e.bend, 1.0e-6f) << what << " point " << i;
            EXPECT_EQ (a.shape, e.shape) << what << " point " << i;
            EXPECT_EQ (a.count, e.count) << what << " point " << i;
        }
    }
}

// A curve of `n` points on a grid of n - 1 with levels that zig-zag; the same level at both ends.
DunmoCurve zigZag (int n)
{
    // Point i sits at i / (n - 1), with levels alternating between 1 at even indexes and 0.25 at
    // odd ones.
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back ({ (float) i / (float) (n - 1), i % 2 == 0 ? 1.0f : 0.25f, 0.0f });
    // For even n the last index is odd and would sit at 0.25; zigZag (12) has its last point at
    // index 11. Forcing it to 1 makes the ends match for every n.
    points.back().y = 1.0f;
    return DunmoCurve (points);
}

DunmoCurve allShapesCurve()
{
    // One segment of each shape, with counts above 1 where a shape repeats; the last point's
    // values stay at their defaults.
    return DunmoCurve ({ { 0.0f, 1.0f, 0.4f, Shape::curve, 1 },
                         { 0.125f, 0.1f, -0.6f, Shape::sCurve, 1 },
                         { 0.25f, 0.7f, 0.0f, Shape::sine, 3 },
                         { 0.5f, 0.2f, 0.3f, Shape::pulse, 4 },
                         { 0.75f, 0.9f, 0.0f, Shape::stairs, 3 },
                         { 0.875f, 0.3f, 0.0f, Shape::hold, 1 },
                         { 1.0f, 0.6f, 0.0f } });
}
} // namespace

// shifted moves the cycle right by steps / grid, wrapping around. Where the old ends meet, equal
// levels merge into one point. Different levels become a hold up to the old end's level and then a
// point a 0.004 gap later. A cut inside a segment gives both new ends the level there.
TEST (CurveTransforms, ShiftRotatesTheCycle)
{
    const DunmoCurve continuous ({ { 0.0f, 1.0f, 0.0f }, { 0.25f, 0.2f, 0.5f }, { 0.75f, 0.6f, 0.0f, Shape::stairs, 3 }, { 1.0f, 1.0f, 0.0f } });
    const DunmoCurve jump ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const DunmoCurve ramp ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const DunmoCurve sine ({ { 0.0f, 0.0f, 0.0f, Shape::sine, 4 }, { 1.0f, 0.0f, 0.0f } });

    struct Case
    {
        const char* what;
        DunmoCurve curve;
        int grid, steps;
        std::vector<Point> expected;
    };

    const Case cases[] = {
        // The cut lands on a point; the old ends share a level and become one point.
        { "right on a point", continuous, 4, 1, { { 0.0f, 0.6f, 0.0f, Shape::stairs, 3 }, { 0.25f, 1.0f, 0.0f }, { 0.5f, 0.2f, 0.5f }, { 1.0f, 0.6f, 0.0f } } },
        { "whole turns change nothing", continuous, 4, -8, { { 0.0f, 1.0f, 0.0f }, { 0.25f, 0.2f, 0.5f }, { 0.75f, 0.6f, 0.0f, Shape::stairs, 3 }, { 1.0f, 1.0f, 0.0f } } },
        // The old end (level 1) jumps to the old start (0) a minimum gap later.
        { "jump at the old ends", jump, 4, 1, { { 0.0f, 1.0f, 0.0f }, { 0.25f, 1.0f, 0.0f, Shape::hold, 1 }, { 0.254f, 0.0f, 0.0f }, { 0.75f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } },
        // The cut splits a straight segment: both new ends take its level there.
        { "left inside a segment", ramp, 4, -1, { { 0.0f, 0.25f, 0.0f }, { 0.75f, 1.0f, 0.0f, Shape::hold, 1 }, { 0.754f, 0.0f, 0.0f }, { 1.0f, 0.25f, 0.0f } } },
        // A split repeating shape shares its count out between the two pieces.
        { "count shared", sine, 4, 1, { { 0.0f, sine.evaluate (0.75f), 0.0f, Shape::sine, 1 }, { 0.25f, 0.0f, 0.0f, Shape::sine, 3 }, { 1.0f, sine.evaluate (0.75f), 0.0f } } },
    };

    for (const auto& c : cases)
    {
        const auto result = T::shifted (c.curve, c.grid, c.steps);
        ASSERT_TRUE (result.curve.has_value()) << c.what;
        expectPoints (*result.curve, c.expected, c.what);
    }
}

TEST (CurveTransforms, ShiftPlaysTheSameCycleLaterAndComesBack)
{
    // Ends at one level and cuts on points: nothing to join or split, so nothing approximated.
    auto joined = allShapesCurve();
    joined.points.back().y = joined.points.front().y;

    // The joined curve and zigZag (9) have ends at one level and points on eighths, so every cut
    // lands on a point or a grid line they already have.
    for (const auto& curve : { joined, zigZag (9) })
        for (const auto& [grid, steps] : { std::pair { 8, 1 }, { 4, -1 }, { 2, 1 }, { 8, -1 } })
        {
            const auto right = T::shifted (curve, grid, steps);
            ASSERT_TRUE (right.curve.has_value());

            // Away from the joined ends, the shifted curve is the curve delayed.
            const auto offset = (float) steps / (float) grid;
            for (int i = 0; i < 97; ++i)
            {
                const auto phase = ((float) i + 0.31f) / 97.0f;
                // The source phase is wrapped into [0, 1). Phase 0.1 with offset 0.125 gives
                // -0.025 - floor (-0.025) = 0.975.
                const auto from = phase - offset - std::floor (phase - offset);
                // Samples within 0.01 of the old ends are skipped, since the join there is not a
                // plain delay.
                if (std::abs (from) < 0.01f || std::abs (from - 1.0f) < 0.01f)
                    continue;
                EXPECT_NEAR (right.curve->evaluate (phase), curve.evaluate (from), 1.0e-4f) << grid << " " << steps << " " << phase;
            }
        }

    // On a grid curve whose ends share a level, back again point for point.
    for (const auto& curve : { zigZag (9), zigZag (17) })
    {
        const auto there = T::shifted (curve, 8, 3);
        ASSERT_TRUE (there.curve.has_value());
        const auto back = T::shifted (*there.curve, 8, -3);
        ASSERT_TRUE (back.curve.has_value());
        expectPoints (*back.curve, curve.points, "shift back");
    }
}

// Phase 0.25 falls between points 5/23 and 6/23, so the cut adds two points and the jump adds one
// to the 24. Only a refusal with tooManyPoints is accepted, with no curve at all.
TEST (CurveTransforms, ShiftPastThePointLimitIsRefusedWhole)
{
    // 24 points and a jump at the ends: the cut between grid lines adds two points, the jump one.
    std::vector<Point> points;
    for (int i = 0; i < 24; ++i)
        points.push_back ({ (float) i / 23.0f, (float) i / 23.0f, 0.0f });
    const DunmoCurve full (points);

    const auto result = T::shifted (full, 4, 1);
    EXPECT_FALSE (result.curve.has_value());
    EXPECT_EQ (result.refusal, T::Refusal::tooManyPoints);

    // A cut on a point of a curve whose ends agree keeps the count.
    EXPECT_TRUE (T::shifted (zigZag (24), 23, 1).curve.has_value());
}

// inverted maps each level y to 1 - y and keeps shapes. Samples offset by 0.003 check that
// evaluate mirrors too. With a selection only the listed indexes change, and 99, past the end, is
// ignored.
TEST (CurveTransforms, InvertAndItsSelection)
{
    const auto curve = allShapesCurve();
    const auto all = T::inverted (curve);

    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        EXPECT_NEAR (all.points[i].y, 1.0f - curve.points[i].y, yTolerance);
        EXPECT_EQ (all.points[i].shape, curve.points[i].shape);
    }

    for (int i = 0; i <= 64; ++i)
        EXPECT_NEAR (all.evaluate ((float) i / 64.0f + 0.003f), 1.0f - curve.evaluate ((float) i / 64.0f + 0.003f), 1.0e-5f);

    expectPoints (T::inverted (all), curve.points, "invert twice");

    const auto some = T::inverted (curve, std::set<int> { 1, 3, 99 });
    for (size_t i = 0; i < curve.points.size(); ++i)
        EXPECT_NEAR (some.points[i].y, (i == 1 || i == 3) ? 1.0f - curve.points[i].y : curve.points[i].y, yTolerance) << i;
}

TEST (CurveTransforms, ReversePlaysTheCycleBackwards)
{
    const DunmoCurve small ({ { 0.0f, 0.0f, 0.5f }, { 0.25f, 1.0f, 0.2f, Shape::pulse, 3 }, { 0.5f, 0.4f, 0.0f, Shape::hold }, { 1.0f, 0.8f, 0.9f } });
    expectPoints (T::reversed (small),
                  { { 0.0f, 0.8f, 0.0f, Shape::hold }, { 0.5f, 0.4f, -0.2f, Shape::pulse, 3 }, { 0.75f, 1.0f, -0.5f }, { 1.0f, 0.0f, -0.9f } },
                  "reverse");

    // Every shape but the hold reads the same backwards, away from the steps of stairs and pulses.
    auto noHold = allShapesCurve();
    // The hold is replaced because a hold does not read the same backwards; 211 samples offset by
    // 0.43 keep clear of the step edges.
    noHold.points[5].shape = Shape::curve;
    const auto backwards = T::reversed (noHold);
    for (int i = 0; i < 211; ++i)
    {
        const auto phase = ((float) i + 0.43f) / 211.0f;
        EXPECT_NEAR (backwards.evaluate (1.0f - phase), noHold.evaluate (phase), 1.0e-4f) << phase;
    }

    const auto twice = T::reversed (T::reversed (allShapesCurve()));
    expectPoints (twice, allShapesCurve().points, "reverse twice");
    // The last point's bend, which expectPoints skips, must also come back after two reversals.
    EXPECT_NEAR (twice.points.back().bend, allShapesCurve().points.back().bend, 1.0e-6f);
}

TEST (CurveTransforms, DoubleRepeatsTheCycleInHalfTheTime)
{
    // With ends at 0 and 0.8 the halves cannot share a point. The end of the first half becomes a
    // hold at level 0.8 at 0.5, and the repeat starts a 0.004 gap later with the original first
    // segment.
    const DunmoCurve jump ({ { 0.0f, 0.0f, 0.3f, Shape::sine, 2 }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.8f, 0.0f } });
    const auto result = T::doubled (jump);
    ASSERT_TRUE (result.curve.has_value());
    expectPoints (*result.curve,
                  { { 0.0f, 0.0f, 0.3f, Shape::sine, 2 }, { 0.25f, 1.0f, 0.0f }, { 0.5f, 0.8f, 0.0f, Shape::hold }, { 0.504f, 0.0f, 0.3f, Shape::sine, 2 }, { 0.75f, 1.0f, 0.0f }, { 1.0f, 0.8f, 0.0f } },
                  "double with a jump");

    const auto curve = allShapesCurve();
    auto joined = curve;
    joined.points.back().y = joined.points.front().y;
    const auto twice = T::doubled (joined);
    ASSERT_TRUE (twice.curve.has_value());
    // With matching ends the two copies share the middle point, so n points become 2n - 1.
    EXPECT_EQ (twice.curve->points.size(), 2 * joined.points.size() - 1);
    for (int i = 0; i < 101; ++i)
    {
        const auto phase = ((float) i + 0.29f) / 101.0f;
        EXPECT_NEAR (twice.curve->evaluate (0.5f * phase), joined.evaluate (phase), 1.0e-4f) << phase;
        EXPECT_NEAR (twice.curve->evaluate (0.5f + 0.5f * phase), joined.evaluate (phase), 1.0e-4f) << phase;
    }
}

// These cases put the limit at 24 points: zigZag (11) gives 21, zigZag (12) 23 and its jumping
// form 24, all accepted, while zigZag (13) needs 25.
TEST (CurveTransforms, DoublePastThePointLimitIsRefusedWhole)
{
    // Ends at one level share a point: 2n - 1; else 2n.
    EXPECT_TRUE (T::doubled (zigZag (11)).curve.has_value());
    EXPECT_EQ (T::doubled (zigZag (13)).refusal, T::Refusal::tooManyPoints);

    auto jumping = zigZag (12);
    jumping.points.back().y = 0.0f;
    EXPECT_EQ (T::doubled (jumping).curve->points.size(), 24u);
    EXPECT_EQ (T::doubled (zigZag (12)).curve->points.size(), 23u);

    // The extra point makes 13 points with ends at different levels, so doubling needs 26 points.
    jumping.points.push_back ({ 1.0f, 0.5f, 0.0f });
    jumping.points[11].x = 0.97f;
    jumping.sanitise();
    const auto refused = T::doubled (jumping);
    EXPECT_FALSE (refused.curve.has_value());
    EXPECT_EQ (refused.refusal, T::Refusal::tooManyPoints);

    // Points crowded at the end that halving would push off the cycle.
    const DunmoCurve crowded ({ { 0.0f, 0.0f, 0.0f }, { 0.992f, 1.0f, 0.0f }, { 0.996f, 0.5f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    EXPECT_EQ (T::doubled (crowded).refusal, T::Refusal::pointsWouldMeet);
}

TEST (CurveTransforms, RandomiseMovesEachCellByItsOwnSeededOffset)
{
    const DunmoCurve curve ({ { 0.0f, 0.5f, 0.0f }, { 0.1f, 0.6f, 0.0f }, { 0.2f, 0.4f, 0.0f }, { 0.3f, 0.5f, 0.0f, Shape::sine, 3 }, { 0.6f, 0.5f, 0.0f }, { 0.8f, 0.55f, 0.0f }, { 1.0f, 0.5f, 0.0f } });

    expectPoints (T::randomised (curve, 4, 0.0f, 7), curve.points, "amount 0");

    const auto a = T::randomised (curve, 4, 0.3f, 1234);
    EXPECT_EQ (a.points, T::randomised (curve, 4, 0.3f, 1234).points);
    EXPECT_NE (a.points, T::randomised (curve, 4, 0.3f, 1235).points);

    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        EXPECT_LE (std::abs (a.points[i].y - curve.points[i].y), 0.3f + 1.0e-6f);
        EXPECT_EQ (a.points[i].x, curve.points[i].x);
        EXPECT_EQ (a.points[i].shape, curve.points[i].shape);
    }

    // Points 0..2 share the first quarter, 4 and 5 do not share one.
    const auto moved = [&] (size_t i)
    { return a.points[i].y - curve.points[i].y; };
    EXPECT_NEAR (moved (0), moved (1), 1.0e-6f);
    EXPECT_NEAR (moved (1), moved (2), 1.0e-6f);
    EXPECT_GT (std::abs (moved (4) - moved (5)), 1.0e-6f);

    // A selection moves its points as the whole would, and nothing else.
    const auto some = T::randomised (curve, 4, 0.3f, 1234, std::set<int> { 2, 5 });
    for (size_t i = 0; i < curve.points.size(); ++i)
        EXPECT_EQ (some.points[i].y, (i == 2 || i == 5) ? a.points[i].y : curve.points[i].y) << i;

    // Full amount stays within the levels.
    for (const auto& p : T::randomised (curve, 16, 1.0f, 99).points)
        EXPECT_TRUE (p.y >= 0.0f && p.y <= 1.0f);
}

// quantised rounds interior positions to the nearest 1/grid and keeps levels and shapes. With
// eighths, 0.6 * 8 = 4.8 gives 0.625. With a grid of 2, 0.2 rounds to 0, onto the first point.
// With a grid of 1, point 2 at 0.6 rounds to 1, onto the last. Both are refused whole with
// pointsWouldMeet, not nudged apart.
TEST (CurveTransforms, QuantiseSnapsToTheGridOrRefusesWhole)
{
    const DunmoCurve curve ({ { 0.0f, 0.0f, 0.0f }, { 0.2f, 1.0f, 0.0f, Shape::stairs, 4 }, { 0.6f, 0.3f, 0.0f }, { 1.0f, 0.5f, 0.0f } });

    struct Case
    {
        const char* what;
        int grid;
        T::Selection selection;
        std::vector<float> xs; // empty: refused
    };

    const Case cases[] = {
        { "quarters", 4, std::nullopt, { 0.0f, 0.25f, 0.5f, 1.0f } },
        { "eighths", 8, std::nullopt, { 0.0f, 0.25f, 0.625f, 1.0f } },
        { "selection", 4, std::set<int> { 2 }, { 0.0f, 0.2f, 0.5f, 1.0f } },
        { "two on one line", 2, std::nullopt, {} },
        { "one point", 4, std::set<int> { 1 }, { 0.0f, 0.25f, 0.6f, 1.0f } },
        { "onto an end", 1, std::set<int> { 2 }, {} },
    };

    for (const auto& c : cases)
    {
        const auto result = T::quantised (curve, c.grid, c.selection);

        if (c.xs.empty())
        {
            EXPECT_FALSE (result.curve.has_value()) << c.what;
            EXPECT_EQ (result.refusal, T::Refusal::pointsWouldMeet) << c.what;
            continue;
        }

        ASSERT_TRUE (result.curve.has_value()) << c.what;
        ASSERT_EQ (result.curve->points.size(), c.xs.size()) << c.what;
        for (size_t i = 0; i < c.xs.size(); ++i)
        {
            EXPECT_NEAR (result.curve->points[i].x, c.xs[i], xTolerance) << c.what << " " << i;
            EXPECT_EQ (result.curve->points[i].y, curve.points[i].y);
            EXPECT_EQ (result.curve->points[i].shape, curve.points[i].shape);
        }
    }
}
