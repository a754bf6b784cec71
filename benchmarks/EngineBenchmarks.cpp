// Cost of processBlock per stereo frame in each mode, against a bare gain pass over the same buffer.
#include "core/ParamIDs.h"
#include "core/VelmoDunmoProcessor.h"
#include "ProcessorTestAccess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

class RollingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (124.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    double ppq = 0.0;
};

enum class Mode
{
    bypass,
    syncFull,
    syncLow,
    syncHigh,
    midiFull,
    audioSidechainLow,
    // The lookahead, Listen, Delta and the trigger's low cut, each on the mode it belongs to.
    audioSidechainLowLookahead,
    syncFullLookahead,
    audioSidechainLowListen,
    syncFullDelta,
    audioSidechainLowLowCut,
    // A kick per beat in the sidechain instead of a steady tone, without and with the kicks sent
    // out as MIDI notes: only kicks make notes, and they cost the detector something of their own.
    audioKicksLow,
    audioKicksLowMidiOut,
    // The free cycle, swing and mid or side alone, on the Sync modes.
    syncFullFree,
    syncFullSwing,
    syncFullMid,
    syncLowSide,
    // A pattern note on every beat: the slot that plays changes at each next cycle start.
    syncFullPatternNotes
};

bool isAmong (Mode mode, std::initializer_list<Mode> modes)
{
    return std::find (modes.begin(), modes.end(), mode) != modes.end();
}

bool usesAudioTrigger (Mode mode)
{
    return isAmong (mode, { Mode::audioSidechainLow, Mode::audioSidechainLowLookahead, Mode::audioSidechainLowListen,
                            Mode::audioSidechainLowLowCut, Mode::audioKicksLow, Mode::audioKicksLowMidiOut });
}

bool usesLookahead (Mode mode)
{
    return isAmong (mode, { Mode::audioSidechainLowLookahead, Mode::syncFullLookahead, Mode::audioSidechainLowListen });
}

constexpr float lookaheadMs = 5.0f;
constexpr int kickOutNote = 36;

// A kick's period, a whole number of every benchmarked block size, so no block straddles the
// track's end.
constexpr int kickPeriod = 46 * 512;

// One period of the sidechain: a 60 Hz kick at -6 dBFS with a 1 ms attack, decaying to silence
// long before the next.
std::vector<float> kickTrack()
{
    std::vector<float> track ((size_t) kickPeriod);
    for (size_t i = 0; i < track.size(); ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto attack = std::min (1.0, t / 0.001);
        track[i] = (float) (0.5 * attack * std::exp (-t / 0.04) * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t));
    }
    return track;
}

void setParameter (VelmoDunmoProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterState().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void fill (juce::AudioBuffer<float>& buffer, int block)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * std::sin (0.013f * (float) (block * buffer.getNumSamples() + i) + (float) c));
}

// `sse2` pins the kernels every x86-64 processor runs, as on one without AVX2.
void processorBenchmark (benchmark::State& state, Mode mode, bool sse2)
{
    const auto blockSize = (int) state.range (0);
    VelmoDunmoProcessor processor;
    if (sse2)
        VelmoDunmoProcessorTestAccess::useAvx2 (processor, false);
    RollingPlayHead playHead;
    processor.setPlayHead (&playHead);

    const auto sidechain = usesAudioTrigger (mode);
    const auto kicks = mode == Mode::audioKicksLow || mode == Mode::audioKicksLowMidiOut;
    processor.getBus (true, 1)->enable (sidechain);
    processor.prepareToPlay (sampleRate, blockSize);

    setParameter (processor, ParamIDs::bypass, mode == Mode::bypass ? 1.0f : 0.0f);
    setParameter (processor, ParamIDs::band,
                  (mode == Mode::syncLow || mode == Mode::syncLowSide || sidechain) ? 1.0f : (mode == Mode::syncHigh ? 2.0f : 0.0f));
    setParameter (processor, ParamIDs::trigger, mode == Mode::midiFull ? 1.0f : (sidechain ? 2.0f : 0.0f));
    setParameter (processor, ParamIDs::spread, 10.0f);

    if (usesLookahead (mode))
        setParameter (processor, ParamIDs::lookahead, lookaheadMs);
    if (mode == Mode::audioSidechainLowListen)
        setParameter (processor, ParamIDs::listen, 1.0f);
    if (mode == Mode::syncFullDelta)
        setParameter (processor, ParamIDs::delta, 1.0f);
    if (mode == Mode::audioSidechainLowLowCut)
        setParameter (processor, ParamIDs::triggerLowCut, 60.0f);
    if (mode == Mode::audioKicksLowMidiOut)
        setParameter (processor, ParamIDs::midiOutNote, (float) kickOutNote);
    if (mode == Mode::syncFullFree)
        setParameter (processor, ParamIDs::rateMode, 1.0f);
    if (mode == Mode::syncFullSwing)
        setParameter (processor, ParamIDs::swing, 60.0f);
    if (mode == Mode::syncFullPatternNotes)
        setParameter (processor, ParamIDs::patternChannel, 2.0f);
    if (mode == Mode::syncFullMid || mode == Mode::syncLowSide)
        setParameter (processor, ParamIDs::stereoMode, mode == Mode::syncFullMid ? 1.0f : 2.0f);

    // A lookahead that did not take would measure the mode without it.
    if (processor.getLatencySamples() != (usesLookahead (mode) ? juce::roundToInt (lookaheadMs * 0.001 * sampleRate) : 0))
    {
        state.SkipWithError ("the lookahead was not applied");
        return;
    }

    juce::AudioBuffer<float> buffer (sidechain ? 4 : 2, blockSize);
    const auto samplesPerBeat = (int) (sampleRate * 60.0 / 124.0);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    long long samplesDone = 0;

    // The buffer is filled once: the engine's cost does not depend on the signal, and denormals
    // are flushed inside processBlock, so refilling would only measure the refill.
    fill (buffer, 0);

    // The kick modes point the sidechain channels into the kick track, a block further each time:
    // referring to the data allocates nothing and costs no copy.
    const auto track = kicks ? kickTrack() : std::vector<float>();
    juce::AudioBuffer<float> mainInput (2, blockSize);
    fill (mainInput, 0);
    float* channels[4] = { mainInput.getWritePointer (0), mainInput.getWritePointer (1), nullptr, nullptr };
    int notesOut = 0;

    for (auto _ : state)
    {
        if (kicks)
        {
            channels[2] = channels[3] = const_cast<float*> (track.data()) + samplesDone % kickPeriod;
            buffer.setDataToReferTo (channels, 4, blockSize);
        }

        midi.clear();
        if (mode == Mode::midiFull || mode == Mode::syncFullPatternNotes)
        {
            // A note on every beat: a trigger, or the next slot's pattern note.
            const auto next = (int) ((samplesPerBeat - samplesDone % samplesPerBeat) % samplesPerBeat);
            const auto beat = (int) ((samplesDone + next) / samplesPerBeat);
            if (next < blockSize)
                midi.addEvent (mode == Mode::midiFull ? juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100)
                                                      : juce::MidiMessage::noteOn (2, 36 + beat % 8, (juce::uint8) 100),
                               next);
        }

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        if (mode == Mode::audioKicksLowMidiOut)
            for (const auto event : midi)
                notesOut += event.getMessage().isNoteOn() ? 1 : 0;

        samplesDone += blockSize;
        playHead.ppq += blockSize * 124.0 / 60.0 / sampleRate;
    }

    // A run as short as the first kick's detection sends nothing yet.
    if (mode == Mode::audioKicksLowMidiOut && samplesDone >= kickPeriod && notesOut == 0)
        state.SkipWithError ("no kick note was sent");

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void bareGainPass (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fill (buffer, 0);
    juce::ScopedNoDenormals noDenormals;
    // Alternating a gain and its inverse keeps the signal level steady across iterations.
    float gain = 0.999f;

    for (auto _ : state)
    {
        gain = 1.0f / gain;

        for (int c = 0; c < 2; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            for (int i = 0; i < blockSize; ++i)
                data[i] *= gain;
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::DoNotOptimize (gain);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Prints each run as ns per stereo frame and its ratio to the bare pass at the same block size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;

            const auto name = run.run_name.function_name + "/" + run.run_name.args;
            const auto slash = name.find ('/');
            const auto blockSize = std::stoi (name.substr (slash + 1));
            const auto nsPerFrame = run.GetAdjustedRealTime() / blockSize;
            results.push_back ({ name.substr (0, slash), blockSize, nsPerFrame });
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Repetitions of a run are reduced to their fastest, the one least disturbed by the machine.
        std::map<std::pair<std::string, int>, double> fastest;
        std::vector<std::pair<std::string, int>> order;
        for (const auto& r : results)
        {
            const auto key = std::make_pair (r.mode, r.blockSize);
            if (fastest.count (key) == 0)
            {
                order.push_back (key);
                fastest[key] = r.nsPerFrame;
            }
            fastest[key] = std::min (fastest[key], r.nsPerFrame);
        }

        std::printf ("\n%-28s %6s %14s %10s\n", "mode", "block", "ns/frame", "x bare");
        for (const auto& key : order)
        {
            const auto bare = fastest.find ({ "BareGainPass", key.second });
            std::printf ("%-28s %6d %14.3f %10.1f\n", key.first.c_str(), key.second, fastest[key],
                         bare != fastest.end() ? fastest[key] / bare->second : 0.0);
        }
    }

private:
    struct Result
    {
        std::string mode;
        int blockSize;
        double nsPerFrame;
    };

    std::vector<Result> results;
};
} // namespace

BENCHMARK (bareGainPass)->Name ("BareGainPass")->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processorBenchmark, Bypass, Mode::bypass, false)->Name ("Bypass")->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processorBenchmark, SyncFull, Mode::syncFull, false)->Name ("SyncFull")->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processorBenchmark, SyncLow, Mode::syncLow, false)->Name ("SyncLow")->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processorBenchmark, SyncHigh, Mode::syncHigh, false)->Name ("SyncHigh")->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, MidiFull, Mode::midiFull, false)->Name ("MidiFull")->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processorBenchmark, AudioSidechainLow, Mode::audioSidechainLow, false)->Name ("AudioSidechainLow")->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (processorBenchmark, AudioSidechainLowLookahead, Mode::audioSidechainLowLookahead, false)
    ->Name ("AudioSidechainLowLookahead")
    ->Arg (64)
    ->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncFullLookahead, Mode::syncFullLookahead, false)->Name ("SyncFullLookahead")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, AudioSidechainLowListen, Mode::audioSidechainLowListen, false)
    ->Name ("AudioSidechainLowListen")
    ->Arg (64)
    ->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncFullDelta, Mode::syncFullDelta, false)->Name ("SyncFullDelta")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, AudioSidechainLowLowCut, Mode::audioSidechainLowLowCut, false)
    ->Name ("AudioSidechainLowLowCut")
    ->Arg (64)
    ->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, AudioKicksLow, Mode::audioKicksLow, false)->Name ("AudioKicksLow")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, AudioKicksLowMidiOut, Mode::audioKicksLowMidiOut, false)
    ->Name ("AudioKicksLowMidiOut")
    ->Arg (64)
    ->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncFullFree, Mode::syncFullFree, false)->Name ("SyncFullFree")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncFullSwing, Mode::syncFullSwing, false)->Name ("SyncFullSwing")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncFullMid, Mode::syncFullMid, false)->Name ("SyncFullMid")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncLowSide, Mode::syncLowSide, false)->Name ("SyncLowSide")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncFullPatternNotes, Mode::syncFullPatternNotes, false)
    ->Name ("SyncFullPatternNotes")
    ->Arg (64)
    ->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncFullSse2, Mode::syncFull, true)->Name ("SyncFullSse2")->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, SyncLowSse2, Mode::syncLow, true)->Name ("SyncLowSse2")->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, MidiFullSse2, Mode::midiFull, true)->Name ("MidiFullSse2")->Arg (512);
BENCHMARK_CAPTURE (processorBenchmark, AudioSidechainLowSse2, Mode::audioSidechainLow, true)->Name ("AudioSidechainLowSse2")->Arg (512);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
