#pragma once

#include "../curve/DunmoCurve.h"

#include <array>
#include <atomic>
#include <optional>
#include <vector>

// Records one whole cycle of the signal that drives the pump (what the kick detector hears: the
// sidechain, or the input without one) and turns it into a curve that dips where the signal is
// loud. The message thread starts it; the audio thread waits for the next cycle start, keeps the
// peak level of each of binCount phase bins until the cycle ends, and marks it done; the message
// thread polls the state and then takes the curve.
//
// The audio thread neither allocates, locks nor waits: it writes the bins through relaxed atomics
// and hands them over with the state, which the message thread reads with acquire order. A start
// or cancel while the audio thread records wins: the audio thread's own moves are exchanges that
// fail once the message thread has moved the state on.
class DunmoCurveCapture
{
public:
    enum class State
    {
        idle,
        // Armed: waiting for the next cycle to start.
        waiting,
        recording,
        // A whole cycle is in; takeCurve gives it.
        done
    };

    // 200 bins keep each bin 0.005 of a cycle wide, more than the closest two curve points may be.
    static constexpr int binCount = 200;
    using Peaks = std::array<float, binCount>;

    DunmoCurveCapture() noexcept;

    // Off the audio thread, before it runs: the rate turns the levels' hold time into bins.
    void prepare (double sampleRate) noexcept;

    // Message thread. Starting again drops a capture under way or done.
    void start() noexcept;
    void cancel() noexcept;
    State getState() const noexcept;

    // Once done: the cycle as a curve (one edit for the caller to store), and the capture is idle
    // again. Nothing in any other state.
    std::optional<DunmoCurve> takeCurve();

    // The peaks of a recorded cycle (linear, a negative one for a bin the cycle skipped) as the
    // levels of a contour for DunmoCurveDrawing::fromContour, binCount + 1 of them: each bin's
    // level in decibels, held for `holdBins` bins so that a low note's troughs between its peaks
    // do not show, averaged over as many bins around it to smooth the steps the hold leaves, then
    // inverted and normalised: the loudest becomes 0, and the quietest, or 48 dB
    // below the loudest where the signal falls further, becomes 1. A silent or steady signal gives
    // no dip at all (every level 1). The last level repeats the first: the next cycle's start.
    static std::vector<float> contourOf (const Peaks& peaks, int holdBins);

    // Audio thread. One relaxed load: whether accumulate has anything to do.
    bool isArmed() const noexcept
    {
        const auto s = state.load (std::memory_order_relaxed);
        return s == (int) State::waiting || s == (int) State::recording;
    }

    // The phases of one chunk and the driving signal's samples at them; `silent` when the
    // detector hears nothing (a sidechain it was told to hear is missing).
    void accumulate (const float* phases, const float* left, const float* right, bool silent, int length) noexcept;

private:
    bool moveState (State from, State to) noexcept;
    void flushBin() noexcept;

    std::atomic<int> state { (int) State::idle };
    std::array<std::atomic<float>, binCount> bins;
    // The samples the recorded cycle lasted, and the rate they ran at.
    std::atomic<int> recordedSamples { 0 };
    std::atomic<double> rate { 44100.0 };

    // Audio thread only.
    State seen = State::idle;
    float lastPhase = -1.0f;
    int currentBin = -1;
    float currentPeak = 0.0f;
    int samples = 0;
};
