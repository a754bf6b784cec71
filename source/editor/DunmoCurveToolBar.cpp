/*
 * Builds the curve's tool row and keeps the chosen tool in step with its four pill buttons and
 * with which controls share the shape slot: the stamp, or the shape and count. The boxes' item ids
 * are 1-based indices into their choices, and the getters clamp them, so a box with nothing
 * selected (id 0) reads as its first choice. A change to the shape, count or grid box, the snap,
 * the stamp or the tool runs `changed`, which refreshes the count box and then fires `onChanged`;
 * capture goes straight to `onCapture`. Layout takes one row or two, depending on the width.
 */
#include "DunmoCurveToolBar.h"

#include "editor/DunmoShapeMenu.h"

#include <array>

namespace
{
// The Spanish texts hold accented letters, so their bytes are read as UTF-8 rather than in the
// default narrow-string encoding.
juce::String es (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// Count box item i + 1 stands for `countChoices[i]`; `getNewPointCount` maps it back.
constexpr std::array<int, 12> countChoices { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64 };
// 1/16: what Shift snapped to before the grid could be chosen.
constexpr int defaultGridChoice = 6;

} // namespace

DunmoCurveToolBar::DunmoCurveToolBar (VelmoTooltips& tooltips)
{
    // The tool buttons never toggle themselves: `setTool` lights exactly one through
    // `refreshTools`, so clicking the lit one leaves it lit.
    auto setupToolButton = [this] (VelmoPillButton& button, DunmoCurveTool buttonTool)
    {
        button.setClickingTogglesState (false);
        button.onClick = [this, buttonTool]
        { setTool (buttonTool); };
        addAndMakeVisible (button);
    };
    setupToolButton (editButton, DunmoCurveTool::edit);
    setupToolButton (lineButton, DunmoCurveTool::line);
    setupToolButton (pencilButton, DunmoCurveTool::pencil);
    setupToolButton (paintButton, DunmoCurveTool::paint);

    for (int i = 0; i < segmentShapeCount; ++i)
    {
        // `getNewPointShape` casts an item's index straight to `DunmoSegmentShape`, so a name's
        // position here is the shape it selects.
        static const char* const names[] { "Curve", "Hold", "S-Curve", "Sine", "Stairs", "Pulse" };
        shapeBox.addItem (names[i], i + 1);
    }
    shapeBox.setSelectedId (1, juce::dontSendNotification);
    shapeBox.onChange = [this]
    { changed(); };
    // Added hidden: `refreshTools` decides whether this box or the stamp shows.
    addChildComponent (shapeBox);

    for (size_t i = 0; i < countChoices.size(); ++i)
        countBox.addItem ("x" + juce::String (countChoices[i]), (int) i + 1);
    countBox.setSelectedId (1, juce::dontSendNotification);
    countBox.onChange = [this]
    { changed(); };
    addChildComponent (countBox);

    stampBox.setButtonText (stamp.name);
    stampBox.onClick = [this]
    { showStampMenu(); };
    addChildComponent (stampBox);

    for (int i = 0; i < gridChoiceCount; ++i)
        gridBox.addItem ("1/" + juce::String (2 << (i / 2)) + (i % 2 == 1 ? "T" : ""), i + 1);
    // Defaults are set without notification, so building the bar does not fire `changed`.
    gridBox.setSelectedId (defaultGridChoice + 1, juce::dontSendNotification);
    gridBox.onChange = [this]
    { changed(); };
    addAndMakeVisible (gridBox);

    snapButton.setClickingTogglesState (true);
    snapButton.onClick = [this]
    { changed(); };
    addAndMakeVisible (snapButton);

    captureButton.setClickingTogglesState (false);
    captureButton.onClick = [this]
    {
        if (onCapture)
            onCapture();
    };
    addAndMakeVisible (captureButton);

    tooltips.add (editButton,
                  "Edit (E): drag points and the diamonds that bend segments, drag on an empty spot to select, double-click to add or delete a point, right-click a point for its shape.",
                  es ("Editar (E): arrastrá puntos y los rombos que curvan los tramos, arrastrá en un lugar vacío para seleccionar, doble click agrega o borra un punto, click derecho en un punto para su forma."));
    tooltips.add (lineButton,
                  "Line (L): a drag draws a straight segment and replaces the points under it.",
                  es ("Línea (L): arrastrando se dibuja un tramo recto que reemplaza los puntos debajo."));
    tooltips.add (pencilButton,
                  "Pencil (P): draw freehand; the stroke becomes as few points as follow it within 0.5 % of the height.",
                  es ("Lápiz (P): dibujá a mano alzada; el trazo se vuelve los pocos puntos que lo siguen a menos del 0,5 % de la altura."));
    tooltips.add (paintButton,
                  "Paint (B): stamps the chosen shape into each grid cell the mouse passes, as deep as the mouse is low. Right-drag up or down to change the stamp's tension.",
                  es ("Pintar (B): estampa la forma elegida en cada celda de la grilla por la que pasa el mouse, tan honda como esté de bajo. Arrastrá con click derecho arriba o abajo para cambiar la tensión."));
    tooltips.add (shapeBox,
                  "The shape of the segment a new point starts: curve, hold (a step), S-curve, sine, stairs or pulse.",
                  es ("La forma del tramo que empieza un punto nuevo: curva, hold (un escalón), curva S, seno, escalera o pulso."));
    tooltips.add (countBox,
                  "How many waves, steps or pulses a new point's segment repeats.",
                  es ("Cuántas ondas, escalones o pulsos repite el tramo de un punto nuevo."));
    tooltips.add (stampBox,
                  "The shape the paint tool stamps into each grid cell.",
                  es ("La forma que el pincel estampa en cada celda de la grilla."));
    tooltips.add (gridBox,
                  "Grid: divisions of the cycle from 1/2 to 1/64, straight or triplet (T). The mouse wheel over the curve changes it too.",
                  es ("Grilla: divisiones del ciclo de 1/2 a 1/64, normales o de tresillo (T). También cambia con la rueda del mouse sobre la curva."));
    tooltips.add (snapButton,
                  "Snap to the grid while drawing and dragging. Holding Shift during a drag does the opposite.",
                  es ("Pegar a la grilla al dibujar y arrastrar. Con Shift apretado durante el arrastre, lo contrario."));
    tooltips.add (captureButton,
                  "Capture: records the trigger signal's level (the sidechain, or the input without one) over the next whole cycle and turns it into this slot's curve, loud as a dip. Click again to cancel while it waits or records.",
                  es ("Capturar: graba el nivel de la señal de disparo (el sidechain, o la entrada si no hay) durante el próximo ciclo entero y lo convierte en la curva de este slot, lo fuerte como una bajada. Click de nuevo para cancelar mientras espera o graba."));

    editButton.setTitle ("Edit tool");
    lineButton.setTitle ("Line tool");
    pencilButton.setTitle ("Pencil tool");
    paintButton.setTitle ("Paint tool");
    shapeBox.setTitle ("New point shape");
    countBox.setTitle ("New point count");
    stampBox.setTitle ("Paint stamp");
    gridBox.setTitle ("Grid");
    snapButton.setTitle ("Snap to grid");
    captureButton.setTitle ("Capture");

    // The bar takes its turn among the panel's controls, and its own controls theirs within it.
    int order = 0;
    // Numbering starts at 1 because JUCE takes an explicit focus order of 0 as none set.
    for (auto* control : focusOrder())
        control->setExplicitFocusOrder (++order);

    // These set the toggles, which slot controls show, and whether the count box is enabled for
    // the default shape, without firing `onChanged`.
    refreshTools();
    refreshCountBox();
}

DunmoCurveToolBar::~DunmoCurveToolBar() = default;

void DunmoCurveToolBar::setTool (DunmoCurveTool newTool)
{
    // Choosing the current tool again does nothing, so it neither relays out nor fires
    // `onChanged`.
    if (tool == newTool)
        return;

    tool = newTool;
    refreshTools();
    resized();
    changed();
}

int DunmoCurveToolBar::gridDivisionsOfChoice (int choice)
{
    const auto index = juce::jlimit (0, gridChoiceCount - 1, choice);
    // Worked: choice 6 gives 2 << 3 = 16, choice 7 its triplet 16 * 3 / 2 = 24, choice 11 gives
    // 96; choices outside 0 to 11 are clamped first.
    const auto straight = 2 << (index / 2);
    return index % 2 == 1 ? straight * 3 / 2 : straight;
}

int DunmoCurveToolBar::getGridDivisions() const
{
    return gridDivisionsOfChoice (juce::jmax (1, gridBox.getSelectedId()) - 1);
}

void DunmoCurveToolBar::stepGrid (int delta)
{
    // An id of 0 counts as the first choice; a step past either end is clamped, and nothing is
    // sent when the choice stays, so the wheel at 1/64T does nothing.
    const auto current = juce::jmax (1, gridBox.getSelectedId()) - 1;
    const auto next = juce::jlimit (0, gridChoiceCount - 1, current + delta);
    if (next != current)
        gridBox.setSelectedId (next + 1, juce::sendNotificationSync);
}

bool DunmoCurveToolBar::getSnap() const noexcept
{
    return snapButton.getToggleState();
}

DunmoSegmentShape DunmoCurveToolBar::getNewPointShape() const
{
    return (DunmoSegmentShape) juce::jlimit (0, segmentShapeCount - 1, shapeBox.getSelectedId() - 1);
}

int DunmoCurveToolBar::getNewPointCount() const
{
    // An out-of-range id is clamped into the table, so it reads as x1 or x64 instead of indexing
    // past the array.
    return countChoices[(size_t) juce::jlimit (0, (int) countChoices.size() - 1, countBox.getSelectedId() - 1)];
}

void DunmoCurveToolBar::setStamp (const DunmoShapeLibrary::Shape& shape)
{
    stamp = shape;
    stampBox.setButtonText (stamp.name);
    changed();
}

void DunmoCurveToolBar::showStampMenu()
{
    // Read afresh each time: another instance may have saved a shape since.
    auto listing = std::make_shared<DunmoShapeLibrary::Listing> (DunmoShapeLibrary().list());
    int ticked = -1;
    // A shape is ticked only when both its name and its points equal the stamp's; if several
    // match, the last one is ticked, and none (-1) when none match.
    for (size_t i = 0; i < listing->shapes.size(); ++i)
        if (listing->shapes[i].name == stamp.name && listing->shapes[i].curve.points == stamp.curve.points)
            ticked = (int) i;

    auto menu = DunmoShapeMenu::create (*listing, ticked);
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&stampBox),
                        [safeThis = juce::Component::SafePointer<DunmoCurveToolBar> (this), listing] (int chosen)
                        {
                            // The menu can return after the bar is gone; the safe pointer then
                            // turns the choice into a no-op.
                            if (safeThis != nullptr)
                                if (const auto* shape = DunmoShapeMenu::shapeOf (*listing, chosen))
                                    safeThis->setStamp (*shape);
                        });
}

