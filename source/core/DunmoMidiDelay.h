#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Delays the MIDI that passes through the plug-in by its latency, so that a host compensating the
// lookahead gets the notes in time with the audio. Audio thread only, after construction: the
// queue is a fixed pool of bytes, and events are handed back only where the host's buffer has room
// for them without growing.
class DunmoMidiDelay
{
public:
    // Room for this many bytes of queued events (each event also takes a small header).
    static constexpr size_t poolBytes = 32768;
    // Longer events (large system-exclusive dumps) pass undelayed.
    static constexpr int maxEventBytes = 256;
    // The bytes every plug-in wrapper reserves in its MIDI buffer before processing (the VST3
    // wrapper's 2048; the LV2 one's 8192).
    static constexpr int reservedByHosts = 2048;

    DunmoMidiDelay();

    // How large a host's MIDI buffer may become in a block without growing: what it held at the
    // block's start, or what every wrapper reserves.
    static int budgetFor (const juce::MidiBuffer& midi) noexcept
    {
        return std::max (midi.data.size(), reservedByHosts);
    }

    // Whether `midi` takes an event of `numBytes` within `budget` bytes.
    static bool hasRoomFor (const juce::MidiBuffer& midi, int numBytes, int budget) noexcept;

    // Replaces `midi` with what is due in this block of `numSamples`: the events of earlier blocks
    // whose delay ends here, then this block's own, each `delaySamples` later. Events the pool has
    // no room for, or longer than maxEventBytes, pass undelayed rather than being lost; one due that
    // the buffer has no room for within `budget` waits for the next block. With no delay and
    // nothing queued the buffer is left alone.
    void process (juce::MidiBuffer& midi, int numSamples, int delaySamples, int budget) noexcept;

private:
    struct Header
    {
        std::int64_t due;
        std::uint16_t size;
    };

    bool push (std::int64_t due, const juce::uint8* data, int size) noexcept;
    void write (const void* source, size_t bytes) noexcept;
    void read (void* destination, size_t at, size_t bytes) const noexcept;

    std::vector<juce::uint8> pool;
    size_t head = 0, used = 0;
    std::int64_t now = 0, lastDue = 0;
    // The incoming events of a block, held while the buffer is refilled.
    juce::MidiBuffer incoming;
};
