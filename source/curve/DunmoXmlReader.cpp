#include "DunmoXmlReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstring>

namespace
{
using Refusal = DunmoXmlReader::Refusal;
using Source = DunmoXmlReader::Source;

constexpr juce::uint32 envelopeMagic = 0x21324356;
constexpr int envelopeHeaderSize = 8;

bool containsIgnoringCase (const char* text, size_t length, const char* pattern)
{
    const auto patternLength = std::strlen (pattern);

    for (size_t start = 0; start + patternLength <= length; ++start)
    {
        size_t k = 0;
        while (k < patternLength && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[start + k]) == (juce::juce_wchar) pattern[k])
            ++k;

        if (k == patternLength)
            return true;
    }

    return false;
}

// Whitespace the parser skips too. It also skips vertical tabs and form feeds, and some locales
// make other characters whitespace to it: those are refused where markup may stand, so both read
// the same tags.
bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The parser's name characters below 128. Beyond, its answer depends on the locale.
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '.' || c == '-';
}

// The length of the character reference at text[i] ('&' included) in one of the forms the
// framework writes when it escapes a value: a named one of the five, or a decimal or hexadecimal
// number of a Unicode character. 0 for anything else: the parser reads other references up to a
// ';' however far away, past quotes and markup, and a number's digits into an int.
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

    const auto hex = k + 1 < length && (text[k + 1] == 'x' || text[k + 1] == 'X');
    k += hex ? 2 : 1;
    const auto firstDigit = k;
    juce::int64 value = 0; // eight hexadecimal digits overflow a 32-bit long

    for (; k < length && k - firstDigit < 8; ++k)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[k])
                               : (text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -1);
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + digit;
    }

    const auto isCharacter = value > 0 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);
    return k > firstDigit && k < length && text[k] == ';' && isCharacter ? k + 1 - i : 0;
}

// One pass over the text, each byte looked at a bounded number of times.
class Scanner
{
public:
    Scanner (const char* textToScan, size_t lengthToScan, Source sourceOfText)
        : text (textToScan),
          length (lengthToScan),
          source (sourceOfText)
    {
    }

    DunmoXmlReader::Shape run()
    {
        skipSpace();

        if (startsWith ("<?xml") && (isSpace (at (i + 5)) || (at (i + 5) == '?' && at (i + 6) == '>')) && ! skipDeclaration())
            return shape;

        if (! skipSpaceAndComments())
            return shape;

        if (! (at (i) == '<' && isNameChar (at (i + 1))))
            return refuse (refusalOfMarkup());

        if (! readRootElement() || ! skipSpaceAndComments())
            return shape;

        return i < length ? refuse (refusalOfMarkup()) : shape;
    }

private:
    char at (size_t k) const
    {
        return k < length ? text[k] : '\0';
    }

    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return length - i >= n && std::memcmp (text + i, s, n) == 0;
    }

    void skipSpace()
    {
        while (i < length && isSpace (text[i]))
            ++i;
    }

    DunmoXmlReader::Shape refuse (Refusal refusal)
    {
        shape.refusal = refusal;
        return shape;
    }

    bool fail (Refusal refusal)
    {
        shape.refusal = refusal;
        return false;
    }

    // What markup at text[i] is, for one that cannot stand there.
    Refusal refusalOfMarkup() const
    {
        if (at (i) == '<' && at (i + 1) == '?')
            return Refusal::processingInstruction;
        if (startsWith ("<![CDATA["))
            return Refusal::characterData;
        if (startsWith ("<!--"))
            return Refusal::comment;
        return Refusal::malformed;
    }

    // Moves past the first `terminator` from text[from] on, as the parser finds it.
    bool skipPast (size_t from, const char* terminator)
    {
        const auto n = std::strlen (terminator);

        for (auto k = from; k + n <= length; ++k)
        {
            if (std::memcmp (text + k, terminator, n) == 0)
            {
                i = k + n;
                return true;
            }
        }

        return fail (Refusal::malformed);
    }

    // The parser skips a leading "<?" up to its "?>", declaration or not.
    bool skipDeclaration()
    {
        for (auto k = i + 2; k + 1 < length && text[k] != '<'; ++k)
        {
            if (text[k] == '?' && text[k + 1] == '>')
            {
                i = k + 2;
                return true;
            }
        }

        return fail (Refusal::malformed);
    }

    bool skipComment()
    {
        if (source != Source::curve)
            return fail (Refusal::comment);

        // The parser looks for the end from the fourth character on, so "<!-->" opens one.
        return skipPast (i + 4, "-->");
    }

    bool skipSpaceAndComments()
    {
        for (skipSpace(); startsWith ("<!--"); skipSpace())
            if (! skipComment())
                return false;

        return true;
    }

    bool skipReference()
    {
        const auto n = characterReferenceLength (text, i, length);
        i += n;
        return n > 0 || fail (Refusal::entity);
    }

    size_t skipName()
    {
        const auto start = i;
        while (i < length && isNameChar (text[i]))
            ++i;
        return i - start;
    }

    // At the '<' of a start tag. Attributes are name, '=' and a quoted value, with optional
    // whitespace around the '='; a value holds no '<' or '>', which the framework always
    // escapes: either could hide markup from one of the two readings.
    bool readStartTag (size_t& nameLength, bool& empty)
    {
        ++i;
        nameLength = skipName();

        if (++shape.elements > DunmoXmlReader::maxElements)
            return fail (Refusal::tooManyElements);

        for (int attributes = 0;;)
        {
            skipSpace();

            if (at (i) == '/' && at (i + 1) == '>')
            {
                i += 2;
                empty = true;
                return true;
            }

            if (at (i) == '>')
            {
                ++i;
                empty = false;
                return true;
            }

            if (skipName() == 0)
                return fail (refusalOfMarkup());

            skipSpace();
            if (at (i) != '=')
                return fail (Refusal::malformed);
            ++i;
            skipSpace();

            const auto quote = at (i);
            if (quote != '"' && quote != '\'')
                return fail (Refusal::malformed);

            for (++i; at (i) != quote;)
            {
                const auto c = at (i);

                if (c == '\0' || c == '<' || c == '>')
                    return fail (Refusal::malformed);

                if (c != '&')
                    ++i;
                else if (! skipReference())
                    return false;
            }

            ++i;

            if (++attributes > DunmoXmlReader::maxAttributesPerElement)
                return fail (Refusal::tooManyAttributes);
            ++shape.attributes;
        }
    }

    // At the "</" of an end tag: it must close the element open at this level.
    bool readEndTag (size_t nameStart, size_t nameLength)
    {
        i += 2;
        const auto start = i;
        const auto n = skipName();
        skipSpace();

        if (n != nameLength || std::memcmp (text + start, text + nameStart, n) != 0 || at (i) != '>')
            return fail (Refusal::malformed);

        ++i;
        return true;
    }

    // Without recursion: the open elements are kept here, at most maxElementDepth of them.
    bool readRootElement()
    {
        struct Open
        {
            size_t nameStart, nameLength;
        };
        std::array<Open, (size_t) DunmoXmlReader::maxElementDepth> open {};
        int depth = 0;

        for (;;)
        {
            // At a start tag, one level below the open elements.
            if (depth + 1 > DunmoXmlReader::maxElementDepth)
                return fail (Refusal::tooDeep);
            shape.depth = juce::jmax (shape.depth, depth + 1);

            Open opened { i + 1, 0 };
            auto empty = false;
            if (! readStartTag (opened.nameLength, empty))
                return false;

            if (! empty)
                open[(size_t) depth++] = opened;
            else if (depth == 0)
                return true;

            // The content of the innermost open element, up to the next start tag.
            for (;;)
            {
                if (i >= length)
                    return fail (Refusal::malformed);

                const auto c = text[i];

                if (c == '&')
                {
                    if (! skipReference())
                        return false;
                    continue;
                }

                if (c != '<')
                {
                    ++i;
                    continue;
                }

                if (at (i + 1) == '/')
                {
                    const auto& innermost = open[(size_t) --depth];
                    if (! readEndTag (innermost.nameStart, innermost.nameLength))
                        return false;
                    if (depth == 0)
                        return true;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipComment())
                        return false;
                    continue;
                }

                if (! isNameChar (at (i + 1)))
                    return fail (refusalOfMarkup());

                break;
            }
        }
    }

    const char* text;
    size_t length;
    Source source;
    size_t i = 0;
    DunmoXmlReader::Shape shape;
};
} // namespace

