#include "core/DunmoCurveCapture.h"
#include "core/DunmoPumpEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using State = DunmoCurveCapture::State;

constexpr double sampleRate = 48000.0;
// One beat at 120 BPM: the cycle in every mode here.
constexpr int cycleSamples = 24000;

// A kick: a 55 Hz sine dying away over about 50 ms; silence before it.
float kickAt (int n)
{
    if (n < 0 || n >= 12000)
        return 0.0f;
    return 0.9f * std::sin (2.0f * 3.14159265f * 55.0f * (float) n / (float) sampleRate) * std::exp ((float) -n / 2400.0f);
}
} // namespace

TEST (CurveCapture, RecordsTheNextWholeCycleInEveryTriggerMode)
{
    struct Case
    {
        const char* name;
        int trigger;
        // Samples before the first cycle start, and where in the cycle the kicks fall.
        int firstStart;
        float kickPhase;
    };

    // Sync starts half a beat in; MIDI's note comes 6000 samples in; Audio's cycle starts at the
    // kick itself.
    const Case cases[] = {
        { "sync", DunmoPumpEngine::syncTrigger, cycleSamples / 2, 0.25f },
        { "midi", DunmoPumpEngine::midiTrigger, 6000, 0.25f },
        { "audio", DunmoPumpEngine::audioTrigger, 6000, 0.0f },
    };

    for (const auto& c : cases)
    {
        DunmoPumpEngine engine;
        engine.prepare (sampleRate, 512, 0.0f);
        DunmoPumpEngine::Settings settings;
        settings.triggerMode = c.trigger;
        DunmoPumpEngine::Position position { 120.0, 0.5, true };

        auto& capture = engine.getCurveCapture();
        EXPECT_EQ (capture.getState(), State::idle);
        capture.start();

        std::vector<float> left (512), right (512);
        std::vector<State> states;
        int firstRecording = -1;

        for (int done = 0; done < 3 * cycleSamples + c.firstStart; done += 512)
        {
            std::vector<int> notes;
            for (int j = 0; j < 512; ++j)
            {
                const auto n = done + j - c.firstStart;
                const auto inCycle = ((n % cycleSamples) + cycleSamples) % cycleSamples;
                left[(size_t) j] = right[(size_t) j] = n >= 0 ? kickAt (inCycle - (int) (c.kickPhase * (float) cycleSamples)) : 0.0f;
                if (n >= 0 && inCycle == 0)
                    notes.push_back (j);
            }

            DunmoPumpEngine::Block block { left.data(), right.data(), 512, nullptr, nullptr, notes.data(), (int) notes.size() };
            engine.process (settings, position, block);
            position.ppq += 512.0 / cycleSamples;

            states.push_back (capture.getState());
            if (firstRecording < 0 && states.back() == State::recording)
                firstRecording = done;
        }

        // It waited for the cycle to start, recorded, and finished: in that order, no going back.
        EXPECT_EQ (states.front(), State::waiting) << c.name;
        EXPECT_EQ (states.back(), State::done) << c.name;
        EXPECT_TRUE (std::is_sorted (states.begin(), states.end(), [] (State a, State b) { return (int) a < (int) b; })) << c.name;
        EXPECT_GE (firstRecording + 512, c.firstStart) << c.name;
        EXPECT_LE (firstRecording, c.firstStart + 1024) << c.name;

        const auto curve = capture.takeCurve();
        ASSERT_TRUE (curve.has_value()) << c.name;
        EXPECT_EQ (capture.getState(), State::idle) << c.name;
        EXPECT_FALSE (capture.takeCurve().has_value()) << c.name;
        EXPECT_LE ((int) curve->points.size(), DunmoCurve::maxEditablePoints) << c.name;

        // Loud makes a dip: the lowest level at the kick, and none where the cycle is silent.
        auto lowest = 1.0f, lowestAt = 0.0f;
        for (int k = 0; k < 200; ++k)
        {
            const auto phase = (float) k / 200.0f;
            if (curve->evaluate (phase) < lowest)
            {
                lowest = curve->evaluate (phase);
                lowestAt = phase;
            }
        }

        EXPECT_LT (lowest, 0.05f) << c.name;
        EXPECT_NEAR (lowestAt, c.kickPhase, 0.04f) << c.name;
        EXPECT_GT (curve->evaluate (std::fmod (c.kickPhase + 0.7f, 1.0f)), 0.9f) << c.name;
    }
}

TEST (CurveCapture, CancelAndRestartWhileRecording)
{
    DunmoCurveCapture capture;
    std::vector<float> phases (100), ones (100, 1.0f);
    auto run = [&] (float from, float to)
    {
        for (size_t i = 0; i < phases.size(); ++i)
            phases[i] = from + (to - from) * (float) i / (float) phases.size();
        capture.accumulate (phases.data(), ones.data(), ones.data(), false, (int) phases.size());
    };

    // Not armed: nothing happens.
    run (0.5f, 1.0f);
    run (0.0f, 0.5f);
    EXPECT_EQ (capture.getState(), State::idle);

    capture.start();
    run (0.5f, 0.9f);
    EXPECT_EQ (capture.getState(), State::waiting);
    run (0.0f, 0.5f);
    EXPECT_EQ (capture.getState(), State::recording);

    // Started again while recording: it waits for the next start once more.
    capture.start();
    run (0.5f, 0.9f);
    EXPECT_EQ (capture.getState(), State::waiting);
    run (0.0f, 0.9f);
    capture.cancel();
    run (0.9f, 1.0f);
    run (0.0f, 1.0f);
    EXPECT_EQ (capture.getState(), State::idle);
    EXPECT_FALSE (capture.takeCurve().has_value());
}

TEST (CurveCapture, ContourOfPeaks)
{
    DunmoCurveCapture::Peaks peaks;

    // Silence, and a steady level, give no dip.
    peaks.fill (0.0f);
    for (const auto level : DunmoCurveCapture::contourOf (peaks, 2))
        EXPECT_EQ (level, 1.0f);
    peaks.fill (0.5f);
    for (const auto level : DunmoCurveCapture::contourOf (peaks, 2))
        EXPECT_EQ (level, 1.0f);

    // Loudest 0, quietest (or 48 dB down) 1, the hold bridging a trough, a skipped bin filled,
    // the last level the first's.
    peaks.fill (0.001f);
    peaks[10] = 1.0f;
    peaks[11] = 0.01f;
    peaks[12] = 1.0f;
    peaks[50] = -1.0f;
    peaks[51] = -1.0f;
    peaks[100] = 0.1f;
    const auto levels = DunmoCurveCapture::contourOf (peaks, 1);
    ASSERT_EQ (levels.size(), (size_t) DunmoCurveCapture::binCount + 1);
    EXPECT_EQ (levels[0], 1.0f);
    EXPECT_EQ (levels[10], 0.0f);
    EXPECT_EQ (levels[11], 0.0f);
    EXPECT_EQ (levels[13], 0.0f);
    EXPECT_EQ (levels[14], 1.0f);
    EXPECT_EQ (levels[51], 1.0f);
    EXPECT_NEAR (levels[100], 20.0f / 48.0f, 1.0e-5f);
    EXPECT_EQ (levels.back(), levels.front());
}
