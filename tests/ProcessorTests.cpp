/*
 * Checks the plug-in processor from the host's side and, through VelmoDunmoProcessorTestAccess,
 * from inside: its private engine and the curve slots it shares between the message thread and the
 * audio thread. Two helpers build a three-bus layout and push one silent block through
 * processBlock. The tests run from fixed facts to behaviour over time: identity, buses, programs
 * and initial readout first; then the curve hand-over guarded by a spin lock; then sidechain kicks
 * sent out as MIDI notes, latency taken from the lookahead, bypass, restoring state on other
 * threads and delayed MIDI pass-through. Where a test needs the sidechain, it enables input bus 1
 * before prepareToPlay.
 */
#include "EngineFixture.h"
#include "ProcessorTestAccess.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Access = VelmoDunmoProcessorTestAccess;
using Set = juce::AudioChannelSet;

// The order of the buses matters: the second input bus is the sidechain, as the Identity test
// shows. So a layout is the main input, then the sidechain, then the single output.
juce::AudioProcessor::BusesLayout layout (Set in, Set sidechain, Set out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.inputBuses.add (sidechain);
    l.outputBuses.add (out);
    return l;
}

// Four channels cover the stereo main input plus a stereo sidechain, which the processor sees as
// channels 2 and 3. The buffer is cleared, so the block's only effects are on internal state, such
// as taking a newly published curve table.
void processOneBlock (VelmoDunmoProcessor& p, int channels = 4, int samples = 64)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

TEST (Processor, Identity)
{
    VelmoDunmoProcessor p;
    EXPECT_EQ (p.getName(), "Korrand Dunmo");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    // "Bypass" is the host's bypass too.
    EXPECT_EQ (p.getBypassParameter(), p.getParameterState().getParameter ("bypass"));

    // The sidechain is optional: it is present as a second input bus but disabled until a host or
    // test enables it.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_FALSE (p.getBus (true, 1)->isEnabledByDefault());
    EXPECT_EQ (p.getBus (true, 1)->getDefaultLayout(), Set::stereo());
}

TEST (Processor, BusLayoutRules)
{
    VelmoDunmoProcessor p;
    struct Case
    {
        Set in, sidechain, out;
        bool accepted;
    };

    // Only stereo in and stereo out are accepted, with the sidechain either disabled or stereo. A
    // mono sidechain is rejected even when the main buses are stereo.
    const Case cases[] = {
        { Set::stereo(), Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::stereo(), false },
        { Set::mono(), Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), Set::mono(), false },
        { Set::mono(), Set::disabled(), Set::mono(), false },
        { Set::create5point1(), Set::disabled(), Set::stereo(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.sidechain, c.out)), c.accepted)
            << c.in.getDescription() << " / " << c.sidechain.getDescription() << " / " << c.out.getDescription();

    // A layout with no sidechain entry at all goes through the public isBusesLayoutSupported. The
    // main input must still be stereo there.
    juce::AudioProcessor::BusesLayout noSidechain;
    noSidechain.inputBuses.add (Set::stereo());
    noSidechain.outputBuses.add (Set::stereo());
    EXPECT_TRUE (p.isBusesLayoutSupported (noSidechain));
    noSidechain.inputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (p.isBusesLayoutSupported (noSidechain));
}

