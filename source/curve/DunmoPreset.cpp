/*
 * Holds a preset's plain parameter values and its slot curves, and moves them between the
 * plug-in's live state, XML text and messages for the user. capture reads every ranged parameter
 * except session ones, along with the curve slots; applyTo writes them back and gives any
 * parameter the preset omits its default. toXml and fromText are the two halves of the file
 * format: fromText checks the tag and version, cleans the labels, and keeps only the first usable
 * entry for each parameter ID and each slot, leaving everything else at the constructor's
 * defaults. describe turns a Problem into a message in English or Spanish.
 */
#include "DunmoPreset.h"

#include "../core/ParamIDs.h"
#include "DunmoXmlReader.h"
#include "FactoryCurves.h"

#include <cmath>

namespace
{
DunmoState::CurveAndPreset slotAsNew (int slot)
{
    // A negative default index gives a default-constructed curve. Either way the index is stored
    // alongside the curve.
    const auto preset = slotDefaultFactoryIndex (slot);
    return { preset < 0 ? DunmoCurve() : DunmoCurve::fromFactory (preset), preset };
}

// Control characters would break a file name or a menu; a label is one line.
juce::String cleanLabel (const juce::String& text, int maxLength)
{
    juce::String result;
    // Each control character becomes a space rather than being dropped, so the words on either
    // side stay apart.
    for (auto c : text)
        result << (c < 0x20 || c == 0x7f ? juce::juce_wchar (' ') : c);
    // Trimming before and after the cut leaves no spaces at either edge, e.g. "  a\tb " becomes "a
    // b".
    return result.trim().substring (0, maxLength).trim();
}

int clampPresetIndex (int index)
{
    // Any index outside the factory list becomes customPresetIndex, including the -1 fromText
    // passes when the attribute is missing.
    return index >= 0 && index < factoryCurveCount() ? index : customPresetIndex;
}

bool holdsFiniteValue (const juce::XmlElement& element)
{
    // A missing value attribute reads as NaN and so fails the test. Magnitudes beyond float's
    // range are refused too, because fromText narrows the value to float.
    const auto value = element.getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

juce::RangedAudioParameter* rangedParameter (juce::AudioProcessorParameter* parameter)
{
    // This is null for parameters that are not ranged, and callers skip those.
    return dynamic_cast<juce::RangedAudioParameter*> (parameter);
}

template <typename Visit>
void forEachPresetParameter (const juce::AudioProcessorValueTreeState& state, Visit&& visit)
{
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = rangedParameter (parameter); ranged != nullptr && ! DunmoPreset::isSessionParameter (ranged->getParameterID()))
            visit (*ranged);
}

// The value the preset gives a parameter, normalised: its own where it has one, else the default.
float normalisedValueFor (const DunmoPreset& preset, const juce::RangedAudioParameter& parameter)
{
    const auto found = preset.parameters.find (parameter.getParameterID());

    if (found == preset.parameters.end())
        return parameter.getDefaultValue();

    const auto& range = parameter.getNormalisableRange();
    // A stored value outside the range is clamped first: for a range of 0..100, a stored 150 gives
    // 1.
    return range.convertTo0to1 (juce::jlimit (range.start, range.end, found->second));
}

juce::String text (int language, const char* english, const char* spanish)
{
    // Language 1 picks the Spanish text, decoded from UTF-8 for its accented letters; any other
    // value gives English.
    return language == 1 ? juce::String::fromUTF8 (spanish) : juce::String (english);
}
} // namespace

DunmoPreset::DunmoPreset()
{
    for (int slot = 0; slot < slotCount; ++slot)
        curves[(size_t) slot] = slotAsNew (slot);
}

bool DunmoPreset::isSessionParameter (const juce::String& parameterId)
{
    // Bypass is the only session parameter.
    return parameterId == ParamIDs::bypass;
}

DunmoPreset DunmoPreset::capture (const juce::AudioProcessorValueTreeState& state, const DunmoCurveSlots& slots)
{
    DunmoPreset preset;

    forEachPresetParameter (state, [&] (const juce::RangedAudioParameter& parameter)
                            { preset.parameters[parameter.getParameterID()] = parameter.convertFrom0to1 (parameter.getValue()); });

    for (int slot = 0; slot < slotCount; ++slot)
        preset.curves[(size_t) slot] = { slots.getCurve (slot), slots.getPresetIndex (slot) };

    preset.editedSlot = slots.getEditedSlot();
    return preset;
}

void DunmoPreset::applyTo (juce::AudioProcessorValueTreeState& state, DunmoCurveSlots& slots) const
{
    // The curves and the edited slot are set first, before any parameter changes.
    slots.setAllCurves (curves, editedSlot);

    forEachPresetParameter (state, [&] (juce::RangedAudioParameter& parameter)
                            {
                                const auto value = normalisedValueFor (*this, parameter);

                                // An unchanged parameter stays out of the host's automation.
                                if (value == parameter.getValue())
                                    return;

                                // Each change gets its own gesture, so the host takes it as one
                                // edit.
                                parameter.beginChangeGesture();
                                parameter.setValueNotifyingHost (value);
                                parameter.endChangeGesture(); });
}

bool DunmoPreset::sameSetting (const DunmoPreset& other, const juce::AudioProcessorValueTreeState& state) const
{
    // Only the point lists are compared; preset indices, editedSlot and labels play no part.
    for (size_t slot = 0; slot < (size_t) slotCount; ++slot)
        if (curves[slot].curve.points != other.curves[slot].curve.points)
            return false;

    auto same = true;
    forEachPresetParameter (state, [&] (const juce::RangedAudioParameter& parameter)
                            { same = same && std::abs (normalisedValueFor (*this, parameter) - normalisedValueFor (other, parameter)) < 1.0e-5f; });
    return same;
}

