/*
 * Edits the selected points of a curve, given as indices into curve.points, and returns a new
 * curve. Most functions first drop indices outside the curve through clipped. Phase changes (move,
 * time scale) ask limitedStep for the largest step that keeps the ends at 0 and 1, the order and
 * the minimum gap, and stepped applies it. Level changes go through withLevels, which clamps each
 * level to 0..1. Copy and paste carry a Fragment: the chosen points shifted to start at phase 0,
 * plus its length. toText and fragmentFromText stretch it to a 0..1 curve with a length attribute
 * and back.
 */
#include "DunmoCurveSelection.h"

#include "DunmoCurveText.h"
#include "DunmoXmlReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Indices = DunmoCurveSelection::Indices;
constexpr float gap = DunmoCurveSelection::minimumGap;
constexpr float infinity = std::numeric_limits<float>::infinity();

bool isSelected (const Indices& selection, size_t index)
{
    return selection.count ((int) index) > 0;
}

// Moves and time scales both move each selected point by one step t times a coefficient of its own
// (1 for a move; the distance from the anchor for a scale). This is t limited to what keeps the
// ends, the order and the gaps: each rule bounds t linearly, and t = 0 keeps them all.
float limitedStep (const DunmoCurve& curve, const Indices& selection, const std::vector<float>& coefficient, float t)
{
    // lo and hi start unbounded and each rule narrows them; with nothing selected they stay
    // infinite and t comes back as asked.
    auto lo = -infinity, hi = infinity;
    const auto& points = curve.points;
    const auto n = points.size();

    // coefficient * t must lie in [roomBelow, roomAbove].
    const auto bound = [&] (float c, float roomBelow, float roomAbove)
    {
        // Dividing by a negative coefficient flips the inequality, so the room above becomes the
        // lower bound. Example: c = -0.5, roomBelow = -0.1, roomAbove = 0.2 gives t in [-0.4,
        // 0.2]. A zero coefficient adds no bound.
        if (c > 0.0f)
        {
            lo = std::max (lo, roomBelow / c);
            hi = std::min (hi, roomAbove / c);
        }
        else if (c < 0.0f)
        {
            lo = std::max (lo, roomAbove / c);
            hi = std::min (hi, roomBelow / c);
        }
    };

    for (const auto index : selection)
    {
        const auto i = (size_t) index;
        const auto x = points[i].x;

        // An end's phase may not change, so its coefficient times t must be 0. In a move
        // (coefficient 1) this pins t to 0 and freezes the whole group.
        if (i == 0 || i + 1 == n)
            bound (coefficient[i], 0.0f, 0.0f);

        if (i > 0)
        {
            // With both neighbours selected only their relative step (c_i - c_{i-1}) t changes the
            // spacing, and it may shrink only down to the gap; a spacing s with relative
            // coefficient 1 allows t >= gap - s.
            if (isSelected (selection, i - 1))
                bound (coefficient[i] - coefficient[i - 1], gap - (x - points[i - 1].x), infinity);
            else
                bound (coefficient[i], points[i - 1].x + gap - x, infinity);
        }

        // A selected right neighbour needs no bound here: it is checked as a left pair when the
        // loop reaches it.
        if (i + 1 < n && ! isSelected (selection, i + 1))
            bound (coefficient[i], -infinity, points[i + 1].x - gap - x);
    }

    // A curve whose points already sit at the minimum gap may miss it by a rounding error; staying
    // put is always allowed.
    return juce::jlimit (std::min (lo, 0.0f), std::max (hi, 0.0f), t);
}

// Adds t times each selected point's coefficient to its phase. t comes from limitedStep, so order
// and gaps hold, and sanitise runs on the result after the ends are reset.
DunmoCurve stepped (const DunmoCurve& curve, const Indices& selection, const std::vector<float>& coefficient, float t)
{
    auto result = curve;
    for (const auto index : selection)
        result.points[(size_t) index].x += t * coefficient[(size_t) index];

    // The two ends are exact whatever the rounding did.
    result.points.front().x = 0.0f;
    result.points.back().x = 1.0f;
    result.sanitise();
    return result;
}