TEST (Processor, OneProgramThatCannotChange)
{
    VelmoDunmoProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    // Both the out-of-range index 3 and the rename are ignored without error. The single program
    // stays at index 0 and keeps its name.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (Processor, InitialPublishedValuesAndTables)
{
    VelmoDunmoProcessor p;
    EXPECT_EQ (p.getReadout().phase, 0.0f);
    EXPECT_EQ (p.getReadout().gain, 1.0f);
    // -100 dB is the floor the readout reports before any block has been measured. The one-channel
    // test expects the same value after its block.
    EXPECT_EQ (p.getReadout().outputLevelDb, -100.0f);
    EXPECT_FALSE (p.getReadout().hostPlaying);
    EXPECT_EQ (p.getCurveSlots().getPresetIndex(), 0);
    // The default curve counts as version 1 and is already in the audio table. So the first
    // setCurve gives version 2 and the next gives 3.
    EXPECT_EQ (p.getCurveSlots().getLatestVersion(), 1);
    EXPECT_EQ (Access::audioTableVersion (p), 1);
    EXPECT_EQ (Access::audioTable (p), tableOf (DunmoCurve()));
    EXPECT_EQ (p.getCurveSlots().getCurve().points.size(), 3u);
}

TEST (Processor, SetCurveSanitisesBumpsVersionAndStoresIndex)
{
    VelmoDunmoProcessor p;
    // The points are out of order in x and have y values of 2 and -1. Because the expected result
    // is the same curve passed through sanitise, the test follows whatever sanitise does rather
    // than hard-coded values.
    const DunmoCurve messy ({ { 0.3f, 2.0f, 5.0f }, { 0.1f, -1.0f, 0.0f }, { 0.9f, 0.5f, -3.0f } });
    auto expected = messy;
    expected.sanitise();

    p.getCurveSlots().setCurve (messy, 7);

    EXPECT_EQ (p.getCurveSlots().getLatestVersion(), 2);
    EXPECT_EQ (p.getCurveSlots().getPresetIndex(), 7);
    ASSERT_EQ (p.getCurveSlots().getCurve().points.size(), expected.points.size());
    for (size_t i = 0; i < expected.points.size(); ++i)
    {
        EXPECT_EQ (p.getCurveSlots().getCurve().points[i].x, expected.points[i].x);
        EXPECT_EQ (p.getCurveSlots().getCurve().points[i].y, expected.points[i].y);
        EXPECT_EQ (p.getCurveSlots().getCurve().points[i].bend, expected.points[i].bend);
    }

    // Each setCurve bumps the version by one, whatever index it carries. customPresetIndex reads
    // back as -1.
    p.getCurveSlots().setCurve (DunmoCurve::fromFactory (3), customPresetIndex);
    EXPECT_EQ (p.getCurveSlots().getLatestVersion(), 3);
    EXPECT_EQ (p.getCurveSlots().getPresetIndex(), -1);
}

TEST (Processor, AudioThreadPicksUpNewTableOnlyWhenTheLockIsFree)
{
    VelmoDunmoProcessor p;
    // The engine must be prepared before processBlock runs.
    p.prepareToPlay (48000.0, 64);
    const auto oldTable = Access::audioTable (p);
    const auto newCurve = DunmoCurve::fromFactory (7);

    p.getCurveSlots().setCurve (newCurve, 7);

    {
        // The message thread is busy replacing the curve: the block runs with the table it has.
        const juce::SpinLock::ScopedLockType held (Access::curveLock (p));
        // This call is on the same thread that holds the lock. Since juce::SpinLock is not
        // re-entrant, processBlock returning at all shows it only tries the lock and keeps its old
        // table (version 1) when the lock is taken.
        processOneBlock (p);
        EXPECT_EQ (Access::audioTable (p), oldTable);
        EXPECT_EQ (Access::audioTableVersion (p), 1);
    }

    // With the lock free again, a single block is enough to copy the pending table and take
    // version 2.
    processOneBlock (p);
    EXPECT_EQ (Access::audioTable (p), tableOf (newCurve));
    EXPECT_EQ (Access::audioTableVersion (p), 2);
}

TEST (Processor, OneChannelBlockIsLeftAlone)
{
    VelmoDunmoProcessor p;
    p.prepareToPlay (48000.0, 64);
    p.getCurveSlots().setCurve (DunmoCurve::fromFactory (7), 7);

    // A one-channel buffer fits no supported layout. The block returns untouched, and the meter
    // and the audio table's version do not move, even though a new curve is waiting.
    juce::AudioBuffer<float> buffer (1, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.5f);
    EXPECT_EQ (p.getReadout().outputLevelDb, -100.0f);
    EXPECT_EQ (Access::audioTableVersion (p), 1);
}

TEST (Processor, KicksGoOutAsNotesThatEndBeforeTheNextBegins)
{
    EngineFixture f;
    f.processor.getBus (true, 1)->enable (true);
    f.processor.prepareToPlay (48000.0, 64);
    f.set (ParamIDs::trigger, 2.0f);
    f.set (ParamIDs::triggerHold, 10.0f);
    f.set (ParamIDs::midiOutNote, 38.0f);
    f.set (ParamIDs::threshold, -20.0f);

    // Short sidechain hits at 0, 46 and 200 ms, the first two just over the threshold so that the
    // detector is armed again for the second before the first note has run its 50 ms, the last
    // one louder; a note-on of another note comes in at 100 ms.
    constexpr int length = 14400;
    std::vector<float> sidechain (length, 0.0f);
    // At 48 kHz, 2200 samples is about 46 ms, 9600 is 200 ms, and the note-on at 4800 is 100 ms.
    // Each hit is 400 samples of 60 Hz: half a period, so a single lobe peaking at 0.12 or 0.9.
    for (const auto& [at, level] : { std::pair { 0, 0.12f }, { 2200, 0.12f }, { 9600, 0.9f } })
        for (int n = 0; n < 400; ++n)
            sidechain[(size_t) (at + n)] = level * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) n / 48000.0f);

    std::vector<std::pair<int, juce::MidiMessage>> out;
    for (int start = 0; start < length; start += 64)
    {
        juce::AudioBuffer<float> buffer (4, 64);
        buffer.clear();
        // The sidechain signal goes only into channels 2 and 3; the main input stays silent.
        for (int c = 2; c < 4; ++c)
            buffer.copyFrom (c, 0, sidechain.data() + start, 64);
        juce::MidiBuffer midi;
        // Space is reserved in the MIDI buffer before processing, which adds the kick notes into
        // this same buffer.
        midi.ensureSize (1024);
        if (start == 4800)
            midi.addEvent (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 90), 0);
        f.process (buffer, midi);
        // A block's event positions are relative to the block, so adding start gives the absolute
        // sample.
        for (const auto event : midi)
            out.emplace_back (start + event.samplePosition, event.getMessage());
    }

    // Note-ons of 38 on channel 1, each ended before the next starts and at most 50 ms after it
    // started; the incoming note passes through where it came.
    std::vector<int> ons, offs;
    std::vector<int> velocities;
    for (const auto& [at, message] : out)
    {
        // The channel 5 note must come out at its own sample, 4800, so no MIDI delay is expected
        // in this setup.
        if (message.getChannel() == 5)
        {
            EXPECT_EQ (at, 4800);
            continue;
        }
        ASSERT_EQ (message.getChannel(), 1);
        ASSERT_EQ (message.getNoteNumber(), 38);
        if (message.isNoteOn())
        {
            // Equal counts of note-ons and note-offs mean no note is sounding when a new one
            // starts.
            ASSERT_EQ (ons.size(), offs.size()) << "a note-on while the last note sounds, at " << at;
            ons.push_back (at);
            velocities.push_back (message.getVelocity());
        }
        else
        {
            ASSERT_TRUE (message.isNoteOff());
            ASSERT_EQ (offs.size() + 1, ons.size());
            offs.push_back (at);
        }
    }

    ASSERT_EQ (ons.size(), 3u);
    ASSERT_EQ (offs.size(), 3u);
    // The second hit comes before the first note's 2400 samples (50 ms) are over, so the first
    // note ends on the very sample the second begins. The later notes run their full 2400 samples.
    EXPECT_EQ (offs[0], ons[1]);
    EXPECT_EQ (offs[1], ons[1] + 2400);
    EXPECT_EQ (offs[2], ons[2] + 2400);
    // The third hit is louder (0.9 against 0.12), so its velocity must be higher.
    EXPECT_LT (velocities[0], velocities[2]);
}

