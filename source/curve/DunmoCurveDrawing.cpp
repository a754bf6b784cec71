#include "DunmoCurveDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
using Point = DunmoCurve::Point;
using Result = DunmoCurveDrawing::Result;
using Refusal = DunmoCurveDrawing::Refusal;
using Spot = DunmoCurveDrawing::Spot;

// How close two points may come on a curve: its sanitise keeps them this far apart.
constexpr float minimumGap = 0.004f;
// How far off the curve a drawn line or stroke may start or end and still join it without a step:
// a percent of the height, about a pixel or two of the plot.
constexpr float joinTolerance = 0.01f;

float unitPhase (float phase)
{
    return std::isfinite (phase) ? juce::jlimit (0.0f, 1.0f, phase) : 0.0f;
}

// A level that is not a number reads as no ducking, the curve's own default.
float unitLevel (float level)
{
    return std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 1.0f;
}

Result finished (std::vector<Point> points)
{
    if ((int) points.size() > DunmoCurve::maxEditablePoints)
        return { std::nullopt, Refusal::tooManyPoints };

    DunmoCurve result (std::move (points));
    const auto built = result.points.size();
    result.sanitise();

    // Stamps in narrow cells can crowd points closer than a curve keeps them.
    if (result.points.size() != built)
        return { std::nullopt, Refusal::pointsWouldMeet };

    return { std::move (result), Refusal::none };
}

// The curve's points with the span that `middle` covers replaced by it. Points within the minimum
// gap of the span go with it, and a span that reaches within the gap of an end takes that end's
// place, so that sanitise never has to move a point.
std::vector<Point> spliced (const std::vector<Point>& points, std::vector<Point> middle)
{
    if (middle.front().x < minimumGap)
        middle.front().x = 0.0f;
    if (middle.back().x > 1.0f - minimumGap)
        middle.back().x = 1.0f;

    const auto from = middle.front().x;
    const auto to = middle.back().x;
    std::vector<Point> result;

    for (const auto& p : points)
        if (p.x <= from - minimumGap)
            result.push_back (p);

    result.insert (result.end(), middle.begin(), middle.end());

    for (const auto& p : points)
        if (p.x >= to + minimumGap)
            result.push_back (p);

    return result;
}

// As spliced, with the curve outside the span kept as it was: where the span starts off the curve
// (by more than `join`), the curve holds the level it has the minimum gap before the span for that
// gap, and steps onto the span at its first phase; where it ends off the curve, the span holds its
// last level for the gap and the curve's segment goes on from there. The span itself is exactly as
// given. Within `join` the span's end levels become the curve's, so a line drawn from a spot on the
// curve starts on it without a step.
std::vector<Point> replacedSpan (const std::vector<Point>& points, std::vector<Point> middle, float join)
{
    const DunmoCurve old (points);
    const auto from = middle.front().x;
    const auto to = middle.back().x;

    if (from >= minimumGap)
    {
        if (std::abs (old.evaluate (from) - middle.front().y) <= join)
            middle.front().y = old.evaluate (from);
        else if (from >= 2.0f * minimumGap)
            middle.insert (middle.begin(), { from - minimumGap, old.evaluate (from - minimumGap), 0.0f, DunmoSegmentShape::hold, 1 });
    }

    if (to <= 1.0f - minimumGap)
    {
        // The segment that goes on past the span: the one starting at a point on `to`, or the one
        // `to` falls inside.
        size_t segment = 0;
        while (segment + 2 < points.size() && points[segment + 1].x <= to + minimumGap * 0.5f)
            ++segment;

        auto after = points[segment];
        const auto onPoint = std::abs (after.x - to) < minimumGap * 0.5f;
        after.x = to;
        after.y = onPoint ? after.y : old.evaluate (to);

        if (std::abs (after.y - middle.back().y) <= join)
        {
            middle.back() = after;
        }
        else if (to + minimumGap <= 1.0f - minimumGap)
        {
            middle.back().shape = DunmoSegmentShape::hold;
            after.x = to + minimumGap;
            after.y = onPoint ? after.y : old.evaluate (after.x);
            middle.push_back (after);
        }
    }

    return spliced (points, std::move (middle));
}

//==============================================================================
// Samples of a level by phase, strictly rising in phase.
struct Samples
{
    std::vector<float> x, y;

    float levelOn (size_t i, size_t j, float bend, size_t k) const
    {
        const auto t = (x[k] - x[i]) / (x[j] - x[i]);
        return y[i] + (y[j] - y[i]) * segmentFraction (DunmoSegmentShape::curve, bend, 1, t);
    }

