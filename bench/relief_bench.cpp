// The height map, world normal map and colour map generators at full size
// (5632 x 2048) on the sample world, against their plain single-threaded
// forms in the same run.
#include "colourmap/ColourMap.h"
#include "core/Reference.h"
#include "core/Workspace.h"
#include "relief/Relief.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"
#include "support/ReliefReference.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace {

// Arg 0: the sample world; 1: the realistic world.
struct BenchWorld {
    // Declared before ws, which is constructed from it, and so also destroyed after it.
    vm::test::FakeUserInterface ui;
    vm::Workspace ws{ui};

    // Loading runs in the initialiser of loaded. That works because ws is declared earlier and
    // members are constructed in declaration order, not in the order an initialiser list gives.
    explicit BenchWorld(const benchmark::State& state)
        : loaded(vm::test::LoadBenchWorld(ws, static_cast<vm::test::BenchWorld>(state.range(0))))
    {
    }
    bool loaded;
    bool ready() const { return loaded; }
};

// Makes a new world for each call, so repetitions share no maps. Callers do this ahead of their
// timed loop, which leaves the loading and the optional height map out of the result.
std::unique_ptr<BenchWorld> World(benchmark::State& state, bool withHeightMap)
{
    auto w = std::make_unique<BenchWorld>(state);
    if (!w->ready()) {
        // Marks the run as skipped but still returns a world, never null. The callers need no
        // check of their own, because a range-for over a skipped state runs no iterations.
        state.SkipWithError("the sample world (Reference/Samples) could not be read");
        return w;
    }
    // For the benchmarks of steps that are timed on a world whose height map has already been
    // generated.
    if (withHeightMap)
        vm::HeightMapGenerate_Pressed(w->ws);
    return w;
}

void BM_HeightMapGenerate(benchmark::State& state)
{
    auto w = World(state, false);
    for (auto _ : state) {
        vm::HeightMapGenerate_Pressed(w->ws);
        // The press returns nothing, so the map's data pointer is what is handed to the benchmark
        // library as the used result.
        benchmark::DoNotOptimize(w->ws.NormalMap.data);
    }
}

void BM_HeightMapGenerate_Plain(benchmark::State& state)
{
    auto w = World(state, false);
    for (auto _ : state) {
        vm::test::ReferenceHeightMapGenerate(w->ws);
        benchmark::DoNotOptimize(w->ws.NormalMap.data);
    }
}

void BM_WorldNormalUpdate(benchmark::State& state)
{
    // The height map is made once here; the iterations below then repeat only the normal map
    // update on the same workspace.
    auto w = World(state, true);
    for (auto _ : state) {
        vm::WorldNormalUpdate_Pressed(w->ws);
        benchmark::DoNotOptimize(w->ws.NormalMap.data);
    }
}

void BM_WorldNormalUpdate_Plain(benchmark::State& state)
{
    auto w = World(state, true);
    for (auto _ : state) {
        vm::test::ReferenceWorldNormalUpdate(w->ws);
        benchmark::DoNotOptimize(w->ws.NormalMap.data);
    }
}

void BM_ColourMapTerrain(benchmark::State& state)
{
    auto w = World(state, true);
    for (auto _ : state) {
        vm::ButtonGenerateColourMapTerrain_Pressed(w->ws);
        benchmark::DoNotOptimize(w->ws.ColourMap.data);
    }
    // The press reports no result, so the flag is checked after the loop; without this a press
    // that made no map would be listed with a time.
    if (!w->ws.ColourMapValid)
        state.SkipWithError("the colour map was not made");
}

void BM_ColourMapTerrain_Plain(benchmark::State& state)
{
    auto w = World(state, true);
    // Read once before the loop and passed in, so the plain form's time holds no reading of the
    // chart.
    const cv::Mat chart = cv::imread(vm::ReferencePath("ColourChart.bmp"), cv::IMREAD_COLOR);
    for (auto _ : state) {
        vm::test::ReferenceColourMapTerrain(w->ws, chart);
        benchmark::DoNotOptimize(w->ws.ColourMap.data);
    }
}

// Each pair runs one after the other so that the ratio is taken in one run.
BENCHMARK(BM_HeightMapGenerate)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_HeightMapGenerate_Plain)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
// Three updates share one world, so each world argument gets 15 timed updates from 5 loads. Real
// time is used because the main thread's CPU time would miss work done on other threads.
BENCHMARK(BM_WorldNormalUpdate)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_WorldNormalUpdate_Plain)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_ColourMapTerrain)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ColourMapTerrain_Plain)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace
