/*
 * Turns a curve into the XML text of its CURVE element and reads such text back. Input is refused
 * in this order: too long, blank, not accepted by DunmoXmlReader, not a CURVE element, too few or
 * too many P children, or a present point attribute that is not one finite number. Each refusal
 * names a Problem and, where relevant, the count or 1-based point and the offending text, so the
 * caller can report exactly what failed.
 */
#include "DunmoCurveText.h"

#include "DunmoXmlReader.h"

#include <cmath>

namespace
{
DunmoCurveText::Result refused (DunmoCurveText::Problem problem, int point = 0, const juce::String& detail = {})
{
    return { std::nullopt, problem, point, detail };
}

// The whole attribute must be one finite decimal number: the framework's own reading takes "0.5x"
// as 0.5 and "abc" as 0, which would quietly turn damaged text into a different curve.
bool isFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    const auto utf8 = trimmed.toUTF8();
    // The length passed excludes the terminating byte, and the same exponent check the XML reader
    // applies is done before any number is parsed.
    if (DunmoXmlReader::hasOverlongExponent (utf8, utf8.sizeInBytes() - 1))
        return false;

    auto cursor = trimmed.getCharPointer();
    const auto value = juce::CharacterFunctions::readDoubleValue (cursor);
    // The cursor must have consumed every character, so "0.5x" leaves text behind and fails;
    // infinity and NaN also fail.
    return cursor.isEmpty() && std::isfinite (value);
}

DunmoCurveText::Problem problemOf (DunmoXmlReader::Refusal refusal)
{
    using Refusal = DunmoXmlReader::Refusal;

    switch (refusal)
    {
        case Refusal::documentType:
            return DunmoCurveText::Problem::documentType;
        case Refusal::processingInstruction:
        case Refusal::characterData:
        case Refusal::entity:
        case Refusal::tooDeep:
        case Refusal::tooManyAttributes:
        case Refusal::tooManyElements:
            return DunmoCurveText::Problem::unsupportedMarkup;
        case Refusal::none:
        case Refusal::notUtf8:
        case Refusal::comment:
        case Refusal::malformed:
        case Refusal::overlongExponent:
            break;
    }

    // Comments, malformed or non-UTF-8 text, overlong exponents and a missing element with no
    // refusal all report as notXml.
    return DunmoCurveText::Problem::notXml;
}

bool isPoint (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase ("P");
}
} // namespace

juce::String DunmoCurveText::toText (const DunmoCurve& curve)
{
    return curve.toXml()->toString();
}

DunmoCurveText::Result DunmoCurveText::fromText (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    const auto bytes = utf8.sizeInBytes() - 1;

    // Measured in UTF-8 bytes without the terminator, so multi-byte characters count in full
    // toward maxTextBytes.
    if (bytes > (size_t) maxTextBytes)
        return refused (Problem::tooLong);

    if (! text.containsNonWhitespaceChars())
        return refused (Problem::empty);

    const auto read = DunmoXmlReader::read (text, DunmoXmlReader::Source::curve);
    const auto& element = read.element;

    if (element == nullptr)
        return refused (problemOf (read.refusal));

    if (! element->getTagName().equalsIgnoreCase ("CURVE"))
        return refused (Problem::notACurve);

    // Only P children count, matched without regard to case; other children are skipped here and
    // in the attribute check.
    int count = 0;
    for (auto* child : element->getChildIterator())
        if (isPoint (*child))
            ++count;

    if (count < 2)
        return refused (Problem::tooFewPoints, count);

    // Both limits are checked before any attribute, so a curve with too many points is refused by
    // its count without its numbers being read.
    if (count > maxPoints)
        return refused (Problem::tooManyPoints, count);

    int point = 0;
    for (auto* child : element->getChildIterator())
    {
        if (! isPoint (*child))
            continue;

        // 1-based and counting P elements only, so the point reported matches the P element's
        // place among the points.
        ++point;

        // Missing attributes take the state's defaults; present ones must be numbers.
        for (const auto* name : { "x", "y", "b", "count" })
            if (child->hasAttribute (name) && ! isFiniteNumber (child->getStringAttribute (name)))
                return refused (Problem::notANumber, point, child->getStringAttribute (name));
    }

    return { DunmoCurve::fromXml (*element), Problem::none, 0, {} };
}
