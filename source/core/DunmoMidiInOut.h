#pragma once

#include "DunmoMidiDelay.h"
#include "DunmoPumpEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// What the plug-in reads from a block's MIDI and what it writes back: note-ons that trigger the
// cycle, notes that choose the pattern slot, the notes that pass through (late by the latency, as
// the audio is) and a note for each detected kick. Audio thread only; it never grows the host's
// buffer.
class DunmoMidiInOut
{
public:
    // Qualifying note-ons of one block beyond this many are ignored.
    static constexpr int maxTriggersPerBlock = 64;
    // How long a kick's MIDI note lasts unless the next kick comes first.
    static constexpr double kickNoteSeconds = 0.05;

    // A note left sounding is ended at the start of the next block.
    void prepare() noexcept;

    // First, before anything is added to the buffer: what it holds without growing.
    void beginBlock (const juce::MidiBuffer& midi) noexcept;

    // The slot this block asks the engine for: the last of a change of "Pattern" (1-based, as the
    // host sets it), the editor's request (-1: none) and a note on `patternChannel` (0: off). Sets
    // `from` to the sample of the note that chose it, else 0.
    int choosePatternSlot (const juce::MidiBuffer& midi, float patternParameter, int patternChannel,
                           int editorRequest, int& from) noexcept;

    // The sample offsets of the block's note-ons of `triggerNote` (-1: any note), on any channel
    // but the pattern channel; the times stay valid until the next call.
    int collectTriggers (const juce::MidiBuffer& midi, int triggerNote, int patternChannel) noexcept;
    const int* getTriggerTimes() const noexcept;

    // Last, after the engine: the block's incoming notes delayed by `latencySamples`, and a note
    // `kickNote` (-1: none) on channel 1 for each kick, with the kick's velocity.
    void endBlock (juce::MidiBuffer& midi, int numSamples, int latencySamples, const DunmoPumpEngine::KickRestart* kicks,
                   int kickCount, int kickNote, double sampleRate) noexcept;

private:
    void sendKickNotes (juce::MidiBuffer& midi, int numSamples, const DunmoPumpEngine::KickRestart* kicks, int kickCount,
                        int kickNote, double sampleRate) noexcept;

    int midiBudget = 0;
    std::array<int, maxTriggersPerBlock> triggerTimes {};

    float lastPatternParameter = -1.0f;
    int chosenSlot = 0;

    DunmoMidiDelay delay;

    // The kick note sounding on the output, and the samples from the next block's start until its
    // note-off.
    int soundingKickNote = -1;
    int kickNoteOffIn = 0;
};

// Every block passes through these: defined here so that they inline into the processor's block.
namespace DunmoMidiInOutDetail
{
// The channel (1 to 16) of a note-on with a velocity, read from the raw bytes; 0 for anything else.
inline int noteOnChannel (const juce::MidiMessageMetadata& event) noexcept
{
    return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0 ? (event.data[0] & 0x0f) + 1 : 0;
}
} // namespace DunmoMidiInOutDetail

inline void DunmoMidiInOut::beginBlock (const juce::MidiBuffer& midi) noexcept
{
    midiBudget = DunmoMidiDelay::budgetFor (midi);
}

inline int DunmoMidiInOut::choosePatternSlot (const juce::MidiBuffer& midi, float patternParameter, int patternChannel,
                                              int editorRequest, int& from) noexcept
{
    from = 0;

    // The host's "Pattern" chooses when it moves; between its moves a pattern note or the editor
    // may choose another slot, and the host's next move takes over again. The plug-in never writes
    // "Pattern", so the host's automation of it stays the host's.
    if (patternParameter != lastPatternParameter)
    {
        lastPatternParameter = patternParameter;
        chosenSlot = juce::jlimit (1, DunmoPumpEngine::slotCount, juce::roundToInt (patternParameter)) - 1;
    }

    if (editorRequest >= 0)
        chosenSlot = juce::jlimit (0, DunmoPumpEngine::slotCount - 1, editorRequest);

    // Notes on the pattern channel choose by pitch class: C the first slot, C# the second, up to G.
    if (patternChannel > 0)
    {
        for (const auto event : midi)
        {
            if (DunmoMidiInOutDetail::noteOnChannel (event) != patternChannel)
                continue;

            if (const auto slot = event.data[1] % 12; slot < DunmoPumpEngine::slotCount)
            {
                chosenSlot = slot;
                from = event.samplePosition;
            }
        }
    }

    return chosenSlot;
}

inline int DunmoMidiInOut::collectTriggers (const juce::MidiBuffer& midi, int triggerNote, int patternChannel) noexcept
{
    int count = 0;

    for (const auto event : midi)
    {
        if (count == maxTriggersPerBlock)
            break;

        // A note-on on any channel but the pattern channel (0 when there is none).
        if (const auto channel = DunmoMidiInOutDetail::noteOnChannel (event); channel == 0 || channel == patternChannel)
            continue;

        if (triggerNote < 0 || event.data[1] == triggerNote)
            triggerTimes[(size_t) count++] = event.samplePosition;
    }

    return count;
}

inline const int* DunmoMidiInOut::getTriggerTimes() const noexcept
{
    return triggerTimes.data();
}

inline void DunmoMidiInOut::endBlock (juce::MidiBuffer& midi, int numSamples, int latencySamples, const DunmoPumpEngine::KickRestart* kicks,
                                      int kickCount, int kickNote, double sampleRate) noexcept
{
    // Only now: the triggers and pattern notes were read where they arrive.
    delay.process (midi, numSamples, latencySamples, midiBudget);

    // Nearly every block has no kick note to start or end.
    if (soundingKickNote >= 0 || kickCount > 0)
        sendKickNotes (midi, numSamples, kicks, kickCount, kickNote, sampleRate);
}