    // The largest distance between the samples after i and before j and the segment from i to j.
    size_t worstBetween (size_t i, size_t j, float bend, float& error) const
    {
        error = 0.0f;
        auto worst = i;

        for (auto k = i + 1; k < j; ++k)
        {
            const auto e = std::abs (y[k] - levelOn (i, j, bend, k));
            if (e > error)
            {
                error = e;
                worst = k;
            }
        }

        return worst;
    }

    float errorBetween (size_t i, size_t j, float bend) const
    {
        float error = 0.0f;
        worstBetween (i, j, bend, error);
        return error;
    }
};

struct Polyline
{
    std::vector<size_t> at;
    std::vector<float> bends;
};

// As few straight segments as stay within `tolerance` of every sample: split where the error is
// worst (Douglas-Peucker), then drop each point the line past it makes redundant. Points are
// samples at least the minimum gap apart; the samples between are checked all the same.
Polyline straightLines (const Samples& s, float tolerance)
{
    const auto n = s.x.size();
    std::vector<bool> keep (n, false);
    keep[0] = keep[n - 1] = true;
    std::vector<std::pair<size_t, size_t>> spans { { 0, n - 1 } };

    while (! spans.empty())
    {
        // Plain copies, not a structured binding: a lambda below captures them.
        const auto i = spans.back().first;
        const auto j = spans.back().second;
        spans.pop_back();

        float error = 0.0f;
        const auto worst = s.worstBetween (i, j, 0.0f, error);

        if (error <= tolerance)
            continue;

        // The nearest sample to the worst one that may become a point, the minimum gap from both
        // ends of the span; a span too short for one stays as it is (a jump steeper than the gap
        // allows).
        auto fits = [&] (size_t k)
        { return s.x[k] - s.x[i] >= minimumGap && s.x[j] - s.x[k] >= minimumGap; };
        size_t split = 0;
        for (size_t d = 0; split == 0 && (worst > i + d || worst + d < j); ++d)
        {
            if (worst + d < j && fits (worst + d))
                split = worst + d;
            else if (worst > i + d && fits (worst - d))
                split = worst - d;
        }

        if (split == 0)
            continue;

        keep[split] = true;
        spans.push_back ({ i, split });
        spans.push_back ({ split, j });
    }

    Polyline line;
    for (size_t k = 0; k < n; ++k)
        if (keep[k])
            line.at.push_back (k);

    for (size_t m = 1; m + 1 < line.at.size();)
    {
        if (s.errorBetween (line.at[m - 1], line.at[m + 1], 0.0f) <= tolerance)
            line.at.erase (line.at.begin() + (std::ptrdiff_t) m);
        else
            ++m;
    }

    line.bends.assign (line.at.size(), 0.0f);
    return line;
}

// The bend of the curve shape from sample i to j that comes closest to the samples between.
float bestBend (const Samples& s, size_t i, size_t j, float& error)
{
    auto best = 0.0f;
    error = s.errorBetween (i, j, 0.0f);

    if (std::abs (s.y[j] - s.y[i]) < 1.0e-6f)
        return best;

    auto search = [&] (float from, float step, int steps)
    {
        for (int k = 0; k <= steps; ++k)
        {
            const auto bend = juce::jlimit (-1.0f, 1.0f, from + step * (float) k);
            const auto e = s.errorBetween (i, j, bend);
            if (e < error)
            {
                error = e;
                best = bend;
            }
        }
    };

    search (-1.0f, 0.05f, 40);
    search (best - 0.05f, 0.005f, 20);
    return best;
}

// Merges neighbouring segments into one bent one wherever that stays within `tolerance`.
void mergeWithBends (const Samples& s, Polyline& line, float tolerance)
{
    for (auto merged = true; merged;)
    {
        merged = false;

        for (size_t m = 1; m + 1 < line.at.size();)
        {
            float error = 0.0f;
            const auto bend = bestBend (s, line.at[m - 1], line.at[m + 1], error);

            if (error <= tolerance)
            {
                line.at.erase (line.at.begin() + (std::ptrdiff_t) m);
                line.bends.erase (line.bends.begin() + (std::ptrdiff_t) m);
                line.bends[m - 1] = bend;
                merged = true;
            }
            else
            {
                ++m;
            }
        }
    }
}

