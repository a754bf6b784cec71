#include "DunmoState.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace
{
constexpr juce::uint32 envelopeMagic = 0x21324356;
constexpr int envelopeHeaderSize = 8;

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

// The length of the character reference at text[i] ('&' included) in one of the forms the
// framework writes when it escapes a value: a named one of the five, or a decimal or hexadecimal
// number. 0 for anything else: the parser reads other references up to a ';' however far away,
// past quotes and markup.
size_t characterReferenceLength (const char* text, size_t i, size_t length)
{
    for (const auto* name : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
    {
        const auto n = std::strlen (name);
        if (length - i >= n && std::memcmp (text + i, name, n) == 0)
            return n;
    }

    auto k = i + 1;
    if (k >= length || text[k] != '#')
        return 0;

    const auto hex = k + 1 < length && text[k + 1] == 'x';
    k += hex ? 2 : 1;
    const auto firstDigit = k;

    while (k < length && k - firstDigit < 8
           && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[k]) >= 0 : (text[k] >= '0' && text[k] <= '9')))
        ++k;

    return k > firstDigit && k < length && text[k] == ';' ? k + 1 - i : 0;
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

bool DunmoState::hasPlainShape (const char* text, size_t length)
{
    // A start tag runs from its '<' to the first '>' outside quotes. The parser ends a tag no later
    // than that and takes quotes only where this does too, so its nesting never exceeds the depth
    // counted here and its attributes never exceed the '=' counted outside quotes. '<' and '>'
    // inside a tag's values, which the framework always escapes, could hide markup from one of
    // the two readings and are refused, as are comments, character data and any entity but the
    // character references the framework writes.
    int depth = 0, elements = 0;
    size_t i = 0;

    auto at = [&] (size_t k) { return k < length ? text[k] : '\0'; };
    auto skipPast = [&] (const char* terminator)
    {
        const auto n = std::strlen (terminator);
        while (i < length && text[i] != 0 && ! (length - i >= n && std::memcmp (text + i, terminator, n) == 0))
            ++i;
        i = juce::jmin (length, i + n);
    };

    while (i < length && text[i] != 0)
    {
        const auto c = text[i];

        if (c == '&')
        {
            const auto n = characterReferenceLength (text, i, length);
            if (n == 0)
                return false;
            i += n;
            continue;
        }

        if (c != '<')
        {
            ++i;
            continue;
        }

        const auto next = at (i + 1);

        if (next == '!')
            return false;

        if (next == '?')
        {
            i += 2;
            skipPast ("?>");
            continue;
        }

        if (next == '/')
        {
            i += 2;
            skipPast (">");
            depth = juce::jmax (0, depth - 1);
            continue;
        }

        if (++elements > maxElements)
            return false;

        int attributes = 0;
        char quote = 0, previous = 0;

        for (++i; i < length && text[i] != 0; ++i)
        {
            const auto t = text[i];

            if (t == '&')
            {
                const auto n = characterReferenceLength (text, i, length);
                if (n == 0)
                    return false;
                i += n - 1;
                previous = ';';
                continue;
            }

            if (quote != 0)
            {
                if (t == '<' || t == '>')
                    return false;
                if (t == quote)
                    quote = 0;
            }
            else if (t == '"' || t == '\'')
                quote = t;
            else if (t == '<')
                return false;
            else if (t == '=' && ++attributes > maxAttributesPerElement)
                return false;
            else if (t == '>')
            {
                if (previous != '/' && ++depth > maxElementDepth)
                    return false;
                ++i;
                break;
            }

            previous = t;
        }
    }

    return true;
}

bool DunmoState::hasOverlongExponent (const char* text, size_t length)
{
    for (size_t i = 0; i < length && text[i] != 0; ++i)
    {
        if (text[i] != 'e' && text[i] != 'E')
            continue;

        auto k = i + 1;
        if (k < length && (text[k] == '+' || text[k] == '-'))
            ++k;
        while (k < length && text[k] == '0')
            ++k;

        int digits = 0;
        while (k < length && text[k] >= '0' && text[k] <= '9' && digits <= 9)
        {
            ++digits;
            ++k;
        }

        if (digits > 9)
            return true;
    }

    return false;
}

std::unique_ptr<juce::XmlElement> DunmoState::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= envelopeHeaderSize || juce::ByteOrder::littleEndianInt (data) != envelopeMagic)
        return {};

    if (declaresDocumentType (data, sizeInBytes) || ! holdsWellFormedText (data, sizeInBytes))
        return {};

    if (const auto [text, length] = envelopeText (data, sizeInBytes); ! hasPlainShape (text, length) || hasOverlongExponent (text, length))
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
