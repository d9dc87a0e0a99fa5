// The map-dependent mod files at the working resolution: the sample world
// with generated provinces, states and height map.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "gamemap/GameMap.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace {

using namespace vm;

test::FakeUserInterface ui;

Workspace& sampleWorld()
{
    static std::unique_ptr<Workspace> ws;
    if (!ws) {
        ws = std::make_unique<Workspace>(ui);
        ws->LandMap = cv::imread(ReferencePath("Samples/land.png"), cv::IMREAD_COLOR);
        ws->TerrainInput = cv::imread(ReferencePath("Samples/terrain_input.png"), cv::IMREAD_COLOR);
        ws->LandMapValid = !ws->LandMap.empty();
        ws->TerrainInputValid = !ws->TerrainInput.empty();
        if (ws->LandMapValid) {
            ProvSizeMerc_Pressed(*ws);
            GenerateProvinces_Pressed(*ws);
            ButtonGenerateStates_Pressed(*ws);
            HeightMapGenerate_Pressed(*ws);
        }
    }
    return *ws;
}

void BM_WriteGameMapFiles(benchmark::State& state)
{
    Workspace& ws = sampleWorld();
    if (!ws.StatesValid || !ws.HeightMapValid) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    test::ScratchDir dir;
    for (auto _ : state) {
        const std::vector<std::string> failed = WriteGameMapFiles(ws, dir.file("mod"));
        benchmark::DoNotOptimize(failed.data());
    }
    const gamemap::GameMap gm = gamemap::BuildGameMap(ws);
    state.counters["provinces"] = static_cast<double>(gm.model.prov.size() - 1);
    state.counters["states"] = static_cast<double>(ws.StateList.size());
    state.counters["regions"] = static_cast<double>(gm.regions.size());
    state.counters["railways"] = static_cast<double>(gm.railways.size());
}
BENCHMARK(BM_WriteGameMapFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The analysis alone, without formatting or writing files.
void BM_BuildGameMap(benchmark::State& state)
{
    Workspace& ws = sampleWorld();
    if (!ws.StatesValid) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    for (auto _ : state) {
        const gamemap::GameMap gm = gamemap::BuildGameMap(ws);
        benchmark::DoNotOptimize(gm.regions.data());
    }
}
BENCHMARK(BM_BuildGameMap)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace
