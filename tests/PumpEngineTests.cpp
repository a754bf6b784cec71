// The engine on its own, as the processor drives it: settings, a position, trigger times and
// sample views in, pumped samples and a readout out. No processor, parameters or play head here.
#include "core/DunmoPumpEngine.h"
#include "core/PumpDspAvx2.h"
#include "curve/DunmoCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr float tolerance = 2.0e-6f;

// Level = phase, so a constant input of 1 reads the phase back.
DunmoPumpEngine::CurveTable rampTable()
{
    DunmoPumpEngine::CurveTable table {};
    for (int i = 0; i < curveTableSize; ++i)
        table[(size_t) i] = (float) i / (float) (curveTableSize - 1);
    return table;
}

std::vector<DunmoPumpEngine::KernelSet> kernelSets()
{
    std::vector<DunmoPumpEngine::KernelSet> sets { DunmoPumpEngine::KernelSet::sse2 };
#if DUNMO_AVX2
    if (PumpDsp::Avx2::available())
        sets.push_back (DunmoPumpEngine::KernelSet::avx2);
#endif
    return sets;
}

// An engine prepared at 48 kHz with the ramp curve and no smoothing, one beat per cycle.
struct Engine
{
    explicit Engine (DunmoPumpEngine::KernelSet kernels = DunmoPumpEngine::KernelSet::sse2)
    {
        engine.setKernelSet (kernels);
        engine.setCurveTable (rampTable());
        engine.prepare (sampleRate, 512, 0.0f, false, 0.01);
        settings.smoothMs = 0.0f;
        settings.cycleBeats = 1.0;
        position.tempoBpm = 120.0;
    }

    // Runs `n` samples of a constant input; channel 0 then channel 1 of the output.
    std::vector<float> run (int n, float value = 1.0f, std::vector<int> triggers = {}, const float* sidechain = nullptr)
    {
        std::vector<float> out ((size_t) (2 * n), value);
        DunmoPumpEngine::Block block;
        block.left = out.data();
        block.right = out.data() + n;
        block.numSamples = n;
        block.sidechainLeft = block.sidechainRight = sidechain;
        block.triggerTimes = triggers.data();
        block.triggerCount = (int) triggers.size();
        readout = engine.process (settings, position, block);
        return out;
    }

    // Runs a signal through in blocks of the given sizes in turn, the same on both channels, with
    // note-ons at `triggers` (samples from the start); the left channel of the output.
    std::vector<float> runSignal (const std::vector<float>& input, const std::vector<int>& blockSizes, const std::vector<int>& triggers = {},
                                  const float* sidechain = nullptr)
    {
        std::vector<float> output;
        const auto length = (int) input.size();

        for (size_t i = 0, done = 0; done < (size_t) length; ++i)
        {
            const auto n = std::min (blockSizes[i % blockSizes.size()], length - (int) done);
            std::vector<float> left (input.begin() + (long) done, input.begin() + (long) done + n), right (left);
            std::vector<int> times;
            for (const auto t : triggers)
                if (t >= (int) done && t < (int) done + n)
                    times.push_back (t - (int) done);

            DunmoPumpEngine::Block block { left.data(), right.data(), n, sidechain != nullptr ? sidechain + done : nullptr,
                                           sidechain != nullptr ? sidechain + done : nullptr, times.data(), (int) times.size() };
            readout = engine.process (settings, position, block);
            position.ppq += n * position.tempoBpm / 60.0 / sampleRate;
            position.seconds += n / sampleRate;
            output.insert (output.end(), left.begin(), left.end());
            done += (size_t) n;
        }
        return output;
    }

    DunmoPumpEngine engine;
    DunmoPumpEngine::Settings settings;
    DunmoPumpEngine::Position position;
    DunmoPumpEngine::Readout readout;
};
} // namespace

TEST (PumpEngine, SyncFollowsThePositionAndFreeRunsWhenNotPlaying)
{
    for (const auto kernels : kernelSets())
    {
        Engine e (kernels);
        e.settings.spreadCycles = 0.25f;
        e.position = { 120.0, 10.25, true };

        auto out = e.run (480);
        EXPECT_NEAR (out[0], 0.25f, tolerance);
        EXPECT_NEAR (out[480], 0.5f, tolerance);
        // 480 samples at 120 BPM are 0.02 beats.
        EXPECT_NEAR (out[479], 0.25f + 0.02f * 479.0f / 480.0f, 1.0e-5f);
        EXPECT_TRUE (e.readout.pumped);
        EXPECT_NEAR (e.readout.phase, out[479], tolerance);
        EXPECT_NEAR (e.readout.gain, out[479], tolerance);

        // Stopped: the position given is ignored and the engine's own clock goes on.
        e.position = { 120.0, 99.5, false };
        out = e.run (480);
        EXPECT_NEAR (out[0], 0.27f, 1.0e-5f);
        out = e.run (1);
        EXPECT_NEAR (out[0], 0.29f, 1.0e-5f);
    }
}

TEST (PumpEngine, MidiTriggerTimesRestartTheCycleAfterTheNudge)
{
    for (const auto kernels : kernelSets())
    {
        Engine e (kernels);
        e.settings.triggerMode = DunmoPumpEngine::midiTrigger;
        e.settings.nudgeMs = 5.0; // 240 samples at 48 kHz

        // Idle at the curve's end until the first trigger.
        auto out = e.run (64, 1.0f, { 10 });
        EXPECT_EQ (out[0], 1.0f);
        EXPECT_EQ (out[63], 1.0f);

        // The restart pending from sample 10 falls due in this block.
        out = e.run (512);
        EXPECT_EQ (out[185], 1.0f);
        EXPECT_EQ (out[186], 0.0f);
        EXPECT_NEAR (out[511], 325.0f / 24000.0f, 1.0e-6f);

        // Trigger times mean nothing outside the MIDI mode.
        Engine sync (kernels);
        sync.position = { 120.0, 0.5, true };
        EXPECT_NEAR (sync.run (8, 1.0f, { 0, 3 })[3], 0.5f + 3.0f / 24000.0f, 1.0e-6f);
    }
}

