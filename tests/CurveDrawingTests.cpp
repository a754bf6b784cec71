/*
 * Tests the static builders that turn a curve plus a line, a stroke, a sampled contour or per-cell
 * stamps into a result holding either a new curve or a refusal. Checks evaluate the result at
 * sample phases against expected levels within DunmoCurveDrawing::defaultTolerance, bound point
 * counts by DunmoCurve::maxEditablePoints, and confirm that the curve outside an edit keeps its
 * old levels. Helpers build a sanitised four-point curve with curved segments, pulse stamps with a
 * repeat count, and synthetic kick contours, and measure the worst distance between a curve and
 * sampled levels. Some tests print the point counts and errors they reach.
 */
#include "curve/DunmoCurveDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Spot = DunmoCurveDrawing::Spot;
using Point = DunmoCurve::Point;
using Refusal = DunmoCurveDrawing::Refusal;

// Four points: a dip at the start, a rise, a plateau.
DunmoCurve fourPoints()
{
    // Nonzero third values and an sCurve segment give the stroke tests curved segments, which a
    // stroke must keep wherever it does not pass.
    DunmoCurve c ({ { 0.0f, 0.0f, 0.3f }, { 0.25f, 0.6f, 0.0f, DunmoSegmentShape::sCurve }, { 0.5f, 0.9f, -0.2f }, { 1.0f, 1.0f, 0.0f } });
    c.sanitise();
    return c;
}

DunmoCurve pulseStamp (int count)
{
    // A single pulse segment repeated count times serves both as a stamp and as a contour the
    // fitter should recognise as counted.
    return DunmoCurve ({ { 0.0f, 0.0f, 0.0f, DunmoSegmentShape::pulse, count }, { 1.0f, 1.0f, 0.0f } });
}

// A kick's dip and recovery in each of `kicks` equal cells.
std::vector<float> kickContour (int kicks, int samples)
{
    std::vector<float> levels;
    for (int k = 0; k <= samples; ++k)
    {
        const auto phase = (float) k / (float) samples;
        // inCell is the fraction of the way through the current kick's cell. 1 - exp(-6 * inCell)
        // is 0 at each cell start, 0.95 half-way and about 0.9975 at the end.
        const auto inCell = phase * (float) kicks - std::floor (phase * (float) kicks);
        levels.push_back (1.0f - std::exp (-inCell * 6.0f));
    }
    return levels;
}

float worstDistance (const DunmoCurve& curve, const std::vector<float>& levels, bool withLast)
{
    auto worst = 0.0f;
    // withLast false drops the sample at phase 1; a kick contour is at 0 there, the start of a new
    // dip, which a curve ending the cycle need not match.
    const auto n = levels.size() - (withLast ? 0 : 1);
    for (size_t k = 0; k < n; ++k)
        worst = std::max (worst, std::abs (curve.evaluate ((float) k / (float) (levels.size() - 1)) - levels[k]));
    return worst;
}
} // namespace

