#include "DunmoMidiInOut.h"

void DunmoMidiInOut::prepare() noexcept
{
    kickNoteOffIn = 0;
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
