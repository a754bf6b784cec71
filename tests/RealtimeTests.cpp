// Counts heap allocations made while the processor, and the engine on its own, run blocks of every
// mode and band.
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

// Declarations of glibc's underlying allocator entry points. The replacements below forward to
// them, so that defining malloc in this file does not call itself.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);

namespace
{
// Both are thread_local, so each thread counts only its own allocations. A thread that never sets
// counting adds nothing.
thread_local bool counting = false;
thread_local long allocations = 0;

// Counts a call only between the test's switch-on and switch-off. Frees are never counted.
void noteAllocation()
{
    if (counting)
        ++allocations;
}
} // namespace

// Interpose the C allocator and route operator new through it, so both kinds are seen.
extern "C" void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

// calloc and realloc are counted like malloc. realloc is counted on every call, whether it grows,
// shrinks or moves the block.
extern "C" void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

// Routes every C++ allocation through the counted malloc. A zero size is raised to 1 so a usable
// pointer comes back. A null result throws bad_alloc, as plain operator new must.
void* operator new (size_t size)
{
    if (auto* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Array new shares the same counted path.
void* operator new[] (size_t size)
{
    return operator new (size);
}

// Storage came from malloc, so every form of delete releases it with free. The sized forms ignore
// the size.
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }

namespace
{
// One configuration under test. trigger and band are raw parameter values from 0 to 2. sidechain
// enables the second input bus, and bypass sets the bypass parameter.
struct Mode
{
    int trigger, band;
    bool sidechain, bypass;
    // Lookahead, the trigger band and hold, Listen or Delta, kicks out as MIDI, and bypass
    // switched on and off again.
    bool extras = false;
};

// Thirteen configurations: nine plain ones (the last with bypass on), then four with extras, one
// of which also uses the sidechain.
const Mode modes[] = {
    { 0, 0, false, false }, { 0, 1, false, false }, { 0, 2, false, false },
    { 1, 0, false, false }, { 1, 2, false, false },
    { 2, 0, false, false }, { 2, 1, true, false }, { 2, 2, true, false },
    { 0, 0, false, true },
    { 0, 1, false, false, true }, { 1, 0, false, false, true }, { 2, 0, true, false, true }, { 2, 2, false, false, true },
};

// The counter itself must see allocations, or a zero would prove nothing.
void expectTheCounterWorks()
{
    // A vector of 100 ints must allocate. Counting stops before the delete, and frees are not
    // counted anyway.
    counting = true;
    allocations = 0;
    auto* probe = new std::vector<int> (100);
    counting = false;
    delete probe;
    ASSERT_GT (allocations, 0);
}
} // namespace

TEST (Realtime, ProcessBlockNeverAllocates)
{
    // The helper's ASSERT returns only from the helper, so the failure has to be rechecked here
    // for the test to stop.
    ASSERT_NO_FATAL_FAILURE (expectTheCounterWorks());

    for (const bool avx2 : kernelSets())
    {
        for (const auto& m : modes)
        {
            // A fresh fixture for each configuration, so no state from one mode carries into the
            // next.
            EngineFixture f (48000.0, 512);
            VelmoDunmoProcessorTestAccess::useAvx2 (f.processor, avx2);
            f.processor.getBus (true, 1)->enable (m.sidechain);
            // Prepared again after the bus is enabled. Anything sized for the new layout is
            // allocated here, outside the counted region.
            f.processor.prepareToPlay (48000.0, 512);
            f.set (ParamIDs::trigger, (float) m.trigger);
            f.set (ParamIDs::band, (float) m.band);
            f.set (ParamIDs::bypass, m.bypass ? 1.0f : 0.0f);
            f.set (ParamIDs::nudge, 3.0f);
            if (m.extras)
            {
                f.set (ParamIDs::lookahead, 5.0f);
                f.set (ParamIDs::triggerLowCut, 50.0f);
                f.set (ParamIDs::triggerHold, 30.0f);
                // The audio trigger with the full band turns on Listen; every other configuration
                // turns on Delta.
                f.set (m.trigger == 2 && m.band == 0 ? ParamIDs::listen : ParamIDs::delta, 1.0f);
                f.set (ParamIDs::midiOutNote, 36.0f);
                f.set (ParamIDs::rateMode, 1.0f);
                f.set (ParamIDs::swing, 60.0f);
                f.set (ParamIDs::stereoMode, (float) (1 + m.band % 2));
                // The block's notes switch pattern slots instead of triggering.
                f.set (ParamIDs::patternChannel, 1.0f);
            }
            f.playHead.bpm = 124.0;
            f.playHead.ppq = 0.0;
            f.playHead.playing = true;

            // Four channels: the main stereo pair and the sidechain pair.
            juce::AudioBuffer<float> buffer (4, 512);
            juce::MidiBuffer midi;
            // 4096 bytes are reserved before the 80 note-ons are added, every 6 samples from 0 to
            // 474, cycling through notes 36 to 38. The same buffer goes into all 40 blocks.
            midi.ensureSize (4096);
            for (int i = 0; i < 80; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 3, (juce::uint8) 100), i * 6);

            // A curve replaced between blocks is picked up through the try-lock, also without allocating.
            f.processor.getCurveSlots().setCurve (DunmoCurve::fromFactory (5), 5);
            // The overload with a leading 3 places the second curve at that index.
            f.processor.getCurveSlots().setCurve (3, DunmoCurve::fromFactory (6), 6);

            for (int block = 0; block < 40; ++block)
            {
                // The phase runs on as block * 512 + i, so the sine continues across block
                // boundaries.
                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.7f * std::sin ((float) (block * 512 + i) * 0.008f));

                // A crossover change between blocks makes the next counted block pick up the new
                // filter setting.
                if (block == 20)
                    f.set (ParamIDs::crossover, 222.0f);

                // Extras configurations switch bypass on at block 15 and off at block 25.
                if (m.extras && (block == 15 || block == 25))
                    f.set (ParamIDs::bypass, block == 15 ? 1.0f : 0.0f);

                // The trim glides across the next blocks.
                if (block == 10)
                    f.set (ParamIDs::outputTrim, -6.0f);

                // Some hosts send a position only now and then; the held one carries on.
                f.playHead.present = block % 3 == 0;

                // Counting brackets f.process alone. Filling the buffer and setting parameters
                // happen outside it.
                counting = true;
                allocations = 0;
                f.process (buffer, midi);
                counting = false;

                // Stops at the first block that allocates, naming the mode, the block and the
                // kernel set.
                ASSERT_EQ (allocations, 0) << "trigger " << m.trigger << " band " << m.band << " block " << block << (avx2 ? " AVX2" : " SSE2");
            }
        }
    }
}

