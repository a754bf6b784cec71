#pragma once

#include "DunmoCurveSlots.h"
#include "DunmoState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <optional>

// A whole setting: every parameter but "Bypass" (which belongs to the session, not the sound), the
// eight slots' curves with their shapes and the edited slot, and what a user writes about it. As
// text it is a small XML document of its own, read through DunmoXmlReader like any state.
class DunmoPreset
{
public:
    // Written into every document. A reader refuses a document of a later version rather than
    // play half of it.
    static constexpr int formatVersion = 1;
    static constexpr const char* rootTag = "DUNMOPRESET";
    static constexpr int slotCount = DunmoCurveSlots::slotCount;
    // Names, categories and authors longer than this are cut; notes are cut at maxNotesLength.
    static constexpr int maxLabelLength = 64;
    static constexpr int maxNotesLength = 2000;

    juce::String name;
    juce::String category;
    juce::String author;
    juce::String notes;
    // Plain (not normalised) values by parameter ID. A parameter absent here takes its default.
    std::map<juce::String, float> parameters;
    std::array<DunmoState::CurveAndPreset, slotCount> curves;
    int editedSlot = 0;

    // Every slot as a new instance has it, and no parameters: the defaults.
    DunmoPreset();

    static bool isSessionParameter (const juce::String& parameterId);

    // The setting an instance plays now.
    static DunmoPreset capture (const juce::AudioProcessorValueTreeState& state, const DunmoCurveSlots& slots);

    // Makes the instance play this setting. The parameters go through the host, each as a gesture
    // of its own, so that automation and the host's undo see them; "Bypass" is left alone. The
    // curves change as one undo step. Message thread.
    void applyTo (juce::AudioProcessorValueTreeState& state, DunmoCurveSlots& slots) const;

    // The same sound: parameters (missing ones counted at their defaults) within a rounding error
    // and the curves point for point. Labels and the edited slot (a view, not a sound) do not
    // count, so looking at another slot does not mark a preset changed.
    bool sameSetting (const DunmoPreset& other, const juce::AudioProcessorValueTreeState& state) const;

    enum class Problem
    {
        none,
        notXml,
        notAPreset,
        newerVersion,
        fileMissing,
        fileUnreadable,
        fileTooLarge,
        cannotWrite,
        cannotReplace,
        // The library's: a preset of that name is already in the category.
        alreadyExists
    };

    // Defined below: it holds a preset.
    struct Result;

    std::unique_ptr<juce::XmlElement> toXml() const;
    juce::String toText() const;
    static Result fromText (const juce::String& text);

    // What is wrong, for the editor (language 0 English, 1 Spanish) and the renderer.
    static juce::String describe (Problem problem, const juce::String& detail, int language = 0);
};

struct DunmoPreset::Result
{
    std::optional<DunmoPreset> preset;
    Problem problem = Problem::none;
    // The version a newer file carries, or the system's reason for a file problem.
    juce::String detail;
};
