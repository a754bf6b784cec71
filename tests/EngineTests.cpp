#include "EngineFixture.h"
#include "core/DunmoTriggerSource.h"
#include "core/PumpDsp.h"
#include "core/VelmoCrossover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using Access = VelmoDunmoProcessorTestAccess;
constexpr float tolerance = 2.0e-6f;

juce::MidiBuffer midiOf (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [message, offset] : events)
        midi.addEvent (message, offset);
    return midi;
}

// Pump with level = phase: the output of a constant 1.0 input reads the phase back.
class SyncEngine : public ::testing::Test, public EngineFixture
{
protected:
    void SetUp() override
    {
        useRampCurve();
        set (ParamIDs::smooth, 0.0f);
        playHead.bpm = 120.0;
        playHead.playing = true;
    }
};

class OneShotEngine : public SyncEngine
{
protected:
    void SetUp() override
    {
        SyncEngine::SetUp();
        set (ParamIDs::trigger, 1.0f);
        set (ParamIDs::rate, 1.0f); // "1 bar": 2 s at 120 BPM
        set (ParamIDs::midiNote, 36.0f);
        playHead.ppq = 0.0;
    }
};

// A host playing on at a steady tempo and metre from its sample 0, which is beat 0: it gives its
// time in samples and its beats, rounded down to `beatGrid` of a beat where it rounds them.
struct SteadyHost
{
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double beatGrid = 0.0;

    double beatsAt (juce::int64 sample) const
    {
        return (double) sample * bpm / (60.0 * 48000.0);
    }

    void tell (FakePlayHead& head, juce::int64 sample) const
    {
        const auto beats = beatsAt (sample);
        const auto bar = 4.0 * numerator / denominator;
        head.playing = true;
        head.bpm = bpm;
        head.timeInSamples = sample;
        head.ppq = beatGrid > 0.0 ? std::floor (beats / beatGrid) * beatGrid : beats;
        head.barStart = std::floor (beats / bar) * bar;
        head.timeSignature = juce::AudioPlayHead::TimeSignature { numerator, denominator };
    }
};

// Plays `length` samples of a constant 1 in blocks of `blockSize`, calling `before` with each
// block's first sample; the left channel.
std::vector<float> play (EngineFixture& f, juce::int64 length, int blockSize, const std::function<void (juce::int64)>& before)
{
    std::vector<float> out;
    out.reserve ((size_t) length);
    for (juce::int64 done = 0; done < length; done += blockSize)
    {
        const auto n = (int) std::min ((juce::int64) blockSize, length - done);
        before (done);
        const auto block = f.run (n);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
    }
    return out;
}

// Where a ramp curve's output falls back: where a cycle starts.
std::vector<juce::int64> restartsOf (const std::vector<float>& out)
{
    std::vector<juce::int64> restarts;
    for (size_t n = 1; n < out.size(); ++n)
        if (out[n] < out[n - 1] - 0.5f)
            restarts.push_back ((juce::int64) n);
    return restarts;
}

void useRampSync (EngineFixture& f, float rate)
{
    f.useRampCurve();
    f.set (ParamIDs::smooth, 0.0f);
    f.set (ParamIDs::rate, rate);
}

double rms (const float* data, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) data[i] * data[i];
    return std::sqrt (sum / (to - from));
}
} // namespace

TEST (PumpDsp, LookupInterpolatesAndReadsEndExactly)
{
    std::array<float, curveTableSize> table {};
    for (int i = 0; i < curveTableSize; ++i)
        table[(size_t) i] = (float) (i % 2);
    table[1024] = 0.75f;

    EXPECT_EQ (PumpDsp::lookupCurve (table.data(), 1.0f), 0.75f);
    EXPECT_EQ (PumpDsp::lookupCurve (table.data(), 7.0f), 0.75f);
    EXPECT_EQ (PumpDsp::lookupCurve (table.data(), -1.0f), 0.0f);
    EXPECT_NEAR (PumpDsp::lookupCurve (table.data(), (1023.5f / 1024.0f)), 0.875f, 1.0e-4f); // between 1023 (1) and 1024 (0.75)
    EXPECT_NEAR (PumpDsp::lookupCurve (table.data(), 0.5f / 1024.0f), 0.5f, 1.0e-5f);
}

TEST (PumpDsp, GainArithmetic)
{
    struct Case
    {
        float curve, depth, mix, expected;
    };

    const Case cases[] = {
        { 0.25f, 1.0f, 1.0f, 0.25f },  // full depth: the curve is the gain
        { 0.0f, 0.5f, 1.0f, 0.5f },    // half depth halves the dip
        { 0.0f, 0.0f, 1.0f, 1.0f },    // no depth: unity whatever the curve
        { 0.0f, 1.0f, 0.0f, 1.0f },    // no mix: dry
        { 0.2f, 1.0f, 0.5f, 0.6f },
    };

    for (const auto& c : cases)
    {
        const auto gain = PumpDsp::targetGain (c.curve, c.depth);
        EXPECT_NEAR (PumpDsp::mixDryWet (1.0f, gain, c.mix), c.expected, 1.0e-6f);
    }

    EXPECT_FLOAT_EQ (PumpDsp::smoothingCoefficient (3.0f, 48000.0f), 1.0f - std::exp (-1.0f / 144.0f));
    EXPECT_EQ (PumpDsp::smoothingCoefficient (0.04f, 48000.0f), 1.0f);
    EXPECT_EQ (PumpDsp::decibelsToGain (-100.0f), 0.0f);
    EXPECT_NEAR (PumpDsp::decibelsToGain (-6.0f), 0.501187f, 1.0e-6f);
    EXPECT_EQ (PumpDsp::gainToDecibels (0.0f), -100.0f);
    EXPECT_EQ (PumpDsp::gainToDecibels (1.0e-9f), -100.0f);
    EXPECT_NEAR (PumpDsp::gainToDecibels (0.5f), -6.0206f, 1.0e-4f);
}

TEST_F (SyncEngine, PhaseFromHostPositionWithNudgeAndSpread)
{
    struct Case
    {
        float nudgeMs, spreadPercent, left, right;
    };

    const Case cases[] = {
        { 0.0f, 0.0f, 0.25f, 0.25f },
        { 0.0f, 25.0f, 0.25f, 0.5f },
        { 0.0f, -50.0f, 0.25f, 0.75f },
        { 10.0f, 0.0f, 0.23f, 0.23f },  // +10 ms at 120 BPM is 0.02 beats late
        { -10.0f, 0.0f, 0.27f, 0.27f },
    };

    for (const auto& c : cases)
    {
        set (ParamIDs::nudge, c.nudgeMs);
        set (ParamIDs::spread, c.spreadPercent);
        playHead.ppq = 10.25;
        const auto out = run (1);
        EXPECT_NEAR (out.getSample (0, 0), c.left, tolerance) << c.nudgeMs << " " << c.spreadPercent;
        EXPECT_NEAR (out.getSample (1, 0), c.right, tolerance) << c.nudgeMs << " " << c.spreadPercent;
        EXPECT_NEAR (processor.getReadout().phase, c.left, tolerance);
        EXPECT_TRUE (processor.getReadout().hostPlaying);
    }
}