TEST (PumpEngine, DetectorListensToTheSidechainWhenOneIsGiven)
{
    // A 60 Hz burst well above the -24 dB threshold.
    std::vector<float> burst (2048);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = 0.8f * std::sin (6.2831853f * 60.0f * (float) i / (float) sampleRate);
    const std::vector<float> silence (burst.size(), 0.0f);

    struct Case
    {
        const char* label;
        float mainLevel;
        const float* sidechain;
        bool fires;
    };

    const Case cases[] = {
        { "main input, no sidechain", 1.0f, nullptr, true },
        { "loud main input, silent sidechain", 1.0f, silence.data(), false },
        { "burst on the sidechain", 0.0f, burst.data(), true },
    };

    for (const auto& c : cases)
    {
        Engine e;
        e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
        e.settings.cycleBeats = 4.0;

        // The main input carries the burst too, scaled by mainLevel.
        std::vector<float> out (2 * burst.size());
        for (size_t i = 0; i < burst.size(); ++i)
            out[i] = out[i + burst.size()] = burst[i] * c.mainLevel;

        DunmoPumpEngine::Block block { out.data(), out.data() + burst.size(), (int) burst.size(), c.sidechain, c.sidechain, nullptr, 0 };
        const auto readout = e.engine.process (e.settings, e.position, block);

        EXPECT_EQ (readout.phase < 1.0f, c.fires) << c.label;
        EXPECT_EQ (e.engine.isDetectorArmed(), ! c.fires) << c.label;
    }
}

TEST (PumpEngine, AfterABypassTheOutputIsThatOfAnEngineThatNeverBypassed)
{
    // Bypassed from sample 2400 to 12000, in blocks of 400. Once the fade out of bypass is over
    // (480 samples at 48 kHz), every trigger mode, lookahead and smoothing plays what an engine
    // that never bypassed plays at that point: no stale gains from before the bypass in the
    // lookahead's lines or the smoother. Bypassed, the input comes out untouched, delayed.
    constexpr int blockSize = 400, length = 24000, bypassFrom = 2400, bypassTo = 12000, fadeLength = 480;

    std::vector<float> kicks ((size_t) length, 0.0f);
    for (int start = 1000; start < length; start += 5200)
        for (int n = 0; n < 2000 && start + n < length; ++n)
            kicks[(size_t) (start + n)] = 0.9f * std::sin ((float) n * 0.0065f) * std::exp ((float) -n / 800.0f);

    const std::vector<int> notes { 700, 5300, 9100, 11000, 15000, 20100 };

    for (const auto trigger : { DunmoPumpEngine::syncTrigger, DunmoPumpEngine::midiTrigger, DunmoPumpEngine::audioTrigger })
    {
        for (const auto lookahead : { 0, 240, 480 })
        {
            for (const auto smoothMs : { 0.0f, 3.0f })
            {
                Engine bypassing, plain;
                std::vector<float> outBypassing, outPlain;
                std::vector<float> input;

                for (auto* e : { &bypassing, &plain })
                {
                    e->engine.setLookaheadSamples (lookahead);
                    e->settings.triggerMode = trigger;
                    e->settings.smoothMs = smoothMs;
                    e->settings.thresholdDb = -30.0f;
                    e->position = { 120.0, 0.0, true };
                }

                for (int done = 0; done < length; done += blockSize)
                {
                    bypassing.settings.bypass = done >= bypassFrom && done < bypassTo;
                    std::vector<int> times;
                    for (const auto t : notes)
                        if (t >= done && t < done + blockSize)
                            times.push_back (t - done);

                    const auto* sidechain = trigger == DunmoPumpEngine::audioTrigger ? kicks.data() + done : nullptr;
                    for (auto [e, out] : { std::pair { &bypassing, &outBypassing }, std::pair { &plain, &outPlain } })
                    {
                        const auto block = e->run (blockSize, 0.5f + 0.25f * std::sin ((float) done), times, sidechain);
                        out->insert (out->end(), block.begin(), block.begin() + blockSize);
                        e->position.ppq += blockSize * 2.0 / sampleRate;
                    }
                    input.insert (input.end(), (size_t) blockSize, 0.5f + 0.25f * std::sin ((float) done));

                    if (bypassing.settings.bypass && done >= bypassFrom + 2 * blockSize)
                    {
                        ASSERT_FALSE (bypassing.readout.pumped);
                    }
                }

                const auto label = "trigger " + std::to_string (trigger) + " lookahead " + std::to_string (lookahead) + " smoothing "
                                   + std::to_string (smoothMs);

                for (int n = bypassFrom + fadeLength; n < bypassTo; ++n)
                    ASSERT_EQ (outBypassing[(size_t) n], input[(size_t) (n - lookahead)]) << label << " sample " << n;

                for (int n = bypassTo + fadeLength; n < length; ++n)
                    ASSERT_NEAR (outBypassing[(size_t) n], outPlain[(size_t) n], 1.0e-6f) << label << " sample " << n;

                // The fade out of bypass moves between the dry and the pumped sound without a step
                // larger than theirs and a fade's share of the widest gap between the two.
                for (int n = bypassTo + 1; n < bypassTo + fadeLength; ++n)
                {
                    const auto dryStep = std::abs (input[(size_t) (n - lookahead)] - input[(size_t) (n - 1 - lookahead)]);
                    const auto wetStep = std::abs (outPlain[(size_t) n] - outPlain[(size_t) n - 1]);
                    ASSERT_LE (std::abs (outBypassing[(size_t) n] - outBypassing[(size_t) n - 1]),
                               std::max (dryStep, wetStep) + 0.75f / fadeLength + 1.0e-6f)
                        << label << " sample " << n;
                }
            }
        }
    }
}

