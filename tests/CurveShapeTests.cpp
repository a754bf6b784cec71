/*
 * Checks segment shapes from the fraction function up to the running engine. segmentFraction maps
 * a position t across one segment to the share of the way from its first level to its second,
 * given a shape, bend and count; the tables pin reference values, exact ends and range.
 * bentLineBeforeShapes recomputes the plain bent-line arithmetic, so fillTable can be compared bit
 * for bit on curves whose points carry no shape. Further tests cover sanitise, name lookup, XML
 * and text reading and writing, processor state across instances, and playback through
 * EngineFixture on oneSegment's 0.2 to 0.9 curve.
 */
#include "EngineFixture.h"
#include "curve/DunmoCurveText.h"
#include "curve/DunmoSegmentShape.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using Shape = DunmoSegmentShape;

// Listed once so that each loop below covers the same six shapes.
constexpr Shape allShapes[] = { Shape::curve, Shape::hold, Shape::sCurve, Shape::sine, Shape::stairs, Shape::pulse };

// A one-segment curve from level 0.2 to 0.9 whose segment has the given shape.
DunmoCurve oneSegment (Shape shape, float bend, int count)
{
    // The second point is the curve's end, so only the first point's shape, bend and count affect
    // the single segment.
    return DunmoCurve ({ { 0.0f, 0.2f, bend, shape, count }, { 1.0f, 0.9f, 0.0f } });
}

// The curve's arithmetic from before shapes, kept here to hold the table to it bit for bit.
float bentLineBeforeShapes (const DunmoCurve& curve, float phase)
{
    const auto& points = curve.points;
    phase = juce::jlimit (0.0f, 1.0f, phase);
    size_t i = 0;
    // Walks forward while the phase lies past the next point, but never beyond the last segment,
    // so points[i + 1] exists whenever the curve has at least two points. Points are taken in the
    // order given, sorted or not.
    while (i + 2 < points.size() && phase > points[i + 1].x)
        ++i;

    const auto& p0 = points[i];
    const auto& p1 = points[i + 1];
    // A segment of zero or near-zero width would divide by about zero, so its later level is
    // returned instead.
    if (p1.x - p0.x <= 1.0e-6f)
        return p1.y;

    const auto t = juce::jlimit (0.0f, 1.0f, (phase - p0.x) / (p1.x - p0.x));
    const auto b = juce::jlimit (-1.0f, 1.0f, p0.bend);
    // A positive bend raises t to the power 1 + 3b, and a negative one mirrors that from the other
    // end. Bend 1 gives 0.5^4 = 0.0625 at the midpoint and bend -1 gives 1 - 0.0625 = 0.9375,
    // matching the first reference cases.
    const auto s = b >= 0.0f ? std::pow (t, 1.0f + 3.0f * b) : 1.0f - std::pow (1.0f - t, 1.0f - 3.0f * b);
    return (p1.y - p0.y) * s + p0.y;
}
} // namespace