TEST_F (SyncEngine, CyclesStartOnMultiplesOfTheRateFromTimelineZero)
{
    set (ParamIDs::rate, 0.0f); // "2 bars": 8 beats
    for (const auto& [ppq, phase] : { std::pair { 0.0, 0.0f }, { 8.0, 0.0f }, { 10.0, 0.25f }, { 23.0, 0.875f } })
    {
        playHead.ppq = ppq;
        EXPECT_NEAR (run (1).getSample (0, 0), phase, tolerance) << ppq;
    }
}

TEST_F (SyncEngine, FreeRunsFromTheLastHostPositionWhenStopped)
{
    // 480 samples at 120 BPM and 48 kHz are 0.02 beats.
    playHead.ppq = 4.0;
    auto out = run (480);
    EXPECT_NEAR (out.getSample (0, 479), 0.01996f, 1.0e-5f);

    playHead.playing = false;
    playHead.ppq = 99.5; // ignored while stopped
    out = run (480);
    EXPECT_NEAR (out.getSample (0, 0), 0.02f, 1.0e-5f);
    EXPECT_FALSE (processor.getReadout().hostPlaying);
}

TEST_F (SyncEngine, FreeCycleTakesTheHostsTimeInSamplesElseSecondsElseBeats)
{
    // A 100 ms cycle: the phase is the transport's time in tenths of a second, from its start.
    set (ParamIDs::rateMode, 1.0f);
    set (ParamIDs::freeLength, 100.0f);

    const struct
    {
        std::optional<juce::int64> samples;
        std::optional<double> seconds;
        double ppq;
        float phase;
    } cases[] = {
        { 7200, 0.9, 3.0, 0.5f },          // 0.15 s in samples wins
        { std::nullopt, 0.125, 3.0, 0.25f }, // then seconds
        { std::nullopt, std::nullopt, 0.15, 0.75f }, // then beats at 120 BPM: 0.075 s
    };

    for (const auto& c : cases)
    {
        playHead.timeInSamples = c.samples;
        playHead.timeInSeconds = c.seconds;
        playHead.ppq = c.ppq;
        EXPECT_NEAR (run (1).getSample (0, 0), c.phase, tolerance) << c.ppq;
    }
}

TEST_F (SyncEngine, SwingPairsCountFromTheHostsBarStart)
{
    // Eighths at 120 BPM with full swing: the first of a pair takes 0.75 of a beat. In the second
    // bar of a 7/8 piece (from beat 3.5), beat 4.5 is a pair's start, not beat 4.
    set (ParamIDs::rate, 7.0f);
    set (ParamIDs::swing, 100.0f);
    playHead.barStart = 3.5;
    playHead.timeSignature = juce::AudioPlayHead::TimeSignature { 7, 8 };

    for (const auto& [ppq, phase] : { std::pair { 3.5, 0.0f }, { 4.0, 2.0f / 3.0f }, { 4.25, 0.0f }, { 4.375, 0.5f }, { 4.5, 0.0f } })
    {
        playHead.ppq = ppq;
        EXPECT_NEAR (run (1).getSample (0, 0), phase, 1.0e-5f) << ppq;
    }
}

TEST (SyncClock, RestartsFallOnTheSampleWhereTheCycleBegins)
{
    // Eighths at 120 BPM and 48 kHz: a cycle begins exactly on every 12000th sample, whether the
    // beats come from the host each block, run on from its one report, or from the free clock.
    enum Source
    {
        hostEachBlock,
        hostOnce,
        freeClock
    };

    for (const auto source : { hostEachBlock, hostOnce, freeClock })
    {
        for (const int blockSize : { 512, 441 })
        {
            SCOPED_TRACE (testing::Message() << "source " << source << ", blocks of " << blockSize);
            EngineFixture f;
            useRampSync (f, 7.0f);
            const SteadyHost host;

            const auto out = play (f, 480 * 12000 + 1, blockSize, [&] (juce::int64 sample)
            {
                host.tell (f.playHead, sample);
                f.playHead.timeInSamples.reset();
                f.playHead.present = source != hostOnce || sample == 0;
                f.playHead.playing = source != freeClock;
            });

            const auto restarts = restartsOf (out);
            const auto late = std::count_if (restarts.begin(), restarts.end(), [] (juce::int64 r) { return r % 12000 != 0; });
            EXPECT_EQ (late, 0) << "of " << restarts.size();
            EXPECT_EQ (restarts.size(), 480u);
        }
    }
}

TEST (SyncClock, RoundedHostBeatsFollowTheHostsSamples)
{
    // A host that rounds its beats down to 1/1920 of one (12.5 samples of 1/8 at 120 BPM): the
    // cycles run on its samples from where it started, 12000 samples each, without a step at any
    // block's start, and take its beats again at a loop, a tempo change or a jump in the beats.
    SteadyHost host;
    host.beatGrid = 1.0 / 1920.0;

    for (const juce::int64 start : { 0, 7, 12345 })
    {
        for (const int blockSize : { 441, 512 })
        {
            SCOPED_TRACE (testing::Message() << "from sample " << start << ", blocks of " << blockSize);
            EngineFixture f;
            useRampSync (f, 7.0f);
            const auto out = play (f, 100 * 12000, blockSize, [&] (juce::int64 sample) { host.tell (f.playHead, start + sample); });

            // How late each restart is on the host's exact grid of beats.
            double earliest = 1.0e9, latest = -1.0e9;
            for (const auto r : restartsOf (out))
            {
                const auto offset = (double) ((start + r) % 12000);
                const auto late = offset > 6000.0 ? offset - 12000.0 : offset;
                earliest = std::min (earliest, late);
                latest = std::max (latest, late);
            }
            EXPECT_EQ (earliest, latest) << "restarts from " << earliest << " to " << latest << " samples late";
            EXPECT_GE (earliest, 0.0);
            EXPECT_LE (latest, 12.5);

            // The phase moves on by one sample's worth at every block start too.
            double largestStep = 0.0;
            for (size_t k = (size_t) blockSize; k < out.size(); k += (size_t) blockSize)
                if (out[k] > out[k - 1])
                    largestStep = std::max (largestStep, std::abs ((double) (out[k] - out[k - 1]) * 12000.0 - 1.0));
            EXPECT_LT (largestStep, 0.01) << "samples";

            // A loop back to the start, then a tempo change, then beats that jump with the samples
            // running on: each block plays from the host's beats.
            auto expectHostsBeats = [&] (const char* what)
            {
                const auto phase = *f.playHead.ppq / 0.5 - std::floor (*f.playHead.ppq / 0.5);
                EXPECT_NEAR (f.run (blockSize).getSample (0, 0), phase, 1.0e-5) << what;
            };
            const auto end = start + 100 * 12000;
            host.tell (f.playHead, start + 4321);
            expectHostsBeats ("loop");
            auto faster = host;
            faster.bpm = 90.0;
            faster.tell (f.playHead, start + 4321 + blockSize);
            expectHostsBeats ("tempo");
            faster.tell (f.playHead, end);
            f.playHead.timeInSamples = start + 4321 + 2 * blockSize;
            expectHostsBeats ("beats");
        }
    }
}

