#include "DunmoMidiInOut.h"

namespace
{
// The channel (1 to 16) of a note-on with a velocity, read from the raw bytes; 0 for anything else.
inline int noteOnChannel (const juce::MidiMessageMetadata& event) noexcept
{
    return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0 ? (event.data[0] & 0x0f) + 1 : 0;
}
} // namespace

void DunmoMidiInOut::prepare() noexcept
{
    kickNoteOffIn = 0;
}

void DunmoMidiInOut::beginBlock (const juce::MidiBuffer& midi) noexcept
{
    midiBudget = DunmoMidiDelay::budgetFor (midi);
}

int DunmoMidiInOut::choosePatternSlot (const juce::MidiBuffer& midi, float patternParameter, int patternChannel,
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
            if (noteOnChannel (event) != patternChannel)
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

int DunmoMidiInOut::collectTriggers (const juce::MidiBuffer& midi, int triggerNote, int patternChannel) noexcept
{
    int count = 0;

    for (const auto event : midi)
    {
        if (count == maxTriggersPerBlock)
            break;

        // A note-on on any channel but the pattern channel (0 when there is none).
        if (const auto channel = noteOnChannel (event); channel == 0 || channel == patternChannel)
            continue;

        if (triggerNote < 0 || event.data[1] == triggerNote)
            triggerTimes[(size_t) count++] = event.samplePosition;
    }

    return count;
}

const int* DunmoMidiInOut::getTriggerTimes() const noexcept
{
    return triggerTimes.data();
}

void DunmoMidiInOut::endBlock (juce::MidiBuffer& midi, int numSamples, int latencySamples, const DunmoPumpEngine::KickRestart* kicks,
                               int kickCount, int kickNote, double sampleRate) noexcept
{
    // Only now: the triggers and pattern notes were read where they arrive.
    delay.process (midi, numSamples, latencySamples, midiBudget);

    // Nearly every block has no kick note to start or end.
    if (soundingKickNote >= 0 || kickCount > 0)
        sendKickNotes (midi, numSamples, kicks, kickCount, kickNote, sampleRate);
}

void DunmoMidiInOut::sendKickNotes (juce::MidiBuffer& midi, int numSamples, const DunmoPumpEngine::KickRestart* kicks,
                                    int kickCount, int note, double sampleRate) noexcept
{
    constexpr int channel = 1;
    const auto noteSamples = std::max (1, (int) (kickNoteSeconds * sampleRate));

    // The host's buffer is never made to grow on the audio thread: a note-off it has no room for
    // goes out at the start of the next block, a note-on is left out.
    auto endSoundingNoteBy = [&] (int sample)
    {
        if (soundingKickNote >= 0 && kickNoteOffIn <= sample && DunmoMidiDelay::hasRoomFor (midi, 3, midiBudget))
        {
            midi.addEvent (juce::MidiMessage::noteOff (channel, soundingKickNote), std::max (0, kickNoteOffIn));
            soundingKickNote = -1;
        }
    };

    for (int i = 0; i < kickCount && note >= 0; ++i)
    {
        const auto at = kicks[i].sample;

        // The note of the kick before ends at the latest where the next one starts.
        if (soundingKickNote >= 0)
            kickNoteOffIn = std::min (kickNoteOffIn, at);

        endSoundingNoteBy (at);

        if (soundingKickNote >= 0 || ! DunmoMidiDelay::hasRoomFor (midi, 3, midiBudget))
            continue;

        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) kicks[i].velocity), at);
        soundingKickNote = note;
        kickNoteOffIn = at + noteSamples;
    }

    endSoundingNoteBy (numSamples - 1);

    if (soundingKickNote >= 0)
        kickNoteOffIn -= numSamples;
}
