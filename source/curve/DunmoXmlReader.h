#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Every XML the plug-in and its tools read comes through here: saved states, curve text and curve
// files (and presets, which are states). The framework's parser trusts its input: a processing
// instruction followed by text makes it loop for ever, a document type declaration lets it expand
// entities without bound, deep nesting exhausts the stack, and so on. So the text is scanned
// first, in one pass, and anything but the plain XML the framework writes is refused before the
// parser sees it: an optional leading <?xml ...?> declaration, then one root element of start
// and end tags, quoted attributes, text and the character references the framework escapes
// values with.
class DunmoXmlReader
{
public:
    enum class Source
    {
        // States and presets: only what the framework writes.
        state,
        // Curve text and curve files: as a state, and comments too, which a user editing a curve
        // file by hand may add. The parser skips a comment by its "-->" wherever one may stand,
        // as this scan does.
        curve
    };

    enum class Refusal
    {
        none,
        notUtf8,
        documentType,
        processingInstruction,
        comment,
        characterData,
        entity,
        // Not the plain XML described above: a damaged tag, an unclosed element, an end tag of
        // another name, text or a second element outside the root, no root at all.
        malformed,
        tooDeep,
        tooManyAttributes,
        tooManyElements,
        overlongExponent
    };

    // The parser and the value tree recurse once per level, and the framework finds an
    // element's attributes by walking a list: a hostile document of a few hundred kilobytes
    // could exhaust the stack or take minutes. The plug-in writes three levels, at most five
    // attributes to an element and fewer than 300 elements (a curve keeps at most about 250
    // points).
    static constexpr int maxElementDepth = 16;
    static constexpr int maxAttributesPerElement = 16;
    static constexpr int maxElements = 4096;

    // What the parser builds from a text the scan accepts: elements (text aside), attributes of
    // all of them, and the deepest level (the root is level 1).
    struct Shape
    {
        Refusal refusal = Refusal::none;
        int elements = 0;
        int attributes = 0;
        int depth = 0;

        bool accepted() const noexcept
        {
            return refusal == Refusal::none;
        }
    };

    // The text up to `length` bytes or its first zero byte, whichever comes first.
    static Shape scan (const char* text, size_t length, Source source);

    struct Result
    {
        std::unique_ptr<juce::XmlElement> element;
        // none with no element: the parser found fault with a text the scan let through.
        Refusal refusal = Refusal::none;
    };

    static Result read (const juce::String& text, Source source);

    // A state in the framework's binary envelope (the processor's copyXmlToBinary), unwrapped as
    // the framework unwraps it once the text has passed the scan. Foreign or damaged data gives
    // nothing.
    static Result readEnvelope (const void* data, int sizeInBytes);

    // Well-formed UTF-8 up to the first zero byte. The parser steps over a malformed sequence by
    // the length its lead byte announces, so a lead byte near the end of the text takes it past
    // the end of its buffer.
    static bool isWellFormedUtf8 (const char* text, size_t length);

    // The framework's number reading gathers an exponent's digits in an int, which more than nine
    // significant digits overflow (undefined behaviour). The plug-in writes exponents of three
    // digits at most. States refuse such text whole; curve text says which point is at fault.
    static bool hasOverlongExponent (const char* text, size_t length);
};