TEST (SyncClock, SwingNeverCutsACycleWhereverTheBlocksFall)
{
    // Full swing at 120 BPM: a pair's first cycle takes three quarters of the pair. Pairs restart
    // at each bar that holds two cycles, where a cycle left without a partner plays straight;
    // longer cycles pair across bars.
    const struct
    {
        const char* label;
        float rate;
        int numerator, denominator;
        std::vector<juce::int64> restarts;
    } cases[] = {
        { "1 bar in 4/4", 1.0f, 4, 4, { 144000, 192000, 336000, 384000 } },
        { "1/8 in 7/8", 7.0f, 7, 8, { 18000, 24000, 42000, 48000, 66000, 72000, 84000, 102000, 108000, 126000, 132000, 150000, 156000, 168000 } },
        { "1/4 in 3/4", 4.0f, 3, 4, { 36000, 48000, 72000, 108000, 120000, 144000 } },
        { "1/4. in 4/4", 5.0f, 4, 4, { 54000, 72000, 108000, 162000, 180000, 216000, 270000, 288000 } },
    };

    for (const auto& c : cases)
    {
        for (const int blockSize : { 512, 441, 100 })
        {
            SCOPED_TRACE (testing::Message() << c.label << ", blocks of " << blockSize);
            EngineFixture f;
            useRampSync (f, c.rate);
            f.set (ParamIDs::swing, 100.0f);
            SteadyHost host;
            host.numerator = c.numerator;
            host.denominator = c.denominator;

            const auto out = play (f, c.restarts.back() + 1, blockSize, [&] (juce::int64 sample) { host.tell (f.playHead, sample); });
            const auto restarts = restartsOf (out);
            EXPECT_EQ (restarts, c.restarts);

            // Every cycle runs to its end.
            for (const auto r : restarts)
                EXPECT_GT (out[(size_t) r - 1], 0.999f) << "cut at sample " << r;
        }
    }
}

TEST (SyncClock, WithoutAnyHostPositionTheBpmParameterClocksTheCycle)
{
    for (const bool withPlayHead : { true, false })
    {
        EngineFixture never;
        never.useRampCurve();
        never.set (ParamIDs::smooth, 0.0f);
        never.set (ParamIDs::bpm, 60.0f);
        never.playHead.present = false;
        if (! withPlayHead)
            never.processor.setPlayHead (nullptr);

        // 480 samples at 60 BPM are 0.01 beats.
        never.run (480);
        const auto out = never.run (480);
        EXPECT_NEAR (out.getSample (0, 0), 0.01f, 1.0e-5f) << withPlayHead;
        EXPECT_NEAR (out.getSample (0, 479), 0.01f + 479.0f / 48000.0f, 1.0e-5f) << withPlayHead;
        EXPECT_FALSE (never.processor.getReadout().hostPlaying);
    }
}

// A host that sends its position only now and then (as LV2 hosts do, on transport and tempo
// changes) must pump exactly like one that sends it with every block.
TEST_F (SyncEngine, BlocksWithoutAPositionContinueTheLastOne)
{
    struct Block
    {
        double bpm;
        bool playing;
        bool sparseHostSends;
    };

    // 480 samples per block; the sparse host speaks on its first block and on every change.
    const Block blocks[] = {
        { 120.0, true, true }, { 120.0, true, false }, { 120.0, true, false },
        { 90.0, true, true }, { 90.0, true, false }, { 90.0, true, false },
        { 90.0, false, true }, { 90.0, false, false }, { 90.0, false, false },
        { 140.0, true, true }, { 140.0, true, false },
    };

    EngineFixture everyBlock;
    for (auto* f : { static_cast<EngineFixture*> (this), &everyBlock })
    {
        f->useRampCurve();
        f->set (ParamIDs::smooth, 0.0f);
        f->set (ParamIDs::rate, 7.0f); // "1/8"
        f->set (ParamIDs::bpm, 60.0f); // must not leak into the sparse host's silent blocks
    }

    double ppq = 3.0;
    for (size_t i = 0; i < std::size (blocks); ++i)
    {
        const auto& b = blocks[i];
        for (auto* head : { &playHead, &everyBlock.playHead })
        {
            head->bpm = b.bpm;
            head->playing = b.playing;
            head->ppq = ppq;
        }
        playHead.present = b.sparseHostSends;

        const auto sparse = run (480);
        const auto dense = everyBlock.run (480);
        for (int s = 0; s < 480; s += 53)
            ASSERT_NEAR (sparse.getSample (0, s), dense.getSample (0, s), 1.0e-5f) << "block " << i << " sample " << s;
        EXPECT_EQ (processor.getReadout().hostPlaying, b.playing) << i;

        if (b.playing)
            ppq += 480.0 * b.bpm / (60.0 * 48000.0);
    }
}

TEST_F (SyncEngine, HeldPositionMovesOnThroughBypassedBlocks)
{
    playHead.ppq = 0.0;
    run (480);
    playHead.present = false;

    // A fade into bypass, a bypassed block and a fade back, 480 samples each.
    set (ParamIDs::bypass, 1.0f);
    run (480);
    run (480);
    set (ParamIDs::bypass, 0.0f);
    run (480);

    // Four blocks of 0.02 beats each at 120 BPM have gone by on the host's timeline.
    EXPECT_NEAR (run (1).getSample (0, 0), 0.08f, 1.0e-5f);
    EXPECT_TRUE (processor.getReadout().hostPlaying);
}

TEST_F (SyncEngine, HostTempoAtOrBelowOneBpmIsIgnored)
{
    set (ParamIDs::bpm, 60.0f);
    playHead.bpm = 1.0;
    playHead.playing = false;
    run (4800);
    // 0.1 s at 60 BPM is 0.1 beats.
    EXPECT_NEAR (run (1).getSample (0, 0), 0.1f, 1.0e-5f);
}

