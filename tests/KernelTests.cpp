// The engine's run-at-a-time kernels against the one-sample rules they replace, and the eight-lane
// kernels against the SSE2 ones, on this machine when it has AVX2.
#include "EngineFixture.h"
#include "core/PumpDsp.h"
#include "core/PumpDspAvx2.h"
#include "core/VelmoCrossover.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The one-shot cycle one sample at a time: a trigger arriving at sample j restarts the cycle
// `delay` samples later, a later arrival moves the restart, and the phase holds at 1.
struct OneShotRule
{
    // Starts at 1, the held end of a finished cycle, so no output moves until the first restart.
    double phase = 1.0;
    // -1 means no restart is scheduled; otherwise it counts the samples still to wait before the
    // restart.
    int pending = -1;

    // Returns this sample's phase before advancing it. With delay 2 and an arrival at sample j,
    // pending goes 2→1 at j, 1→0 at j+1 and restarts at j+2, which returns 0. With delay 0 the
    // arrival's own sample returns 0.
    float step (bool arrival, int delay, double increment)
    {
        // A new arrival overwrites any pending count, so a restart still waiting is moved rather
        // than added to.
        if (arrival)
            pending = delay;

        if (pending == 0)
        {
            phase = 0.0;
            pending = -1;
        }
        else if (pending > 0)
        {
            --pending;
        }

        // Captured before the increment so that the restart sample reads exactly 0.
        const auto p = (float) phase;
        // The min clamps the last step to exactly 1, and once there the phase stops changing,
        // which gives the hold.
        if (phase < 1.0)
            phase = std::min (1.0, phase + increment);
        return p;
    }
};
} // namespace