TEST (Processor, LatencyIsTheLookaheadInWholeSamples)
{
    const struct
    {
        float ms;
        double rate;
        int samples;
    } cases[] = { { 0.0f, 48000.0, 0 }, { 5.0f, 48000.0, 240 }, { 5.0f, 44100.0, 221 }, { 10.0f, 96000.0, 960 },
                  { 0.1f, 44100.0, 4 }, { 20.0f, 48000.0, 480 }, { -1.0f, 48000.0, 0 } };

    // The result is ms times rate over 1000, rounded to nearest and clamped at zero. For example,
    // 5 ms at 44.1 kHz is 220.5, giving 221; 0.1 ms is 4.41, giving 4; -1 ms gives 0.
    for (const auto& c : cases)
        EXPECT_EQ (VelmoDunmoProcessor::lookaheadSamplesFor (c.ms, c.rate), c.samples) << c.ms << " ms at " << c.rate;

    // Prepared, and then changed on this thread: both report it.
    EngineFixture f;
    f.set (ParamIDs::lookahead, 5.0f);
    // Latency is already known before this prepare, at the fixture's own rate. After preparing at
    // 44.1 kHz it is 221, and changing the lookahead on this thread updates it at once, without
    // any block being processed.
    EXPECT_EQ (f.processor.getLatencySamples(), 240);
    f.processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (f.processor.getLatencySamples(), 221);
    f.set (ParamIDs::lookahead, 0.0f);
    EXPECT_EQ (f.processor.getLatencySamples(), 0);
}

