/*
 * Builds the right-click menu for curve points and turns a chosen item back into an edited curve.
 * create enables and ticks items from the targets clipped to the curve: the segments they start
 * decide shape and count, and their interior points decide delete. apply maps the returned item id
 * back through the same ranges in Item, hands shape and delete to DunmoCurveSelection, and sets
 * counts itself. The caller passes the same curve and targets to both.
 */
#include "DunmoCurvePointMenu.h"

namespace
{
using Indices = DunmoCurveSelection::Indices;

juce::String text (int language, const char* english, const char* spanish)
{
    return language == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
}

// The targets that start a segment: all but the last point.
Indices segmentStarts (const DunmoCurve& curve, const Indices& targets)
{
    Indices starts;
    // The last point starts no segment. With four points, targets {1, 3} give starts {1}, and
    // clipped first drops any target outside the curve.
    for (const auto index : DunmoCurveSelection::clipped (curve, targets))
        if ((size_t) index + 1 < curve.points.size())
            starts.insert (index);
    return starts;
}

bool hasInteriorPoint (const DunmoCurve& curve, const Indices& targets)
{
    // Delete is enabled only when some target is neither the first nor the last point, so a
    // selection of just the two end points offers no delete.
    for (const auto index : DunmoCurveSelection::clipped (curve, targets))
        if (index > 0 && (size_t) index + 1 < curve.points.size())
            return true;
    return false;
}
} // namespace

juce::String DunmoCurvePointMenu::shapeName (DunmoSegmentShape shape, int language)
{
    switch (shape)
    {
        case DunmoSegmentShape::curve:
            return text (language, "Curve", "Curva");
        case DunmoSegmentShape::hold:
            return text (language, "Hold", "Escalón");
        case DunmoSegmentShape::sCurve:
            return text (language, "S-curve", "Curva en S");
        case DunmoSegmentShape::sine:
            return text (language, "Sine", "Seno");
        case DunmoSegmentShape::stairs:
            return text (language, "Stairs", "Escalera");
        case DunmoSegmentShape::pulse:
            return text (language, "Pulse", "Pulso");
    }

    // Reached only by a value outside the enumerators, and it gives an empty name.
    return {};
}

juce::PopupMenu DunmoCurvePointMenu::create (const DunmoCurve& curve, const Indices& targets, int language)
{
    const auto starts = segmentStarts (curve, targets);
    const auto all = [&] (auto predicate)
    {
        // An item is ticked only when every segment start agrees: starts whose shapes are hold and
        // curve tick neither shape, and no starts tick nothing.
        return ! starts.empty() && std::all_of (starts.begin(), starts.end(), [&] (int i)
                                                { return predicate (curve.points[(size_t) i]); });
    };

    juce::PopupMenu menu;
    for (int s = 0; s < segmentShapeCount; ++s)
    {
        const auto shape = (DunmoSegmentShape) s;
        menu.addItem (firstShapeItem + s, shapeName (shape, language), ! starts.empty(),
                      all ([shape] (const DunmoCurve::Point& p)
                           { return p.shape == shape; }));
    }

    juce::PopupMenu countMenu;
    for (const auto count : counts)
        countMenu.addItem (firstCountItem + count, juce::String (count), true,
                           all ([count] (const DunmoCurve::Point& p)
                                { return p.count == count; }));
    // The count shapes the repeating segments only, but it is kept for a shape chosen later.
    menu.addSubMenu (text (language, "Count", "Repeticiones"), countMenu, ! starts.empty());

    menu.addSeparator();
    const auto several = DunmoCurveSelection::clipped (curve, targets).size() > 1;
    menu.addItem (deleteItem,
                  several ? text (language, "Delete points", "Borrar los puntos") : text (language, "Delete point", "Borrar el punto"),
                  hasInteriorPoint (curve, targets));
    return menu;
}

std::optional<DunmoCurve> DunmoCurvePointMenu::apply (const DunmoCurve& curve, const Indices& targets, int item)
{
    DunmoCurve result;

    if (item == deleteItem)
        result = DunmoCurveSelection::deleted (curve, targets);
    else if (item >= firstShapeItem && item < firstShapeItem + segmentShapeCount)
        result = DunmoCurveSelection::shaped (curve, targets, (DunmoSegmentShape) (item - firstShapeItem), std::nullopt);
    else if (item > firstCountItem && item <= firstCountItem + maxSegmentCount)
    {
        // Count ids decode the same way: item 112 sets count 12 on each targeted segment start,
        // and the last point is left out.
        result = curve;
        for (const auto index : segmentStarts (curve, targets))
            result.points[(size_t) index].count = item - firstCountItem;
    }
    else
        return std::nullopt;

    // An item that moves no point, such as a shape that every start already has, returns nothing,
    // so the caller can tell that nothing changed.
    if (result.points == curve.points)
        return std::nullopt;

    return result;
}