TEST (PumpEngine, PrepareResetsTheBlockToBlockStateButKeepsTheClock)
{
    Engine e;
    e.settings.triggerMode = DunmoPumpEngine::midiTrigger;
    e.run (100, 1.0f, { 0 });
    EXPECT_LT (e.readout.phase, 1.0f);

    // Free-running 480 samples from 0: 0.02 beats.
    e.settings.triggerMode = DunmoPumpEngine::syncTrigger;
    e.settings.bandMode = DunmoPumpEngine::highBand;
    e.settings.crossoverHz = 222.0f;
    e.run (380);
    EXPECT_EQ (e.engine.getCrossoverHz(), 222.0f);

    // The trim starts at the value prepare is given, with no glide from unity.
    e.engine.prepare (sampleRate, 64, -6.0f);
    EXPECT_EQ (e.engine.getCrossoverHz(), -1.0f);
    EXPECT_EQ (e.engine.getMaximumBlockSize(), 64);

    e.settings.bandMode = DunmoPumpEngine::fullBand;
    e.settings.outputTrimDb = -6.0f;
    auto out = e.run (1);
    EXPECT_NEAR (out[0], 0.02f * 0.501187f, 1.0e-6f);

    e.settings.triggerMode = DunmoPumpEngine::midiTrigger;
    EXPECT_NEAR (e.run (1)[0], 0.501187f, 1.0e-6f);
}

namespace
{
// A 60 Hz kick: a 1 ms linear attack, then a decay over about 150 ms.
std::vector<float> kickAt (int onset, float peakDb, int length)
{
    std::vector<float> signal ((size_t) length, 0.0f);
    const auto peak = std::pow (10.0f, peakDb / 20.0f);
    for (int n = onset; n < length; ++n)
    {
        const auto t = (double) (n - onset) / sampleRate;
        const auto envelope = std::min (1.0, t / 0.001) * std::exp (-t / 0.15);
        signal[(size_t) n] = (float) (peak * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t));
    }
    return signal;
}

struct Landing
{
    int halfway = 0;
    int firstFall = 0;
};

// Pumps a constant input with "Classic Pump" under a sidechain kick at `onset`, blocks of the
// given sizes in turn, and reads where the dip is half down and where it starts, both in the
// latency-compensated output.
Landing dipLanding (float peakDb, int lookahead, const std::vector<int>& blockSizes)
{
    constexpr int onset = 4800, length = 9600;
    Engine e;
    DunmoPumpEngine::CurveTable classic {};
    DunmoCurve::fromFactory (0).fillTable (classic.data());
    e.engine.setCurveTable (classic);
    e.engine.setLookaheadSamples (lookahead);
    e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
    e.settings.smoothMs = 3.0f;

    const auto kick = kickAt (onset, peakDb, length);
    std::vector<float> gain;

    for (size_t i = 0, done = 0; done < (size_t) length; ++i)
    {
        const auto n = std::min (blockSizes[i % blockSizes.size()], length - (int) done);
        const auto out = e.run (n, 1.0f, {}, kick.data() + done);
        gain.insert (gain.end(), out.begin(), out.begin() + n);
        done += (size_t) n;
    }

    const auto lowest = *std::min_element (gain.begin(), gain.end());
    auto firstAfterLatency = [&] (auto condition)
    {
        for (int n = lookahead; n < length; ++n)
            if (condition (gain[(size_t) n]))
                return n - lookahead - onset;
        return length;
    };

    return { firstAfterLatency ([&] (float g) { return g <= (1.0f + lowest) * 0.5f; }),
             firstAfterLatency ([] (float g) { return g < 0.999f; }) };
}
} // namespace

TEST (PumpEngine, LookaheadLandsTheDipOnTheKick)
{
    const std::vector<std::vector<int>> blockSizes { { 512 }, { 64 }, { 1, 17, 480, 4096 }, { 4096 } };

    for (const auto peakDb : { -18.0f, -6.0f, 0.0f })
    {
        const auto without = dipLanding (peakDb, 0, { 512 });
        const auto with = dipLanding (peakDb, 240, { 512 });
        // Without lookahead the dip is half down 3.4 to 5.3 ms after the onset.
        EXPECT_GT (without.halfway, 150) << peakDb;

        // Within 1 ms of the onset, and not falling more than the 3 ms smoothing before it.
        EXPECT_LE (std::abs (with.halfway), 48) << peakDb;
        EXPECT_GE (with.firstFall, -144) << peakDb;

        for (const auto& sizes : blockSizes)
        {
            const auto other = dipLanding (peakDb, 240, sizes);
            EXPECT_EQ (other.halfway, with.halfway) << peakDb << " blocks of " << sizes[0];
            EXPECT_EQ (other.firstFall, with.firstFall) << peakDb << " blocks of " << sizes[0];
        }
    }
}