TEST (SegmentShape, FractionsAtReferencePoints)
{
    struct Case
    {
        Shape shape;
        float bend;
        int count;
        float t, expected;
    };

    // Stairs with count 4 has five treads of 0.2 rising by 0.25, so t = 0.3 sits on the second
    // tread at 0.25. A count of 1000 is clamped to 64, giving 65 treads, so t = 1.5 / 65 reads
    // 1/64. For sine the first crest falls at 1 / (2 × count - 1): 1/3 for two and 1/127 for 64.
    // Hold stays at 0 until t reaches 1 exactly.
    const Case cases[] = {
        { Shape::curve, 0.0f, 1, 0.5f, 0.5f },
        { Shape::curve, 1.0f, 1, 0.5f, 0.0625f },
        { Shape::curve, -1.0f, 1, 0.5f, 0.9375f },
        { Shape::hold, 0.7f, 9, 0.5f, 0.0f },
        { Shape::hold, 0.0f, 1, 0.999f, 0.0f },
        { Shape::hold, 0.0f, 1, 1.0f, 1.0f },
        { Shape::sCurve, 0.0f, 1, 0.25f, 0.25f },
        { Shape::sCurve, 1.0f, 1, 0.25f, 0.0121951f }, // q = 4: 0.25^4 / (0.25^4 + 0.75^4)
        { Shape::sCurve, 1.0f, 1, 0.5f, 0.5f },
        { Shape::sCurve, -1.0f, 1, 0.25f, 0.4317651f }, // q = 1/4
        { Shape::sine, 0.0f, 1, 0.5f, 0.5f },
        { Shape::sine, 0.0f, 2, 1.0f / 3.0f, 1.0f }, // first crest
        { Shape::sine, 0.0f, 2, 0.5f, 0.5f },
        { Shape::sine, 0.0f, 2, 2.0f / 3.0f, 0.0f }, // trough between the crests
        { Shape::sine, 0.0f, 64, 1.0f / 127.0f, 1.0f },
        { Shape::stairs, 0.0f, 4, 0.1f, 0.0f }, // five treads of 0.2
        { Shape::stairs, 0.0f, 4, 0.3f, 0.25f },
        { Shape::stairs, 0.0f, 4, 0.5f, 0.5f },
        { Shape::stairs, 0.0f, 4, 0.9f, 1.0f },
        { Shape::stairs, 0.0f, 1, 0.4f, 0.0f },
        { Shape::stairs, 0.0f, 1, 0.6f, 1.0f },
        { Shape::pulse, 0.0f, 2, 0.1f, 0.0f },
        { Shape::pulse, 0.0f, 2, 0.35f, 1.0f },
        { Shape::pulse, 0.0f, 2, 0.6f, 0.0f },
        { Shape::pulse, 0.0f, 2, 0.85f, 1.0f },
        { Shape::pulse, 1.0f, 1, 0.04f, 0.0f }, // duty 95 %
        { Shape::pulse, 1.0f, 1, 0.1f, 1.0f },
        { Shape::pulse, -1.0f, 1, 0.9f, 0.0f }, // duty 5 %
        { Shape::pulse, -1.0f, 1, 0.97f, 1.0f },
        // Counts and bends out of range are clamped.
        { Shape::stairs, 0.0f, 0, 0.6f, 1.0f },
        { Shape::stairs, 0.0f, 1000, 1.5f / 65.0f, 1.0f / 64.0f },
        { Shape::curve, 5.0f, 1, 0.5f, 0.0625f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (segmentFraction (c.shape, c.bend, c.count, c.t), c.expected, 1.0e-5f)
            << segmentShapeName (c.shape) << " bend " << c.bend << " count " << c.count << " t " << c.t;
}

TEST (SegmentShape, EveryShapeLeavesTheFirstLevelAndLandsOnTheSecond)
{
    for (auto shape : allShapes)
        for (auto bend : { -1.0f, -0.3f, 0.0f, 0.6f, 1.0f })
            for (auto count : { 1, 2, 7, 64 })
            {
                // Exact equality rather than a tolerance, so a segment starts and ends on its
                // points' levels with no step at the joins.
                EXPECT_EQ (segmentFraction (shape, bend, count, 0.0f), 0.0f) << segmentShapeName (shape);
                EXPECT_EQ (segmentFraction (shape, bend, count, 1.0f), 1.0f) << segmentShapeName (shape);

                // 201 samples across the segment must stay within 0 to 1, give or take 1e-6, for
                // every shape, bend and count combination.
                for (int i = 0; i <= 200; ++i)
                {
                    const auto s = segmentFraction (shape, bend, count, (float) i / 200.0f);
                    ASSERT_TRUE (s >= -1.0e-6f && s <= 1.0f + 1.0e-6f) << segmentShapeName (shape) << " " << s;
                }
            }
}

TEST (SegmentShape, CurvesWithoutShapesFillTheSameTableAsBefore)
{
    // Every factory curve, plus two made here: one with a segment only 0.01 wide and bends at both
    // limits, and one out of phase order.
    std::vector<DunmoCurve> curves;
    for (int i = 0; i < factoryCurveCount(); ++i)
        curves.push_back (DunmoCurve::fromFactory (i));
    curves.push_back (DunmoCurve ({ { 0.0f, 0.1f, 0.37f }, { 0.3f, 0.8f, -0.81f }, { 0.31f, 0.2f, 1.0f }, { 1.0f, 0.6f, -1.0f } }));
    // Out of order, as a curve may be before it is sanitised.
    curves.push_back (DunmoCurve ({ { 0.0f, 0.1f, 0.2f }, { 0.6f, 0.5f, -0.3f }, { 0.3f, 0.9f, 0.0f }, { 0.8f, 0.0f, 0.5f }, { 1.0f, 0.2f, 0.0f } }));

    for (const auto& curve : curves)
    {
        std::array<float, curveTableSize> table {};
        curve.fillTable (table.data());

        for (int i = 0; i < curveTableSize; ++i)
        {
            // The phase step is 1/1024, and the reference is clamped to 0 to 1 before comparing.
            // memcmp compares the bits, so even a last-place rounding difference fails.
            const auto before = juce::jlimit (0.0f, 1.0f, bentLineBeforeShapes (curve, (float) i * 0.0009765625f));
            ASSERT_EQ (std::memcmp (&table[(size_t) i], &before, sizeof (float)), 0) << i;
        }
    }
}

TEST (SegmentShape, SanitiseClampsCountsAndRefusesUnknownShapes)
{
    // Counts of 0, 200 and -4 and the value 17, which is no listed shape, probe the limits.
    DunmoCurve c ({ { 0.0f, 0.5f, 0.0f, Shape::sine, 0 },
                    { 0.5f, 0.5f, 0.0f, static_cast<Shape> (17), 200 },
                    { 1.0f, 0.5f, 0.0f, Shape::pulse, -4 } });
    c.sanitise();

    // Counts clamp into 1 to 64 and the unknown shape becomes curve. The last point keeps its
    // pulse even though it starts no segment.
    EXPECT_EQ (c.points[0].shape, Shape::sine);
    EXPECT_EQ (c.points[0].count, 1);
    EXPECT_EQ (c.points[1].shape, Shape::curve);
    EXPECT_EQ (c.points[1].count, 64);
    EXPECT_EQ (c.points[2].shape, Shape::pulse);
    EXPECT_EQ (c.points[2].count, 1);
}

TEST (SegmentShape, NamesRoundTripAndUnknownNamesReadAsCurve)
{
    for (auto shape : allShapes)
        EXPECT_EQ (segmentShapeFromName (segmentShapeName (shape)), shape);

    // Reading ignores case, and an unknown or empty name falls back to curve.
    EXPECT_EQ (segmentShapeFromName ("STAIRS"), Shape::stairs);
    EXPECT_EQ (segmentShapeFromName ("wobble"), Shape::curve);
    EXPECT_EQ (segmentShapeFromName (""), Shape::curve);
}

TEST (SegmentShape, XmlCarriesShapesOnlyWhereTheyDifferFromTheDefaults)
{
    // Without shapes, the same text as before shapes existed: three attributes a point.
    const DunmoCurve plain ({ { 0.0f, 0.0f, -0.55f }, { 0.3f, 1.0f, 0.7f, Shape::curve, 1 }, { 1.0f, 0.4f, 0.0f } });
    // The expected element is built with only x, y and b, so point 1's explicit curve shape and
    // count of 1, both defaults, must add nothing to the text.
    juce::XmlElement before ("CURVE");
    for (const auto& p : plain.points)
    {
        auto* child = before.createNewChildElement ("P");
        child->setAttribute ("x", (double) p.x);
        child->setAttribute ("y", (double) p.y);
        child->setAttribute ("b", (double) p.bend);
    }
    EXPECT_EQ (plain.toXml()->toString(), before.toString());

    DunmoCurve shaped ({ { 0.0f, 0.0f, 0.25f, Shape::pulse, 8 },
                         { 0.25f, 1.0f, 0.0f, Shape::hold },
                         { 0.5f, 0.3f, 0.0f, Shape::curve, 3 },
                         { 0.75f, 0.6f, -0.5f, Shape::sCurve },
                         { 1.0f, 1.0f, 0.0f } });

    const auto xml = shaped.toXml();
    // Shape and count are written separately. Hold with the default count writes no count, curve
    // with count 3 writes no shape, and the end point writes no shape.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("shape"), "pulse");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("count"), "8");
    EXPECT_FALSE (xml->getChildElement (1)->hasAttribute ("count"));
    EXPECT_FALSE (xml->getChildElement (2)->hasAttribute ("shape"));
    EXPECT_FALSE (xml->getChildElement (4)->hasAttribute ("shape"));
    // Both the XML state path and the text path must bring the shapes back unchanged.
    EXPECT_EQ (DunmoCurve::fromXml (*xml).points, shaped.points);

    const auto text = DunmoCurveText::fromText (DunmoCurveText::toText (shaped));
    ASSERT_TRUE (text.curve.has_value());
    EXPECT_EQ (text.curve->points, shaped.points);
}

TEST (SegmentShape, ReadingToleratesWhatALaterOrDamagedWriterLeaves)
{
    struct Case
    {
        const char* attributes;
        Shape shape;
        int count;
    };

    // The rows show the reading rules. Names ignore case, and an unknown name still keeps its
    // count. Counts clamp into 1 to 64, including 1e300, and 2.6 rounds to 3.
    const Case cases[] = {
        { "", Shape::curve, 1 },
        { "shape=\"sine\" count=\"3\"", Shape::sine, 3 },
        { "shape=\"Stairs\" count=\"1000\"", Shape::stairs, 64 },
        { "shape=\"wobble\" count=\"5\"", Shape::curve, 5 },
        { "shape=\"pulse\" count=\"0\"", Shape::pulse, 1 },
        { "shape=\"pulse\" count=\"-7\"", Shape::pulse, 1 },
        { "shape=\"pulse\" count=\"1e300\"", Shape::pulse, 64 },
        { "shape=\"hold\" count=\"2.6\"", Shape::hold, 3 },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String ("<CURVE><P x=\"0\" y=\"0.5\" b=\"0\" ") + c.attributes + "/><P x=\"1\" y=\"1\" b=\"0\"/></CURVE>";
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);

        const auto fromState = DunmoCurve::fromXml (*xml);
        EXPECT_EQ (fromState.points[0].shape, c.shape) << c.attributes;
        EXPECT_EQ (fromState.points[0].count, c.count) << c.attributes;

        // The text reader must agree with the state reader on each of these inputs.
        const auto pasted = DunmoCurveText::fromText (text);
        ASSERT_TRUE (pasted.curve.has_value()) << c.attributes;
        EXPECT_EQ (pasted.curve->points, fromState.points);
    }

    // Pasted text refuses a count that is not a number, as it refuses such a level.
    const auto damaged = DunmoCurveText::fromText ("<CURVE><P x=\"0\" y=\"0\" b=\"0\" shape=\"sine\" count=\"many\"/>"
                                                   "<P x=\"1\" y=\"1\" b=\"0\"/></CURVE>");
    EXPECT_FALSE (damaged.curve.has_value());
    EXPECT_EQ (damaged.problem, DunmoCurveText::Problem::notANumber);
    // The bad count sits on the first P element, which is reported as point 1.
    EXPECT_EQ (damaged.point, 1);
}

TEST (SegmentShape, StateCarriesShapesIntoEverySlot)
{
    // The second instance's slot already holds the same points without shapes: the shapes alone
    // must be enough to replace it.
    const auto plain = DunmoCurve ({ { 0.0f, 0.2f, 0.0f }, { 0.5f, 0.8f, 0.4f }, { 1.0f, 0.2f, 0.0f } });
    auto shaped = plain;
    shaped.points[0].shape = Shape::stairs;
    shaped.points[0].count = 5;
    shaped.points[1].shape = Shape::sine;

    VelmoDunmoProcessor source;
    // Slot 3 of the source is saved, then loaded into a fresh target whose slot 3 already holds
    // the plain version.
    source.getCurveSlots().setCurve (3, shaped, -1);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    VelmoDunmoProcessor target;
    target.getCurveSlots().setCurve (3, plain, -1);
    target.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (target.getCurveSlots().getCurve (3).points, shaped.points);
}

// The engine plays each shape: at depth 100 % and the least smoothing, a constant input comes out
// at the shape's level at the cycle's phase.
TEST (SegmentShape, EnginePlaysEveryShape)
{
    struct Case
    {
        Shape shape;
        float bend;
        int count;
        std::vector<std::pair<float, float>> phaseAndFraction;
    };

    // The curve row's bend of 0.5 raises t to the power 2.5, so phase 0.5 reads 0.5^2.5 ≈ 0.1768
    // and phase 0.25 reads 0.03125. sCurve at 0.75 mirrors its value at 0.25.
    const Case cases[] = {
        { Shape::curve, 0.5f, 1, { { 0.5f, 0.1767767f }, { 0.25f, 0.03125f } } },
        { Shape::hold, 0.0f, 1, { { 0.3f, 0.0f }, { 0.8f, 0.0f } } },
        { Shape::sCurve, 1.0f, 1, { { 0.25f, 0.0121951f }, { 0.5f, 0.5f }, { 0.75f, 0.9878049f } } },
        { Shape::sine, 0.0f, 2, { { 1.0f / 3.0f, 1.0f }, { 0.5f, 0.5f }, { 2.0f / 3.0f, 0.0f } } },
        { Shape::stairs, 0.0f, 4, { { 0.1f, 0.0f }, { 0.3f, 0.25f }, { 0.5f, 0.5f }, { 0.7f, 0.75f }, { 0.9f, 1.0f } } },
        { Shape::pulse, 0.0f, 2, { { 0.1f, 0.0f }, { 0.35f, 1.0f }, { 0.6f, 0.0f }, { 0.85f, 1.0f } } },
        { Shape::pulse, 0.6f, 1, { { 0.3f, 1.0f }, { 0.2f, 0.0f } } }, // duty 77 %: high from 0.23
    };

    EngineFixture f;
    // No smoothing and full depth, so a single sample shows the curve's level; bpm and playing
    // give the fixture a running transport.
    f.set (ParamIDs::smooth, 0.0f);
    f.set (ParamIDs::depth, 100.0f);
    f.playHead.bpm = 120.0;
    f.playHead.playing = true;

    for (const auto& c : cases)
    {
        f.processor.getCurveSlots().setCurve (oneSegment (c.shape, c.bend, c.count), -1);

        for (const auto& [phase, fraction] : c.phaseAndFraction)
        {
            // Adding 16 whole beats leaves the phase unchanged, so the fraction alone picks the
            // point on the cycle.
            f.playHead.ppq = 16.0 + (double) phase; // one cycle per beat
            const auto out = f.run (1);
            // The expected output maps the fraction onto oneSegment's levels as 0.2 + 0.7 ×
            // fraction, with a tolerance looser than the 1e-5 used on segmentFraction directly.
            EXPECT_NEAR (out.getSample (0, 0), 0.2f + 0.7f * fraction, 1.0e-3f)
                << segmentShapeName (c.shape) << " at phase " << phase;
        }
    }
}
