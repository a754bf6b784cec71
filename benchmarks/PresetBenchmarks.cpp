// Listing a user library of 1,000 presets in 20 categories, as the browser does when it opens.
#include "curve/DunmoPresetLibrary.h"

#include <benchmark/benchmark.h>

namespace
{
void listThousandUserPresets (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("dunmo-preset-bench");
    const DunmoPresetLibrary library (folder);

    DunmoPreset preset;
    for (int i = 0; i < 1000; ++i)
    {
        preset.name = "Preset " + juce::String (i);
        preset.category = "Category " + juce::String (i % 20);
        library.save (preset);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (library.list());

    state.counters["presets"] = (double) library.listUser().size();
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (listThousandUserPresets)->Name ("ListThousandUserPresets")->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