namespace
{
// A tone with a slow swell, so that every sample differs from its neighbours.
std::vector<float> swellingTone (int length)
{
    std::vector<float> signal ((size_t) length);
    for (int n = 0; n < length; ++n)
        signal[(size_t) n] = 0.6f * std::sin (0.021f * (float) n) * (0.5f + 0.5f * std::sin (0.0007f * (float) n));
    return signal;
}
} // namespace

TEST (PumpEngine, SyncAndMidiWithLookaheadPlayTheirOutputWithoutItDelayed)
{
    constexpr int latency = 240, length = 24000;
    const auto input = swellingTone (length);
    const std::vector<int> notes { 1000, 7000, 7001, 15000 };

    for (const auto kernels : kernelSets())
    {
        for (const auto trigger : { DunmoPumpEngine::syncTrigger, DunmoPumpEngine::midiTrigger })
        {
            for (const auto band : { DunmoPumpEngine::fullBand, DunmoPumpEngine::lowBand })
            {
                auto run = [&] (int lookahead, const std::vector<int>& sizes)
                {
                    Engine e (kernels);
                    e.engine.setLookaheadSamples (lookahead);
                    e.settings = {};
                    e.settings.cycleBeats = 0.25;
                    e.settings.spreadCycles = 0.2f;
                    e.settings.nudgeMs = 4.0;
                    e.settings.triggerMode = trigger;
                    e.settings.bandMode = band;
                    e.position = { 126.0, 3.5, true };
                    return e.runSignal (input, sizes, notes);
                };

                for (const auto& sizes : std::vector<std::vector<int>> { { 512 }, { 7, 300, 64 }, { 4096 } })
                {
                    const auto without = run (0, sizes);
                    const auto with = run (latency, sizes);
                    for (int n = 0; n < latency; ++n)
                        ASSERT_EQ (with[(size_t) n], 0.0f) << n;
                    // The band split takes several samples a step, so where the delayed audio
                    // falls against its steps may round differently in the last place.
                    const auto stepTolerance = band == DunmoPumpEngine::fullBand ? 0.0f : 1.0e-6f;
                    for (int n = 0; n + latency < length; ++n)
                        ASSERT_NEAR (with[(size_t) (n + latency)], without[(size_t) n], stepTolerance)
                            << "trigger " << trigger << " band " << band << " sample " << n;
                }
            }
        }
    }
}

TEST (PumpEngine, BypassKeepsTheDelayAndSwitchesWithoutAJump)
{
    // A flat curve at 0.25 quarters a constant input; bypassed, it passes whole.
    DunmoPumpEngine::CurveTable quarter {};
    quarter.fill (0.25f);

    for (const auto lookahead : { 0, 240 })
    {
        Engine e;
        e.engine.setCurveTable (quarter);
        e.engine.setLookaheadSamples (lookahead);
        const auto input = swellingTone (9600);

        e.run (2000, 1.0f);
        e.settings.bypass = true;
        const auto fading = e.run (1000, 1.0f);
        const auto bypassed = e.runSignal (input, { 512 });
        e.run (1000, 1.0f);
        e.settings.bypass = false;
        const auto back = e.run (1000, 1.0f);

        // Into bypass and back out, the level moves in steps of 1/480 of the difference.
        for (const auto* out : { &fading, &back })
            for (size_t n = 1; n < 1000; ++n)
                ASSERT_LE (std::abs ((*out)[n] - (*out)[n - 1]), 0.75f / 480.0f + 1.0e-6f) << lookahead << " sample " << n;
        EXPECT_EQ (fading[999], 1.0f);
        EXPECT_EQ (back[999], 0.25f);

        // Bypassed, the input comes out untouched after the lookahead.
        for (size_t n = (size_t) lookahead; n < input.size(); ++n)
            ASSERT_EQ (bypassed[n], input[n - (size_t) lookahead]) << n;
    }
}

TEST (PumpEngine, DeltaIsWhatThePumpRemoves)
{
    const auto input = swellingTone (9600);

    for (const auto band : { DunmoPumpEngine::fullBand, DunmoPumpEngine::lowBand, DunmoPumpEngine::highBand })
    {
        auto run = [&] (bool delta, float depth)
        {
            Engine e;
            e.engine.setLookaheadSamples (100);
            e.settings.bandMode = band;
            e.settings.depthFraction = depth;
            e.settings.mixFraction = 0.8f;
            e.settings.delta = delta;
            e.position = { 120.0, 0.1, true };
            return e.runSignal (input, { 256 });
        };

        // At depth 0 nothing is removed.
        for (const auto v : run (true, 0.0f))
            ASSERT_LE (std::abs (v), 1.0e-6f) << band;

        // The pumped output and the delta add up to the dry path: the input, delayed, through the
        // band split where there is one.
        const auto pumped = run (false, 1.0f);
        const auto removed = run (true, 1.0f);
        const auto dryPath = run (false, 0.0f);
        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_NEAR (pumped[n] + removed[n], dryPath[n], 1.0e-6f) << band << " sample " << n;
        EXPECT_GT (*std::max_element (removed.begin(), removed.end()), 0.1f);
    }
}

