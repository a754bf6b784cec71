// Differential fuzz target for the checked XML reader: whatever DunmoXmlReader accepts, as a state
// or as curve text, the framework's parser must read through and build exactly the elements,
// attributes and levels the reader counted. A text the reader lets through that makes the parser
// loop is a timeout (libFuzzer's -timeout, or the replay's CTest timeout).
#include "XmlShapeCount.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
[[noreturn]] void fail (const char* what, const char* source, int scanned = 0, int built = 0)
{
    std::fprintf (stderr, "xml fuzzer: %s, read as %s (reader %d, parser %d)\n", what, source, scanned, built);
    std::abort();
}
} // namespace

// libFuzzer's entry point (CorpusReplay.cpp calls it without libFuzzer).
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto* text = reinterpret_cast<const char*> (data);

    for (const auto source : { DunmoXmlReader::Source::state, DunmoXmlReader::Source::curve })
    {
        const auto* name = source == DunmoXmlReader::Source::state ? "a state" : "curve text";
        const auto shape = DunmoXmlReader::scan (text, size, source);

        if (! shape.accepted())
            continue;

        // The parser sees the text up to its first zero byte, as the reader scanned it.
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
        const auto length = zero != nullptr ? (std::size_t) (zero - text) : size;
        const auto parsed = juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) length));

        if (parsed == nullptr)
            fail ("the parser refused a text the reader accepted", name);

        const auto built = countShape (*parsed);
        if (built.elements != shape.elements)
            fail ("the element counts differ", name, shape.elements, built.elements);
        if (built.attributes != shape.attributes)
            fail ("the attribute counts differ", name, shape.attributes, built.attributes);
        if (built.depth != shape.depth)
            fail ("the depths differ", name, shape.depth, built.depth);
    }

    return 0;
}
