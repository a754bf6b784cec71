#pragma once

#include "DunmoCurve.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The saved state: the parameter tree as XML with the curve appended as its last child and the
// preset index as a root attribute, inside the framework's binary envelope.
class DunmoState
{
public:
    struct CurveAndPreset
    {
        DunmoCurve curve;
        int presetIndex = -1;
    };

    // The root of every document: the parameter tree's type.
    static constexpr const char* rootTag = "PARAMETERS";

    // Parameter XML plus curve and preset index, wrapped in the binary envelope.
    static void write (juce::XmlElement& parameterXml, const DunmoCurve& curve, int presetIndex,
                       juce::MemoryBlock& destination);

    // Unwraps the envelope; nothing for foreign, damaged or DTD-bearing data, nor for a document of
    // another root (another plug-in's state in the same envelope) An attribute repeated in the
    // root or one of its children keeps only its first value, the one every reader takes.
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    // A parameter value that is not a finite float would reach the engine as NaN or infinity:
    // such values are removed from a document read() returned, so the parameter takes its default
    // as if it had none.
    static void removeNonFiniteParameterValues (juce::XmlElement& document);

    // Removes the curve element from the document and returns it with its saved index, if any.
    static std::optional<CurveAndPreset> takeCurve (juce::XmlElement& document);

    // A document type declaration lets the XML parser expand nested entities without bound, and
    // the framework never writes one, so envelopes whose text declares a DTD or entity are refused.
    static bool declaresDocumentType (const void* data, int sizeInBytes);
    // The same test on plain XML text, for curves that arrive as text rather than as a state.
    static bool textDeclaresDocumentType (const char* text, size_t length);

    // XML text must be UTF-8, and the framework writes nothing else. Its parser steps over a
    // malformed sequence by the length the lead byte announces, so a lead byte near the end of the
    // text takes it past the end of its buffer: envelopes whose text is not UTF-8 are refused.
    static bool holdsWellFormedText (const void* data, int sizeInBytes);
    // The same test on plain text, up to its first zero byte.
    static bool isWellFormedText (const char* text, size_t length);
};
