/*
 * Exercises DunmoCurveSelection's static edits on a fixed five-point curve; each edit takes a
 * curve and a list of point indices and returns a new curve. Each group of cases is a GroupCase
 * table passed to run, which labels failures with SCOPED_TRACE and compares phases and levels
 * through expectXY. Later tests cover deleting points, setting segment shapes, and turning a
 * selection into a fragment and back through text. The last test pastes a fragment at a phase,
 * including the refusal when the point limit would be passed.
 */
#include "curve/DunmoCurveSelection.h"
#include "curve/DunmoCurveText.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using S = DunmoCurveSelection;
using Point = DunmoCurve::Point;
using Shape = DunmoSegmentShape;

// Phases and levels; the order is checked too, as the sanitised result's gaps.
void expectXY (const DunmoCurve& actual, const std::vector<std::pair<float, float>>& expected)
{
    // Asserting the size first stops the loop from reading past the result's points when a point
    // was added or dropped.
    ASSERT_EQ (actual.points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (actual.points[i].x, expected[i].first, 1.0e-5f) << "point " << i;
        EXPECT_NEAR (actual.points[i].y, expected[i].second, 1.0e-5f) << "point " << i;
        if (i > 0)
        {
            // The 1e-6 slack lets float rounding land just under S::minimumGap. The expected
            // values below put that gap at 0.004, as in 0.596 against a neighbour at 0.6.
            EXPECT_GE (actual.points[i].x - actual.points[i - 1].x, S::minimumGap - 1.0e-6f) << "point " << i;
        }
    }
}

const DunmoCurve five ({ { 0.0f, 0.2f, 0.3f }, { 0.2f, 0.4f, 0.0f }, { 0.4f, 0.8f, -0.5f }, { 0.6f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } });

// One table row: a label for the trace, an edit that runs only when the row is checked, and the
// expected phase and level of every result point.
struct GroupCase
{
    const char* name;
    std::function<DunmoCurve()> edit;
    std::vector<std::pair<float, float>> expected;
};

void run (const std::vector<GroupCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectXY (c.edit(), c.expected);
    }
}
} // namespace