TEST (SyncClock, HostTempoThatIsNotAFiniteNumberIsIgnored)
{
    for (const double bpm : { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::infinity(), 0.0, -120.0 })
    {
        SCOPED_TRACE (bpm);
        EngineFixture f;
        f.useRampCurve();
        f.set (ParamIDs::smooth, 0.0f);
        f.set (ParamIDs::bpm, 60.0f);
        f.playHead.bpm = bpm;

        // Stopped: the free-running clock runs at the "bpm" parameter; 0.1 s at 60 BPM is 0.1 beats.
        f.run (4800);
        EXPECT_NEAR (f.run (1).getSample (0, 0), 0.1f, 1.0e-5f);

        // Playing: the host position still sets the phase, and the clock continues from it.
        f.playHead.playing = true;
        f.playHead.ppq = 2.5;
        EXPECT_NEAR (f.run (4800).getSample (0, 4799), 0.5f + 0.1f * 4799.0f / 4800.0f, 1.0e-5f);
        f.playHead.playing = false;
        EXPECT_NEAR (f.run (1).getSample (0, 0), 0.6f, 1.0e-5f);
    }
}

TEST (SyncClock, ZeroSpreadKeepsBothChannelsIdentical)
{
    for (const bool avx2 : kernelSets())
    {
        for (int band = 0; band < 3; ++band)
        {
            SCOPED_TRACE (testing::Message() << "band " << band << (avx2 ? " AVX2" : " SSE2"));
            EngineFixture f;
            VelmoDunmoProcessorTestAccess::useAvx2 (f.processor, avx2);
            f.processor.getCurveSlots().setCurve (DunmoCurve::fromFactory (0), 0); // jumps from 1 back to 0 at the wrap
            f.set (ParamIDs::band, (float) band);
            f.set (ParamIDs::rate, 12.0f);
            f.playHead.bpm = 120.0;
            f.playHead.playing = true;

            // The first block starts a hair before a cycle's end, where the left phase rounds up to 1.
            double ppq = 3.0 - 1.0e-9;
            juce::Random random (5);

            for (int block = 0; block < 6; ++block)
            {
                juce::AudioBuffer<float> buffer (2, 1000);
                for (int i = 0; i < 1000; ++i)
                    buffer.setSample (0, i, random.nextFloat() - 0.5f);
                buffer.copyFrom (1, 0, buffer, 0, 0, 1000);

                f.playHead.ppq = ppq;
                f.process (buffer);
                ppq += 1000.0 * 120.0 / 60.0 / 48000.0;

                for (int i = 0; i < 1000; ++i)
                    ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "block " << block << " sample " << i;
            }
        }
    }
}

TEST_F (OneShotEngine, IdleAtCurveEndUntilFirstTrigger)
{
    const auto out = run (256);
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (1, 255), 1.0f);
    EXPECT_EQ (processor.getReadout().phase, 1.0f);
}

TEST_F (OneShotEngine, NoteOnRestartsAtItsOffset)
{
    const auto out = run (512, 1.0f, midiOf ({ { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), 100 } }));
    EXPECT_EQ (out.getSample (0, 99), 1.0f);
    EXPECT_EQ (out.getSample (0, 100), 0.0f);
    EXPECT_EQ (out.getSample (1, 100), 0.0f);
    EXPECT_NEAR (out.getSample (0, 101), 1.0f / 96000.0f, 1.0e-6f); // 2 s cycle
}

TEST_F (OneShotEngine, WhichMessagesTrigger)
{
    struct Case
    {
        int midiNote;
        juce::MidiMessage message;
        bool restarts;
    };

    const Case cases[] = {
        { 36, juce::MidiMessage::noteOn (1, 38, (juce::uint8) 90), false },
        { 36, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0), false },
        { 36, juce::MidiMessage::noteOff (1, 36), false },
        { 36, juce::MidiMessage::controllerEvent (1, 36, 127), false },
        { 36, juce::MidiMessage::noteOn (16, 36, (juce::uint8) 1), true },
        { -1, juce::MidiMessage::noteOn (1, 38, (juce::uint8) 90), true },
        { -1, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), true },
        { -1, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0), false },
    };

    for (const auto& c : cases)
    {
        processor.prepareToPlay (rate, 512);
        set (ParamIDs::midiNote, (float) c.midiNote);
        const auto out = run (64, 1.0f, midiOf ({ { c.message, 10 } }));
        EXPECT_EQ (out.getSample (0, 10) == 0.0f, c.restarts) << c.midiNote << " " << c.message.getDescription();
    }
}

TEST_F (OneShotEngine, PositiveNudgeDelaysTheRestartNegativeDoesNot)
{
    for (const auto& [nudge, restartAt] : { std::pair { 5.0f, 340 }, { -5.0f, 100 }, { 0.0f, 100 } })
    {
        processor.prepareToPlay (rate, 512);
        set (ParamIDs::nudge, nudge);
        const auto out = run (512, 1.0f, midiOf ({ { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), 100 } }));
        EXPECT_EQ (out.getSample (0, restartAt - 1), 1.0f) << nudge;
        EXPECT_EQ (out.getSample (0, restartAt), 0.0f) << nudge;
    }
}

TEST_F (OneShotEngine, OneBarCycleLastsTwoSecondsThenHolds)
{
    run (16, 1.0f, midiOf ({ { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), 0 } }));
    int done = 16;
    while (done < 48000)
        done += run (std::min (512, 48000 - done)).getNumSamples();
    EXPECT_NEAR (processor.getReadout().phase, 0.5f, 1.0e-4f);

    while (done < 96000)
        done += run (std::min (512, 96000 - done)).getNumSamples();
    EXPECT_NEAR (processor.getReadout().phase, 1.0f - 1.0f / 96000.0f, 1.0e-5f);

    const auto out = run (512);
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (0, 511), 1.0f);
}

TEST_F (OneShotEngine, OnlyTheFirstSixtyFourNoteOnsOfABlockCount)
{
    set (ParamIDs::nudge, 1.0f); // 48 samples of delay: each trigger replaces the countdown
    juce::MidiBuffer midi;
    for (int i = 0; i < 70; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), i * 4);

    const auto out = run (512, 1.0f, midi);
    // The 64th note-on at 252 restarts at 300; the later ones are dropped.
    EXPECT_EQ (out.getSample (0, 299), 1.0f);
    EXPECT_EQ (out.getSample (0, 300), 0.0f);
    EXPECT_GT (out.getSample (0, 330), 0.0f);
}

