#pragma once

#include "curve/DunmoXmlReader.h"

// What the framework's parser built, counted as DunmoXmlReader::scan counts a text: elements
// (text elements aside), their attributes, and the deepest level, the root being level 1.
inline DunmoXmlReader::Shape countShape (const juce::XmlElement& element, int level = 1)
{
    DunmoXmlReader::Shape shape;
    shape.elements = 1;
    shape.attributes = element.getNumAttributes();
    shape.depth = level;

    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
            continue;

        const auto inner = countShape (*child, level + 1);
        shape.elements += inner.elements;
        shape.attributes += inner.attributes;
        shape.depth = juce::jmax (shape.depth, inner.depth);
    }

    return shape;
}