TEST (PumpEngine, ListenPlaysWhatTheDetectorHearsDelayed)
{
    constexpr int length = 4800;
    const auto sidechain = kickAt (1000, -6.0f, length);

    // The detector's band at its defaults: two one-pole low-passes at 200 Hz.
    std::vector<float> heard ((size_t) length);
    const auto k = PumpDsp::kickCoefficients (sampleRate, -24.0f);
    float low1 = 0.0f, low2 = 0.0f;
    for (size_t n = 0; n < heard.size(); ++n)
    {
        low1 += (sidechain[n] - low1) * k.low;
        low2 += (low1 - low2) * k.low;
        heard[n] = low2;
    }

    for (const auto lookahead : { 0, 240 })
    {
        Engine e;
        e.engine.setLookaheadSamples (lookahead);
        e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
        e.settings.listen = true;
        const auto out = e.runSignal (std::vector<float> ((size_t) length, 0.3f), { 100 }, {}, sidechain.data());

        for (int n = 0; n + lookahead < length; ++n)
            ASSERT_EQ (out[(size_t) (n + lookahead)], heard[(size_t) n]) << lookahead << " sample " << n;
    }
}

TEST (PumpEngine, TriggerBandAndHoldChooseWhichHitsFire)
{
    constexpr int spacing = 12000, length = 10 * spacing;

    // Short kicks every 250 ms, and 8 kHz ticks half way between them.
    std::vector<float> drums ((size_t) length, 0.0f);
    for (int hit = 0; hit < 10; ++hit)
    {
        const auto kick = kickAt (hit * spacing, -12.0f, hit * spacing + 1200);
        for (size_t n = (size_t) hit * spacing; n < kick.size(); ++n)
            drums[n] += kick[n];
        for (int n = 0; n < 240; ++n)
            drums[(size_t) (hit * spacing + spacing / 2 + n)] += 0.2f * std::sin (2.0f * juce::MathConstants<float>::pi * 8000.0f * (float) n / 48000.0f);
    }

    struct Case
    {
        float lowCutHz, highCutHz, holdMs;
        int expectedHits, firstAt;
    };
    const Case cases[] = {
        { 0.0f, 200.0f, 60.0f, 10, 0 },              // the kicks, not the ticks
        { 0.0f, 200.0f, 400.0f, 5, 0 },              // every other kick
        { 4000.0f, 16000.0f, 60.0f, 10, spacing / 2 }, // the ticks, not the kicks
        { 0.0f, 16000.0f, 60.0f, 20, 0 },            // both
    };

    // Each setting in a fresh engine, and in one that heard the drums with the setting before it
    // (then a second of silence): a setting that changes between blocks takes effect at once.
    for (const auto changed : { false, true })
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        const auto& before = cases[(k + std::size (cases) - 1) % std::size (cases)];
        Engine e;
        e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
        e.settings.reportKicks = true;

        if (changed)
        {
            e.settings.triggerLowCutHz = before.lowCutHz;
            e.settings.triggerHighCutHz = before.highCutHz;
            e.settings.triggerHoldMs = before.holdMs;
            const std::vector<float> silence (48000, 0.0f);
            for (int start = 0; start < length; start += 480)
                e.run (480, 1.0f, {}, drums.data() + start);
            for (int start = 0; start < 48000; start += 480)
                e.run (480, 1.0f, {}, silence.data() + start);
        }

        e.settings.triggerLowCutHz = c.lowCutHz;
        e.settings.triggerHighCutHz = c.highCutHz;
        e.settings.triggerHoldMs = c.holdMs;

        std::vector<int> hits;
        for (int start = 0; start < length; start += 480)
        {
            e.run (480, 1.0f, {}, drums.data() + start);
            for (int i = 0; i < e.engine.getKickRestartCount(); ++i)
                hits.push_back (start + e.engine.getKickRestarts()[i].sample);
        }

        SCOPED_TRACE (juce::String (c.lowCutHz) + " to " + juce::String (c.highCutHz) + " Hz, hold " + juce::String (c.holdMs)
                      + (changed ? ", changed from the setting before" : ""));
        ASSERT_EQ ((int) hits.size(), c.expectedHits);
        // Without lookahead a hit's note goes out once its first 10 ms (480 samples) are measured.
        EXPECT_NEAR (hits.front(), c.firstAt + 480, 240);
    }
}

TEST (PumpEngine, KickVelocityFollowsTheKicksLevel)
{
    int previous = 0;
    for (const auto peakDb : { -30.0f, -18.0f, -6.0f, 0.0f })
    {
        Engine e;
        e.engine.setLookaheadSamples (240);
        e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
        e.settings.thresholdDb = -40.0f;
        e.settings.reportKicks = true;
        const auto kick = kickAt (100, peakDb, 4800);
        e.run (4800, 1.0f, {}, kick.data());

        ASSERT_EQ (e.engine.getKickRestartCount(), 1) << peakDb;
        const auto velocity = e.engine.getKickRestarts()[0].velocity;
        EXPECT_GT (velocity, previous) << peakDb;
        EXPECT_LE (velocity, 127);
        previous = velocity;
    }
}

