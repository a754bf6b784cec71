#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// For a component its owner marks opaque: the framework then paints nothing behind it, which
// spares the owner redrawing its backdrop under every repaint of a lamp, a needle or a playhead.
// Where the component does not cover its bounds itself, it calls this first to paint what lies
// behind it there: the parent's own painting (its backdrop, not its other children).
//
// With a corner size, only the four corner squares of that size are painted, the pixels outside a
// shape whose corners are rounded to that radius; without one, the component's whole area.
void paintParentBehind (juce::Graphics& g, juce::Component& component, int roundedCornerSize = 0);

// Marks a component that only groups others and paints nothing of its own: what lies behind one of
// its children is then what its own parent paints.
void setSeeThrough (juce::Component& group);
