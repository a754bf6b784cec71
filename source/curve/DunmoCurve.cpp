#include "DunmoCurve.h"
#include "FactoryCurves.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float minimumGap = 0.004f;
constexpr float lastInteriorX = 0.996f;

// The level at `phase` on the segment from p0 to p1.
float levelOnSegment (const DunmoCurve::Point& p0, const DunmoCurve::Point& p1, float phase)
{
    if (p1.x - p0.x <= 1.0e-6f)
        return p1.y;

    const auto t = juce::jlimit (0.0f, 1.0f, (phase - p0.x) / (p1.x - p0.x));
    const auto s = segmentFraction (p0.shape, p0.bend, p0.count, t);

    return (p1.y - p0.y) * s + p0.y;
}

// The segment that `phase` falls in, searching on from `first`: a phase on a point's x belongs to
// the segment on its left. Every point the search steps past lies below `phase`, so a search for a
// later phase may start where the last one ended and still end on the same segment as one from 0.
size_t segmentAt (const std::vector<DunmoCurve::Point>& points, float phase, size_t first)
{
    auto i = first;
    while (i + 2 < points.size() && phase > points[i + 1].x)
        ++i;
    return i;
}
} // namespace

DunmoCurve::DunmoCurve()
    : points (factoryCurvePoints (0))
{
}

DunmoCurve::DunmoCurve (std::vector<Point> initialPoints)
    : points (std::move (initialPoints))
{
}

float DunmoCurve::evaluate (float phase) const
{
    const auto count = points.size();

    if (count == 0)
        return 1.0f;

    if (count == 1)
        return points.front().y;

    phase = juce::jlimit (0.0f, 1.0f, phase);
    const auto i = segmentAt (points, phase, 0);
    return levelOnSegment (points[i], points[i + 1], phase);
}

void DunmoCurve::sanitise()
{
    // A point with a coordinate or bend that is not a finite number has no place on the curve (and
    // NaN would pass every clamp below into the table), so it is dropped.
    auto notFinite = [] (const Point& p) { return ! (std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.bend)); };
    points.erase (std::remove_if (points.begin(), points.end(), notFinite), points.end());

    if (points.size() < 2)
        points = factoryCurvePoints (0);

    std::stable_sort (points.begin(), points.end(), [] (const Point& a, const Point& b) { return a.x < b.x; });

    for (auto& p : points)
    {
        p.x = juce::jlimit (0.0f, 1.0f, p.x);
        p.y = juce::jlimit (0.0f, 1.0f, p.y);
        p.bend = juce::jlimit (-1.0f, 1.0f, p.bend);
        p.count = juce::jlimit (minSegmentCount, maxSegmentCount, p.count);

        if (! isKnownSegmentShape (p.shape))
            p.shape = DunmoSegmentShape::curve;
    }

    points.front().x = 0.0f;
    points.back().x = 1.0f;

    // An interior point with no room left between its predecessor's gap and the last interior
    // position is dropped: pushed past that position it would leave the cycle or the order, and
    // every further sanitise (every load of a saved state) would move it again. The curve editor
    // never produces such a crowd.
    size_t kept = 1;
    for (size_t i = 1; i + 1 < points.size(); ++i)
    {
        const auto lo = points[kept - 1].x + minimumGap;

        if (lo > lastInteriorX)
            continue;

        points[kept] = points[i];
        points[kept].x = juce::jlimit (lo, lastInteriorX, points[i].x);
        ++kept;
    }

    points[kept] = points.back();
    points.resize (kept + 1);
}

void DunmoCurve::fillTable (float* destination) const
{
    if (points.size() < 2)
    {
        for (int i = 0; i < curveTableSize; ++i)
            destination[i] = juce::jlimit (0.0f, 1.0f, evaluate ((float) i * 0.0009765625f));
        return;
    }

    // As evaluate at each phase, with the segment search carried along the rising phases.
    size_t segment = 0;
    for (int i = 0; i < curveTableSize; ++i)
    {
        const auto phase = (float) i * 0.0009765625f;
        segment = segmentAt (points, phase, segment);
        destination[i] = juce::jlimit (0.0f, 1.0f, levelOnSegment (points[segment], points[segment + 1], phase));
    }
}