TEST (PumpEngine, AKicksNoteHasOneVelocityAtAnyBlockSizeAndLookahead)
{
    // A 60 Hz kick peaking near -2.9 dBFS 4 ms after its onset: its note's velocity is its peak
    // over the first 10 ms, however the host cuts the blocks and whatever the lookahead; the note
    // goes out at the restart or, where the level is still being measured then, later.
    constexpr int length = 9600, onset = 1000;
    const auto kick = kickAt (onset, -2.65f, length);
    const auto peak = *std::max_element (kick.begin(), kick.begin() + onset + 480, [] (float a, float b) { return std::abs (a) < std::abs (b); });

    for (const auto lookahead : { 0, 240, 480 })
    {
        for (const auto blockSize : { 16, 32, 64, 100, 4096 })
        {
            Engine e;
            e.engine.setLookaheadSamples (lookahead);
            e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
            e.settings.thresholdDb = -30.0f;
            e.settings.reportKicks = true;

            std::vector<DunmoPumpEngine::KickRestart> notes;
            for (int start = 0; start < length; start += blockSize)
            {
                e.run (std::min (blockSize, length - start), 1.0f, {}, kick.data() + start);
                for (int i = 0; i < e.engine.getKickRestartCount(); ++i)
                    notes.push_back ({ start + e.engine.getKickRestarts()[i].sample, e.engine.getKickRestarts()[i].velocity });
            }

            SCOPED_TRACE ("lookahead " + std::to_string (lookahead) + ", blocks of " + std::to_string (blockSize));
            ASSERT_EQ (notes.size(), 1u);
            EXPECT_EQ (notes[0].velocity, PumpDsp::kickVelocity (std::abs (peak)));
            // Never before the kick's level window has closed, and never long after it.
            EXPECT_GE (notes[0].sample, onset + 400);
            EXPECT_LE (notes[0].sample, onset + 480 + lookahead + 96);
        }
    }
}

TEST (PumpEngine, AKicksNoteCountsTheAttackBeforeTheDetectorHearsIt)
{
    // A beater's click, 3 kHz for its first half millisecond, over a 55 Hz body 4 dB below it:
    // the click is over before the detector's low band has risen, yet it is the kick's peak.
    constexpr int length = 9600, onset = 1000;
    std::vector<float> kick ((size_t) length, 0.0f);
    for (int n = onset; n < length; ++n)
    {
        const auto t = (double) (n - onset) / sampleRate;
        kick[(size_t) n] = (float) (0.48 * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t) * std::exp (-t / 0.0005)
                                    + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) * std::exp (-t / 0.2));
    }
    const auto peak = *std::max_element (kick.begin(), kick.begin() + onset + 480, [] (float a, float b) { return std::abs (a) < std::abs (b); });

    for (const auto lookahead : { 0, 240 })
    {
        Engine e;
        e.engine.setLookaheadSamples (lookahead);
        e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
        e.settings.reportKicks = true;
        e.run (length, 1.0f, {}, kick.data());

        ASSERT_EQ (e.engine.getKickRestartCount(), 1) << lookahead;
        EXPECT_EQ (e.engine.getKickRestarts()[0].velocity, PumpDsp::kickVelocity (std::abs (peak))) << lookahead;
    }
}

namespace
{
// How far apart two phases are around the cycle.
double phaseDistance (double a, double b)
{
    const auto d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}

// The samples at which a ramp curve's output falls back: where the cycle restarts.
std::vector<int> restartsOf (const std::vector<float>& out)
{
    std::vector<int> restarts;
    for (size_t n = 1; n < out.size(); ++n)
        if (out[n] < out[n - 1] - 0.5f)
            restarts.push_back ((int) n);
    return restarts;
}
} // namespace

TEST (PumpEngine, FreeCycleRunsOnTheTransportsSecondsAtAnyTempoAndBlockSize)
{
    // Lengths a fraction of a sample away from whole samples, so that each restart's sample is
    // the next one after the exact time.
    const struct
    {
        double lengthMs, tempoBpm, startSeconds;
        std::vector<int> blockSizes;
    } cases[] = {
        { 375.01, 120.0, 0.0, { 512 } },
        { 5.003, 90.0, 0.0, { 64 } },
        { 1234.567, 150.0, 3.7, { 1, 17, 480, 4096 } },
        { 3999.99, 61.0, 0.25, { 4096 } },
    };

    for (const auto kernels : kernelSets())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.lengthMs) + " ms, blocks of " + juce::String (c.blockSizes.front()));
            Engine e (kernels);
            e.settings.freeRate = true;
            e.settings.freeLengthSeconds = c.lengthMs / 1000.0;
            e.position = { c.tempoBpm, 7.3, true };
            e.position.seconds = c.startSeconds;

            const auto period = c.lengthMs / 1000.0 * sampleRate;
            const auto length = (int) (2.5 * period) + 100;
            const auto out = e.runSignal (std::vector<float> ((size_t) length, 1.0f), c.blockSizes);

            for (int n = 0; n < length; ++n)
            {
                const auto expected = std::fmod ((c.startSeconds * sampleRate + n) / period, 1.0);
                ASSERT_LT (phaseDistance (out[(size_t) n], expected), 1.0e-4) << "sample " << n;
            }

            const auto restarts = restartsOf (out);
            const auto first = std::floor (c.startSeconds * sampleRate / period) + 1.0;
            ASSERT_GE (restarts.size(), 2u);
            for (size_t m = 0; m < restarts.size(); ++m)
                EXPECT_EQ (restarts[m], (int) std::ceil ((first + (double) m) * period - c.startSeconds * sampleRate)) << m;

            // A loop jumps the transport back: the cycle is where it was the first time there.
            e.position.seconds = c.startSeconds + 0.0021;
            auto again = e.run (4);
            EXPECT_LT (phaseDistance (again[0], std::fmod ((c.startSeconds + 0.0021) * sampleRate / period, 1.0)), 1.0e-4);

            // Stopped, the cycle runs on from where the transport left it.
            e.position.playing = false;
            e.position.seconds = 99.0;
            again = e.run (4);
            EXPECT_LT (phaseDistance (again[0], std::fmod ((c.startSeconds + 0.0021) * sampleRate / period + 4.0 / period, 1.0)),
                       1.0e-4);
        }
    }
}