TEST (KickDetector, FiresOnceReArmsBelowHalfAndHoldsSixtyMs)
{
    const double sr = 48000.0;
    const auto k = PumpDsp::kickCoefficients (sr, -24.0f);
    EXPECT_EQ (k.holdSamples, 2880);
    EXPECT_NEAR (k.threshold, 0.0630957f, 1.0e-6f);

    struct Burst
    {
        float amplitude, frequency;
        int samples;
    };

    auto runBursts = [&] (std::initializer_list<Burst> bursts, std::vector<int>& firings, bool& armedAtEnd)
    {
        float low1 = 0, low2 = 0, env = 0;
        bool armed = true;
        int hold = 0, n = 0;
        for (const auto& b : bursts)
            for (int i = 0; i < b.samples; ++i, ++n)
                if (PumpDsp::kickDetectorStep (b.amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * b.frequency * (float) n / (float) sr),
                                               k, low1, low2, env, armed, hold))
                    firings.push_back (n);
        armedAtEnd = armed;
    };

    std::vector<int> firings;
    bool armed = false;

    runBursts ({ { 0.0f, 60.0f, 48000 } }, firings, armed);
    EXPECT_TRUE (firings.empty());
    EXPECT_TRUE (armed);

    // A loud 60 Hz burst fires once at its onset, then again only after a quiet gap.
    firings.clear();
    runBursts ({ { 0.5f, 60.0f, 24000 }, { 0.0f, 60.0f, 24000 }, { 0.5f, 60.0f, 4800 } }, firings, armed);
    ASSERT_EQ (firings.size(), 2u);
    EXPECT_LT (firings[0], 480);
    EXPECT_GT (firings[1], 48000);
    EXPECT_LT (firings[1], 48000 + 480);

    // A tone between half the threshold and the threshold never fires.
    firings.clear();
    runBursts ({ { 0.05f, 60.0f, 48000 } }, firings, armed);
    EXPECT_TRUE (firings.empty());

    // After one firing, a level that stays above half the threshold never re-arms.
    firings.clear();
    runBursts ({ { 0.5f, 60.0f, 9600 }, { 0.05f, 60.0f, 48000 }, { 0.5f, 60.0f, 9600 } }, firings, armed);
    EXPECT_EQ (firings.size(), 1u);
    EXPECT_FALSE (armed);

    // The two low-pass sections strongly attenuate a loud 5 kHz tone.
    firings.clear();
    runBursts ({ { 0.9f, 5000.0f, 48000 } }, firings, armed);
    EXPECT_TRUE (firings.empty());
}

TEST (KickDetector, ReFiresNoSoonerThanTheHold)
{
    // Pulses every 50 ms peak just above the threshold and decay below half of it before the next
    // one, so the detector re-arms in time; the 60 ms hold still keeps firings apart.
    const auto k = PumpDsp::kickCoefficients (48000.0, -20.0f);
    float low1 = 0, low2 = 0, env = 0;
    bool armed = true;
    int hold = 0;
    std::vector<int> firings;
    for (int n = 0; n < 48000; ++n)
    {
        const auto x = (n % 2400) < 240 ? 0.12f : 0.0f;
        if (PumpDsp::kickDetectorStep (x, k, low1, low2, env, armed, hold))
            firings.push_back (n);
    }
    ASSERT_GE (firings.size(), 2u);
    EXPECT_LT (firings.size(), 20u);
    for (size_t i = 1; i < firings.size(); ++i)
        EXPECT_GE (firings[i] - firings[i - 1], 2880);
}

TEST (AudioTrigger, SidechainWhenEnabledElseMainInput)
{
    for (const bool sidechainOn : { false, true })
    {
        EngineFixture f;
        f.useRampCurve();
        f.set (ParamIDs::smooth, 0.0f);
        f.set (ParamIDs::trigger, 2.0f);
        if (sidechainOn)
        {
            f.processor.getBus (true, 1)->enable (true);
            f.processor.prepareToPlay (48000.0, 4800);
        }

        // Kick on the main input only: restarts only when the detector listens to it.
        juce::AudioBuffer<float> mainKick (4, 4800);
        mainKick.clear();
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < 2; ++c)
                mainKick.setSample (c, i, 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) i / 48000.0f));
        f.process (mainKick);
        EXPECT_EQ (f.processor.getReadout().phase < 1.0f, ! sidechainOn) << sidechainOn;

        if (sidechainOn)
        {
            // The same kick on the sidechain restarts the cycle.
            juce::AudioBuffer<float> sideKick (4, 4800);
            sideKick.clear();
            for (int i = 0; i < 4800; ++i)
                sideKick.setSample (2, i, 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) i / 48000.0f));
            f.process (sideKick);
            EXPECT_LT (f.processor.getReadout().phase, 1.0f);
        }
    }
}

// "Trigger Source" against the sidechain bus being there and where the kick is.
TEST (AudioTrigger, TriggerSourceChoosesWhatTheDetectorHears)
{
    struct Case
    {
        float choice;
        bool sidechainOn;
        bool kickOnSidechain;
        bool restarts;
    };

    const Case cases[] = {
        // Auto where the host switches the sidechain: the bus decides, as it always did.
        { 0, false, false, true },
        { 0, true, false, false },
        { 0, true, true, true },
        // Input: the main input whatever the sidechain carries.
        { 1, true, false, true },
        { 1, true, true, false },
        { 1, false, false, true },
        // Sidechain: only the sidechain, and nothing at all without one.
        { 2, true, true, true },
        { 2, true, false, false },
        { 2, false, false, false },
    };

    for (const auto& c : cases)
    {
        EngineFixture f;
        f.useRampCurve();
        f.set (ParamIDs::smooth, 0.0f);
        f.set (ParamIDs::trigger, 2.0f);
        f.set (ParamIDs::triggerSource, c.choice);
        f.processor.getBus (true, 1)->enable (c.sidechainOn);
        f.processor.prepareToPlay (48000.0, 4800);

        juce::AudioBuffer<float> buffer (c.sidechainOn ? 4 : 2, 4800);
        buffer.clear();
        const auto first = c.kickOnSidechain ? 2 : 0;
        for (int i = 0; i < 4800; ++i)
            for (int ch = first; ch < first + 2; ++ch)
                buffer.setSample (ch, i, 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) i / 48000.0f));
        f.process (buffer);
        EXPECT_EQ (f.processor.getReadout().phase < 1.0f, c.restarts)
            << "choice " << c.choice << ", sidechain " << c.sidechainOn << ", kick on the sidechain " << c.kickOnSidechain;
    }
}

