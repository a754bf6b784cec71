/*
 * Turns a shape listing into a popup menu with one item per shape, each drawn by ShapeItem as a
 * thumbnail and a name. A section heading is added before the first non-factory shape. An item's
 * id is its index in the listing plus one, and shapeOf maps an id back to the shape.
 * paintThumbnail samples the curve and draws its outline over a filled area down to the floor.
 */
#include "DunmoShapeMenu.h"

#include "look/Palette.h"

namespace
{
// One menu entry: the thumbnail and the name beside it.
class ShapeItem : public juce::PopupMenu::CustomComponent
{
public:
    ShapeItem (const DunmoShapeLibrary::Shape& shapeToShow, bool isTicked)
        : juce::PopupMenu::CustomComponent (true),
          shape (shapeToShow),
          ticked (isTicked)
    {
        setTitle (shape.name);
    }

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        idealWidth = 190;
        idealHeight = 30;
    }

    void paint (juce::Graphics& g) override
    {
        // The thumbnail and text use an inset area, while the highlight fills the full bounds.
        auto area = getLocalBounds().toFloat().reduced (4.0f, 3.0f);
        if (isItemHighlighted())
        {
            g.setColour (Palette::accent.withAlpha (0.18f));
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
        }

        DunmoShapeMenu::paintThumbnail (g, shape.curve, area.removeFromLeft (44.0f));
        area.removeFromLeft (8.0f);
        g.setColour (ticked ? Palette::accentBright : Palette::text);
        g.setFont (13.0f);
        g.drawText (shape.name, area, juce::Justification::centredLeft, true);
    }

private:
    DunmoShapeLibrary::Shape shape;
    bool ticked;
};
} // namespace

juce::PopupMenu DunmoShapeMenu::create (const DunmoShapeLibrary::Listing& listing, int tickedIndex)
{
    juce::PopupMenu menu;
    bool userHeader = false;

    for (size_t i = 0; i < listing.shapes.size(); ++i)
    {
        const auto& shape = listing.shapes[i];
        // The heading is added only once, before the first shape that is not a factory shape.
        if (! shape.factory && ! userHeader)
        {
            menu.addSectionHeader ("Your shapes");
            userHeader = true;
        }

        juce::PopupMenu::Item item (shape.name);
        // Ids start at 1 because JUCE popup items need non-zero ids, and 0 is the result when
        // nothing is chosen.
        item.itemID = (int) i + 1;
        item.isTicked = (int) i == tickedIndex;
        // The item holds the component through a reference-counted pointer, so the menu keeps it
        // alive.
        item.customComponent = new ShapeItem (shape, item.isTicked);
        menu.addItem (std::move (item));
    }

    return menu;
}

const DunmoShapeLibrary::Shape* DunmoShapeMenu::shapeOf (const DunmoShapeLibrary::Listing& listing, int itemId)
{
    if (itemId < 1 || itemId > (int) listing.shapes.size())
        return nullptr;
    // Reverses the offset in create(): id 3 gives shapes[2].
    return &listing.shapes[(size_t) itemId - 1];
}

void DunmoShapeMenu::paintThumbnail (juce::Graphics& g, const DunmoCurve& curve, juce::Rectangle<float> area)
{
    g.setColour (Palette::well);
    g.fillRoundedRectangle (area, 2.0f);

    // There are 129 points, from phase 0 to phase 1 inclusive. The y value is the floor minus
    // value times height, so 0 sits on the floor and 1 at the top. On a 40 by 20 inner area at (2,
    // 2), a value of 0.5 at phase 0.25 lands at (12, 12).
    constexpr int vertices = 128;
    const auto inner = area.reduced (2.0f);
    juce::Path outline;
    for (int i = 0; i <= vertices; ++i)
    {
        const auto phase = (float) i / (float) vertices;
        const juce::Point<float> p { inner.getX() + phase * inner.getWidth(), inner.getBottom() - curve.evaluate (phase) * inner.getHeight() };
        if (i == 0)
            outline.startNewSubPath (p);
        else
            outline.lineTo (p);
    }

    // The filled copy is closed down to the floor corners so the area under the curve is shaded.
    // The outline is stroked from the open path, so the floor and side edges get no line.
    auto filled = outline;
    filled.lineTo (inner.getBottomRight());
    filled.lineTo (inner.getBottomLeft());
    filled.closeSubPath();
    g.setColour (Palette::accent.withAlpha (0.25f));
    g.fillPath (filled);
    g.setColour (Palette::accentBright);
    g.strokePath (outline, juce::PathStrokeType (1.2f));
}