// Cases trace moved (curve, indices, phase shift, level shift). In "stops at the unselected
// neighbour", point 2 at 0.4 may only reach 0.596, so the 0.5 shift shrinks to 0.196 for both
// points and point 1 lands at 0.396. A level shift of 0.5 shrinks to 0.2 because point 2 starts at
// 0.8. With points 1 and 3, point 1 allows 0.196 and point 3 allows 0.396, and the smaller shift
// applies to both. A selection holding an end keeps every phase and moves levels only.
TEST (CurveSelection, MoveKeepsTheGroupWholeBetweenItsNeighbours)
{
    run ({
        { "free", [] { return S::moved (five, { 1, 2 }, 0.1f, 0.1f); }, { { 0, 0.2f }, { 0.3f, 0.5f }, { 0.5f, 0.9f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "stops at the unselected neighbour", [] { return S::moved (five, { 1, 2 }, 0.5f, 0.0f); }, { { 0, 0.2f }, { 0.396f, 0.4f }, { 0.596f, 0.8f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "levels stop as one at the top", [] { return S::moved (five, { 1, 2 }, 0.0f, 0.5f); }, { { 0, 0.2f }, { 0.2f, 0.6f }, { 0.4f, 1.0f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "levels stop as one at the bottom", [] { return S::moved (five, { 1, 2 }, 0.0f, -0.9f); }, { { 0, 0.2f }, { 0.2f, 0.0f }, { 0.4f, 0.4f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "the tightest of separate points limits all", [] { return S::moved (five, { 1, 3 }, 0.3f, 0.0f); }, { { 0, 0.2f }, { 0.396f, 0.4f }, { 0.4f, 0.8f }, { 0.796f, 0.5f }, { 1, 1 } } },
        { "with an end it moves in level only", [] { return S::moved (five, { 0, 1 }, 0.2f, 0.1f); }, { { 0, 0.3f }, { 0.2f, 0.5f }, { 0.4f, 0.8f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "indices past the curve are ignored", [] { return S::moved (five, { 3, 9 }, -0.1f, 0.0f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 0.8f }, { 0.5f, 0.5f }, { 1, 1 } } },
    });
}

// scaledInTime takes an anchor phase and a factor. Doubling points 1 to 3 around 0.2 would put
// point 3 at 1.0, so the factor drops to 0.796 / 0.4 = 1.99 and point 2 ends at 0.598. A factor of
// 0 stacks the points at the minimum gaps. With points 3 and 4 around 0.6 the end cannot move, so
// nothing does; around 1.0, point 3 is stopped at 0.404 by point 2.
TEST (CurveSelection, TimeScaleAroundTheOtherSideClampsToGapsAndEnds)
{
    run ({
        { "doubled until the end's gap", [] { return S::scaledInTime (five, { 1, 2, 3 }, 0.2f, 2.0f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.598f, 0.8f }, { 0.996f, 0.5f }, { 1, 1 } } },
        { "squeezed to the minimum gaps", [] { return S::scaledInTime (five, { 1, 2, 3 }, 0.2f, 0.0f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.204f, 0.8f }, { 0.208f, 0.5f }, { 1, 1 } } },
        { "around the right side", [] { return S::scaledInTime (five, { 1, 2, 3 }, 0.6f, 0.5f); }, { { 0, 0.2f }, { 0.4f, 0.4f }, { 0.5f, 0.8f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "an end that is not the anchor holds the group", [] { return S::scaledInTime (five, { 3, 4 }, 0.6f, 0.5f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 0.8f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "around the end itself", [] { return S::scaledInTime (five, { 3, 4 }, 1.0f, 2.0f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 0.8f }, { 0.404f, 0.5f }, { 1, 1 } } },
    });
}

// Unlike moved, these edits clamp each level on its own. Skewing adds the amount times the
// distance from the anchor phase: in "skew down to the floor", point 3 would reach 0.5 - 0.8 and
// stops at 0 while point 2 goes to 0.4. Level scaling around 0.4 by 2 sends 0.8 to 1.2, clamped to
// 1, and 0.5 to 0.6. A factor of -1 leaves every selected level at the anchor.
TEST (CurveSelection, SkewAndLevelScaleClampEachLevel)
{
    run ({
        { "skew up", [] { return S::skewed (five, { 1, 2, 3 }, 0.2f, 1.0f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 1.0f }, { 0.6f, 0.9f }, { 1, 1 } } },
        { "skew down to the floor", [] { return S::skewed (five, { 1, 2, 3 }, 0.2f, -2.0f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 0.4f }, { 0.6f, 0.0f }, { 1, 1 } } },
        { "skew around the right side", [] { return S::skewed (five, { 1, 2, 3 }, 0.6f, 1.0f); }, { { 0, 0.2f }, { 0.2f, 0.0f }, { 0.4f, 0.6f }, { 0.6f, 0.5f }, { 1, 1 } } },
        { "levels doubled from the bottom edge", [] { return S::scaledInLevel (five, { 1, 2, 3 }, 0.4f, 2.0f); }, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 1.0f }, { 0.6f, 0.6f }, { 1, 1 } } },
        { "a negative factor flattens, not flips", [] { return S::scaledInLevel (five, { 1, 2, 3 }, 0.8f, -1.0f); }, { { 0, 0.2f }, { 0.2f, 0.8f }, { 0.4f, 0.8f }, { 0.6f, 0.8f }, { 1, 1 } } },
    });
}

TEST (CurveSelection, DeleteKeepsTheEndsAndShapeSkipsTheLastPoint)
{
    // Both ends are selected along with points 1 and 3, yet only 1 and 3 are removed.
    expectXY (S::deleted (five, { 0, 1, 3, 4 }), { { 0, 0.2f }, { 0.4f, 0.8f }, { 1, 1 } });

    const auto shaped = S::shaped (five, { 2, 4 }, Shape::sine, 8);
    EXPECT_EQ (shaped.points[2].shape, Shape::sine);
    EXPECT_EQ (shaped.points[2].count, 8);
    // Point 4 was selected too but stays equal to the original, because the last point starts no
    // segment.
    EXPECT_EQ (shaped.points[4], five.points[4]);
    EXPECT_EQ (shaped.points[1], five.points[1]);

    // A shape alone keeps the count; a count past the range is clamped.
    EXPECT_EQ (S::shaped (shaped, { 2 }, Shape::pulse, std::nullopt).points[2].count, 8);
    EXPECT_EQ (S::shaped (shaped, { 2 }, Shape::pulse, 500).points[2].count, maxSegmentCount);
}

// Each selection, from one point to the whole curve, must come back from its own text with the
// same length and points. Phases are compared within a tolerance; levels and bends must match
// exactly.
TEST (CurveSelection, FragmentTextRoundTripsAndPlainCurvesAreNoFragments)
{
    for (const auto& selection : { S::Indices { 1, 2 }, S::Indices { 2 }, S::Indices { 0, 1, 2, 3, 4 } })
    {
        const auto fragment = S::fragmentOf (five, selection);
        ASSERT_TRUE (fragment.has_value());
        const auto back = S::fragmentFromText (S::toText (*fragment));
        ASSERT_TRUE (back.has_value());
        EXPECT_NEAR (back->length, fragment->length, 1.0e-6f);
        ASSERT_EQ (back->points.size(), selection.size());
        for (size_t i = 0; i < back->points.size(); ++i)
        {
            EXPECT_NEAR (back->points[i].x, fragment->points[i].x, 1.0e-5f);
            EXPECT_EQ (back->points[i].y, fragment->points[i].y);
            EXPECT_EQ (back->points[i].bend, fragment->points[i].bend);
        }

        // Where fragments are not known the text is still a curve.
        EXPECT_TRUE (DunmoCurveText::fromText (S::toText (*fragment)).curve.has_value());
    }

    // An empty selection makes no fragment. Three texts are refused as fragments: a whole curve's
    // text, a CURVE element with a length attribute and points lacking levels, and text that is
    // not XML.
    EXPECT_FALSE (S::fragmentOf (five, {}).has_value());
    EXPECT_FALSE (S::fragmentFromText (DunmoCurveText::toText (five)).has_value());
    EXPECT_FALSE (S::fragmentFromText ("<CURVE length=\"2\"><P x=\"0\"/><P x=\"1\"/></CURVE>").has_value());
    EXPECT_FALSE (S::fragmentFromText ("not xml").has_value());
}

TEST (CurveSelection, PasteReplacesItsSpanAtThePhaseAndRefusesPastTheLimit)
{
    // Copying points 1 and 2 gives two points 0.2 apart at levels 0.4 and 0.8.
    const auto fragment = *S::fragmentOf (five, { 1, 2 });

    S::Indices pastedAt;
    // Pasted at 0.5, the fragment covers 0.5 to 0.7, so the old point at 0.6 is replaced. The new
    // points take indices 3 and 4, reported through pastedAt.
    auto result = S::pasted (five, fragment, 0.5f, &pastedAt);
    ASSERT_TRUE (result.curve.has_value());
    expectXY (*result.curve, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 0.8f }, { 0.5f, 0.4f }, { 0.7f, 0.8f }, { 1, 1 } });
    EXPECT_EQ (pastedAt, (S::Indices { 3, 4 }));
    EXPECT_EQ (result.curve->points[4].bend, -0.5f);

    // Too late to fit: moved back so it ends on the cycle's end, whose level it takes.
    result = S::pasted (five, fragment, 0.95f, &pastedAt);
    ASSERT_TRUE (result.curve.has_value());
    // The span now runs from 0.8 to 1.0, so the point at 0.6 lies outside it and stays, and the
    // copy becomes indices 4 and 5, the second being the end.
    expectXY (*result.curve, { { 0, 0.2f }, { 0.2f, 0.4f }, { 0.4f, 0.8f }, { 0.6f, 0.5f }, { 0.8f, 0.4f }, { 1, 0.8f } });
    EXPECT_EQ (pastedAt, (S::Indices { 4, 5 }));

    // The whole curve over itself is itself.
    result = S::pasted (five, *S::fragmentOf (five, S::all (five)), 0.3f);
    ASSERT_TRUE (result.curve.has_value());
    EXPECT_EQ (result.curve->points, five.points);

    // Twenty-three points at i / 44 fill phases 0 to 0.5, and the end makes 24.
    std::vector<Point> crowd;
    for (int i = 0; i < 23; ++i)
        crowd.push_back ({ (float) i / 44.0f, 0.5f, 0.0f });
    crowd.push_back ({ 1.0f, 0.5f, 0.0f });
    const DunmoCurve full (crowd);
    ASSERT_EQ (full.points.size(), 24u);
    // At 0.7 the span up to 0.9 holds no point, so two points would be added and the paste is
    // refused. At 0.2 the span up to 0.4 covers crowd points 9 to 17, which the two pasted points
    // replace.
    EXPECT_EQ (S::pasted (full, fragment, 0.7f).refusal, S::Refusal::tooManyPoints);
    // Replacing as many points as it brings is allowed.
    EXPECT_TRUE (S::pasted (full, fragment, 0.2f).curve.has_value());
}