void DunmoCurveToolBar::setCaptureState (CaptureState state)
{
    // Waiting shows "WAIT", recording "REC", and idle "CAPTURE".
    const auto text = state == CaptureState::waiting ? "WAIT" : state == CaptureState::recording ? "REC"
                                                                                                 : "CAPTURE";
    if (captureButton.getButtonText() != text)
        captureButton.setButtonText (text);
    // The button is lit while capture waits or records; setting it without notification does not
    // run `onClick`, so it does not call `onCapture` again.
    captureButton.setToggleState (state != CaptureState::idle, juce::dontSendNotification);
}

juce::String DunmoCurveToolBar::toolHint (int language) const
{
    // Only language 1 gets Spanish; every other value gets English.
    const auto spanish = language == 1;
    switch (tool)
    {
        case DunmoCurveTool::line:
            return spanish ? es ("Línea: arrastrá para dibujar un tramo recto.") : "Line: drag to draw a straight segment.";
        case DunmoCurveTool::pencil:
            return spanish ? es ("Lápiz: dibujá a mano alzada.") : "Pencil: draw freehand.";
        case DunmoCurveTool::paint:
            return spanish ? es ("Pintar: arrastrá por las celdas; click derecho cambia la tensión.") : "Paint: drag across the cells; right-drag changes the tension.";
        case DunmoCurveTool::edit:
            break;
    }
    return spanish ? es ("Editar: arrastrá un punto o un rombo; arrastrá en vacío para seleccionar; rueda: grilla.")
                   : "Edit: drag a point or a diamond; drag on empty space to select; wheel: grid.";
}

