#include "DunmoCurveCapture.h"

#include "../curve/DunmoCurveDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
// A phase this early in the cycle after a later one is a new cycle's start; a jump back to the
// middle of a cycle (a host moving its playhead) is not.
constexpr float cycleStartPhase = 0.125f;
// Long enough to bridge the gaps between a 40 Hz kick's peaks.
constexpr double holdSeconds = 0.012;
constexpr float rangeDb = 48.0f;
// Below this (-100 dBFS) the signal is silence.
constexpr float silence = 1.0e-5f;
} // namespace

DunmoCurveCapture::DunmoCurveCapture() noexcept
{
    for (auto& bin : bins)
        bin.store (-1.0f, std::memory_order_relaxed);
}

void DunmoCurveCapture::prepare (double sampleRate) noexcept
{
    if (sampleRate > 0.0)
        rate.store (sampleRate, std::memory_order_relaxed);
}

void DunmoCurveCapture::start() noexcept
{
    state.store ((int) State::waiting, std::memory_order_release);
}

void DunmoCurveCapture::cancel() noexcept
{
    state.store ((int) State::idle, std::memory_order_release);
}

DunmoCurveCapture::State DunmoCurveCapture::getState() const noexcept
{
    return (State) state.load (std::memory_order_acquire);
}

bool DunmoCurveCapture::moveState (State from, State to) noexcept
{
    auto expected = (int) from;
    return state.compare_exchange_strong (expected, (int) to, std::memory_order_acq_rel);
}

std::optional<DunmoCurve> DunmoCurveCapture::takeCurve()
{
    if (getState() != State::done)
        return std::nullopt;

    Peaks peaks;
    for (size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = bins[i].load (std::memory_order_relaxed);

    const auto cycleSamples = std::max (recordedSamples.load (std::memory_order_relaxed), 1);
    const auto samplesPerBin = (double) cycleSamples / (double) binCount;
    const auto holdBins = (int) std::ceil (holdSeconds * rate.load (std::memory_order_relaxed) / samplesPerBin);

    state.store ((int) State::idle, std::memory_order_release);
    return DunmoCurveDrawing::fromContour (contourOf (peaks, holdBins)).curve;
}

std::vector<float> DunmoCurveCapture::contourOf (const Peaks& peaks, int holdBins)
{
    std::vector<float> levels (binCount + 1, 1.0f);

    // Bins the cycle skipped (one cut short by a new trigger, a block of phases beyond a bin)
    // take the level of the bin before them, or of the first recorded one.
    const auto first = std::find_if (peaks.begin(), peaks.end(), [] (float p)
                                     { return p >= 0.0f; });
    if (first == peaks.end())
        return levels;

    std::array<float, binCount> db {};
    auto previous = *first;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        if (peaks[i] >= 0.0f && std::isfinite (peaks[i]))
            previous = peaks[i];
        db[i] = 20.0f * std::log10 (std::max (previous, silence));
    }

    // Each bin holds the loudest of the few before it: the level falls only once the signal has
    // stayed lower for the hold time, and a kick's start stays where it was.
    std::array<float, binCount> held {};
    const auto hold = std::max (holdBins, 0);
    for (int i = 0; i < binCount; ++i)
    {
        held[(size_t) i] = db[(size_t) i];
        for (int k = 1; k <= hold && i - k >= 0; ++k)
            held[(size_t) i] = std::max (held[(size_t) i], db[(size_t) (i - k)]);
    }

    // Then the ripple the hold leaves (a step at each of a low note's peaks) is averaged out over
    // as many bins, centred so that the level moves neither earlier nor later.
    std::array<float, binCount> smooth {};
    for (int i = 0; i < binCount; ++i)
    {
        auto sum = 0.0f;
        auto count = 0;
        for (int k = i - hold / 2; k <= i + hold / 2; ++k)
        {
            if (k >= 0 && k < binCount)
            {
                sum += held[(size_t) k];
                ++count;
            }
        }
        smooth[(size_t) i] = sum / (float) count;
    }
    held = smooth;

    const auto [low, high] = std::minmax_element (held.begin(), held.end());
    const auto loudest = *high;
    const auto quietest = std::max (*low, loudest - rangeDb);

    if (loudest <= 20.0f * std::log10 (silence) || loudest - quietest < 1.0f)
        return levels;

    for (size_t i = 0; i < held.size(); ++i)
        levels[i] = juce::jlimit (0.0f, 1.0f, (loudest - held[i]) / (loudest - quietest));

    levels[binCount] = levels[0];
    return levels;
}

void DunmoCurveCapture::flushBin() noexcept
{
    if (currentBin < 0)
        return;

    auto& bin = bins[(size_t) currentBin];
    bin.store (std::max (bin.load (std::memory_order_relaxed), currentPeak), std::memory_order_relaxed);
}

void DunmoCurveCapture::accumulate (const float* phases, const float* left, const float* right, bool silent, int length) noexcept
{
    auto now = (State) state.load (std::memory_order_acquire);

    if (now != State::waiting && now != State::recording)
    {
        seen = now;
        return;
    }

    // Newly armed: the phase the audio thread saw before says nothing about this capture.
    if (now == State::waiting && seen != State::waiting)
        lastPhase = -1.0f;

    seen = now;

    for (int i = 0; i < length; ++i)
    {
        const auto phase = phases[i];
        const auto startsCycle = lastPhase >= 0.0f && phase < lastPhase && phase >= 0.0f && phase < cycleStartPhase;

        if (now == State::waiting && startsCycle)
        {
            for (auto& bin : bins)
                bin.store (-1.0f, std::memory_order_relaxed);

            currentBin = -1;
            samples = 0;

            if (! moveState (State::waiting, State::recording))
                return;

            now = seen = State::recording;
        }
        else if (now == State::recording && (startsCycle || phase >= 1.0f))
        {
            // The cycle ended: the next began, or a one-shot cycle ran out.
            flushBin();
            currentBin = -1;
            recordedSamples.store (samples, std::memory_order_relaxed);
            moveState (State::recording, State::done);
            seen = State::done;
            return;
        }

        if (now == State::recording && phase >= 0.0f && phase < 1.0f)
        {
            const auto bin = std::min ((int) (phase * (float) binCount), binCount - 1);
            const auto level = silent ? 0.0f : std::max (std::abs (left[i]), std::abs (right[i]));

            if (bin != currentBin)
            {
                flushBin();
                currentBin = bin;
                currentPeak = 0.0f;
            }

            // A NaN sample compares false and is dropped.
            if (level > currentPeak)
                currentPeak = std::min (level, 1000.0f);

            ++samples;
        }

        // A NaN phase belongs to no cycle and leaves the last one in place.
        if (phase >= 0.0f)
            lastPhase = phase;
    }

    if (now == State::recording)
        flushBin();
}
