#include "DunmoState.h"

#include "DunmoXmlReader.h"

#include <map>
#include <utility>
#include <vector>

namespace
{
bool isBinaryAttributeName (const juce::String& name)
{
    return name.startsWith ("base64:");
}

// The parser keeps an attribute written twice in one element; readers take the first, but the
// value tree would write the last back. Only the first of each name is kept, and binary ones are
// dropped. The shape check bounds the attributes of an element, so the quadratic walks here stay
// small.
void keepFirstOfRepeatedAttributes (juce::XmlElement& element)
{
    const auto count = element.getNumAttributes();

    if (count == 0)
        return;

    juce::StringArray names, values;

    for (int i = 0; i < count; ++i)
    {
        const auto& name = element.getAttributeName (i);

        if (! isBinaryAttributeName (name) && ! names.contains (name))
        {
            names.add (name);
            values.add (element.getAttributeValue (i));
        }
    }

    if (names.size() == count)
        return;

    element.removeAllAttributes();
    for (int i = 0; i < names.size(); ++i)
        element.setAttribute (names[i], values[i]);
}

// A "value" the parameter state can take: read as it reads it, as a double narrowed to float.
bool holdsFiniteFloatValue (const juce::XmlElement& element)
{
    const auto value = element.getDoubleAttribute ("value");
    return element.hasAttribute ("value") && std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

bool isCurveElement (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase ("CURVE");
}

bool isSlotsElement (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase ("SLOTS");
}

// Deletes the document's children that `matches` picks and keeps the others in order. Removing
// children one by one walks the list from its start each time, so all are taken off the front and
// the kept ones put back.
template <typename Predicate>
void removeChildren (juce::XmlElement& document, Predicate matches)
{
    std::vector<juce::XmlElement*> kept;

    while (auto* child = document.getFirstChildElement())
    {
        document.removeChildElement (child, false);

        if (matches (*child))
            delete child;
        else
            kept.push_back (child);
    }

    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        document.prependChildElement (*it);
}

} // namespace

void DunmoState::write (juce::XmlElement& parameterXml, const DunmoCurve& curve, int presetIndex,
                        juce::MemoryBlock& destination)
{
    parameterXml.addChildElement (curve.toXml().release());
    parameterXml.setAttribute ("presetIndex", presetIndex);
    juce::AudioProcessor::copyXmlToBinary (parameterXml, destination);
}

std::unique_ptr<juce::XmlElement> DunmoState::read (const void* data, int sizeInBytes)
{
    auto document = DunmoXmlReader::readEnvelope (data, sizeInBytes).element;

    if (document != nullptr && document->getTagName() != rootTag)
        return {};

    // The root and its children are what the preset index and the parameter state are read from.
    if (document != nullptr)
    {
        keepFirstOfRepeatedAttributes (*document);
        for (auto* child : document->getChildIterator())
            keepFirstOfRepeatedAttributes (*child);
    }

    return document;
}

void DunmoState::recordPlayedValues (juce::XmlElement& parameterXml, const std::vector<PlayedValue>& played)
{
    // The parameter state reads a parameter from the first child that carries its id, whatever
    // the child's type, so that is the one that must hold the value.
    std::map<juce::String, juce::XmlElement*> firstWithId;

    for (const auto& p : played)
        firstWithId.emplace (p.id, nullptr);

    for (auto* child : parameterXml.getChildIterator())
        if (const auto found = firstWithId.find (child->getStringAttribute ("id")); found != firstWithId.end() && found->second == nullptr)
            found->second = child;

    for (const auto& p : played)
    {
        auto* child = firstWithId[p.id];

        if (child == nullptr)
        {
            child = new juce::XmlElement ("PARAM");
            child->setAttribute ("id", p.id);
            parameterXml.prependChildElement (child);
        }

        if (! holdsFiniteFloatValue (*child))
            child->setAttribute ("value", (double) p.value);
    }
}

void DunmoState::removeNonFiniteParameterValues (juce::XmlElement& document)
{
    for (auto* child : document.getChildIterator())
    {
        // The parameter state takes a parameter's value from the first child with its "id",
        // whatever the child's type, so every child is checked; read() has already left one
        // "value" per child.
        if (child->hasAttribute ("value") && ! holdsFiniteFloatValue (*child))
            child->removeAttribute ("value");
    }
}

std::optional<DunmoState::CurveAndPreset> DunmoState::takeCurve (juce::XmlElement& document)
{
    std::optional<CurveAndPreset> result;

    for (auto* child = document.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (isCurveElement (*child))
        {
            result = CurveAndPreset { DunmoCurve::fromXml (*child), document.getIntAttribute ("presetIndex", -1) };
            break;
        }
    }

    if (! result.has_value())
        return result;

    // Only the first curve counts: another one left in the parameter tree would be saved again
    // ahead of ours and be the one the next load plays.
    removeChildren (document, isCurveElement);
    return result;
}

void DunmoState::writeSlots (juce::XmlElement& parameterXml, const std::array<CurveAndPreset, slotCount>& curves, int editedSlot)
{
    auto* slots = parameterXml.createNewChildElement ("SLOTS");
    slots->setAttribute ("edited", editedSlot);

    for (int slot = 1; slot < slotCount; ++slot)
    {
        auto element = curves[(size_t) slot].curve.toXml();
        element->setAttribute ("slot", slot);
        element->setAttribute ("presetIndex", curves[(size_t) slot].presetIndex);
        slots->addChildElement (element.release());
    }
}

std::optional<DunmoState::Slots> DunmoState::takeSlots (juce::XmlElement& document)
{
    std::optional<Slots> result;

    for (auto* child = document.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (! isSlotsElement (*child))
            continue;

        Slots slots;
        slots.editedSlot = juce::jlimit (0, slotCount - 1, child->getIntAttribute ("edited", 0));

        for (auto* element : child->getChildIterator())
        {
            const auto slot = element->getIntAttribute ("slot", -1);

            if (! isCurveElement (*element) || slot < 1 || slot >= slotCount || slots.curves[(size_t) slot].has_value())
                continue;

            slots.curves[(size_t) slot] = CurveAndPreset { DunmoCurve::fromXml (*element), element->getIntAttribute ("presetIndex", -1) };
        }

        result = std::move (slots);
        break;
    }

    // As with the curves: none stays in the parameter tree to be saved again.
    removeChildren (document, isSlotsElement);
    return result;
}