TEST (Realtime, EngineAloneNeverAllocates)
{
    ASSERT_NO_FATAL_FAILURE (expectTheCounterWorks());

    // Allocated once, outside every counted region. The Block holds pointers into these vectors,
    // so refilling them in place feeds new input without reallocating.
    std::vector<float> left (512), right (512), sidechain (512);
    // Four trigger positions per block, two of them on adjacent samples.
    const int triggerTimes[] = { 3, 100, 101, 400 };

    for (const bool avx2 : kernelSets())
    {
        for (const auto& m : modes)
        {
            DunmoPumpEngine engine;
            engine.setKernelSet (avx2 ? DunmoPumpEngine::KernelSet::avx2 : DunmoPumpEngine::KernelSet::sse2);
            engine.prepare (48000.0, 512, 0.0f);

            DunmoPumpEngine::Settings settings;
            settings.triggerMode = m.trigger;
            settings.bandMode = m.band;
            settings.bypass = m.bypass;
            settings.nudgeMs = 3.0;

            // Both sidechain pointers share one vector, or are null when the mode has no
            // sidechain. The four trigger times are passed with every block.
            DunmoPumpEngine::Block block { left.data(), right.data(), 512, m.sidechain ? sidechain.data() : nullptr,
                                           m.sidechain ? sidechain.data() : nullptr, triggerTimes, 4 };

            for (int i = 0; i < 40; ++i)
            {
                for (int j = 0; j < 512; ++j)
                    left[(size_t) j] = right[(size_t) j] = sidechain[(size_t) j] = 0.7f * std::sin ((float) (i * 512 + j) * 0.008f);

                // A new curve, a new crossover and a trim glide between blocks.
                if (i == 20)
                {
                    settings.crossoverHz = 222.0f;
                    // The table is built and handed over between blocks, before counting starts.
                    engine.setCurveTable (tableOf (DunmoCurve::fromFactory (5)));
                }
                if (i == 10)
                    settings.outputTrimDb = -6.0f;

                // The position in beats is samples * bpm / 60 / rate. For block 10 that is 5120 *
                // 124 / 60 / 48000 ≈ 0.2204. The last field alternates between true and false from
                // block to block.
                const DunmoPumpEngine::Position position { 124.0, i * 512 * 124.0 / 60.0 / 48000.0, i % 2 == 0 };

                counting = true;
                allocations = 0;
                engine.process (settings, position, block);
                counting = false;

                ASSERT_EQ (allocations, 0) << "trigger " << m.trigger << " band " << m.band << " block " << i << (avx2 ? " AVX2" : " SSE2");
            }
        }
    }
}

TEST (Realtime, LookaheadMovedOnTheAudioThreadNeitherPostsNorAllocates)
{
    // A VST3 host hands parameter changes over inside process(), on its audio thread, while a
    // message loop runs elsewhere.
    ASSERT_NO_FATAL_FAILURE (expectTheCounterWorks());
    // Sets up JUCE's message manager on this thread while the process call runs on a separate
    // thread.
    const juce::ScopedJuceInitialiser_GUI gui;

    EngineFixture f;
    auto* lookahead = f.processor.getParameterState().getParameter (ParamIDs::lookahead);
    // Starts at -1, so a thread that never stored its count cannot pass as zero.
    long counted = -1;

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 512);
                           buffer.clear();
                           juce::MidiBuffer midi;
                           // counting and allocations are thread_local, so these are the audio
                           // thread's own counters. Their value is copied out before the thread
                           // ends.
                           counting = true;
                           allocations = 0;
                           // The parameter change and the host notification both fall inside the
                           // counted region, as they would inside a VST3 process call.
                           lookahead->setValueNotifyingHost (lookahead->convertTo0to1 (5.0f));
                           f.process (buffer, midi);
                           counting = false;
                           counted = allocations;
                       });
    // Joined before counted is read.
    audio.join();

    EXPECT_EQ (counted, 0);
    // Only the message thread tells the host, later.
    EXPECT_EQ (f.processor.getLatencySamples(), 0);
}

