#pragma once

#include "PumpDspBase.h"

namespace PumpDsp
{
// A delay line over a power-of-two ring the caller owns; delays up to the ring's size less one.
struct DelayRing
{
    float* data = nullptr;
    int mask = 0;
    int write = 0;

    // Each sample goes in and the one `delay` samples older comes out, as if one sample at a time;
    // `delay` is at most `mask`.
    void process (float* io, int length, int delay) noexcept
    {
        const auto size = mask + 1;
        const auto from = (write - delay) & mask;

        // Almost every call: all of it comes from the ring, and the span read and the span written
        // neither wrap nor meet, so the input can go in as the output comes out.
        if (length <= delay && from + length <= size && write + length <= size
            && (from + length <= write || write + length <= from))
        {
            exchange (io, data + write, data + from, length);
            write = (write + length) & mask;
            return;
        }

        // The same where one of the spans wraps: in pieces between the wraps.
        if (length <= delay && delay + length <= size)
        {
            exchangeAcrossWrap (io, length, from);
            return;
        }

        processInRuns (io, length, delay);
    }

    // Only writes: keeps the line's history current while its output is not wanted.
    void push (const float* in, int length) noexcept
    {
        const auto size = mask + 1;

        // Only the last ring's worth survives, at the places the one-sample rule leaves it.
        if (length > size)
        {
            write = (write + length - size) & mask;
            in += length - size;
            length = size;
        }

        const auto first = std::min (length, size - write);
        std::copy (in, in + first, data + write);
        std::copy (in + first, in + length, data);
        write = (write + length) & mask;
    }

    void fill (float value) noexcept
    {
        if (data != nullptr)
            std::fill (data, data + mask + 1, value);

        write = 0;
    }

    void clear() noexcept
    {
        fill (0.0f);
    }

private:
    // One pass instead of a copy in and a copy out: the three spans are apart.
    static void exchange (float* __restrict io, float* __restrict in, const float* __restrict out, int length) noexcept
    {
        for (int k = 0; k < length; ++k)
        {
            const auto older = out[k];
            in[k] = io[k];
            io[k] = older;
        }
    }

    DUNMO_RARE void exchangeAcrossWrap (float* io, int length, int from) noexcept
    {
        const auto size = mask + 1;

        for (int done = 0; done < length;)
        {
            const auto n = std::min ({ length - done, size - from, size - write });
            exchange (io + done, data + write, data + from, n);
            done += n;
            from = (from + n) & mask;
            write = (write + n) & mask;
        }
    }

    // The longest run taken at once: what the ring hands out is kept on the stack meanwhile.
    static constexpr int runLength = 64;

    // Any delay, length and place in the ring, a run at a time: a sample older than the run comes
    // from the ring, a newer one straight from the run's own input.
    void processInRuns (float* io, int length, int delay) noexcept
    {
        for (int start = 0; start < length; start += runLength)
        {
            const auto n = std::min (runLength, length - start);
            auto* run = io + start;
            const auto fromRing = std::min (n, delay);
            float held[runLength];

            // Read before the run is written: near a full ring's delay, the two overlap.
            copyOut ((write - delay) & mask, held, fromRing);
            push (run, n);

            if (fromRing > 0)
            {
                std::copy_backward (run, run + n - fromRing, run + n);
                std::copy (held, held + fromRing, run);
            }
        }
    }

    // `count` samples from `from` on, wrapping at the ring's end; `count` is at most the ring.
    void copyOut (int from, float* out, int count) const noexcept
    {
        const auto first = std::min (count, mask + 1 - from);
        std::copy (data + from, data + from + first, out);
        std::copy (data, data + count - first, out + first);
    }
};
} // namespace PumpDsp