TEST (PumpEngine, FreeLengthIsTheOneShotsLengthAtAnyTempo)
{
    for (const auto tempo : { 60.0, 174.0 })
    {
        Engine e;
        e.settings.triggerMode = DunmoPumpEngine::midiTrigger;
        e.settings.freeRate = true;
        e.settings.freeLengthSeconds = 0.02;
        e.position = { tempo, 0.0, true };
        const auto out = e.run (2000, 1.0f, { 100 });

        EXPECT_NEAR (out[100], 0.0f, tolerance) << tempo;
        EXPECT_NEAR (out[100 + 480], 0.5f, 1.0e-5f) << tempo;
        EXPECT_NEAR (out[100 + 959], 959.0f / 960.0f, 1.0e-5f) << tempo;
        EXPECT_EQ (out[100 + 960], 1.0f) << tempo;
    }
}

TEST (PumpEngine, SwingMovesTheSecondCycleOfEachPairCountedFromTheBar)
{
    // Eighths at 120 BPM, then 90: pairs of a beat. In 4/4 the bar starts on a pair; in 7/8 the
    // second bar starts at beat 3.5, half-way through the clock's pairs, and the pairs move with it.
    for (const auto swing : { 0.0f, 0.4f, 1.0f })
    {
        for (const auto barStart : { 0.0, 3.5 })
        {
            SCOPED_TRACE (juce::String (swing) + " swing, bar at " + juce::String (barStart));
            Engine e;
            e.settings.cycleBeats = 0.5;
            e.settings.swingFraction = swing;
            e.position = { 120.0, barStart, true };
            e.position.barStartPpq = barStart;

            std::vector<float> out;
            std::vector<double> ppqOf;
            for (int block = 0; block < 1600; ++block)
            {
                e.position.tempoBpm = block < 800 ? 120.0 : 90.0;
                const auto step = e.position.tempoBpm / 60.0 / sampleRate;
                const auto chunk = e.run (256);
                for (int k = 0; k < 256; ++k)
                {
                    out.push_back (chunk[(size_t) k]);
                    ppqOf.push_back (e.position.ppq + k * step);
                }
                e.position.ppq += 256 * step;
            }

            const auto firstShare = 0.5 + 0.25 * swing;
            const auto restarts = restartsOf (out);
            ASSERT_GT (restarts.size(), 20u);
            int late = 0;
            for (const auto n : restarts)
            {
                // Each restart falls on a pair's start or on its second cycle's start, within the
                // sample it lands on.
                const auto inPair = std::fmod (ppqOf[(size_t) n] - barStart, 1.0);
                const auto step = ppqOf[(size_t) n] - ppqOf[(size_t) n - 1];
                const auto onPair = inPair < step || inPair > 1.0 - step;
                const auto onSecond = std::abs (inPair - firstShare) < step;
                EXPECT_TRUE (onPair || onSecond) << "restart at beat " << ppqOf[(size_t) n];
                late += onSecond && ! onPair ? 1 : 0;
            }
            EXPECT_GE (late, (int) restarts.size() / 2 - 1);
        }
    }
}

TEST (PumpEngine, MidOrSideAloneLeavesTheOtherExactlyAlone)
{
    const auto tone = swellingTone (6000);

    for (const auto kernels : kernelSets())
    {
        for (const auto band : { DunmoPumpEngine::fullBand, DunmoPumpEngine::lowBand, DunmoPumpEngine::highBand })
        {
            for (const auto trigger : { DunmoPumpEngine::syncTrigger, DunmoPumpEngine::audioTrigger })
            {
                // Left and right of a stereo mode's output for an input whose right channel is the
                // left times `rightSign`; the kicks for Audio come in on a mono sidechain.
                auto run = [&] (int stereoMode, float rightSign, float depth = 1.0f)
                {
                    Engine e (kernels);
                    e.settings.depthFraction = depth;
                    e.settings.bandMode = band;
                    e.settings.triggerMode = trigger;
                    e.settings.thresholdDb = -30.0f;
                    e.settings.stereoMode = stereoMode;
                    e.settings.smoothMs = 2.0f;
                    e.settings.mixFraction = 0.9f;
                    e.position = { 120.0, 0.3, true };
                    const auto kicks = kickAt (700, -6.0f, (int) tone.size());

                    std::vector<float> left (tone), right (tone.size());
                    for (size_t n = 0; n < tone.size(); ++n)
                        right[n] = rightSign * tone[n];
                    for (size_t done = 0; done < tone.size(); done += 300)
                    {
                        DunmoPumpEngine::Block block { left.data() + done, right.data() + done, 300, kicks.data() + done,
                                                       kicks.data() + done };
                        e.engine.process (e.settings, e.position, block);
                        e.position.ppq += 300 * 2.0 / sampleRate;
                    }
                    return std::make_pair (left, right);
                };

                SCOPED_TRACE ("band " + juce::String (band) + ", trigger " + juce::String (trigger));
                const auto pumpedMid = run (DunmoPumpEngine::stereoLeftRight, 1.0f);
                const auto pumpedSide = run (DunmoPumpEngine::stereoLeftRight, -1.0f);
                ASSERT_NE (pumpedMid.first, tone);
                // Untouched is the input itself, or with a band split the bands summed unpumped.
                const auto untouched = band == DunmoPumpEngine::fullBand ? tone : run (DunmoPumpEngine::stereoLeftRight, 1.0f, 0.0f).first;

                // A signal that is all mid pumps in Mid as in L/R, and passes Side untouched.
                EXPECT_EQ (run (DunmoPumpEngine::stereoMid, 1.0f), pumpedMid);
                EXPECT_EQ (run (DunmoPumpEngine::stereoSide, 1.0f).first, untouched);
                // And the other way round for one that is all side.
                EXPECT_EQ (run (DunmoPumpEngine::stereoSide, -1.0f), pumpedSide);
                EXPECT_EQ (run (DunmoPumpEngine::stereoMid, -1.0f).first, untouched);
            }
        }
    }
}