// An LV2 host passes its sidechain ports whether or not anything feeds them: "Auto" hears the main
// input until the sidechain carries a signal, then the sidechain, through its silences too, until
// the next prepare.
TEST (AudioTrigger, AutoSourceWhereTheSidechainIsAlwaysThere)
{
    using Heard = DunmoTriggerSource::Heard;
    const std::vector<float> silence (256, 0.0f), whisper (256, 0.5f * DunmoTriggerSource::signalFloor);
    std::vector<float> tick (256, 0.0f);
    tick[200] = -2.0f * DunmoTriggerSource::signalFloor;

    DunmoTriggerSource source;
    auto heard = [&] (const std::vector<float>& left, const std::vector<float>& right)
    { return source.choose (DunmoTriggerSource::automatic, false, left.data(), right.data(), 256); };

    EXPECT_EQ (heard (silence, silence), Heard::main);
    EXPECT_EQ (heard (whisper, whisper), Heard::main);
    EXPECT_EQ (heard (silence, tick), Heard::sidechain);
    EXPECT_EQ (heard (silence, silence), Heard::sidechain);

    source.reset();
    EXPECT_EQ (heard (silence, silence), Heard::main);
    // No sidechain at all, and the explicit choices, do not depend on what it carried.
    EXPECT_EQ (source.choose (DunmoTriggerSource::automatic, false, nullptr, nullptr, 256), Heard::main);
    EXPECT_EQ (source.choose (DunmoTriggerSource::sidechainInput, false, silence.data(), silence.data(), 256), Heard::sidechain);
    EXPECT_EQ (source.choose (DunmoTriggerSource::mainInput, false, tick.data(), tick.data(), 256), Heard::main);
    EXPECT_FALSE (source.hasSidechainCarried());
    // A host that switches its sidechain on only where it routes one is taken at its word.
    EXPECT_EQ (source.choose (DunmoTriggerSource::automatic, true, silence.data(), silence.data(), 256), Heard::sidechain);
}

TEST (GainStage, DepthMixAndSmoothingInTheProcessor)
{
    struct Case
    {
        float curve, depth, mix, expected;
    };

    const Case cases[] = { { 0.25f, 100, 100, 0.25f }, { 0.0f, 50, 100, 0.5f }, { 0.0f, 0, 100, 1.0f }, { 0.0f, 100, 0, 1.0f } };

    for (const auto& c : cases)
    {
        EngineFixture f;
        f.useFlatCurve (c.curve);
        f.set (ParamIDs::smooth, 0.0f);
        f.set (ParamIDs::depth, c.depth);
        f.set (ParamIDs::mix, c.mix);
        const auto out = f.run (64, 0.8f);
        EXPECT_NEAR (out.getSample (0, 63), 0.8f * c.expected, 1.0e-6f);
        EXPECT_NEAR (out.getSample (1, 0), 0.8f * c.expected, 1.0e-6f);
        // The gain is published even when mix hides it.
        EXPECT_NEAR (f.processor.getReadout().gain, 1.0f - (1.0f - c.curve) * c.depth * 0.01f, 1.0e-6f);
    }

    // 3 ms at 48 kHz: the gain follows a jump with the one-pole coefficient.
    EngineFixture f;
    f.useFlatCurve (0.0f);
    const auto out = f.run (3, 1.0f);
    const auto c = 1.0f - std::exp (-1.0f / 144.0f);
    EXPECT_NEAR (out.getSample (0, 0), 1.0f - c, 1.0e-6f);
    EXPECT_NEAR (out.getSample (0, 2), std::pow (1.0f - c, 3.0f), 1.0e-6f);
}

TEST (BandSplit, LowAndHighPumpOnlyTheirBand)
{
    struct Case
    {
        float band, frequency;
        bool silenced;
    };

    const Case cases[] = { { 1, 30, true }, { 1, 3000, false }, { 2, 30, false }, { 2, 3000, true } };

    for (const auto& c : cases)
    {
        EngineFixture f (48000.0, 48000);
        f.useFlatCurve (0.0f);
        f.set (ParamIDs::smooth, 0.0f);
        f.set (ParamIDs::band, c.band);
        juce::AudioBuffer<float> buffer (2, 48000);
        for (int i = 0; i < 48000; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * c.frequency * (float) i / 48000.0f));
        f.process (buffer);
        const auto level = rms (buffer.getReadPointer (0), 24000, 48000) / (0.5 / std::sqrt (2.0));
        if (c.silenced)
            EXPECT_LT (level, 0.05) << c.band << " " << c.frequency;
        else
            EXPECT_GT (level, 0.95) << c.band << " " << c.frequency;
        EXPECT_EQ (VelmoDunmoProcessorTestAccess::lastCrossoverHz (f.processor), 150.0f);
    }
}

TEST (BandSplit, CrossoverIsLeftAloneWhileFull)
{
    EngineFixture f;
    f.set (ParamIDs::crossover, 300.0f);
    f.run (64);
    EXPECT_EQ (VelmoDunmoProcessorTestAccess::lastCrossoverHz (f.processor), -1.0f);
    f.set (ParamIDs::band, 1.0f);
    f.run (64);
    EXPECT_EQ (VelmoDunmoProcessorTestAccess::lastCrossoverHz (f.processor), 300.0f);
}

TEST (Output, TrimGlidesLinearlyOverTwentyMs)
{
    EngineFixture f;
    f.set (ParamIDs::depth, 0.0f);
    f.run (64);
    f.set (ParamIDs::outputTrim, -6.0f);
    const auto out = f.run (1200);
    const auto target = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (out.getSample (0, 479), 1.0f + (target - 1.0f) * 480.0f / 960.0f, 1.0e-4f);
    EXPECT_NEAR (out.getSample (0, 959), target, 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 1199), 0.501f, 1.0e-3f);
    f.run (64);
    EXPECT_NEAR (f.processor.getReadout().outputLevelDb, -6.0f, 1.0e-3f);
}

TEST (Output, TrimStartsAtItsSettingAfterPrepare)
{
    for (const float trimDb : { -24.0f, 12.0f, -6.0f })
    {
        EngineFixture f;
        f.set (ParamIDs::depth, 0.0f);
        f.set (ParamIDs::outputTrim, trimDb);
        f.run (64);

        // Every prepare, as at the start of a render, starts at the setting instead of at 0 dB.
        f.processor.prepareToPlay (48000.0, 512);
        const auto out = f.run (2000);
        const auto gain = std::pow (10.0f, trimDb * 0.05f);
        for (int i = 0; i < 2000; i += 97)
            EXPECT_FLOAT_EQ (out.getSample (1, i), gain) << trimDb << " dB, sample " << i;
    }
}

