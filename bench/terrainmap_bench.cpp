// The terrain map generator at full size (5632 x 2048) on the sample world
// with its generated provinces and height map, against the plain
// single-threaded form in the same run.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "support/FakeUserInterface.h"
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

    SampleWorld()
    {
        ws.LandMap = cv::imread(ReferencePath("Samples/land.png"), cv::IMREAD_COLOR);
        ws.TerrainInput = cv::imread(ReferencePath("Samples/terrain_input.png"), cv::IMREAD_COLOR);
        ws.LandMapValid = !ws.LandMap.empty();
        ws.TerrainInputValid = !ws.TerrainInput.empty() && ws.TerrainInput.size() == ws.LandMap.size();
        if (!ready())
            return;
        ProvSizeMerc_Pressed(ws);
        GenerateProvinces_Pressed(ws);
        HeightMapGenerate_Pressed(ws);
        start = ws.random;
    }
    bool ready() const { return ws.LandMapValid && ws.TerrainInputValid; }
};

SampleWorld& World()
{
    static SampleWorld w;
    return w;
}

// Times one generation per iteration from the same random state; the stage
// lines go to a string rather than the terminal.
void TimeTerrainMap(benchmark::State& state, cv::Mat (*generate)(Workspace&))
{
    SampleWorld& w = World();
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

BENCHMARK(BM_GenerateTerrainMap)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_GenerateTerrainMap_Plain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

} // namespace