namespace
{
DunmoPumpEngine::CurveTable flatTable (float level)
{
    DunmoPumpEngine::CurveTable table {};
    table.fill (level);
    return table;
}

// The first sample of the left channel at which the output (a flat slot's level) changes, from
// `after` on; -1 where it never does.
int firstChange (const std::vector<float>& out, int after)
{
    for (size_t n = (size_t) std::max (1, after); n < out.size(); ++n)
        if (out[n] != out[n - 1])
            return (int) n;
    return -1;
}
} // namespace

TEST (PumpEngine, ASlotSwitchWaitsForTheNextCycleStart)
{
    // Slot 0 plays a level of 0.25, slot 1 one of 0.75; the switch to slot 1 is asked for at
    // sample 700 of the run (inside a block for most block sizes).
    constexpr int length = 30000, askedAt = 700;

    const struct
    {
        const char* name;
        int trigger;
        std::vector<int> triggers;
        int expectedSwitch;
    } cases[] = {
        // Sixteenths at 120 BPM from beat 0: cycles start every 6000 samples.
        { "Sync", DunmoPumpEngine::syncTrigger, {}, 6000 },
        // Note-ons at 300 (before the request), then 650 and 9000: the one at 9000 is the next
        // start after the request, even though a note came in the same block as the request.
        { "MIDI", DunmoPumpEngine::midiTrigger, { 300, 650, 9000 }, 9000 },
        // A note in the same block as the request, after it: the switch lands on it.
        { "MIDI, note after the request", DunmoPumpEngine::midiTrigger, { 300, 705 }, 705 },
    };

    for (const auto& c : cases)
    {
        for (const auto& sizes : std::vector<std::vector<int>> { { 512 }, { 64 }, { 1, 17, 480, 4096 } })
        {
            SCOPED_TRACE (juce::String (c.name) + ", blocks of " + juce::String (sizes.front()));
            Engine e;
            e.engine.setSlotTable (0, flatTable (0.25f));
            e.engine.setSlotTable (1, flatTable (0.75f));
            e.settings.triggerMode = c.trigger;
            e.settings.cycleBeats = 0.25;
            e.position = { 120.0, 0.0, true };

            std::vector<float> out;
            for (size_t i = 0, done = 0; done < (size_t) length; ++i)
            {
                const auto n = std::min (sizes[i % sizes.size()], length - (int) done);
                // The request stays in force from the block that holds its sample on.
                if ((int) done + n > askedAt)
                {
                    e.settings.patternSlot = 1;
                    e.settings.patternSlotFrom = std::max (0, askedAt - (int) done);
                }

                std::vector<int> times;
                for (const auto t : c.triggers)
                    if (t >= (int) done && t < (int) done + n)
                        times.push_back (t - (int) done);

                const auto chunk = e.run (n, 1.0f, times);
                out.insert (out.end(), chunk.begin(), chunk.begin() + n);
                e.position.ppq += n * 2.0 / sampleRate;
                done += (size_t) n;
            }

            EXPECT_EQ (out[(size_t) askedAt], 0.25f);
            // Sync's cycle boundary falls exactly on a sample, which the position summed block by
            // block may put one sample later; the switch comes with the restart either way.
            EXPECT_NEAR (firstChange (out, 1), c.expectedSwitch, c.trigger == DunmoPumpEngine::syncTrigger ? 1 : 0);
            EXPECT_EQ (out.back(), 0.75f);
            EXPECT_EQ (e.engine.getPlayingSlot(), 1);
        }
    }
}

TEST (PumpEngine, EachChannelSwitchesSlotAtItsOwnCycleStart)
{
    // With a quarter cycle of spread the right channel's cycles start 1500 samples before the
    // left's: each switches at its own.
    Engine e;
    e.engine.setSlotTable (0, flatTable (0.25f));
    e.engine.setSlotTable (1, flatTable (0.75f));
    e.settings.cycleBeats = 0.25;
    e.settings.spreadCycles = 0.25f;
    e.position = { 120.0, 0.0, true };
    e.run (700);
    e.position.ppq = 700 * 2.0 / sampleRate;
    e.settings.patternSlot = 1;
    const auto out = e.run (8000);

    std::vector<float> left (out.begin(), out.begin() + 8000), right (out.begin() + 8000, out.end());
    EXPECT_EQ (firstChange (left, 1) + 700, 6000);
    EXPECT_EQ (firstChange (right, 1) + 700, 4500);
}

TEST (PumpEngine, AudioKicksSwitchSlotsOnTheirRestart)
{
    Engine e;
    e.engine.setSlotTable (0, flatTable (0.25f));
    e.engine.setSlotTable (1, flatTable (0.75f));
    e.settings.triggerMode = DunmoPumpEngine::audioTrigger;
    e.settings.thresholdDb = -30.0f;
    const auto kick = kickAt (2000, -6.0f, 6000);

    // Asked for before the kick: the slot changes where the kick restarts the cycle.
    e.settings.patternSlot = 1;
    e.settings.patternSlotFrom = 100;
    const auto out = e.run (6000, 1.0f, {}, kick.data());
    std::vector<float> left (out.begin(), out.begin() + 6000);
    const auto at = firstChange (left, 1);
    EXPECT_GT (at, 2000);
    EXPECT_LT (at, 2200);
    EXPECT_EQ (left.back(), 0.75f);
}

