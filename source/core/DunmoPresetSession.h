#pragma once

#include "../curve/DunmoPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// What an instance remembers of presets beside its setting: the preset last loaded or saved (its
// name, and its setting, against which the editor marks a change), and the A/B compare: the live
// setting is the active side, the other side is held here. Both travel with the session, as one
// extra child of the saved state; a state without it loads as before, with no preset and an
// empty other side. Any thread but the audio thread.
class DunmoPresetSession
{
public:
    static constexpr const char* tag = "PRESETSESSION";

    struct Loaded
    {
        DunmoPreset preset;
        // The library entry's key, for previous/next and the browser; empty for a file.
        juce::String key;
    };

    std::optional<Loaded> getLoaded() const;
    void setLoaded (std::optional<Loaded> loaded);

    // 0 is A, 1 is B.
    int getActiveSide() const;
    std::optional<DunmoPreset> getOtherSide() const;
    // Makes the other side the live one: the live setting is kept as the side left, and the other
    // side's setting, if it holds one, is applied. Message thread.
    void switchSide (juce::AudioProcessorValueTreeState& state, DunmoCurveSlots& slots);
    // The live setting onto the other side ("copy A to B" on A).
    void copyToOtherSide (const juce::AudioProcessorValueTreeState& state, const DunmoCurveSlots& slots);

    // Into the state's parameter element, and out of a restored document (removing the child, so
    // that the parameter tree never keeps it).
    void write (juce::XmlElement& parameterXml) const;
    void restore (juce::XmlElement& document);

private:
    mutable juce::CriticalSection lock;
    std::optional<Loaded> loaded;
    int activeSide = 0;
    std::optional<DunmoPreset> otherSide;
};