TEST (Output, TrimRampGivesTheFrameworkRampsValues)
{
    // Setting changes in the middle of a glide, glides across blocks, and blocks of one sample.
    PumpDsp::GainRamp ramp;
    juce::dsp::Gain<float> framework;
    ramp.prepare (44100.0, 0.02, 1.0f);
    framework.prepare ({ 44100.0, 4096, 2 });
    framework.setRampDurationSeconds (0.02);
    framework.setGainLinear (1.0f);
    framework.reset();

    juce::Random random (11);
    for (int block = 0; block < 300; ++block)
    {
        const auto length = random.nextBool() ? 1 + random.nextInt (8) : random.nextInt (2000);
        const auto gain = random.nextInt (4) == 0 ? 1.0f : std::pow (10.0f, (random.nextFloat() * 36.0f - 24.0f) * 0.05f);

        juce::AudioBuffer<float> ours (2, length), theirs (2, length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                ours.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        theirs.makeCopyOf (ours);

        ramp.setTarget (gain);
        ramp.process (ours.getWritePointer (0), ours.getWritePointer (1), length);
        framework.setGainLinear (gain);
        juce::dsp::AudioBlock<float> audio (theirs);
        framework.process (juce::dsp::ProcessContextReplacing<float> (audio));

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (ours.getReadPointer (c), theirs.getReadPointer (c), sizeof (float) * (size_t) length), 0)
                << "block " << block;
        ASSERT_EQ (ramp.isGliding(), framework.isSmoothing());
    }
}

TEST (Output, TrimOfAHugeBlockNeedsNoStackOfItsSize)
{
    // A million-sample block on a thread with a 256 kB stack: anything on the stack that grows with
    // the block would overflow it.
    constexpr int length = 1 << 20;
    EngineFixture f (48000.0, length);
    f.set (ParamIDs::depth, 0.0f);
    f.run (64);
    f.set (ParamIDs::outputTrim, -6.0f);

    juce::AudioBuffer<float> buffer (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, length);

    struct BlockThread : juce::Thread
    {
        BlockThread (EngineFixture& fixture, juce::AudioBuffer<float>& audio)
            : juce::Thread ("huge block", 256 * 1024), f (fixture), buffer (audio)
        {
        }

        void run() override { f.process (buffer); }

        EngineFixture& f;
        juce::AudioBuffer<float>& buffer;
    };

    BlockThread thread (f, buffer);
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (-1));
    EXPECT_NEAR (buffer.getSample (0, 479), 1.0f + (0.501187f - 1.0f) * 480.0f / 960.0f, 1.0e-4f);
    EXPECT_NEAR (buffer.getSample (1, length - 1), 0.501187f, 1.0e-5f);
}

TEST (Output, BypassIsBitExactAndPublishesThePeak)
{
    EngineFixture f;
    f.useFlatCurve (0.0f);
    f.set (ParamIDs::outputTrim, -12.0f);
    f.run (64);
    f.set (ParamIDs::bypass, 1.0f);
    // Past the switch's fade.
    f.run (480);
    const auto phaseBefore = f.processor.getReadout().phase;

    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, random.nextFloat() * 1.2f - 0.6f);
    buffer.setSample (1, 300, -0.9f);
    juce::AudioBuffer<float> input (buffer);

    f.process (buffer);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), 512 * sizeof (float)), 0);
    EXPECT_EQ (f.processor.getReadout().gain, 1.0f);
    EXPECT_EQ (f.processor.getReadout().phase, phaseBefore);
    EXPECT_NEAR (f.processor.getReadout().outputLevelDb, 20.0f * std::log10 (0.9f), 1.0e-5f);
}

TEST (Output, SilenceReadsMinusOneHundred)
{
    EngineFixture f;
    f.run (64, 0.0f);
    EXPECT_EQ (f.processor.getReadout().outputLevelDb, -100.0f);
}

TEST (NonFiniteInput, SplitBandsAndDetectorRecoverOnTheNextBlock)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        EngineFixture f;
        f.set (ParamIDs::band, 1.0f);
        f.set (ParamIDs::trigger, 2.0f);
        f.set (ParamIDs::smooth, 0.0f);
        f.useRampCurve();

        auto poisoned = juce::AudioBuffer<float> (2, 64);
        poisoned.clear();
        poisoned.setSample (0, 10, bad);
        f.process (poisoned);

        // Next block: finite in, finite out, and a kick still restarts the cycle.
        juce::AudioBuffer<float> kick (2, 4800);
        for (int i = 0; i < 4800; ++i)
            for (int c = 0; c < 2; ++c)
                kick.setSample (c, i, 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) i / 48000.0f));
        f.process (kick);

        for (int i = 0; i < 4800; ++i)
            ASSERT_TRUE (std::isfinite (kick.getSample (0, i)) && std::isfinite (kick.getSample (1, i))) << i;
        EXPECT_LT (f.processor.getReadout().phase, 1.0f);
        EXPECT_GT (f.processor.getReadout().outputLevelDb, -20.0f);
    }
}

TEST (NonFiniteInput, ANonFiniteParameterReadsAsItsDefault)
{
    // A parameter that reads NaN or infinity for one block (the state loader refuses such values,
    // but the engine must not depend on that) plays that block at its default: the same output,
    // sample for sample, as a processor that never saw the bad value.
    struct Case
    {
        const juce::String& id;
        int trigger;
        float bad;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto& [id, trigger, bad] : { Case { ParamIDs::depth, 0, nan }, Case { ParamIDs::smooth, 0, nan }, Case { ParamIDs::bpm, 0, nan },
                                            Case { ParamIDs::bpm, 0, -inf }, Case { ParamIDs::bpm, 1, -inf }, Case { ParamIDs::nudge, 1, nan },
                                            Case { ParamIDs::rate, 0, inf } })
    {
        SCOPED_TRACE (testing::Message() << id << " " << bad << " trigger " << trigger);
        EngineFixture f, reference;
        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

        for (auto* fixture : { &f, &reference })
        {
            fixture->useRampCurve();
            fixture->set (ParamIDs::trigger, (float) trigger);
            fixture->playHead.present = false;
            fixture->run (64, 1.0f, note);
        }

        auto* value = f.processor.getParameterState().getRawParameterValue (id);
        const auto saved = value->load();
        value->store (bad);
        const auto spoilt = f.run (64);
        value->store (saved);
        const auto clean = reference.run (64);

        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (spoilt.getSample (0, i), clean.getSample (0, i)) << i;

        const auto out = f.run (4800);
        const auto expected = reference.run (4800);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4800; ++i)
                ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
    }
}

TEST (NonFiniteInput, NaNFromTheHostReadsAsEachParametersDefault)
{
    // A VST3 host sets parameters by normalised value, and the framework's ranges pass a NaN
    // through to the raw values the engine reads. The engine must play the default instead: a
    // NaN nudge or rate would otherwise go through float-to-int conversions that are undefined.
    EngineFixture reference, hostile;
    reference.useRampCurve();
    hostile.useRampCurve();

    for (auto* parameter : hostile.processor.getParameters())
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());

    for (int block = 0; block < 4; ++block)
    {
        const auto expected = reference.run (480, 0.5f);
        const auto out = hostile.run (480, 0.5f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (out.getSample (c, i), expected.getSample (c, i)) << "block " << block << " channel " << c << " sample " << i;
    }
}