TEST (Processor, LvTwoHostsBypassThroughTheBypassedBlockWithTheDelay)
{
    // The LV2 wrapper would overwrite "Bypass" from its enabled port every block: there the
    // plug-in names no bypass parameter, and the host's bypass plays the delayed dry signal.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    VelmoDunmoProcessor processor;
    // The wrapper type applies only to the next processor constructed. It is reset at once so that
    // later tests build ordinary processors.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    auto* lookahead = processor.getParameterState().getParameter (ParamIDs::lookahead);
    lookahead->setValueNotifyingHost (lookahead->convertTo0to1 (5.0f));
    // Rate and block size are set before prepareToPlay, as the LV2 wrapper would have done.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    ASSERT_EQ (processor.getLatencySamples(), 240);

    // A ramp over two blocks; the first holds the 10 ms fade into bypass.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The input is a ramp in which input sample k reads k/1024. Only the second block is checked,
    // because the 10 ms fade into bypass (480 samples) lies wholly within the first 512.
    for (int block = 0; block < 2; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, (float) (block * 512 + i + 1) / 1024.0f);
        processor.processBlockBypassed (buffer, midi);
    }

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), (float) (512 + i - 240 + 1) / 1024.0f) << i;
}

TEST (Processor, TheLatencyIsKnownAsSoonAsPrepareOrARestoreReturns)
{
    // A host that prepares first and restores a session's state after, on a thread of its own
    // while the message loop is busy, reads the restored lookahead at once, and the next block
    // already plays it.
    const juce::ScopedJuceInitialiser_GUI gui;

    juce::MemoryBlock state;
    {
        // The saved processor lives only in this scope; its state travels in the memory block
        // alone.
        VelmoDunmoProcessor saved;
        auto* lookahead = saved.getParameterState().getParameter (ParamIDs::lookahead);
        lookahead->setValueNotifyingHost (lookahead->convertTo0to1 (5.0f));
        saved.getStateInformation (state);
    }

    EngineFixture f;
    ASSERT_EQ (f.processor.getLatencySamples(), 0);
    // Joining the thread before checking means the latency must be set by the time
    // setStateInformation returns.
    std::thread host ([&] { f.processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_EQ (f.processor.getLatencySamples(), 240);

    // After one block, the engine itself plays the restored 240 samples.
    f.run (64);
    EXPECT_EQ (Access::engine (f.processor).getLookaheadSamples(), 240);

    // Prepared again, at another rate, on another thread.
    std::thread audio ([&] { f.processor.prepareToPlay (44100.0, 512); });
    audio.join();
    EXPECT_EQ (f.processor.getLatencySamples(), 221);
}

TEST (Processor, PassedThroughMidiRunsLateByTheLatency)
{
    // With 5 ms of lookahead at 48 kHz what comes in goes out 240 samples later, in order and at
    // any block size; a note still restarts the cycle where it came in.
    const std::vector<std::pair<int, juce::MidiMessage>> in { { 100, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 90) },
                                                                { 700, juce::MidiMessage::noteOff (2, 60) },
                                                                { 701, juce::MidiMessage::controllerEvent (3, 7, 99) } };

    for (const auto lookaheadMs : { 5.0f, 0.0f })
    {
        for (const auto blockSize : { 512, 64, 17 })
        {
            EngineFixture f;
            f.set (ParamIDs::lookahead, lookaheadMs);
            f.set (ParamIDs::trigger, 1.0f);
            f.set (ParamIDs::smooth, 0.0f);
            f.set (ParamIDs::depth, 100.0f);
            f.set (ParamIDs::mix, 100.0f);
            f.useRampCurve();

            std::vector<std::pair<int, juce::MidiMessage>> out;
            float gainAt100 = -1.0f;

            // 2048 is not a multiple of 17, so the last block runs past 2048. Events at 700 and
            // 701 can fall on either side of a block edge.
            for (int start = 0; start < 2048; start += blockSize)
            {
                juce::MidiBuffer midi;
                midi.ensureSize (1024);
                // Each event goes into the block that holds its sample, at an offset from that
                // block's start.
                for (const auto& [at, message] : in)
                    if (at >= start && at < start + blockSize)
                        midi.addEvent (message, at - start);

                juce::AudioBuffer<float> buffer (2, blockSize);
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);
                f.process (buffer, midi);

                for (const auto event : midi)
                    out.emplace_back (start + event.samplePosition, event.getMessage());

                const auto lookahead = lookaheadMs > 0.0f ? 240 : 0;
                // The note at input sample 100 is heard at 100 plus the delay, so that is where
                // its gain is read.
                if (100 + lookahead >= start && 100 + lookahead < start + blockSize)
                    gainAt100 = buffer.getSample (0, 100 + lookahead - start);
            }

            SCOPED_TRACE (std::to_string (lookaheadMs) + " ms, blocks of " + std::to_string (blockSize));
            ASSERT_EQ (out.size(), in.size());
            for (size_t i = 0; i < in.size(); ++i)
            {
                EXPECT_EQ (out[i].first, in[i].first + (lookaheadMs > 0.0f ? 240 : 0));
                // Comparing descriptions checks channel, note and values together, not just the
                // message's type.
                EXPECT_EQ (out[i].second.getDescription(), in[i].second.getDescription());
            }

            // The note restarted the ramp curve at its own sample: the gain there is at its bottom.
            EXPECT_LT (gainAt100, 0.01f);
        }
    }
}