TEST (Kernels, OneShotPhasesFollowTheOneSampleRule)
{
    struct Case
    {
        const char* label;
        int delay;
        double increment;
        // Each sample gets an arrival with chance 1/spacing, through random.nextInt (spacing) ==
        // 0.
        int spacing; // mean samples between arrivals
    };

    // With delay 900 and spacing 300, most arrivals land before the pending restart fires and push
    // it back. With increment 1/200 the cycle ends 200 samples after a restart, well inside the
    // mean gap of 700, so the phase sits at 1 between arrivals.
    const Case cases[] = {
        { "no delay", 0, 1.0 / 3000.0, 500 },
        { "delay shorter than the spacing", 37, 1.0 / 3000.0, 500 },
        { "arrivals keep moving the restart", 900, 1.0 / 3000.0, 300 },
        { "cycle ends between arrivals", 5, 1.0 / 200.0, 700 },
        { "arrivals on neighbouring samples", 3, 1.0 / 1000.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A fixed seed makes a failing sample reproducible from its printed index.
        juce::Random random (11);
        OneShotRule rule;
        // The phase and pending count are declared outside the run loop and handed to every call,
        // so each run starts from the state the previous one left. The rule object keeps its own
        // copy in the same way.
        double phase = 1.0;
        int pending = -1;
        int sample = 0;

        for (int run = 0; run < 300; ++run)
        {
            // Lengths run from 1 to 64, which stays inside the fixed 64-element arrays.
            const auto length = 1 + random.nextInt (64);
            // The kernel gets the arrivals as ascending in-run indices. The rule gets the same
            // arrivals as a per-sample flag.
            int arrivals[64];
            int count = 0;
            std::vector<bool> arrives ((size_t) length, false);

            for (int k = 0; k < length; ++k)
                if (random.nextInt (c.spacing) == 0)
                {
                    arrivals[count++] = k;
                    arrives[(size_t) k] = true;
                }

            float phases[64];
            PumpDsp::oneShotPhases (phase, pending, arrivals, count, c.delay, c.increment, phases, length);

            // The comparison is exact: the run kernel must give the same float as the one-sample
            // rule on every sample. The sample count runs across runs only to label failures.
            for (int k = 0; k < length; ++k, ++sample)
                ASSERT_EQ (phases[k], rule.step (arrives[(size_t) k], c.delay, c.increment)) << "sample " << sample;
        }
    }
}

TEST (Kernels, LookupsMatchTheOneSampleRule)
{
    // Slow and fast clocked runs (a window of intervals, or more intervals than lanes), a wrap, a
    // held end and out-of-range phases, with depth applied.
    auto ramp = [] (float start, float step)
    {
        std::vector<float> phases;
        // 61 samples is not a multiple of 4 or 8, so every run also has leftover samples past the
        // last full vector.
        for (int k = 0; k < 61; ++k)
            phases.push_back (std::fmod (start + step * (float) k, 1.0f));
        return phases;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // The ramp starting at 0.97 with step 1/1000 reaches 1.0 at k = 30, which fmod wraps to 0. The
    // 19 ones hold the curve's end. The last run feeds NaN, ±infinity, negatives and values above
    // 1.
    const std::vector<std::vector<float>> runs = {
        ramp (0.1f, 1.0f / 23000.0f),
        ramp (0.2f, 1.0f / 1500.0f),
        ramp (0.3f, 1.0f / 300.0f),
        ramp (0.97f, 1.0f / 1000.0f),
        std::vector<float> (19, 1.0f),
        { 0.0f, 1.0f, nan, -inf, inf, -0.5f, 1.5f, 0.99999994f, 0.5f, 0.25f, 0.75f, 0.0009765625f, 0.001f, 0.999f },
    };

    const auto curve = DunmoCurve::fromFactory (3);
    std::array<float, curveTableSize> table {};
    // Both kernels are given the filled table and the segments built from it. The reference reads
    // only the table.
    curve.fillTable (table.data());
    PumpDsp::CurveSegments segments {};
    segments.fill (table.data());

    for (const bool avx2 : kernelSets())
        for (const auto& phases : runs)
        {
            std::vector<float> targets (phases.size());
            const auto length = (int) phases.size();
#if DUNMO_AVX2
            // When DUNMO_AVX2 is not defined, the branch is compiled out, and the true pass of
            // kernelSets() runs the SSE2 kernel a second time.
            if (avx2)
                PumpDsp::Avx2::targetGains (table.data(), segments, phases.data(), targets.data(), length, 0.83f);
            else
#endif
                PumpDsp::targetGains (table.data(), segments, phases.data(), targets.data(), length, 0.83f);

            // The reference is the per-sample lookupCurve followed by targetGain at the same depth
            // 0.83, within 1e-6.
            for (size_t k = 0; k < phases.size(); ++k)
                ASSERT_NEAR (targets[k], PumpDsp::targetGain (PumpDsp::lookupCurve (table.data(), phases[k]), 0.83f), 1.0e-6f)
                    << "phase " << phases[k] << (avx2 ? " AVX2" : " SSE2");
        }
}

TEST (Kernels, SmoothingAsCloseToTheExactFollowerAsTheOneSampleRule)
{
    // A one-pole follower in float carries rounding noise of the order of the float step divided by
    // the coefficient, whichever form computes it, so the kernels and the one-sample form are both
    // held against the follower in double precision.
    for (const bool avx2 : kernelSets())
    {
        for (const float coefficient : { 1.0f, 0.5f, 0.02f, 0.0003f })
        {
            SCOPED_TRACE (testing::Message() << "coefficient " << coefficient << (avx2 ? " AVX2" : " SSE2"));
            juce::Random random (5);
            // The smoother starts at left 1.0 and right 0.3, the same values the float rule and
            // the double follower start from.
            PumpDsp::GainSmoother smoother { coefficient, 1.0f, 0.3f };
            float ruleLeft = 1.0f, ruleRight = 0.3f;
            double exactLeft = 1.0, exactRight = 0.3;
            // Each holds the largest absolute gap from the double follower, taken over every
            // sample of every run for one coefficient.
            double kernelError = 0.0, ruleError = 0.0;
            float level = 0.5f;

            for (int run = 0; run < 400; ++run)
            {
                const auto length = 1 + random.nextInt (64);
                float targetsLeft[64], targetsRight[64];
                double expectedLeft[64], expectedRight[64];
                for (int k = 0; k < length; ++k)
                {
                    // Held levels with jumps on the left, as a pumping curve makes them; noise on the right.
                    if (random.nextInt (8) == 0)
                        level = random.nextFloat();
                    targetsLeft[k] = level;
                    targetsRight[k] = random.nextFloat();
                    // With coefficient 1.0 each form equals its target exactly at every step, so
                    // both errors are 0 and the bound below reduces to 1e-7.
                    exactLeft += (targetsLeft[k] - exactLeft) * (double) coefficient;
                    exactRight += (targetsRight[k] - exactRight) * (double) coefficient;
                    ruleLeft += (targetsLeft[k] - ruleLeft) * coefficient;
                    ruleRight += (targetsRight[k] - ruleRight) * coefficient;
                    expectedLeft[k] = exactLeft;
                    expectedRight[k] = exactRight;
                    ruleError = std::max ({ ruleError, std::abs (ruleLeft - exactLeft), std::abs (ruleRight - exactRight) });
                }

#if DUNMO_AVX2
                if (avx2)
                    PumpDsp::Avx2::smoothGains (smoother, targetsLeft, targetsRight, length);
                else
#endif
                    PumpDsp::smoothGains (smoother, targetsLeft, targetsRight, length);

                for (int k = 0; k < length; ++k)
                    kernelError = std::max ({ kernelError, std::abs (targetsLeft[k] - expectedLeft[k]), std::abs (targetsRight[k] - expectedRight[k]) });
                // The smoother's stored state must equal the last output exactly, so that the next
                // run continues the same follower.
                ASSERT_EQ (smoother.left, targetsLeft[length - 1]);
                ASSERT_EQ (smoother.right, targetsRight[length - 1]);
            }

            // The kernel may drift from the exact follower by up to twice the float rule's own
            // drift, plus 1e-7 for the coefficient-1 case where both drifts are 0.
            EXPECT_LE (kernelError, 2.0 * ruleError + 1.0e-7);
        }
    }
}

TEST (Kernels, SyncPhasesMatchTheOneSampleRule)
{
    struct Case
    {
        double position, nudge, cycle, beatsPerSample;
        float spread;
    };

    // Far into a session, before the timeline's start, a wrap inside the run, both spread limits.
    const Case cases[] = {
        { 10.25, 0.0, 1.0, 124.0 / 60.0 / 48000.0, 0.25f },
        { 123456.789, 0.02, 0.125, 240.0 / 60.0 / 22050.0, -0.5f },
        { -3.3, -0.01, 4.0, 90.0 / 60.0 / 96000.0, 0.5f },
        { 0.999, 0.0, 1.0, 0.001, 0.1f },
        { 2.0e9, 0.0, 8.0, 120.0 / 60.0 / 44100.0, 0.0f },
    };

    for (const bool avx2 : kernelSets())
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "position " << c.position << (avx2 ? " AVX2" : " SSE2"));
            float left[61], right[61];
#if DUNMO_AVX2
            if (avx2)
                PumpDsp::Avx2::syncPhases (c.position, c.nudge, c.cycle, c.beatsPerSample, c.spread, left, right, 61);
            else
#endif
                PumpDsp::syncPhases (c.position, c.nudge, c.cycle, c.beatsPerSample, c.spread, left, right, 61);

            for (int k = 0; k < 61; ++k)
            {
                // This is the reference phase in double, the fractional part of (position +
                // k·beatsPerSample − nudge) / cycle. For the third case, (−3.3 + 0.01) / 4 =
                // −0.8225, and subtracting floor (−1) gives 0.1775.
                const auto p = (c.position + k * c.beatsPerSample - c.nudge) / c.cycle;
                const auto expected = (float) (p - std::floor (p));
                // The right phase is the left plus the spread, wrapped by floor, so a spread of
                // −0.5 also lands in [0, 1).
                auto expectedRight = expected + c.spread;
                expectedRight -= std::floor (expectedRight);
                // Phases within rounding; a wrap may land a rounding either side of 1.
                ASSERT_NEAR (std::fmod (left[k] - expected + 1.5f, 1.0f), 0.5f, 1.0e-6f) << "sample " << k;
                ASSERT_NEAR (std::fmod (right[k] - expectedRight + 1.5f, 1.0f), 0.5f, 1.0e-6f) << "sample " << k;
                // Whatever the rounding, the left phase must stay inside [0, 1], ends included.
                ASSERT_GE (left[k], 0.0f);
                ASSERT_LE (left[k], 1.0f);
            }
        }
}