std::vector<Point> pointsOf (const Samples& s, const Polyline& line)
{
    std::vector<Point> points;
    for (size_t k = 0; k < line.at.size(); ++k)
        points.push_back ({ s.x[line.at[k]], s.y[line.at[k]], line.bends[k] });
    return points;
}

//==============================================================================
// The largest distance between the contour's samples and a curve; the last sample, at phase 1, is
// the next cycle's start, which the curve plays at its point at 0.
float contourError (const Samples& s, const std::vector<Point>& points)
{
    const DunmoCurve curve (points);
    auto error = 0.0f;
    for (size_t k = 0; k + 1 < s.x.size(); ++k)
        error = std::max (error, std::abs (s.y[k] - curve.evaluate (s.x[k])));
    return error;
}

// The levels the contour passes through between the samples around a phase.
std::pair<float, float> levelsAround (const Samples& s, float phase)
{
    const auto last = s.x.size() - 1;
    const auto position = juce::jlimit (0.0f, (float) last, phase * (float) last);
    const auto k = std::min ((size_t) position, last - 1);
    return std::minmax (s.y[k], s.y[k + 1]);
}

// The largest difference between the contour and itself `shift` of a cycle later, over the
// samples before the last (the next cycle's start). Each stretch between two samples is compared
// with the stretch around the shifted phase, and two that pass through a common level do not
// differ: a steep edge or a jump sampled at another offset in one cell than in the next, whose
// lowest level one cell's samples catch and the next one's miss, still matches.
float shiftedDifference (const Samples& s, float shift)
{
    const auto lastInside = s.x[s.x.size() - 2];
    auto difference = 0.0f;

    for (size_t k = 0; k + 2 < s.x.size() && s.x[k] + shift <= lastInside; ++k)
    {
        const auto [lo, hi] = std::minmax (s.y[k], s.y[k + 1]);
        const auto [otherLo, otherHi] = levelsAround (s, s.x[k] + shift);
        difference = std::max ({ difference, otherLo - hi, lo - otherHi });
    }

    return difference;
}

// How many times the contour repeats its first 1/n of a cycle (2..64), or 0 when it does not. A
// repeat is a cell that comes back a cell later, while half a cell later it differs: without the
// second test, any smooth contour would seem to repeat in cells small enough.
int repeatsOf (const Samples& s, float tolerance)
{
    if (s.x.size() < 8)
        return 0;

    const auto [low, high] = std::minmax_element (s.y.begin(), s.y.end() - 1);
    const auto range = *high - *low;

    if (range <= 4.0f * tolerance)
        return 0;

    std::array<float, maxSegmentCount + 1> errors {};
    auto smallest = std::numeric_limits<float>::max();

    for (int n = 2; n <= maxSegmentCount; ++n)
    {
        errors[(size_t) n] = shiftedDifference (s, 1.0f / (float) n);
        smallest = std::min (smallest, errors[(size_t) n]);
    }

    // The finest period that repeats nearly as well as the best one: a pattern of sixteen also
    // repeats every eighth of the cycle, but not every thirty-second.
    const auto allowed = std::min (std::max (tolerance, 2.0f * smallest), 0.25f * range);
    for (int n = maxSegmentCount; n >= 2; --n)
    {
        const auto error = errors[(size_t) n];
        if (error <= allowed && shiftedDifference (s, 0.5f / (float) n) >= std::max (4.0f * error, 0.25f * range))
            return n;
    }

    return 0;
}

// A pulse of `repeats` cells over the whole cycle, each low at its start: the duty and the two
// levels that come closest.
std::vector<Point> pulseFit (const Samples& s, int repeats)
{
    std::vector<Point> best;
    auto bestError = std::numeric_limits<float>::max();

    for (int k = 0; k <= 40; ++k)
    {
        const auto bend = -1.0f + 0.05f * (float) k;
        float lo[2] = { 2.0f, 2.0f }, hi[2] = { -1.0f, -1.0f };

        for (size_t i = 0; i + 1 < s.x.size(); ++i)
        {
            const auto up = segmentFraction (DunmoSegmentShape::pulse, bend, repeats, s.x[i]) > 0.5f ? 1 : 0;
            lo[up] = std::min (lo[up], s.y[i]);
            hi[up] = std::max (hi[up], s.y[i]);
        }

        if (hi[0] < 0.0f || hi[1] < 0.0f)
            continue;

        const auto error = std::max (hi[0] - lo[0], hi[1] - lo[1]) * 0.5f;
        if (error < bestError)
        {
            bestError = error;
            best = { { 0.0f, (lo[0] + hi[0]) * 0.5f, bend, DunmoSegmentShape::pulse, repeats },
                     { 1.0f, (lo[1] + hi[1]) * 0.5f, 0.0f } };
        }
    }

    return best;
}