TEST (Processor, APrepareInTheMiddleOfAKickDoesNotSendItAgain)
{
    EngineFixture f;
    f.processor.getBus (true, 1)->enable (true);
    f.processor.prepareToPlay (48000.0, 64);
    f.set (ParamIDs::trigger, 2.0f);
    f.set (ParamIDs::midiOutNote, 36.0f);
    f.set (ParamIDs::threshold, -20.0f);

    // Eight long kicks; the host prepares again 20 ms into each.
    int noteOns = 0;
    for (int kick = 0; kick < 8; ++kick)
    {
        for (int start = 0; start < 24000; start += 64)
        {
            // A 960-sample prepare point is 20 ms into each kick. It comes before that block is
            // processed, so the engine is reset in the middle of the burst.
            if (start == 960)
                f.processor.prepareToPlay (48000.0, 64);

            juce::AudioBuffer<float> buffer (4, 64);
            buffer.clear();
            for (int c = 2; c < 4; ++c)
                for (int i = 0; i < 64; ++i)
                {
                    // t restarts at zero for each kick: 200 ms of 55 Hz at 0.8, then silence up to
                    // 24000 samples (500 ms).
                    const auto t = (float) (start + i) / 48000.0f;
                    buffer.setSample (c, i, t < 0.2f ? 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 55.0f * t) : 0.0f);
                }

            juce::MidiBuffer midi;
            midi.ensureSize (1024);
            f.process (buffer, midi);
            for (const auto event : midi)
                noteOns += event.getMessage().isNoteOn() ? 1 : 0;
        }
    }

    // There is exactly one note-on per kick, so none of the eight prepares sent its kick out
    // again.
    EXPECT_EQ (noteOns, 8);
}
