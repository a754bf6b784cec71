// The curve hand-over under load: the message thread replaces the curve, saves and restores the
// state and moves parameters while an audio thread processes blocks without pause. Built on its
// own so that a ThreadSanitizer build (scripts/test-sanitizers.sh) compiles only this and the
// plug-in's library.
#include "ProcessorTestAccess.h"
#include "core/ParamIDs.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

TEST (CurveHandover, AudioThreadPlaysOnWhileTheMessageThreadReplacesCurvesAndState)
{
    VelmoDunmoProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksPlayed { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           for (int block = 0; ! stop.load(); ++block)
                           {
                               for (int c = 0; c < 2; ++c)
                                   for (int i = 0; i < 256; ++i)
                                       buffer.setSample (c, i, 0.5f * std::sin ((float) (block * 256 + i) * 0.01f));

                               processor.processBlock (buffer, midi);

                               for (int c = 0; c < 2; ++c)
                                   for (int i = 0; i < 256; ++i)
                                       if (! std::isfinite (buffer.getSample (c, i)))
                                           allFinite = false;

                               ++blocksPlayed;
                           } });

    // The hand-over is only tried while the audio thread really runs.
    while (blocksPlayed.load() == 0)
        std::this_thread::yield();

    auto* depth = processor.getParameterState().getParameter (ParamIDs::depth);
    auto* band = processor.getParameterState().getParameter (ParamIDs::band);
    auto* pattern = processor.getParameterState().getParameter (ParamIDs::pattern);
    constexpr int rounds = 600;

    // Every slot is written in turn while the slot that plays moves by the host's Pattern and by
    // the editor's requests.
    for (int round = 0; round < rounds; ++round)
    {
        const auto index = round % factoryCurveCount();
        processor.getCurveSlots().setCurve (round % VelmoDunmoProcessor::slotCount, DunmoCurve::fromFactory (index), index);
        depth->setValueNotifyingHost ((float) (round % 11) / 10.0f);
        band->setValueNotifyingHost ((float) (round % 3) / 2.0f);
        pattern->setValueNotifyingHost ((float) (round % 5) / 7.0f);
        processor.getCurveSlots().requestPlayingSlot (round % 7);

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        if (round % 4 == 0)
            processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocksPlayed.load(), 0);
    EXPECT_EQ (processor.getCurveSlots().getLatestVersion(), 1 + rounds + rounds / 4);

    // Once the writers are done the next block picks up the last curve.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int slot = 0; slot < VelmoDunmoProcessor::slotCount; ++slot)
        EXPECT_EQ (VelmoDunmoProcessorTestAccess::audioSlotTable (processor, slot), tableOf (processor.getCurveSlots().getCurve (slot))) << slot;
    EXPECT_EQ (VelmoDunmoProcessorTestAccess::audioTableVersion (processor), processor.getCurveSlots().getLatestVersion());
}

TEST (CurveHandover, ASnapshotShowsTheCurveAndPresetOfItsOwnVersion)
{
    // A host restores two states in turn on its own thread while the message thread reads the
    // curve. Each restore moves the version on by one, so the version's parity says which state a
    // snapshot must hold; a version read apart from its curve would pair one with the other's.
    const auto factory = DunmoCurve::fromFactory (3);
    const DunmoCurve custom ({ { 0.0f, 0.25f, 0.5f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.75f, 0.0f } });
    juce::MemoryBlock states[2];
    VelmoDunmoProcessor source;
    source.getCurveSlots().setCurve (factory, 3);
    source.getStateInformation (states[0]);
    source.getCurveSlots().setCurve (custom, customPresetIndex);
    source.getStateInformation (states[1]);

    VelmoDunmoProcessor processor;
    processor.setStateInformation (states[1].getData(), (int) states[1].getSize());
    const auto firstVersion = processor.getCurveSlots().getLatestVersion();

    const auto sameCurve = [] (const DunmoCurve& a, const DunmoCurve& b)
    {
        const auto samePoint = [] (const DunmoCurve::Point& p, const DunmoCurve::Point& q)
        { return p.x == q.x && p.y == q.y && p.bend == q.bend; };
        return a.points.size() == b.points.size() && std::equal (a.points.begin(), a.points.end(), b.points.begin(), samePoint);
    };

    constexpr int restores = 1000;
    std::atomic<bool> done { false };
    std::thread host ([&]
                      {
                          for (int i = 0; i < restores; ++i)
                              processor.setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
                          done = true; });

    int reads = 0, mismatches = 0;
    while (! done.load() || reads == 0)
    {
        const auto snapshot = processor.getCurveSlots().getSnapshot();
        const auto holdsFactory = (snapshot.version - firstVersion) % 2 == 1;
        if (! sameCurve (snapshot.curve, holdsFactory ? factory : custom) || snapshot.presetIndex != (holdsFactory ? 3 : customPresetIndex))
            ++mismatches;
        ++reads;
    }
    host.join();

    EXPECT_EQ (mismatches, 0) << "of " << reads << " reads";
    EXPECT_EQ (processor.getCurveSlots().getLatestVersion(), firstVersion + restores);
}