DunmoXmlReader::Shape DunmoXmlReader::scan (const char* text, size_t length, Source source)
{
    Shape refused;

    if (text == nullptr)
    {
        refused.refusal = Refusal::malformed;
        return refused;
    }

    // The parser reads up to the first zero byte.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);

    if (! isWellFormedUtf8 (text, length))
        refused.refusal = Refusal::notUtf8;
    else if (containsIgnoringCase (text, length, "<!DOCTYPE") || containsIgnoringCase (text, length, "<!ENTITY"))
        refused.refusal = Refusal::documentType;
    else if (source == Source::state && hasOverlongExponent (text, length))
        refused.refusal = Refusal::overlongExponent;
    else
        return Scanner (text, length, source).run();

    return refused;
}

DunmoXmlReader::Result DunmoXmlReader::read (const juce::String& text, Source source)
{
    const auto utf8 = text.toUTF8();
    const auto shape = scan (utf8, utf8.sizeInBytes() - 1, source);

    if (! shape.accepted())
        return { nullptr, shape.refusal };

    return { juce::XmlDocument::parse (text), Refusal::none };
}

DunmoXmlReader::Result DunmoXmlReader::readEnvelope (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= envelopeHeaderSize || juce::ByteOrder::littleEndianInt (data) != envelopeMagic)
        return { nullptr, Refusal::malformed };

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (storedLength <= 0)
        return { nullptr, Refusal::malformed };

    // The text the framework's unwrapping takes: it ends at the first NUL, which writers that
    // count the terminator in the stored length put inside it.
    const auto* text = static_cast<const char*> (data) + envelopeHeaderSize;
    const auto available = (size_t) juce::jmin (sizeInBytes - envelopeHeaderSize, storedLength);
    const auto* terminator = static_cast<const char*> (std::memchr (text, 0, available));
    const auto shape = scan (text, terminator != nullptr ? (size_t) (terminator - text) : available, Source::state);

    if (! shape.accepted())
        return { nullptr, shape.refusal };

    return { juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes), Refusal::none };
}

// No stray continuation bytes, no truncated, overlong or surrogate sequences, nothing above
// U+10FFFF.
bool DunmoXmlReader::isWellFormedUtf8 (const char* text, size_t length)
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

bool DunmoXmlReader::hasOverlongExponent (const char* text, size_t length)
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