// Only levels change, so the order and gaps of the phases are as they were.
template <typename Function>
DunmoCurve withLevels (const DunmoCurve& curve, const Indices& selection, Function newLevel)
{
    auto result = curve;
    for (const auto index : DunmoCurveSelection::clipped (curve, selection))
    {
        auto& p = result.points[(size_t) index];
        p.y = juce::jlimit (0.0f, 1.0f, newLevel (p));
    }
    return result;
}
} // namespace

Indices DunmoCurveSelection::clipped (const DunmoCurve& curve, const Indices& selection)
{
    Indices result;
    for (const auto index : selection)
        if (index >= 0 && (size_t) index < curve.points.size())
            result.insert (index);
    return result;
}

Indices DunmoCurveSelection::all (const DunmoCurve& curve)
{
    Indices result;
    for (size_t i = 0; i < curve.points.size(); ++i)
        result.insert ((int) i);
    return result;
}

// Both edges of the box count as inside; a box with left > right or bottom > top selects nothing.
Indices DunmoCurveSelection::inside (const DunmoCurve& curve, const Box& box)
{
    Indices result;
    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        const auto& p = curve.points[i];
        if (p.x >= box.left && p.x <= box.right && p.y >= box.bottom && p.y <= box.top)
            result.insert ((int) i);
    }
    return result;
}

std::optional<DunmoCurveSelection::Box> DunmoCurveSelection::bounds (const DunmoCurve& curve, const Indices& selection)
{
    const auto chosen = clipped (curve, selection);
    if (chosen.empty())
        return std::nullopt;

    // The starting box is inverted, so the first chosen point's phase and level replace all four
    // edges.
    auto left = 1.0f, right = 0.0f, bottom = 1.0f, top = 0.0f;
    for (const auto index : chosen)
    {
        const auto& p = curve.points[(size_t) index];
        left = std::min (left, p.x);
        right = std::max (right, p.x);
        bottom = std::min (bottom, p.y);
        top = std::max (top, p.y);
    }

    return Box { left, right, bottom, top };
}

DunmoCurve DunmoCurveSelection::moved (const DunmoCurve& curve, const Indices& selection, float phaseOffset, float levelOffset)
{
    const auto chosen = clipped (curve, selection);
    const auto box = bounds (curve, chosen);
    // An empty selection or a non-finite offset returns the curve unchanged.
    if (! box || ! std::isfinite (phaseOffset) || ! std::isfinite (levelOffset))
        return curve;

    // Every point moves by the same step, so each coefficient is 1 and limitedStep bounds
    // phaseOffset itself.
    const std::vector<float> ones (curve.points.size(), 1.0f);
    auto result = stepped (curve, chosen, ones, limitedStep (curve, chosen, ones, phaseOffset));

    // The level offset is bounded by the group's box, so the group keeps its shape rather than
    // flattening against 0 or 1. Example: bottom 0.2, top 0.9 and levelOffset 0.3 give dy 0.1.
    const auto dy = juce::jlimit (-box->bottom, 1.0f - box->top, levelOffset);
    for (const auto index : chosen)
        result.points[(size_t) index].y = juce::jlimit (0.0f, 1.0f, result.points[(size_t) index].y + dy);

    return result;
}

DunmoCurve DunmoCurveSelection::scaledInTime (const DunmoCurve& curve, const Indices& selection, float anchorPhase, float factor)
{
    const auto chosen = clipped (curve, selection);
    if (chosen.empty() || ! std::isfinite (anchorPhase) || ! std::isfinite (factor))
        return curve;

    // Each coefficient is the point's distance from the anchor, so a point at the anchor stays put
    // and farther ones move proportionally more.
    std::vector<float> distance (curve.points.size(), 0.0f);
    for (size_t i = 0; i < distance.size(); ++i)
        distance[i] = curve.points[i].x - anchorPhase;

    // x + (factor - 1) (x - anchor); a factor below 0 would turn the group over.
    const auto t = std::max (factor, 0.0f) - 1.0f;
    // Example: anchor 0.5 and factor 2 give t = 1, so a point at 0.6 goes to 0.7 unless
    // limitedStep cuts t short. A selected end not at the anchor pins t to 0, and then nothing
    // moves.
    return stepped (curve, chosen, distance, limitedStep (curve, chosen, distance, t));
}