// A raised cosine dipping at the start of each of `repeats` cells: a sine segment that rises
// `repeats` times and a single half wave back down to the cycle's start.
std::vector<Point> sineFit (const Samples& s, int repeats)
{
    const auto [low, high] = std::minmax_element (s.y.begin(), s.y.end() - 1);
    const auto lastPeak = 1.0f - 0.5f / (float) repeats;
    return { { 0.0f, *low, 0.0f, DunmoSegmentShape::sine, repeats },
             { lastPeak, *high, 0.0f, DunmoSegmentShape::sine, 1 },
             { 1.0f, *low, 0.0f } };
}

DunmoCurve flatCurve (float level)
{
    return DunmoCurve ({ { 0.0f, level, 0.0f }, { 1.0f, level, 0.0f } });
}

//==============================================================================
// A stamp's points in one piece of the cycle from `from` to `to`, its 0 raised to `floor`.
std::vector<Point> stampedPiece (const std::vector<Point>& stamp, float from, float to, float floor, int countScale)
{
    std::vector<Point> piece;
    for (auto p : stamp)
    {
        p.x = from + (to - from) * p.x;
        p.y = floor + (1.0f - floor) * p.y;
        p.count = juce::jlimit (minSegmentCount, maxSegmentCount, p.count * countScale);
        piece.push_back (p);
    }
    return piece;
}

// Where one piece ends and the next begins at the same phase: one point when their levels agree,
// else the first piece's end holds its level for the minimum gap and the next piece starts there.
void appendPiece (std::vector<Point>& points, std::vector<Point> piece)
{
    if (! points.empty())
    {
        auto& end = points.back();

        if (std::abs (end.y - piece.front().y) < 1.0e-6f)
        {
            points.pop_back();
        }
        else
        {
            end.shape = DunmoSegmentShape::hold;
            piece.front().x = end.x + minimumGap;
        }
    }

    points.insert (points.end(), piece.begin(), piece.end());
}
} // namespace

//==============================================================================
DunmoCurveDrawing::Result DunmoCurveDrawing::withLine (const DunmoCurve& curve, Spot from, Spot to)
{
    from = { unitPhase (from.phase), unitLevel (from.level) };
    to = { unitPhase (to.phase), unitLevel (to.level) };

    if (to.phase < from.phase)
        std::swap (from, to);

    // Too short to be a segment: a click, or a drag straight up or down.
    if (to.phase - from.phase < minimumGap)
        return { curve, Refusal::none };

    return finished (replacedSpan (curve.points, { { from.phase, from.level, 0.0f }, { to.phase, to.level, 0.0f } }, joinTolerance));
}

DunmoCurveDrawing::Result DunmoCurveDrawing::withStroke (const DunmoCurve& curve, const std::vector<Spot>& stroke,
                                                         float tolerance)
{
    // The stroke as a level by phase. Where the mouse went back over phases it had drawn, the last
    // pass is what counts, as a pencil redraws over its own line.
    std::map<float, float> drawn;
    auto previous = -1.0f;

    for (const auto& spot : stroke)
    {
        if (! std::isfinite (spot.phase) || ! std::isfinite (spot.level))
            continue;

        const auto phase = unitPhase (spot.phase);

        if (previous >= 0.0f && std::abs (phase - previous) > 0.0f)
            drawn.erase (drawn.upper_bound (std::min (phase, previous)), drawn.lower_bound (std::max (phase, previous)));

        drawn[phase] = unitLevel (spot.level);
        previous = phase;
    }

    if (drawn.size() < 2 || drawn.rbegin()->first - drawn.begin()->first < minimumGap)
        return { curve, Refusal::none };

    Samples s;
    for (const auto& [phase, level] : drawn)
    {
        s.x.push_back (phase);
        s.y.push_back (level);
    }

    const auto allowed = std::isfinite (tolerance) ? std::max (tolerance, 0.0f) : defaultTolerance;
    return finished (replacedSpan (curve.points, pointsOf (s, straightLines (s, allowed)), joinTolerance));
}

