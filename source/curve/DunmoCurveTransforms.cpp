#include "DunmoCurveTransforms.h"

#include <cmath>

namespace
{
using Point = DunmoCurve::Point;
using Refusal = DunmoCurveTransforms::Refusal;

constexpr float samePhase = 1.0e-6f;
constexpr int maxGridDivisions = 256;

int gridOf (int divisions)
{
    return juce::jlimit (1, maxGridDivisions, divisions);
}

bool isSelected (const DunmoCurveTransforms::Selection& selection, size_t index)
{
    return ! selection.has_value() || selection->count ((int) index) > 0;
}

DunmoCurveTransforms::Result refused (Refusal refusal)
{
    return { std::nullopt, refusal };
}

// The built points as a curve, refused when they pass the limit or when sanitising would have to
// drop some (points crowded together): nothing is ever half applied.
DunmoCurveTransforms::Result finished (std::vector<Point> points)
{
    if ((int) points.size() > DunmoCurveTransforms::maxPoints)
        return refused (Refusal::tooManyPoints);

    DunmoCurve result (std::move (points));
    const auto built = result.points.size();
    result.sanitise();

    if (result.points.size() != built)
        return refused (Refusal::pointsWouldMeet);

    return { std::move (result), Refusal::none };
}

// The point that ends a cycle or a copy of it: its shape, bend and count are never played.
Point endPoint (float x, float y)
{
    return { x, y, 0.0f };
}

// Where the end of one cycle (level `endLevel`) meets the start of the next (`start`) at phase x:
// one point when the levels agree, else a hold that jumps to the start a minimum gap later
// (sanitise moves the second point on from the shared phase).
void appendJoin (std::vector<Point>& points, float x, float endLevel, Point start)
{
    if (endLevel != start.y)
        points.push_back ({ x, endLevel, 0.0f, DunmoSegmentShape::hold, 1 });

    start.x = x;
    points.push_back (start);
}

// The repeats of a split repeating shape, shared out by length; other shapes keep their count.
int shareOfCount (const Point& point, float fraction)
{
    if (! segmentShapeUsesCount (point.shape))
        return point.count;

    return juce::jlimit (minSegmentCount, maxSegmentCount, (int) std::lround ((float) point.count * fraction));
}

DunmoSegmentShape checkedShape (DunmoSegmentShape shape)
{
    return isKnownSegmentShape (shape) ? shape : DunmoSegmentShape::curve;
}
} // namespace

DunmoCurveTransforms::Result DunmoCurveTransforms::shifted (const DunmoCurve& curve, int gridDivisions, int steps)
{
    const auto grid = gridOf (gridDivisions);
    const auto wholeSteps = ((steps % grid) + grid) % grid;
    const auto& p = curve.points;
    const auto n = p.size();

    if (wholeSteps == 0 || n < 2)
        return finished (p);

    // The new cycle starts at phase `cut` of the old one; old phase x moves to x + offset.
    const auto offset = (float) wholeSteps / (float) grid;
    const auto cut = 1.0f - offset;

    size_t segment = 0;
    while (segment + 2 < n && cut > p[segment + 1].x + samePhase)
        ++segment;

    std::vector<Point> out;
    out.reserve (n + 2);

    Point tail;
    size_t firstAfterCut;

    if (std::abs (p[segment + 1].x - cut) <= samePhase)
    {
        // The cut lands on a point: it starts the new cycle and its level ends it.
        firstAfterCut = segment + 2;
        out.push_back (p[segment + 1]);
        out.back().x = 0.0f;
        tail = endPoint (1.0f, p[segment + 1].y);
    }
    else
    {
        const auto& a = p[segment];
        const auto& b = p[segment + 1];
        const auto t = (cut - a.x) / (b.x - a.x);
        const auto level = curve.evaluate (cut);

        firstAfterCut = segment + 1;
        auto head = a;
        head.x = 0.0f;
        head.y = level;
        head.count = shareOfCount (a, 1.0f - t);
        out.push_back (head);
        tail = endPoint (1.0f, level);
    }

    for (auto i = firstAfterCut; i + 1 < n; ++i)
    {
        out.push_back (p[i]);
        out.back().x = p[i].x - cut;
    }

    appendJoin (out, offset, p.back().y, p.front());

    for (size_t i = 1; i <= segment; ++i)
    {
        out.push_back (p[i]);
        out.back().x = p[i].x + offset;
    }

    // The segment the cut split keeps its first part, up to the new end.
    if (firstAfterCut == segment + 1)
    {
        auto& piece = out.back();
        const auto t = (cut - p[segment].x) / (p[segment + 1].x - p[segment].x);
        piece.count = shareOfCount (p[segment], t);
    }

    out.push_back (tail);
    return finished (std::move (out));
}