std::unique_ptr<juce::XmlElement> DunmoPreset::toXml() const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", formatVersion);
    root->setAttribute ("name", name);
    root->setAttribute ("category", category);
    root->setAttribute ("author", author);
    root->setAttribute ("notes", notes);

    for (const auto& [id, value] : parameters)
    {
        auto* element = root->createNewChildElement ("PARAM");
        element->setAttribute ("id", id);
        // The value is written as a double, and fromText reads it back with getDoubleAttribute.
        element->setAttribute ("value", (double) value);
    }

    auto* slots = root->createNewChildElement ("SLOTS");
    slots->setAttribute ("edited", editedSlot);

    for (int slot = 0; slot < slotCount; ++slot)
    {
        auto element = curves[(size_t) slot].curve.toXml();
        // fromText uses this slot attribute to place the curve, and ignores element order.
        element->setAttribute ("slot", slot);
        element->setAttribute ("presetIndex", curves[(size_t) slot].presetIndex);
        slots->addChildElement (element.release());
    }

    return root;
}

juce::String DunmoPreset::toText() const
{
    return toXml()->toString();
}

DunmoPreset::Result DunmoPreset::fromText (const juce::String& text)
{
    // An element that is null means the text could not be read as XML.
    const auto read = DunmoXmlReader::read (text, DunmoXmlReader::Source::state);

    if (read.element == nullptr)
        return { std::nullopt, Problem::notXml, {} };

    const auto& root = *read.element;

    if (root.getTagName() != rootTag)
        return { std::nullopt, Problem::notAPreset, {} };

    // A missing version reads as 0 and is refused below as not a preset, while a version above
    // formatVersion is reported with its number.
    const auto version = root.getIntAttribute ("version", 0);

    if (version > formatVersion)
        return { std::nullopt, Problem::newerVersion, juce::String (version) };

    if (version < 1)
        return { std::nullopt, Problem::notAPreset, {} };

    DunmoPreset preset;
    preset.name = cleanLabel (root.getStringAttribute ("name"), maxLabelLength);
    preset.category = cleanLabel (root.getStringAttribute ("category"), maxLabelLength);
    preset.author = cleanLabel (root.getStringAttribute ("author"), maxLabelLength);
    // Notes are not cleaned of control characters, so they may span lines; only their length is
    // cut.
    preset.notes = root.getStringAttribute ("notes").substring (0, maxNotesLength);

    for (auto* child : root.getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");

            // The first value of an ID counts; a value that is not a number counts as none.
            if (id.isNotEmpty() && ! isSessionParameter (id) && holdsFiniteValue (*child) && preset.parameters.count (id) == 0)
                preset.parameters[id] = (float) child->getDoubleAttribute ("value");
        }
        else if (child->hasTagName ("SLOTS"))
        {
            // An edited slot out of range is clamped, e.g. -3 becomes 0.
            preset.editedSlot = juce::jlimit (0, slotCount - 1, child->getIntAttribute ("edited", 0));
            // Only the first CURVE element for a slot counts. Slots with no usable element keep
            // the constructor's default curve.
            std::array<bool, slotCount> seen {};

            for (auto* element : child->getChildIterator())
            {
                const auto slot = element->getIntAttribute ("slot", -1);

                if (! element->hasTagName ("CURVE") || slot < 0 || slot >= slotCount || seen[(size_t) slot])
                    continue;

                seen[(size_t) slot] = true;
                preset.curves[(size_t) slot] = { DunmoCurve::fromXml (*element), clampPresetIndex (element->getIntAttribute ("presetIndex", -1)) };
            }
        }
    }

    return { std::move (preset), Problem::none, {} };
}

juce::String DunmoPreset::describe (Problem problem, const juce::String& detail, int language)
{
    const auto withDetail = [&] (juce::String message)
    { return detail.isNotEmpty() ? message + " (" + detail + ")" : message; };

    switch (problem)
    {
        case Problem::none:
            return {};
        case Problem::notXml:
            return text (language, "not a readable preset file (damaged or not XML)", "no es un preset legible (dañado o no es XML)");
        case Problem::notAPreset:
            return text (language, "not a Dunmo preset", "no es un preset de Dunmo");
        case Problem::newerVersion:
            // Here the detail, a format number, sits inside the sentence instead of in
            // parentheses.
            return text (language, "made by a newer version of Dunmo (format ", "hecho con una versión más nueva de Dunmo (formato ") + detail + text (language, "); update to load it", "); actualice para cargarlo");
        case Problem::fileMissing:
            return text (language, "the file does not exist", "el archivo no existe");
        case Problem::fileUnreadable:
            return withDetail (text (language, "the file cannot be read", "no se puede leer el archivo"));
        case Problem::fileTooLarge:
            return text (language, "the file is too large to be a preset", "el archivo es demasiado grande para ser un preset");
        case Problem::cannotWrite:
            return withDetail (text (language, "the file cannot be written", "no se puede escribir el archivo"));
        case Problem::cannotReplace:
            return withDetail (text (language, "the file cannot be put in place", "no se puede colocar el archivo"));
        case Problem::alreadyExists:
            return text (language, "a preset of that name already exists", "ya existe un preset con ese nombre");
    }

    // Reached only for a value that is none of the enumerators above.
    return {};
}