DunmoCurveDrawing::Result DunmoCurveDrawing::fromContour (const std::vector<float>& levels, float tolerance)
{
    if (levels.empty())
        return { flatCurve (1.0f), Refusal::none };

    if (levels.size() == 1)
        return { flatCurve (unitLevel (levels.front())), Refusal::none };

    Samples s;
    const auto last = (float) (levels.size() - 1);
    for (size_t k = 0; k < levels.size(); ++k)
    {
        s.x.push_back ((float) k / last);
        s.y.push_back (unitLevel (levels[k]));
    }

    // The last level is the next cycle's start, where the curve plays its point at 0; the end
    // point takes the level the cycle runs towards instead, so that a cycle that ends high before
    // a dip at its start is not fitted with a fall it never plays.
    const auto n = s.y.size();
    if (n >= 3)
        s.y[n - 1] = unitLevel (2.0f * s.y[n - 2] - s.y[n - 3]);

    const auto wanted = std::isfinite (tolerance) ? std::max (tolerance, 1.0e-4f) : defaultTolerance;
    const auto repeats = repeatsOf (s, wanted);

    // A contour that no curve of the editor's size holds within the tolerance is fitted within a
    // looser one, a quarter looser at each step, rather than refused: a capture always yields a
    // curve. From a tolerance of a whole level up, the straight line between the ends fits, so
    // the steps end there at the latest.
    for (auto allowed = wanted;; allowed *= 1.25f)
    {
        std::vector<Point> best;

        auto line = straightLines (s, allowed);
        // Bending can merge about every other segment; past that the lines are hopeless here.
        if ((int) line.at.size() <= 3 * DunmoCurve::maxEditablePoints)
        {
            mergeWithBends (s, line, allowed);
            if ((int) line.at.size() <= DunmoCurve::maxEditablePoints)
                best = pointsOf (s, line);
        }

        // A pattern that repeats becomes one segment with a count, where a shape holds it.
        if (repeats > 0)
        {
            for (auto candidate : { pulseFit (s, repeats), sineFit (s, repeats) })
                if (! candidate.empty() && contourError (s, candidate) <= allowed && (best.empty() || candidate.size() < best.size()))
                    best = candidate;
        }

        if (! best.empty())
            return finished (std::move (best));

        if (allowed >= 1.0f)
            return finished ({ { 0.0f, s.y.front(), 0.0f }, { 1.0f, s.y.back(), 0.0f } });
    }
}

DunmoCurveDrawing::Result DunmoCurveDrawing::withStamps (const DunmoCurve& curve, const DunmoCurve& stamp, int divisions,
                                                         const std::map<int, float>& cellFloors, float tension)
{
    divisions = juce::jlimit (1, maxSegmentCount, divisions);
    tension = std::isfinite (tension) ? juce::jlimit (-1.0f, 1.0f, tension) : 0.0f;

    auto shape = stamp;
    shape.sanitise();

    for (auto& p : shape.points)
        if (p.shape == DunmoSegmentShape::curve || p.shape == DunmoSegmentShape::sCurve)
            p.bend = juce::jlimit (-1.0f, 1.0f, p.bend + tension);

    // A stamp that is one pulse or sine segment repeats itself: a run of cells with one floor is
    // that segment once, with the count of all of them. Stairs climb once per stamp, so their
    // copies stay copies.
    const auto& first = shape.points.front();
    const auto repeating = shape.points.size() == 2 && (first.shape == DunmoSegmentShape::pulse || first.shape == DunmoSegmentShape::sine);

    auto points = curve.points;
    std::vector<Point> run;
    auto runEnd = -1;
    auto runFloor = -1.0f;
    auto runCells = 0;
    auto runStart = 0;

    auto closePiece = [&]
    {
        if (runCells > 0)
            appendPiece (run, stampedPiece (shape.points, (float) runStart / (float) divisions,
                                            (float) (runStart + runCells) / (float) divisions, runFloor, runCells));
        runCells = 0;
    };

    auto closeRun = [&]
    {
        closePiece();
        if (! run.empty())
            points = replacedSpan (points, std::move (run), 1.0e-6f);
        run.clear();
    };

    for (const auto& [cell, floorLevel] : cellFloors)
    {
        if (cell < 0 || cell >= divisions)
            continue;

        const auto floor = unitLevel (floorLevel);

        if (cell != runEnd + 1)
            closeRun();

        const auto joins = repeating && runCells > 0 && floor == runFloor && first.count * (runCells + 1) <= maxSegmentCount;

        if (! joins)
        {
            closePiece();
            runStart = cell;
            runFloor = floor;
        }

        ++runCells;
        if (! repeating)
            closePiece();

        runEnd = cell;
    }

    closeRun();
    return finished (std::move (points));
}