TEST (Realtime, KickNotesNeverGrowTheHostsMidiBuffer)
{
    // The VST3 wrapper reserves 2048 bytes of MIDI, the LV2 one 8192: a block whose incoming
    // events nearly fill the smaller, delayed by the lookahead, and kicks on every beat.
    ASSERT_NO_FATAL_FAILURE (expectTheCounterWorks());

    for (const auto reserved : { 2048, 8192 })
    {
        EngineFixture f (48000.0, 512);
        // The sidechain is enabled and the processor prepared again before the audio trigger is
        // chosen below.
        f.processor.getBus (true, 1)->enable (true);
        f.processor.prepareToPlay (48000.0, 512);
        f.set (ParamIDs::trigger, 2.0f);
        f.set (ParamIDs::midiOutNote, 36.0f);
        // Kicks go out as note 36, with a 10 ms hold and 5 ms of lookahead.
        f.set (ParamIDs::triggerHold, 10.0f);
        f.set (ParamIDs::lookahead, 5.0f);

        juce::AudioBuffer<float> buffer (4, 512);
        for (int block = 0; block < 60; ++block)
        {
            // The first 300 samples of every 1200 carry a 0.9 sine and the rest are silent, so a
            // kick can fire every 1200 samples.
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, ((block * 512 + i) % 1200) < 300 ? 0.9f * std::sin ((float) i * 0.02f) : 0.0f);

            // A new buffer for each block, reserved to the wrapper's size before any event is
            // added.
            juce::MidiBuffer midi;
            midi.ensureSize ((size_t) reserved);
            // The bound stops at i = 225, giving 226 controller events at even positions 0 to 450.
            for (int i = 0; (i + 2) * 9 < 2048; ++i)
                midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, i % 128), i * 2);

            counting = true;
            allocations = 0;
            f.process (buffer, midi);
            counting = false;
            ASSERT_EQ (allocations, 0) << reserved << " bytes, block " << block;
        }
    }
}

TEST (Realtime, CurveCaptureNeverAllocates)
{
    ASSERT_NO_FATAL_FAILURE (expectTheCounterWorks());

    // Short cycles and kicks every 12000 samples, so that each mode waits, records and finishes
    // several captures, each started again as soon as the last is done.
    std::vector<float> left (512), right (512);
    // A single trigger time, passed only on every sixth block.
    const int triggerTimes[] = { 200 };

    for (const auto trigger : { DunmoPumpEngine::syncTrigger, DunmoPumpEngine::midiTrigger, DunmoPumpEngine::audioTrigger })
    {
        DunmoPumpEngine engine;
        engine.prepare (48000.0, 512, 0.0f);
        auto& capture = engine.getCurveCapture();
        // Armed before the first block. Later restarts happen only outside the counted region.
        capture.start();

        DunmoPumpEngine::Settings settings;
        settings.triggerMode = trigger;
        // Half a beat at 120 bpm is 0.25 s, or 12000 samples at 48 kHz, matching the kick period
        // in the input.
        settings.cycleBeats = 0.5;
        settings.thresholdDb = -30.0f;

        int finished = 0;
        for (int i = 0; i < 100; ++i)
        {
            for (int j = 0; j < 512; ++j)
            {
                // n is the position within each 12000-sample period. Only its first 1500 samples
                // carry a sine decaying as exp(-n/300).
                const auto n = (i * 512 + j) % 12000;
                left[(size_t) j] = right[(size_t) j] = n < 1500 ? 0.8f * std::sin ((float) n * 0.008f) * std::exp ((float) -n / 300.0f) : 0.0f;
            }

            DunmoPumpEngine::Block block { left.data(), right.data(), 512, nullptr, nullptr, triggerTimes, i % 6 == 0 ? 1 : 0 };
            // 120 bpm is 2 beats per second, so the position in beats is samples * 2 / 48000.
            const DunmoPumpEngine::Position position { 120.0, i * 512 * 2.0 / 48000.0, true };

            counting = true;
            allocations = 0;
            engine.process (settings, position, block);
            counting = false;
            ASSERT_EQ (allocations, 0) << "trigger " << trigger << " block " << i;

            // A finished capture is counted and restarted between blocks, outside the counted
            // region.
            if (capture.getState() == DunmoCurveCapture::State::done)
            {
                ++finished;
                capture.start();
            }
        }

        // 100 blocks are 51200 samples, about four cycles of 12000, so two finished captures per
        // mode is a reachable minimum.
        EXPECT_GE (finished, 2) << "trigger " << trigger;
    }
}
