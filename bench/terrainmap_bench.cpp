// The terrain map generator at full size (5632 x 2048) on the sample world
// with its generated provinces and height map, against the plain
// single-threaded form in the same run.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"
#include "support/TerrainMapReference.h"
#include "terrainmap/TerrainMap.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <iostream>
#include <sstream>

namespace {

using namespace vm;

struct SampleWorld {
    test::FakeUserInterface ui;
    Workspace ws{ui};
    RandomSource start; // the random state the terrain map starts from

    explicit SampleWorld(test::BenchWorld world)
    {
        if (!test::LoadBenchWorld(ws, world))
            return;
        GenerateProvinces_Pressed(ws);
        HeightMapGenerate_Pressed(ws);
        start = ws.random;
    }
    bool ready() const { return ws.LandMapValid && ws.TerrainInputValid; }
};

// Arg 0: the sample world; 1: the realistic world.
SampleWorld& World(const benchmark::State& state)
{
    static SampleWorld sample(test::BenchWorld::Sample);
    if (state.range(0) == 0)
        return sample;
    static SampleWorld realistic(test::BenchWorld::Realistic);
    return realistic;
}

// Times one generation per iteration from the same random state; the stage
// lines go to a string rather than the terminal.
void TimeTerrainMap(benchmark::State& state, cv::Mat (*generate)(Workspace&))
{
    SampleWorld& w = World(state);
    if (!w.ready() || !w.ws.ProvinceMapValid || !w.ws.HeightMapValid) {
        state.SkipWithError("the sample world (Reference/Samples) could not be prepared");
        return;
    }
    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    for (auto _ : state) {
        w.ws.random = w.start;
        cv::Mat map = generate(w.ws);
        benchmark::DoNotOptimize(map.data);
    }
    std::cout.rdbuf(old);
}

void BM_GenerateTerrainMap(benchmark::State& state)
{
    TimeTerrainMap(state, [](Workspace& ws) { return GenerateTerrainMap(ws); });
}

void BM_GenerateTerrainMap_Plain(benchmark::State& state)
{
    TimeTerrainMap(state, [](Workspace& ws) { return test::ReferenceGenerateTerrainMap(ws); });
}

BENCHMARK(BM_GenerateTerrainMap)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_GenerateTerrainMap_Plain)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace
