#include "ProcessorTestAccess.h"
#include "curve/FactoryCurves.h"

#include <gtest/gtest.h>

namespace
{
using Access = VelmoDunmoProcessorTestAccess;
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layout (Set in, Set sidechain, Set out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.inputBuses.add (sidechain);
    l.outputBuses.add (out);
    return l;
}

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
    EXPECT_EQ (p.getReadout().outputLevelDb, -100.0f);
    EXPECT_FALSE (p.getReadout().hostPlaying);
    EXPECT_EQ (p.getPresetIndex(), 0);
    EXPECT_EQ (p.getCurveVersion(), 1);
    EXPECT_EQ (Access::audioTableVersion (p), 1);
    EXPECT_EQ (Access::audioTable (p), tableOf (DunmoCurve()));
    EXPECT_EQ (p.getCurve().points.size(), 3u);
}

TEST (Processor, SetCurveSanitisesBumpsVersionAndStoresIndex)
{
    VelmoDunmoProcessor p;
    const DunmoCurve messy ({ { 0.3f, 2.0f, 5.0f }, { 0.1f, -1.0f, 0.0f }, { 0.9f, 0.5f, -3.0f } });
    auto expected = messy;
    expected.sanitise();

    p.setCurve (messy, 7);

    EXPECT_EQ (p.getCurveVersion(), 2);
    EXPECT_EQ (p.getPresetIndex(), 7);
    ASSERT_EQ (p.getCurve().points.size(), expected.points.size());
    for (size_t i = 0; i < expected.points.size(); ++i)
    {
        EXPECT_EQ (p.getCurve().points[i].x, expected.points[i].x);
        EXPECT_EQ (p.getCurve().points[i].y, expected.points[i].y);
        EXPECT_EQ (p.getCurve().points[i].bend, expected.points[i].bend);
    }

    p.setCurve (DunmoCurve::fromFactory (3), customPresetIndex);
    EXPECT_EQ (p.getCurveVersion(), 3);
    EXPECT_EQ (p.getPresetIndex(), -1);
}

TEST (Processor, AudioThreadPicksUpNewTableOnlyWhenTheLockIsFree)
{
    VelmoDunmoProcessor p;
    p.prepareToPlay (48000.0, 64);
    const auto oldTable = Access::audioTable (p);
    const auto newCurve = DunmoCurve::fromFactory (7);

    p.setCurve (newCurve, 7);

    {
        // The message thread is busy replacing the curve: the block runs with the table it has.
        const juce::SpinLock::ScopedLockType held (Access::curveLock (p));
        processOneBlock (p);
        EXPECT_EQ (Access::audioTable (p), oldTable);
        EXPECT_EQ (Access::audioTableVersion (p), 1);
    }

    processOneBlock (p);
    EXPECT_EQ (Access::audioTable (p), tableOf (newCurve));
    EXPECT_EQ (Access::audioTableVersion (p), 2);
}

TEST (Processor, OneChannelBlockIsLeftAlone)
{
    VelmoDunmoProcessor p;
    p.prepareToPlay (48000.0, 64);
    p.setCurve (DunmoCurve::fromFactory (7), 7);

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