TEST (CurveDrawing, LineReplacesThePointsBetweenItsEndsAndKeepsTheRest)
{
    struct Case
    {
        const char* name;
        Spot from, to;
        std::vector<Point> expected;
    };

    // Straight segments, so that the curve outside a line can be kept exactly.
    const DunmoCurve c ({ { 0.0f, 0.0f, 0.0f }, { 0.25f, 0.6f, 0.0f }, { 0.5f, 0.9f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const auto& p = c.points;
    // The cases show that a line's hold points sit this far outside its ends.
    const auto gap = 0.004f;
    const auto hold = DunmoSegmentShape::hold;
    const auto on = [&] (float x) { return c.evaluate (x); };

    // Ends on the old curve (0.3 at 0.125, 0.95 at 0.75) need no holds. Ends off the curve get a
    // point the gap outside each end: it holds the old level up to the line, and the line's end
    // level holds until the old curve resumes. The line covers the same span in either direction.
    // Ends within the gap of 0 or 1 take those phases, leaving only the line. Out-of-range spots
    // clamp, (-1, 2) to (0, 1), and ends 0.001 apart leave the points as they were.
    const std::vector<Case> cases {
        { "from and to the curve", { 0.125f, 0.3f }, { 0.75f, 0.95f }, { p[0], { 0.125f, 0.3f, 0.0f }, { 0.75f, 0.95f, 0.0f }, p[3] } },
        { "off the curve: the rest holds", { 0.2f, 0.5f }, { 0.4f, 0.1f },
          { p[0], { 0.2f - gap, on (0.2f - gap), 0.0f, hold, 1 }, { 0.2f, 0.5f, 0.0f }, { 0.4f, 0.1f, 0.0f, hold, 1 }, { 0.4f + gap, on (0.4f + gap), 0.0f }, p[2], p[3] } },
        { "drawn right to left", { 0.4f, 0.1f }, { 0.2f, 0.5f },
          { p[0], { 0.2f - gap, on (0.2f - gap), 0.0f, hold, 1 }, { 0.2f, 0.5f, 0.0f }, { 0.4f, 0.1f, 0.0f, hold, 1 }, { 0.4f + gap, on (0.4f + gap), 0.0f }, p[2], p[3] } },
        { "from the start", { 0.0f, 0.3f }, { 0.6f, 0.2f }, { { 0.0f, 0.3f, 0.0f }, { 0.6f, 0.2f, 0.0f, hold, 1 }, { 0.6f + gap, on (0.6f + gap), 0.0f }, p[3] } },
        { "within the gap of the ends", { 0.002f, 0.3f }, { 0.999f, 0.7f }, { { 0.0f, 0.3f, 0.0f }, { 1.0f, 0.7f, 0.0f } } },
        { "onto points' phases", { 0.25f, 0.2f }, { 0.5f, 0.2f },
          { p[0], { 0.25f - gap, on (0.25f - gap), 0.0f, hold, 1 }, { 0.25f, 0.2f, 0.0f }, { 0.5f, 0.2f, 0.0f, hold, 1 }, { 0.5f + gap, 0.9f, 0.0f }, p[3] } },
        { "out of range clamps", { -1.0f, 2.0f }, { 0.1f, -3.0f }, { { 0.0f, 1.0f, 0.0f }, { 0.1f, 0.0f, 0.0f, hold, 1 }, { 0.1f + gap, on (0.1f + gap), 0.0f }, p[1], p[2], p[3] } },
        { "a click is no line", { 0.3f, 0.1f }, { 0.301f, 0.9f }, p },
    };

    for (const auto& k : cases)
    {
        // Each case must give a curve; refusals are tested separately.
        const auto r = DunmoCurveDrawing::withLine (c, k.from, k.to);
        ASSERT_TRUE (r.curve.has_value()) << k.name;
        const auto& got = r.curve->points;
        ASSERT_EQ (got.size(), k.expected.size()) << k.name;

        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR (got[i].x, k.expected[i].x, 1.0e-6f) << k.name << " point " << i;
            EXPECT_NEAR (got[i].y, k.expected[i].y, 1.0e-6f) << k.name << " point " << i;
            EXPECT_EQ (got[i].shape, k.expected[i].shape) << k.name << " point " << i;
        }

        // Outside the line (and its holds) the levels are the old curve's; a point the line ends on
        // moves on by the gap, which shortens its segment by as much.
        const auto lo = std::min (k.from.phase, k.to.phase), hi = std::max (k.from.phase, k.to.phase);
        for (int i = 0; i <= 100; ++i)
        {
            const auto x = (float) i / 100.0f;
            // Phases within the gap of the line are skipped, and a side is skipped entirely when
            // the line reaches within the gap of that end, since no old curve survives there.
            if ((x < lo - gap - 1.0e-6f && lo >= gap) || (x > hi + gap + 1.0e-6f && hi <= 1.0f - gap))
            {
                EXPECT_NEAR (r.curve->evaluate (x), c.evaluate (x), 1.0e-3f) << k.name << " at " << x;
            }
        }
    }
}

TEST (CurveDrawing, LinePastThePointLimitIsRefused)
{
    std::vector<Point> many;
    // Evenly spaced points at a constant 0.5 fill the curve to the point limit, so a line that
    // adds to the count must be refused.
    for (int i = 0; i < DunmoCurve::maxEditablePoints; ++i)
        many.push_back ({ (float) i / (float) (DunmoCurve::maxEditablePoints - 1), 0.5f, 0.0f });
    const DunmoCurve full (many);

    // Between two neighbours it adds points; over three of them, from and to the curve, it takes
    // more than it adds.
    const auto added = DunmoCurveDrawing::withLine (full, { 0.01f, 0.2f }, { 0.03f, 0.3f });
    EXPECT_FALSE (added.curve.has_value());
    EXPECT_EQ (added.refusal, Refusal::tooManyPoints);
    // At level 0.5 both ends lie on the curve, need no holds, and remove every point the line
    // spans.
    EXPECT_TRUE (DunmoCurveDrawing::withLine (full, { 0.02f, 0.5f }, { 0.15f, 0.5f }).curve.has_value());
}

TEST (CurveDrawing, StrokeStaysWithinToleranceInFewPoints)
{
    // A wavy stroke and a ramp with a bump, drawn as a mouse would: hundreds of samples.
    struct Case
    {
        const char* name;
        float from, to;
        std::function<float (float)> level;
        size_t mostPoints;
    };

    // mostPoints bounds the points placed inside the stroke's range: a straight stroke needs just
    // its two ends, and the bump needs only its corners and the ramp's ends.
    const std::vector<Case> cases {
        { "straight", 0.1f, 0.9f, [] (float x) { return 0.2f + 0.5f * x; }, 2 },
        { "sine", 0.0f, 1.0f, [] (float x) { return 0.5f + 0.3f * std::sin (6.2832f * x); }, 24 },
        { "ramp and bump", 0.3f, 0.7f, [] (float x) { return x + 0.2f * std::max (0.0f, 1.0f - std::abs (x - 0.5f) / 0.05f); }, 6 },
    };

    auto worstOverall = 0.0f;
    for (const auto& k : cases)
    {
        std::vector<Spot> stroke;
        // 401 closely spaced samples stand for dense mouse input.
        for (int i = 0; i <= 400; ++i)
        {
            const auto x = k.from + (k.to - k.from) * (float) i / 400.0f;
            stroke.push_back ({ x, k.level (x) });
        }

        // Starting from fourPoints means that the points outside the stroke's range must come
        // through unchanged.
        const auto r = DunmoCurveDrawing::withStroke (fourPoints(), stroke);
        ASSERT_TRUE (r.curve.has_value()) << k.name;

        auto worst = 0.0f;
        for (const auto& s : stroke)
            worst = std::max (worst, std::abs (r.curve->evaluate (s.phase) - s.level));

        EXPECT_LE (worst, DunmoCurveDrawing::defaultTolerance + 1.0e-5f) << k.name;
        worstOverall = std::max (worstOverall, worst);

        // The stroke's own points, and the curve's outside it.
        const auto inside = std::count_if (r.curve->points.begin(), r.curve->points.end(), [&] (const Point& p)
                                           { return p.x >= k.from - 1.0e-6f && p.x <= k.to + 1.0e-6f; });
        EXPECT_LE ((size_t) inside, k.mostPoints) << k.name;
    }

    std::cout << "worst stroke distance " << worstOverall << std::endl;
}

TEST (CurveDrawing, StrokeKeepsTheCurveOutsideAndItsLastPass)
{
    const auto c = fourPoints();

    // Drawn from 0.6 to 0.9 at 0.2, then back to 0.7 at 0.8: from 0.7 on the first pass stands.
    std::vector<Spot> stroke;
    for (int i = 0; i <= 30; ++i)
        stroke.push_back ({ 0.6f + 0.01f * (float) i, 0.2f });
    // The return pass over 0.7 to 0.89 at 0.8 replaces the first pass there; at 0.6 to 0.7 and at
    // 0.9 the first pass's 0.2 stays. Points at 0, 0.25, 0.5 and 1 lie outside the stroke and must
    // be kept.
    for (int i = 1; i <= 20; ++i)
        stroke.push_back ({ 0.9f - 0.01f * (float) i, 0.8f });

    const auto r = DunmoCurveDrawing::withStroke (c, stroke);
    ASSERT_TRUE (r.curve.has_value());
    EXPECT_EQ (r.curve->points[0], c.points[0]);
    EXPECT_EQ (r.curve->points[1], c.points[1]);
    EXPECT_EQ (r.curve->points[2], c.points[2]);
    EXPECT_EQ (r.curve->points.back(), c.points.back());
    EXPECT_NEAR (r.curve->evaluate (0.65f), 0.2f, 0.006f);
    EXPECT_NEAR (r.curve->evaluate (0.8f), 0.8f, 0.006f);
    EXPECT_NEAR (r.curve->evaluate (0.9f), 0.2f, 0.006f);

    // A single spot and a stroke of garbage change nothing.
    EXPECT_EQ (DunmoCurveDrawing::withStroke (c, { { 0.5f, 0.1f } }).curve->points, c.points);
    EXPECT_EQ (DunmoCurveDrawing::withStroke (c, { { NAN, 0.1f }, { 0.5f, INFINITY } }).curve->points, c.points);
}

TEST (CurveDrawing, ContourOfAKnownCurveComesBackInItsPoints)
{
    // The known curve is sampled at 201 phases, and fromContour must rebuild it within tolerance
    // in at most 8 points.
    const DunmoCurve known ({ { 0.0f, 0.0f, 0.5f }, { 0.3f, 1.0f, 0.0f }, { 0.6f, 0.8f, -0.4f }, { 0.75f, 0.4f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    std::vector<float> levels;
    for (int k = 0; k <= 200; ++k)
        levels.push_back (known.evaluate ((float) k / 200.0f));

    const auto r = DunmoCurveDrawing::fromContour (levels);
    ASSERT_TRUE (r.curve.has_value());
    const auto error = worstDistance (*r.curve, levels, false);
    EXPECT_LE (error, DunmoCurveDrawing::defaultTolerance);
    EXPECT_LE (r.curve->points.size(), 8u);
    std::cout << "known curve: " << r.curve->points.size() << " points, worst " << error << std::endl;
}

TEST (CurveDrawing, ContourOfSixteenKicksFitsThroughACount)
{
    // Sixteen pulses, exactly a shape with a count; and sixteen kick-like dips, which no shape
    // holds exactly, so the tolerance loosens until one holds them.
    const auto pulses = pulseStamp (16);
    std::vector<float> pulseLevels;
    // Scaling into 0.2 to 1 means the fit must find the floor as well as the repeat: the expected
    // answer is two points, the first a pulse counted 16.
    for (int k = 0; k <= 512; ++k)
        pulseLevels.push_back (0.2f + 0.8f * pulses.evaluate ((float) k / 512.0f));

    const auto exact = DunmoCurveDrawing::fromContour (pulseLevels);
    ASSERT_TRUE (exact.curve.has_value());
    EXPECT_EQ (exact.curve->points.size(), 2u);
    EXPECT_EQ (exact.curve->points[0].shape, DunmoSegmentShape::pulse);
    EXPECT_EQ (exact.curve->points[0].count, 16);
    EXPECT_LE (worstDistance (*exact.curve, pulseLevels, false), DunmoCurveDrawing::defaultTolerance);

    // For the kick dips, the test asks only for a count of 16 somewhere, the point limit, and an
    // error under 0.5.
    const auto kicks = kickContour (16, 200);
    const auto loose = DunmoCurveDrawing::fromContour (kicks);
    ASSERT_TRUE (loose.curve.has_value());
    EXPECT_LE (loose.curve->points.size(), (size_t) DunmoCurve::maxEditablePoints);
    EXPECT_TRUE (std::any_of (loose.curve->points.begin(), loose.curve->points.end(), [] (const Point& p)
                              { return p.count == 16; }));
    const auto error = worstDistance (*loose.curve, kicks, false);
    EXPECT_LT (error, 0.5f);
    std::cout << "sixteen kicks: " << loose.curve->points.size() << " points, worst " << error << std::endl;

    // One kick per cycle needs no count, and fits closely.
    const auto one = kickContour (1, 200);
    const auto single = DunmoCurveDrawing::fromContour (one);
    ASSERT_TRUE (single.curve.has_value());
    EXPECT_LE (worstDistance (*single.curve, one, false), DunmoCurveDrawing::defaultTolerance);
    EXPECT_LE (single.curve->points.size(), 6u);
}

TEST (CurveDrawing, ContourAlwaysYieldsACurve)
{
    // Noise fits no curve of 24 points within half a percent; empty, single and broken contours
    // get sound defaults.
    juce::Random random (7);
    std::vector<float> noise;
    for (int k = 0; k <= 256; ++k)
        noise.push_back (random.nextFloat());

    // The empty, one-value and NaN or out-of-range contours must each still give between two
    // points and the point limit.
    for (const auto& levels : { noise, std::vector<float> {}, std::vector<float> { 0.3f }, std::vector<float> { NAN, 2.0f, -1.0f } })
    {
        const auto r = DunmoCurveDrawing::fromContour (levels);
        ASSERT_TRUE (r.curve.has_value());
        EXPECT_LE (r.curve->points.size(), (size_t) DunmoCurve::maxEditablePoints);
        EXPECT_GE (r.curve->points.size(), 2u);
    }
}

TEST (CurveDrawing, StampsMapEachCellToItsFloor)
{
    // A ramp from 0 to 1 stamped into cells 1 and 2 of four with floors 0.2 and 0.6.
    const DunmoCurve ramp ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const auto flat = DunmoCurve ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });

    // Cells are 0.25 wide. Cell 1 ramps from 0.2 at 0.25 to 1, so 0.6 at its centre; cell 2 starts
    // at 0.6 just after the gap at 0.504 and reaches about 0.8 at 0.625. Cells 0 and 3 keep the
    // flat 1.
    const auto r = DunmoCurveDrawing::withStamps (flat, ramp, 4, { { 1, 0.2f }, { 2, 0.6f } }, 0.0f);
    ASSERT_TRUE (r.curve.has_value());
    const auto& c = *r.curve;
    EXPECT_FLOAT_EQ (c.evaluate (0.1f), 1.0f);
    EXPECT_FLOAT_EQ (c.evaluate (0.25f), 0.2f);
    EXPECT_NEAR (c.evaluate (0.375f), 0.6f, 1.0e-5f);
    EXPECT_NEAR (c.evaluate (0.5f + 0.004f), 0.6f, 1.0e-5f);
    EXPECT_NEAR (c.evaluate (0.625f), 0.8f, 0.01f);
    EXPECT_FLOAT_EQ (c.evaluate (0.9f), 1.0f);

    // Tension bends the stamp: positive bends sag below the straight ramp.
    const auto bent = DunmoCurveDrawing::withStamps (flat, ramp, 4, { { 1, 0.0f } }, 0.5f);
    ASSERT_TRUE (bent.curve.has_value());
    EXPECT_LT (bent.curve->evaluate (0.375f), 0.5f - 0.1f);
    const auto other = DunmoCurveDrawing::withStamps (flat, ramp, 4, { { 1, 0.0f } }, -0.5f);
    EXPECT_GT (other.curve->evaluate (0.375f), 0.5f + 0.1f);
}

TEST (CurveDrawing, RunsOfRepeatingStampsBecomeOneCountedSegment)
{
    const auto flat = DunmoCurve ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    // The map is cell index to floor; here all sixteen cells have floor 0.
    std::map<int, float> all;
    for (int cell = 0; cell < 16; ++cell)
        all[cell] = 0.0f;

    // Sixteen one-pulse cells in a row with the same floor merge into one pulse segment counted
    // 16, two points in all.
    const auto r = DunmoCurveDrawing::withStamps (flat, pulseStamp (1), 16, all, 0.0f);
    ASSERT_TRUE (r.curve.has_value());
    ASSERT_EQ (r.curve->points.size(), 2u);
    EXPECT_EQ (r.curve->points[0].shape, DunmoSegmentShape::pulse);
    EXPECT_EQ (r.curve->points[0].count, 16);

    // Sixteen separate cells would give the same levels.
    for (int k = 0; k < 160; ++k)
    {
        const auto phase = ((float) k + 0.5f) / 160.0f;
        EXPECT_FLOAT_EQ (r.curve->evaluate (phase), pulseStamp (16).evaluate (phase)) << phase;
    }

    // A different floor splits the run; counts past 64 split it too.
    all[5] = 0.5f;
    const auto split = DunmoCurveDrawing::withStamps (flat, pulseStamp (1), 16, all, 0.0f);
    ASSERT_TRUE (split.curve.has_value());
    EXPECT_LE (split.curve->points.size(), 8u);
    EXPECT_FLOAT_EQ (split.curve->evaluate (5.25f / 16.0f), 0.5f);
    // Ten cells of an eight-pulse stamp would make one run of 80 pulses, so no point's count may
    // pass 64.
    const auto many = DunmoCurveDrawing::withStamps (flat, pulseStamp (8), 16, { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 0.0f }, { 6, 0.0f }, { 7, 0.0f }, { 8, 0.0f }, { 9, 0.0f } }, 0.0f);
    ASSERT_TRUE (many.curve.has_value());
    for (const auto& p : many.curve->points)
        EXPECT_LE (p.count, 64);
}

TEST (CurveDrawing, StampsPastThePointLimitAreRefusedWhole)
{
    // A three-point stamp in sixteen cells needs far more than 24 points.
    const DunmoCurve vee ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    std::map<int, float> all;
    for (int cell = 0; cell < 16; ++cell)
        all[cell] = 0.1f;

    // The sixteen-cell vee gives no partial curve, only the tooManyPoints refusal.
    const auto r = DunmoCurveDrawing::withStamps (DunmoCurve(), vee, 16, all, 0.0f);
    EXPECT_FALSE (r.curve.has_value());
    EXPECT_EQ (r.refusal, Refusal::tooManyPoints);

    // Out-of-range cells are ignored rather than painted.
    const auto outside = DunmoCurveDrawing::withStamps (DunmoCurve(), vee, 4, { { -1, 0.0f }, { 9, 0.0f } }, 0.0f);
    ASSERT_TRUE (outside.curve.has_value());
    EXPECT_EQ (outside.curve->points, DunmoCurve().points);
}

