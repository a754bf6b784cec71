#include "DunmoState.h"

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
    if (data == nullptr || sizeInBytes <= envelopeHeaderSize)
        return false;

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return false;

    const auto* text = static_cast<const char*> (data) + envelopeHeaderSize;
    const auto length = (size_t) juce::jmin (sizeInBytes - envelopeHeaderSize, storedLength);

    return containsIgnoringCase (text, length, "<!DOCTYPE") || containsIgnoringCase (text, length, "<!ENTITY");
}

std::unique_ptr<juce::XmlElement> DunmoState::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= envelopeHeaderSize || juce::ByteOrder::littleEndianInt (data) != envelopeMagic)
        return {};

    if (declaresDocumentType (data, sizeInBytes))
        return {};

    auto document = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (document != nullptr && document->getTagName() != rootTag)
        return {};

    return document;
}

void DunmoState::removeNonFiniteParameterValues (juce::XmlElement& document)
{
    for (auto* child : document.getChildIterator())
    {
        // The parameter state reads only children of exactly this type.
        if (child->getTagName() != "PARAM" || ! child->hasAttribute ("value"))
            continue;

        // Read as the parameter state reads it: the text as a double, narrowed to float.
        const auto value = child->getDoubleAttribute ("value");

        if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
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
