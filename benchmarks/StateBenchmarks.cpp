// Cost of restoring a hostile state of 1 MiB in each shape: what a host's project load waits for.
#include "HostileStates.h"
#include "core/VelmoDunmoProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void restoreHostileState (benchmark::State& state, size_t shapeIndex)
{
    const auto shape = HostileStates::shapes ((size_t) state.range (0))[shapeIndex];
    const auto block = HostileStates::envelope (shape.text);
    VelmoDunmoProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    state.SetBytesProcessed (state.iterations() * (int64_t) block.getSize());
}

void restoreOwnState (benchmark::State& state)
{
    VelmoDunmoProcessor source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    VelmoDunmoProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

BENCHMARK (restoreOwnState)->Name ("OwnState")->Unit (benchmark::kMillisecond);

// The size is an argument, so a slow loader can be measured at sizes it survives (--benchmark_filter).
#define DUNMO_HOSTILE(index, label) \
    BENCHMARK_CAPTURE (restoreHostileState, label, index)->Name (#label)->Arg (64 << 10)->Arg (1 << 20)->Unit (benchmark::kMillisecond)

DUNMO_HOSTILE (0, ManyAttributes);
DUNMO_HOSTILE (1, ManyRootAttributes);
DUNMO_HOSTILE (2, ManyChildrenThenCurves);
DUNMO_HOSTILE (3, DeepNesting);
DUNMO_HOSTILE (4, LongValue);

BENCHMARK_MAIN();