DunmoCurve DunmoCurveTransforms::inverted (const DunmoCurve& curve, const Selection& selection)
{
    auto result = curve;

    for (size_t i = 0; i < result.points.size(); ++i)
        if (isSelected (selection, i))
            result.points[i].y = 1.0f - result.points[i].y;

    result.sanitise();
    return result;
}

DunmoCurve DunmoCurveTransforms::reversed (const DunmoCurve& curve)
{
    const auto& p = curve.points;
    const auto n = p.size();

    if (n < 2)
        return curve;

    auto mirrored = [] (Point point, float x, float y)
    {
        point.x = x;
        point.y = y;
        point.shape = checkedShape (point.shape);

        if (point.shape == DunmoSegmentShape::curve || point.shape == DunmoSegmentShape::pulse)
            point.bend = -point.bend;

        return point;
    };

    std::vector<Point> out;
    out.reserve (n);

    // Segment j of the result is segment n - 2 - j of the curve read backwards; the unplayed
    // attributes of the last point stay with the last point, so reversing twice gives the curve back.
    for (size_t j = 0; j + 1 < n; ++j)
        out.push_back (mirrored (p[n - 2 - j], 1.0f - p[n - 1 - j].x, p[n - 1 - j].y));

    out.push_back (mirrored (p[n - 1], 1.0f - p[0].x, p[0].y));

    DunmoCurve result (std::move (out));
    result.sanitise();
    return result;
}

DunmoCurveTransforms::Result DunmoCurveTransforms::doubled (const DunmoCurve& curve)
{
    const auto& p = curve.points;
    const auto n = p.size();

    if (n < 2)
        return finished (p);

    std::vector<Point> out;
    out.reserve (2 * n);

    for (size_t i = 0; i + 1 < n; ++i)
    {
        out.push_back (p[i]);
        out.back().x = 0.5f * p[i].x;
    }

    appendJoin (out, 0.5f, p.back().y, p.front());

    for (size_t i = 1; i < n; ++i)
    {
        out.push_back (p[i]);
        out.back().x = 0.5f + 0.5f * p[i].x;
    }

    return finished (std::move (out));
}

DunmoCurve DunmoCurveTransforms::randomised (const DunmoCurve& curve, int gridDivisions, float amount, juce::int64 seed,
                                             const Selection& selection)
{
    const auto grid = gridOf (gridDivisions);
    amount = std::isfinite (amount) ? juce::jlimit (0.0f, 1.0f, amount) : 0.0f;

    // Every cell draws its offset, selected or not, so a cell's offset depends on the seed alone.
    juce::Random random (seed);
    std::vector<float> offsets ((size_t) grid);
    for (auto& offset : offsets)
        offset = amount * (2.0f * random.nextFloat() - 1.0f);

    auto result = curve;

    for (size_t i = 0; i < result.points.size(); ++i)
    {
        if (! isSelected (selection, i))
            continue;

        auto& point = result.points[i];
        const auto cell = juce::jlimit (0, grid - 1, (int) (point.x * (float) grid));
        point.y = juce::jlimit (0.0f, 1.0f, point.y + offsets[(size_t) cell]);
    }

    result.sanitise();
    return result;
}

DunmoCurveTransforms::Result DunmoCurveTransforms::quantised (const DunmoCurve& curve, int gridDivisions, const Selection& selection)
{
    const auto grid = gridOf (gridDivisions);
    auto points = curve.points;

    for (size_t i = 1; i + 1 < points.size(); ++i)
        if (isSelected (selection, i))
            points[i].x = std::round (points[i].x * (float) grid) / (float) grid;

    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].x <= points[i - 1].x)
            return refused (Refusal::pointsWouldMeet);

    return finished (std::move (points));
}