std::vector<juce::Component*> DunmoCurveToolBar::focusOrder()
{
    return { &editButton, &lineButton, &pencilButton, &paintButton, &shapeBox, &countBox, &stampBox, &gridBox, &snapButton, &captureButton };
}

bool DunmoCurveToolBar::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Any modifier makes the key pass on, so shortcuts such as Cmd+E still reach the host or
    // window.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    // Lowercasing makes the keys work with Caps Lock on.
    switch (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()))
    {
        case 'e':
            setTool (DunmoCurveTool::edit);
            return true;
        case 'l':
            setTool (DunmoCurveTool::line);
            return true;
        case 'p':
            setTool (DunmoCurveTool::pencil);
            return true;
        case 'b':
            setTool (DunmoCurveTool::paint);
            return true;
        default:
            return false;
    }
}

void DunmoCurveToolBar::refreshCountBox()
{
    // Only the repeating shapes have a count.
    const auto repeating = segmentShapeUsesCount (getNewPointShape());
    countBox.setEnabled (repeating);
    countBox.setAlpha (repeating ? 1.0f : 0.4f);
}

void DunmoCurveToolBar::refreshTools()
{
    editButton.setToggleState (tool == DunmoCurveTool::edit, juce::dontSendNotification);
    lineButton.setToggleState (tool == DunmoCurveTool::line, juce::dontSendNotification);
    pencilButton.setToggleState (tool == DunmoCurveTool::pencil, juce::dontSendNotification);
    paintButton.setToggleState (tool == DunmoCurveTool::paint, juce::dontSendNotification);

    // One place in the row: the paint tool's stamp, or the shape and count of points added by hand.
    const auto painting = tool == DunmoCurveTool::paint;
    stampBox.setVisible (painting);
    shapeBox.setVisible (! painting);
    countBox.setVisible (! painting);
}