DunmoCurve DunmoCurveSelection::skewed (const DunmoCurve& curve, const Indices& selection, float anchorPhase, float slope)
{
    if (! std::isfinite (anchorPhase) || ! std::isfinite (slope))
        return curve;

    // Tilts the selected levels about the anchor phase. Example: slope 0.5, anchor 0.2 and point
    // (0.6, 0.4) give level 0.6.
    return withLevels (curve, selection, [&] (const DunmoCurve::Point& p)
                       { return p.y + slope * (p.x - anchorPhase); });
}

DunmoCurve DunmoCurveSelection::scaledInLevel (const DunmoCurve& curve, const Indices& selection, float anchorLevel, float factor)
{
    if (! std::isfinite (anchorLevel) || ! std::isfinite (factor))
        return curve;

    // A negative factor counts as 0, collapsing the levels onto the anchor level instead of
    // flipping them over it.
    const auto f = std::max (factor, 0.0f);
    return withLevels (curve, selection, [&] (const DunmoCurve::Point& p)
                       { return anchorLevel + (p.y - anchorLevel) * f; });
}

DunmoCurve DunmoCurveSelection::shaped (const DunmoCurve& curve, const Indices& selection, DunmoSegmentShape shape,
                                        std::optional<int> count)
{
    auto result = curve;
    for (const auto index : clipped (curve, selection))
    {
        // The last point starts no segment, so its shape and count are left alone.
        if ((size_t) index + 1 == curve.points.size())
            continue;

        auto& p = result.points[(size_t) index];
        p.shape = shape;
        // Without a count each segment keeps its own; a given count is clamped to
        // minSegmentCount..maxSegmentCount.
        if (count)
            p.count = juce::jlimit (minSegmentCount, maxSegmentCount, *count);
    }

    result.sanitise();
    return result;
}

DunmoCurve DunmoCurveSelection::deleted (const DunmoCurve& curve, const Indices& selection)
{
    DunmoCurve result (std::vector<DunmoCurve::Point> {});
    const auto n = curve.points.size();

    // The first and last points are always kept whatever is selected; an index outside the curve
    // matches nothing.
    for (size_t i = 0; i < n; ++i)
        if (i == 0 || i + 1 == n || ! isSelected (selection, i))
            result.points.push_back (curve.points[i]);

    return result;
}

//==============================================================================
std::optional<DunmoCurveSelection::Fragment> DunmoCurveSelection::fragmentOf (const DunmoCurve& curve, const Indices& selection)
{
    const auto chosen = clipped (curve, selection);
    if (chosen.empty())
        return std::nullopt;

    Fragment fragment;
    // Example: chosen phases 0.3, 0.45 and 0.5 become 0, 0.15 and 0.2, with length 0.2.
    const auto first = curve.points[(size_t) *chosen.begin()].x;
    for (const auto index : chosen)
    {
        auto p = curve.points[(size_t) index];
        p.x -= first;
        fragment.points.push_back (p);
    }

    fragment.length = fragment.points.back().x;
    return fragment;
}

juce::String DunmoCurveSelection::toText (const Fragment& fragment)
{
    // Written as a curve spanning 0..1 so the curve's own reader accepts it, with the true length
    // as an attribute. A lone point is doubled to make the two a curve needs. A zero length puts
    // every phase at 0 before the ends are set to 0 and 1.
    DunmoCurve stretched (fragment.points);
    if (stretched.points.size() == 1)
        stretched.points.push_back (stretched.points.front());

    for (auto& p : stretched.points)
        p.x = fragment.length > 0.0f ? p.x / fragment.length : 0.0f;

    stretched.points.front().x = 0.0f;
    stretched.points.back().x = 1.0f;

    auto element = stretched.toXml();
    element->setAttribute ("length", (double) fragment.length);
    return element->toString();
}

