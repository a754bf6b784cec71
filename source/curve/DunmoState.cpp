#include "DunmoState.h"

#include <utility>

namespace
{
constexpr juce::uint32 envelopeMagic = 0x21324356;
constexpr int envelopeHeaderSize = 8;

juce::XmlElement* findCurveElement (juce::XmlElement& document)
{
    for (auto* child : document.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("CURVE"))
            return child;

    return nullptr;
}

bool containsIgnoringCase (const char* text, size_t length, const char* pattern)
{
    const auto patternLength = std::strlen (pattern);

    for (size_t start = 0; start + patternLength <= length; ++start)
    {
        size_t k = 0;
        while (k < patternLength
               && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[start + k])
                      == (juce::juce_wchar) pattern[k])
            ++k;

        if (k == patternLength)
            return true;
    }

    return false;
}

// The parser keeps an attribute written twice in one element; readers take the first, but the
// value tree would write the last back. Only the first of each name is kept.
void keepFirstOfRepeatedAttributes (juce::XmlElement& element)
{
    juce::StringArray names, values;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (! names.contains (element.getAttributeName (i)))
        {
            names.add (element.getAttributeName (i));
            values.add (element.getAttributeValue (i));
        }
    }

    if (names.size() == element.getNumAttributes())
        return;

    element.removeAllAttributes();
    for (int i = 0; i < names.size(); ++i)
        element.setAttribute (names[i], values[i]);
}

// The text the framework's reader takes from an envelope, or an empty range.
std::pair<const char*, size_t> envelopeText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= envelopeHeaderSize)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return {};

    return { static_cast<const char*> (data) + envelopeHeaderSize, (size_t) juce::jmin (sizeInBytes - envelopeHeaderSize, storedLength) };
}
} // namespace

void DunmoState::write (juce::XmlElement& parameterXml, const DunmoCurve& curve, int presetIndex,
                        juce::MemoryBlock& destination)
{
    parameterXml.addChildElement (curve.toXml().release());
    parameterXml.setAttribute ("presetIndex", presetIndex);
    juce::AudioProcessor::copyXmlToBinary (parameterXml, destination);
}

bool DunmoState::declaresDocumentType (const void* data, int sizeInBytes)
{
    const auto [text, length] = envelopeText (data, sizeInBytes);
    return text != nullptr && textDeclaresDocumentType (text, length);
}

bool DunmoState::textDeclaresDocumentType (const char* text, size_t length)
{
    return containsIgnoringCase (text, length, "<!DOCTYPE") || containsIgnoringCase (text, length, "<!ENTITY");
}

bool DunmoState::holdsWellFormedText (const void* data, int sizeInBytes)
{
    const auto [text, length] = envelopeText (data, sizeInBytes);

    return isWellFormedText (text, length);
}

// Well-formed UTF-8 up to the first zero byte: no stray continuation bytes, no truncated, overlong
// or surrogate sequences, nothing above U+10FFFF.
bool DunmoState::isWellFormedText (const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < length && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte

        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if ((size_t) extra >= length - i)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto byte = bytes[i + (size_t) k];
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                return false;
        }

        i += (size_t) extra + 1;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> DunmoState::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= envelopeHeaderSize || juce::ByteOrder::littleEndianInt (data) != envelopeMagic)
        return {};

    if (declaresDocumentType (data, sizeInBytes) || ! holdsWellFormedText (data, sizeInBytes))
        return {};

    auto document = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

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

void DunmoState::removeNonFiniteParameterValues (juce::XmlElement& document)
{
    for (auto* child : document.getChildIterator())
    {
        // The parameter state takes a parameter's value from the first child with its "id",
        // whatever the child's type, so every child is checked; read() has already left one
        // "value" per child. Read as the parameter state reads it: as a double, narrowed to float.
        const auto value = child->getDoubleAttribute ("value");

        if (child->hasAttribute ("value") && (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max()))
            child->removeAttribute ("value");
    }
}

std::optional<DunmoState::CurveAndPreset> DunmoState::takeCurve (juce::XmlElement& document)
{
    auto* curveElement = findCurveElement (document);

    if (curveElement == nullptr)
        return std::nullopt;

    CurveAndPreset result { DunmoCurve::fromXml (*curveElement), document.getIntAttribute ("presetIndex", -1) };

    // Only the first curve counts. Another one left in the parameter tree would be saved again
    // ahead of ours and be the one the next load plays.
    for (; curveElement != nullptr; curveElement = findCurveElement (document))
        document.removeChildElement (curveElement, true);

    return result;
}