TEST (Crossover, AsCloseToTheExactFilterAsTheFrameworkFilter)
{
    // The block form rounds differently from the framework's per-sample float filter, so both are
    // held against the same filter in double precision. Low cutoffs at high rates put the poles
    // closest to 1, where rounding matters most; odd lengths exercise the leftover samples.
    struct Case
    {
        double sampleRate;
        float cutoff;
    };

    for (const bool avx2 : kernelSets())
    {
        for (const auto [sampleRate, cutoff] : { Case { 44100.0, 150.0f }, Case { 48000.0, 400.0f }, Case { 96000.0, 217.0f },
                                                 Case { 192000.0, 40.0f }, Case { 22050.0, 400.0f } })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, cutoff " << cutoff << (avx2 ? " AVX2" : " SSE2"));
            VelmoCrossover ours;
            juce::dsp::LinkwitzRileyFilter<float> framework;
            juce::dsp::LinkwitzRileyFilter<double> exact;
            ours.prepare (sampleRate);
            ours.setCutoffFrequency (cutoff);
            framework.prepare ({ sampleRate, 512, 2 });
            framework.setCutoffFrequency (cutoff);
            exact.prepare ({ sampleRate, 512, 2 });
            exact.setCutoffFrequency (cutoff);

            juce::Random random (3);
            double oursError = 0.0, frameworkError = 0.0;
            int sample = 0;

            for (int run = 0; run < 1000; ++run)
            {
                const auto length = 1 + random.nextInt (64);
                float in[2][64], low[2][64], high[2][64];
                for (int i = 0; i < length; ++i, ++sample)
                {
                    // A loud low tone with noise on top: near full scale, most of it in the low band.
                    const auto tone = 0.8f * std::sin (6.2831853f * 50.0f * (float) sample / (float) sampleRate);
                    in[0][i] = tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f);
                    in[1][i] = -tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f);
                }

#if DUNMO_AVX2
                if (avx2)
                    ours.processAvx2 (in[0], in[1], low[0], high[0], low[1], high[1], length);
                else
#endif
                    ours.process (in[0], in[1], low[0], high[0], low[1], high[1], length);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                    {
                        float frameworkLow, frameworkHigh;
                        double exactLow, exactHigh;
                        framework.processSample (c, in[c][i], frameworkLow, frameworkHigh);
                        exact.processSample (c, (double) in[c][i], exactLow, exactHigh);
                        oursError = std::max ({ oursError, std::abs (low[c][i] - exactLow), std::abs (high[c][i] - exactHigh) });
                        frameworkError = std::max ({ frameworkError, std::abs (frameworkLow - exactLow), std::abs (frameworkHigh - exactHigh) });
                    }
            }

            EXPECT_LE (oursError, frameworkError);
            EXPECT_LT (oursError, 2.5e-6);
            EXPECT_TRUE (ours.isFinite());
        }
    }

    VelmoCrossover ours;
    ours.prepare (48000.0);
    const float nan[4] = { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f }, zero[4] {};
    float a[4], b[4], c[4], d[4];
    ours.process (nan, zero, a, b, c, d, 4);
    EXPECT_FALSE (ours.isFinite());
    ours.reset();
    EXPECT_TRUE (ours.isFinite());
}

namespace
{
DunmoCurve flatCurve (float level)
{
    return DunmoCurve ({ { 0.0f, level, 0.0f }, { 1.0f, level, 0.0f } });
}
} // namespace

TEST_F (SyncEngine, PatternSlotFollowsTheHostsPatternAndNotesOnThePatternChannelOnly)
{
    // Slot n plays a flat level of n / 10; cycles of a sixteenth (6000 samples at 120 BPM).
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        processor.getCurveSlots().setCurve (slot, flatCurve ((float) (slot + 1) / 10.0f), -1);
    set (ParamIDs::rate, 10.0f);
    set (ParamIDs::patternChannel, 3.0f);

    double ppq = 0.0;
    // One 6000-sample cycle from its start; the level it ends at, and the slot then playing.
    auto cycle = [&] (juce::MidiBuffer midi = {})
    {
        playHead.ppq = ppq;
        const auto out = run (6000, 1.0f, midi);
        ppq += 0.25;
        return out.getSample (0, 5999);
    };

    EXPECT_FLOAT_EQ (cycle(), 0.1f);

    // The host's Pattern: from the next cycle start.
    set (ParamIDs::pattern, 4.0f);
    EXPECT_FLOAT_EQ (cycle(), 0.4f);

    // E (the fifth slot) on the pattern channel, any octave; the same note on another channel, or
    // A (no slot), chooses nothing.
    // The cycle the note comes in plays on; the next one plays the slot chosen.
    const struct
    {
        int channel, note;
        float during, after;
    } notes[] = { { 3, 64, 0.4f, 0.5f }, { 2, 61, 0.5f, 0.5f }, { 3, 69, 0.5f, 0.5f }, { 3, 1, 0.5f, 0.2f } };
    for (const auto& n : notes)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) 100), 10);
        EXPECT_FLOAT_EQ (cycle (midi), n.during) << n.channel << " " << n.note;
        EXPECT_FLOAT_EQ (cycle(), n.after) << n.channel << " " << n.note;
    }
    EXPECT_FLOAT_EQ (processor.getParameterState().getParameter (ParamIDs::pattern)->getValue(),
                     processor.getParameterState().getParameter (ParamIDs::pattern)->convertTo0to1 (4.0f));

    // The editor asks without writing Pattern; the host's next move takes over again.
    processor.getCurveSlots().requestPlayingSlot (7);
    EXPECT_FLOAT_EQ (cycle(), 0.8f);
    EXPECT_EQ (processor.getCurveSlots().getPlayingSlot(), 7);
    set (ParamIDs::pattern, 3.0f);
    EXPECT_FLOAT_EQ (cycle(), 0.3f);
}

TEST_F (OneShotEngine, PatternNotesAreNoTriggers)
{
    set (ParamIDs::patternChannel, 16.0f);
    set (ParamIDs::midiNote, -1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (16, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (15, 60, (juce::uint8) 100), 200);
    const auto out = run (400, 1.0f, midi);

    // Idle at the curve's end until the note on channel 15 restarts the cycle.
    EXPECT_EQ (out.getSample (0, 199), out.getSample (0, 0));
    EXPECT_LT (out.getSample (0, 200), out.getSample (0, 199));
}