DunmoCurve DunmoCurve::fromFactory (int index)
{
    DunmoCurve c;
    c.points = factoryCurvePoints (index);
    c.sanitise();
    return c;
}

float DunmoCurve::snapPhaseToGrid (float phase)
{
    return std::round (phase * 16.0f) * 0.0625f;
}

float DunmoCurve::snapLevelToGrid (float level)
{
    return std::round (level * 20.0f) / 20.0f;
}

bool DunmoCurve::movePoint (size_t index, float phase, float level)
{
    if (index >= points.size() || ! std::isfinite (phase) || ! std::isfinite (level))
        return false;

    const auto x = juce::jlimit (0.0f, 1.0f, phase);
    auto& point = points[index];

    // Neighbour limits keep the order valid without sanitising; end points stay at 0 and 1.
    if (index > 0 && index + 1 < points.size())
    {
        const auto lo = points[index - 1].x + minimumGap;
        const auto hi = points[index + 1].x - minimumGap;
        point.x = x > hi ? hi : (x < lo ? lo : x);
    }

    point.y = juce::jlimit (0.0f, 1.0f, level);
    return true;
}

bool DunmoCurve::bendSegmentThrough (size_t segment, float level)
{
    if (segment + 1 >= points.size() || ! std::isfinite (level))
        return false;

    const auto start = points[segment].y;
    const auto span = points[segment + 1].y - start;

    // A flat segment has no bend that could pass through another level.
    if (! (std::abs (span) > 0.0f))
        return false;

    // The bend law at the middle of the segment, t = 0.5, solved for the bend: 0.5^(1 + 3b) = r
    // above the middle of the span, 1 - 0.5^(1 - 3b) = r below it.
    const auto r = juce::jlimit (0.02f, 0.98f, (level - start) / span);
    const auto lnHalf = std::log (0.5f);
    const auto a = r <= 0.5f ? std::log (r) / lnHalf - 1.0f
                             : 1.0f - std::log (1.0f - r) / lnHalf;

    points[segment].bend = juce::jlimit (-1.0f, 1.0f, a / 3.0f);
    return true;
}

bool DunmoCurve::addPointAt (float phase)
{
    if ((int) points.size() >= maxEditablePoints || ! std::isfinite (phase))
        return false;

    const auto x = juce::jlimit (0.0f, 1.0f, phase);
    points.push_back ({ x, evaluate (x), 0.0f });
    sanitise();
    return true;
}

bool DunmoCurve::deleteInteriorPoint (size_t index)
{
    if (index == 0 || index + 1 >= points.size())
        return false;

    points.erase (points.begin() + (std::ptrdiff_t) index);
    return true;
}

std::unique_ptr<juce::XmlElement> DunmoCurve::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("CURVE");

    for (const auto& p : points)
    {
        auto* child = element->createNewChildElement ("P");
        child->setAttribute ("x", (double) p.x);
        child->setAttribute ("y", (double) p.y);
        child->setAttribute ("b", (double) p.bend);

        // Written only when they differ from the defaults, so that a curve without shapes saves
        // the same bytes as before shapes existed, and an earlier release reading a shaped one
        // plays those segments as bent lines.
        if (p.shape != DunmoSegmentShape::curve)
            child->setAttribute ("shape", segmentShapeName (p.shape));

        if (p.count != 1)
            child->setAttribute ("count", p.count);
    }

    return element;
}

DunmoCurve DunmoCurve::fromXml (const juce::XmlElement& element)
{
    DunmoCurve c;
    c.points.clear();

    for (auto* child : element.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("P"))
            continue;

        // A count is read as a number and limited before it becomes an int, so that a huge or
        // non-finite one clamps rather than overflows.
        const auto count = child->getDoubleAttribute ("count", 1.0);

        c.points.push_back ({ (float) child->getDoubleAttribute ("x", 0.0),
                              (float) child->getDoubleAttribute ("y", 1.0),
                              (float) child->getDoubleAttribute ("b", 0.0),
                              segmentShapeFromName (child->getStringAttribute ("shape")),
                              std::isfinite (count) ? (int) std::lround (juce::jlimit ((double) minSegmentCount, (double) maxSegmentCount, count)) : 1 });
    }

    c.sanitise();
    return c;
}