TEST (Kernels, PeakMagnitude)
{
    // The largest magnitude wherever it sits: in the vector part, in the leftovers, negative.
    struct Case
    {
        int length, at;
        float value;
    };

    for (const auto& c : { Case { 0, -1, 0.0f }, Case { 1, 0, -0.5f }, Case { 37, 3, 0.9f }, Case { 37, 36, -1.25f },
                           Case { 64, 63, 0.75f }, Case { 64, 8, -2.0f } })
    {
        std::vector<float> samples ((size_t) c.length);
        for (int k = 0; k < c.length; ++k)
            samples[(size_t) k] = 0.1f * std::sin ((float) k);
        if (c.at >= 0)
            samples[(size_t) c.at] = c.value;

        // The comparison is exact, since a peak is one of the inputs, not a computed value.
        EXPECT_EQ (PumpDsp::peakMagnitude (samples.data(), c.length), c.at >= 0 ? std::abs (c.value) : 0.0f) << "length " << c.length;
    }
}

TEST (Kernels, DelayRingMatchesTheOneSampleRule)
{
    // Each sample in, the one `delay` older out, one at a time; pushes only write.
    struct RuleRing
    {
        std::vector<float> data;
        // The mask is size − 1, so the wrap with & only works for power-of-two sizes, as every
        // case uses. (write − delay) & mask also wraps a negative index: with size 64, write 50
        // and delay 17, the first read is slot 33.
        int mask, write;

        void process (float* io, int length, int delay)
        {
            for (int k = 0; k < length; ++k)
            {
                // The sample is written before the read, so a delay of 0 returns the input itself.
                // A delay of size − 1 reads the oldest slot still held.
                data[(size_t) write] = io[k];
                io[k] = data[(size_t) ((write - delay) & mask)];
                write = (write + 1) & mask;
            }
        }

        void push (const float* in, int length)
        {
            for (int k = 0; k < length; ++k)
            {
                data[(size_t) write] = in[k];
                write = (write + 1) & mask;
            }
        }
    };

    struct Case
    {
        const char* label;
        int delay, length, size, start;
        bool pushes; // every third chunk only writes
    };

    const Case cases[] = {
        { "no delay", 0, 64, 256, 0, false },
        { "chunk longer than the delay, across the wrap", 17, 40, 64, 50, false },
        { "one sample of delay", 1, 64, 256, 230, false },
        { "delay as long as the chunk", 64, 64, 256, 200, false },
        { "delay as long as the ring allows", 255, 64, 256, 230, false },
        { "longest delay, chunk as long as the ring", 63, 64, 64, 10, false },
        { "single samples across the wrap", 240, 1, 256, 254, false },
        { "chunk of several runs", 100, 150, 256, 180, false },
        { "chunk longer than the ring", 3, 100, 16, 7, true },
        { "ring of one sample", 0, 10, 1, 0, true },
        { "pushes between delayed chunks", 240, 64, 256, 100, true },
        { "odd chunks, short delay, pushes", 5, 37, 128, 127, true },
        { "odd chunks, the read and the written span each across the wrap", 200, 37, 256, 250, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        juce::Random random (5);
        // The ring starts full of random history, so the first delayed reads check old contents
        // rather than zeros.
        RuleRing rule { std::vector<float> ((size_t) c.size), c.size - 1, c.start };
        for (auto& v : rule.data)
            v = random.nextFloat();

        auto storage = rule.data;
        // The ring works on its own copy of that history. The storage is compared in full after
        // each chunk, not only the outputs.
        PumpDsp::DelayRing ring { storage.data(), c.size - 1, c.start };
        std::vector<float> expected ((size_t) c.length), actual ((size_t) c.length);

        for (int chunk = 0; chunk < 12; ++chunk)
        {
            for (auto& v : expected)
                v = random.nextFloat() - 0.5f;
            // Both sides start each chunk from the same input and transform their copies in place.
            actual = expected;

            // Chunks 2, 5, 8 and 11 only write when the case asks for pushes. Later delayed reads
            // must then see those pushed samples.
            if (c.pushes && chunk % 3 == 2)
            {
                rule.push (expected.data(), c.length);
                ring.push (actual.data(), c.length);
            }
            else
            {
                rule.process (expected.data(), c.length, c.delay);
                ring.process (actual.data(), c.length, c.delay);
            }

            ASSERT_EQ (actual, expected) << "chunk " << chunk;
            ASSERT_EQ (ring.write, rule.write) << "chunk " << chunk;
            ASSERT_EQ (storage, rule.data) << "chunk " << chunk;
        }
    }
}