std::optional<DunmoCurveSelection::Fragment> DunmoCurveSelection::fragmentFromText (const juce::String& text)
{
    // The curve's own checks first: whatever they refuse is no fragment either.
    const auto asCurve = DunmoCurveText::fromText (text);
    if (! asCurve.curve)
        return std::nullopt;

    const auto read = DunmoXmlReader::read (text, DunmoXmlReader::Source::curve);
    if (read.element == nullptr || ! read.element->hasAttribute ("length"))
        return std::nullopt;

    // The negated range test also refuses NaN, which fails both comparisons.
    const auto length = read.element->getDoubleAttribute ("length", -1.0);
    if (! (length >= 0.0 && length <= 1.0))
        return std::nullopt;

    Fragment fragment;
    fragment.length = (float) length;
    for (auto p : asCurve.curve->points)
    {
        // Scaling by the length undoes toText's stretch: a point written at 0.5 of a fragment of
        // length 0.2 comes back at 0.1.
        p.x *= fragment.length;
        fragment.points.push_back (p);
    }

    // One point, written at both ends.
    if (fragment.length == 0.0f)
        fragment.points.resize (1);

    return fragment;
}

DunmoCurveSelection::Result DunmoCurveSelection::pasted (const DunmoCurve& curve, const Fragment& fragment, float phase, Indices* pastedAt)
{
    // An empty fragment or a non-finite phase is no refusal; the curve comes back as it was.
    if (fragment.points.empty() || ! std::isfinite (phase))
        return { curve, Refusal::none };

    const auto length = juce::jlimit (0.0f, 1.0f, fragment.length);
    // The span is clamped so the whole fragment fits before phase 1. Example: length 0.3 pasted at
    // 0.9 starts at 0.7 and ends at 1.0.
    const auto start = juce::jlimit (0.0f, 1.0f - length, phase);
    const auto end = start + length;

    struct Entry
    {
        DunmoCurve::Point point;
        bool pasted;
    };
    std::vector<Entry> entries;

    // The interior points in the span, and any so close to it that they would crowd it, give way.
    const auto n = curve.points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const auto x = curve.points[i].x;
        const auto isEnd = i == 0 || i + 1 == n;
        // Points within one gap of [start, end] are dropped. The two ends always stay, so a
        // fragment point landing on one can take its place.
        if (isEnd || x < start - gap || x > end + gap)
            entries.push_back ({ curve.points[i], false });
    }

    // The curve's last point's position in entries, taken before any fragment point is appended.
    const auto lastEnd = entries.size() - 1;
    for (auto p : fragment.points)
    {
        p.x = juce::jlimit (0.0f, 1.0f, start + p.x);

        // Landing on an end (or too close to move anywhere else) it takes that end's place.
        if (p.x < gap || p.x > 1.0f - gap)
        {
            // The fragment point keeps its level and shape but takes the end's own phase of 0 or
            // 1.
            auto& endEntry = p.x < gap ? entries.front() : entries[lastEnd];
            p.x = endEntry.point.x;
            endEntry = { p, true };
            continue;
        }

        entries.push_back ({ p, true });
    }

    // Counted before sorting and sanitising; too many points refuse the whole paste.
    if ((int) entries.size() > DunmoCurveTransforms::maxPoints)
        return { std::nullopt, Refusal::tooManyPoints };

    // A stable sort keeps a kept point ahead of a pasted one at the same phase, in the order they
    // were appended.
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      { return a.point.x < b.point.x; });

    DunmoCurve result (std::vector<DunmoCurve::Point> {});
    for (const auto& e : entries)
        result.points.push_back (e.point);
    result.sanitise();

    if (pastedAt != nullptr)
    {
        pastedAt->clear();
        // Indices are reported only when sanitise left the count as it was; otherwise the
        // positions could not be matched to entries and pastedAt stays empty.
        if (result.points.size() == entries.size())
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].pasted)
                    pastedAt->insert ((int) i);
    }

    return { result, Refusal::none };
}
