// Province generator and definitions file at the working resolution.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "inputs/Inputs.h"
#include "imaging/Palettes.h"
#include "provinces/Definitions.h"
#include "provinces/NearestPosition.h"
#include "provinces/Provinces.h"
#include "support/FakeUserInterface.h"
#include "support/ProvinceReference.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace {

using namespace vm;

struct World {
    cv::Mat land, terrain;
};

// The sample world: 5632 x 2048, continents, islands, lakes, about a third land.
const World& world()
{
    static const World w{cv::imread(ReferencePath("Samples/land.png"), cv::IMREAD_COLOR),
                         cv::imread(ReferencePath("Samples/terrain_input.png"), cv::IMREAD_COLOR)};
    return w;
}

void setUp(Workspace& ws)
{
    const World& w = world();
    ws.LandMap = w.land.clone();
    ws.LandMapValid = true;
    ws.TerrainInput = w.terrain.clone();
    ws.TerrainInputValid = true;
    ProvSizeMerc_Pressed(ws); // default sizes
}

void addCounters(benchmark::State& state, const Workspace& ws)
{
    state.counters["land"] = static_cast<double>(ws.LandProvinces.size());
    state.counters["sea"] = static_cast<double>(ws.SeaProvinces.size());
    state.counters["lakes"] = static_cast<double>(ws.LakeProvinces.size());
}

// Times one generation per iteration on a fresh workspace with the sample's inputs.
void timeGeneration(benchmark::State& state, void (*generate)(Workspace&))
{
    if (world().land.empty()) {
        state.SkipWithError("the sample world is missing");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        test::FakeUserInterface ui;
        Workspace ws(ui);
        setUp(ws);
        state.ResumeTiming();
        generate(ws);
        state.PauseTiming();
        addCounters(state, ws);
        state.ResumeTiming();
    }
}

void BM_GenerateProvinces_Pressed(benchmark::State& state)
{
    timeGeneration(state, [](Workspace& ws) { GenerateProvinces_Pressed(ws); });
}
BENCHMARK(BM_GenerateProvinces_Pressed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// The province step on a terrain input that is Urban everywhere, against the
// ordinary run above: every pixel marks its nearest province.
void BM_GenerateProvinces_AllUrban(benchmark::State& state)
{
    timeGeneration(state, [](Workspace& ws) {
        ws.TerrainInput.setTo(cv::Scalar(colour::Urban[0], colour::Urban[1], colour::Urban[2]));
        GenerateProvinces_Pressed(ws);
    });
}
BENCHMARK(BM_GenerateProvinces_AllUrban)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// The plain step-by-step generator, the baseline of the one above.
void BM_ReferenceGenerate(benchmark::State& state)
{
    timeGeneration(state, [](Workspace& ws) { test::ReferenceGenerateAll(ws); });
}
BENCHMARK(BM_ReferenceGenerate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

Workspace& generated()
{
    static test::FakeUserInterface ui;
    static Workspace ws(ui);
    static bool done = false;
    if (!done) {
        setUp(ws);
        GenerateProvinces_Pressed(ws);
        done = true;
    }
    return ws;
}

std::string definitionsPath()
{
    return (std::filesystem::temp_directory_path() / "vellmark_bench_definition.csv").string();
}

void BM_ExportDefinitions(benchmark::State& state)
{
    Workspace& ws = generated();
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportDefinitions(ws, definitionsPath()));
    addCounters(state, ws);
}
BENCHMARK(BM_ExportDefinitions)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_ImportDefinitions(benchmark::State& state)
{
    Workspace& ws = generated();
    ExportDefinitions(ws, definitionsPath());
    for (auto _ : state) {
        test::FakeUserInterface ui;
        Workspace back(ui);
        benchmark::DoNotOptimize(ImportDefinitions(back, definitionsPath()));
    }
    addCounters(state, ws);
}
BENCHMARK(BM_ImportDefinitions)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The urban marks alone on an all-Urban terrain: the block search against
// one nearest-position search per pixel.
void timeUrbanMarks(benchmark::State& state, bool perPixel)
{
    if (world().land.empty()) {
        state.SkipWithError("the sample world is missing");
        return;
    }
    Workspace& ws = generated();
    const cv::Mat urban(ws.LandMap.size(), CV_8UC3, cv::Scalar(colour::Urban[0], colour::Urban[1], colour::Urban[2]));
    for (auto _ : state) {
        ProvList list = ws.LandProvinces;
        if (perPixel) {
            const NearestPosition index(list, urban.cols, urban.rows);
            for (int y = 0; y < urban.rows; ++y)
                for (int x = 0; x < urban.cols; ++x)
                    list[index.nearest(x, y)].TerrainColour = colour::Urban;
        } else {
            MarkUrbanNearest(list, urban);
        }
        benchmark::DoNotOptimize(list.data());
    }
    addCounters(state, ws);
}

void BM_UrbanMarks_Blocks(benchmark::State& state)
{
    timeUrbanMarks(state, false);
}
BENCHMARK(BM_UrbanMarks_Blocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

void BM_UrbanMarks_PerPixel(benchmark::State& state)
{
    timeUrbanMarks(state, true);
}
BENCHMARK(BM_UrbanMarks_PerPixel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace
