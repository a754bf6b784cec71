#pragma once

#include "DunmoCurve.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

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

    // Unwraps the envelope; nothing for foreign or damaged data, for text that DunmoXmlReader
    // refuses, nor for a document of another root (another plug-in's state in the same
    // envelope). An attribute repeated in the root or one of its children keeps only its first
    // value, the one every reader takes; a "base64:" attribute, which the value tree would read
    // as binary data under the name that follows the prefix, is dropped: the plug-in never writes
    // one, and kept it would play one value and save another.
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    // The parameter state leaves out the value of a parameter that a restore set to its default
    // without a value of its own (missing, or dropped as not finite), and writes a host's NaN as
    // it is. A later version whose default differs would then play such a session differently:
    // every parameter's saved value is made the one that plays.
    struct PlayedValue
    {
        juce::String id;
        float value;
    };
    static void recordPlayedValues (juce::XmlElement& parameterXml, const std::vector<PlayedValue>& played);

    // A parameter value that is not a finite float would reach the engine as NaN or infinity:
    // such values are removed from a document read() returned, so the parameter takes its default
    // as if it had none.
    static void removeNonFiniteParameterValues (juce::XmlElement& document);

    // Removes every curve element from the document and returns the first with its saved index, if
    // any.
    static std::optional<CurveAndPreset> takeCurve (juce::XmlElement& document);

    // The pattern slots beyond the first, whose curve is the one above (so that a release from
    // before the slots reads the first slot as its curve), and the slot the editor edits.
    static constexpr int slotCount = curveSlotCount;
    struct Slots
    {
        std::array<std::optional<CurveAndPreset>, slotCount> curves;
        int editedSlot = 0;
    };
    // Adds them to the parameter XML ahead of write(): slots 1..slotCount - 1 of `curves`.
    static void writeSlots (juce::XmlElement& parameterXml, const std::array<CurveAndPreset, slotCount>& curves, int editedSlot);
    // Removes every slots element from the document and returns what the first holds. A slot
    // element without a valid slot number, or repeating one, is dropped; a damaged curve is
    // mended as a curve of its own is.
    static std::optional<Slots> takeSlots (juce::XmlElement& document);
};
