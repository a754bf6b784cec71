#include "DunmoMidiDelay.h"

#include <algorithm>
#include <cstring>

namespace
{
// What a MidiBuffer stores beside an event's bytes: its time and its size.
constexpr int midiBufferEventHeader = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
constexpr int incomingBytes = 8192;
} // namespace

DunmoMidiDelay::DunmoMidiDelay()
    : pool (poolBytes)
{
    // A block's incoming events are copied here; the host's own buffers are rarely larger.
    incoming.ensureSize ((size_t) incomingBytes);
}

bool DunmoMidiDelay::hasRoomFor (const juce::MidiBuffer& midi, int numBytes, int budget) noexcept
{
    return midi.data.size() + midiBufferEventHeader + numBytes <= budget;
}

void DunmoMidiDelay::write (const void* source, size_t bytes) noexcept
{
    const auto* from = static_cast<const juce::uint8*> (source);
    auto at = (head + used) % pool.size();

    for (size_t i = 0; i < bytes; ++i)
    {
        pool[at] = from[i];
        at = at + 1 == pool.size() ? 0 : at + 1;
    }

    used += bytes;
}

void DunmoMidiDelay::read (void* destination, size_t at, size_t bytes) const noexcept
{
    auto* to = static_cast<juce::uint8*> (destination);
    at %= pool.size();

    for (size_t i = 0; i < bytes; ++i)
    {
        to[i] = pool[at];
        at = at + 1 == pool.size() ? 0 : at + 1;
    }
}

bool DunmoMidiDelay::push (std::int64_t due, const juce::uint8* data, int size) noexcept
{
    if (size <= 0 || size > maxEventBytes || used + sizeof (Header) + (size_t) size > pool.size())
        return false;

    // A shorter delay than before must not overtake what is queued: events leave in order.
    const Header header { std::max (due, lastDue), (std::uint16_t) size };
    lastDue = header.due;
    write (&header, sizeof (header));
    write (data, (size_t) size);
    return true;
}

void DunmoMidiDelay::process (juce::MidiBuffer& midi, int numSamples, int delaySamples, int budget) noexcept
{
    const auto blockStart = now;
    now += numSamples;

    if (delaySamples <= 0 && used == 0)
        return;

    // The block's own events move to the queue; what the queue cannot hold, or `incoming` cannot
    // take without growing, stays in place undelayed.
    incoming.clear();
    for (const auto event : midi)
        if (hasRoomFor (incoming, event.numBytes, incomingBytes))
            incoming.addEvent (event.data, event.numBytes, event.samplePosition);

    if (incoming.getNumEvents() != midi.getNumEvents())
        return;

    midi.clear();

    for (const auto event : incoming)
        if (! push (blockStart + event.samplePosition + std::max (0, delaySamples), event.data, event.numBytes))
            if (hasRoomFor (midi, event.numBytes, budget))
                midi.addEvent (event.data, event.numBytes, event.samplePosition);

    // Every event due in this block, in order; one the host's buffer has no room for waits for
    // the next block.
    juce::uint8 bytes[maxEventBytes];
    while (used > 0)
    {
        Header header;
        read (&header, head, sizeof (header));

        if (header.due >= now || ! hasRoomFor (midi, header.size, budget))
            break;

        read (bytes, head + sizeof (header), header.size);
        midi.addEvent (bytes, header.size, (int) std::max<std::int64_t> (0, header.due - blockStart));

        head = (head + sizeof (header) + header.size) % pool.size();
        used -= sizeof (header) + header.size;
    }
}