void DunmoCurveToolBar::changed()
{
    // The count box is refreshed first, so a listener reading the bar in `onChanged` finds it up
    // to date.
    refreshCountBox();

    if (onChanged)
        onChanged();
}

namespace
{
constexpr int rowHeight = 24, rowGap = 4;
constexpr int toolWidth = 52, toolGap = 4, groupGap = 12;
constexpr int shapeWidth = 96, countWidth = 56, gridWidth = 72, snapWidth = 52, captureWidth = 80;
// 4 * 52 + 3 * 4 + 12 + 96 + 4 + 56 = 388 pixels for the tools and the shape slot; the grid, snap
// and capture group is 72 + 4 + 52 + 12 + 80 = 220.
constexpr int toolsAndShapesWidth = 4 * toolWidth + 3 * toolGap + groupGap + shapeWidth + toolGap + countWidth;
constexpr int gridAndCaptureWidth = gridWidth + toolGap + snapWidth + groupGap + captureWidth;
} // namespace

int DunmoCurveToolBar::heightFor (int width)
{
    // One row needs 388 + 12 + 220 = 620 pixels: a width of 620 gets a height of 24, a width of
    // 619 gets 2 * 24 + 4 = 52.
    return width >= toolsAndShapesWidth + groupGap + gridAndCaptureWidth ? rowHeight : 2 * rowHeight + rowGap;
}

void DunmoCurveToolBar::resized()
{
    auto area = getLocalBounds();
    const auto oneRow = heightFor (area.getWidth()) == rowHeight;
    auto first = area.removeFromTop (rowHeight);
    // On one row both halves start from the same strip; on two, the second sits `rowGap` below the
    // first.
    auto second = oneRow ? first : area.withTrimmedTop (rowGap).removeFromTop (rowHeight);

    // Below the widths the controls were made for, every one gives up the same share.
    const auto scale = juce::jmin (1.0f, (float) first.getWidth() / (float) toolsAndShapesWidth);
    const auto w = [scale] (int width)
    { return juce::roundToInt ((float) width * scale); };

    for (auto* button : { &editButton, &lineButton, &pencilButton, &paintButton })
    {
        button->setBounds (first.removeFromLeft (w (toolWidth)));
        // A gap also follows the last tool button, which is why only the difference to `groupGap`
        // is removed after the loop.
        first.removeFromLeft (w (toolGap));
    }
    first.removeFromLeft (w (groupGap - toolGap));

    auto shapeArea = first.removeFromLeft (w (shapeWidth + toolGap + countWidth));
    // The stamp box takes the whole slot before it is split for the shape and count boxes.
    stampBox.setBounds (shapeArea);
    shapeBox.setBounds (shapeArea.removeFromLeft (w (shapeWidth)));
    shapeArea.removeFromLeft (w (toolGap));
    countBox.setBounds (shapeArea);

    // The grid and capture keep their widths on a row of their own; on a shared row they stand right.
    if (oneRow)
    {
        second = first;
        // Right-aligns the 220-pixel group in whatever the first row leaves.
        second.removeFromLeft (second.getWidth() - gridAndCaptureWidth);
    }
    gridBox.setBounds (second.removeFromLeft (gridWidth));
    second.removeFromLeft (toolGap);
    snapButton.setBounds (second.removeFromLeft (snapWidth));
    second.removeFromLeft (groupGap);
    captureButton.setBounds (second.removeFromLeft (captureWidth));
}
