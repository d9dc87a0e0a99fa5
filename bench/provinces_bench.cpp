// Province generator and definitions file at the working resolution.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "inputs/Inputs.h"
#include "imaging/Palettes.h"
#include "provinces/Definitions.h"
#include "provinces/FitGame.h"
#include "provinces/NearestPosition.h"
#include "provinces/Provinces.h"
#include "support/FakeUserInterface.h"
#include "support/ProvinceReference.h"
#include "support/RealisticWorld.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace {

using namespace vm;

// Arg 0: the sample world (continents, islands, lakes, about a third land);
// 1: the realistic world (thousands of islands and lakes, country borders).
test::BenchWorld worldOf(const benchmark::State& state)
{
    return static_cast<test::BenchWorld>(state.range(0));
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
    for (auto _ : state) {
        state.PauseTiming();
        test::FakeUserInterface ui;
        Workspace ws(ui);
        if (!test::LoadBenchWorld(ws, worldOf(state))) {
            state.SkipWithError("the sample world is missing");
            break;
        }
        state.ResumeTiming();
        generate(ws);
        state.PauseTiming();
        addCounters(state, ws);
        state.ResumeTiming();
    }
}

// Arg fit: 1 fitting the game (the default), 0 the sizes as asked.
void BM_GenerateProvinces_Pressed(benchmark::State& state)
{
    if (state.range(1) != 0)
        timeGeneration(state, [](Workspace& ws) { GenerateProvinces_Pressed(ws); });
    else
        timeGeneration(state, [](Workspace& ws) {
            ws.form.setChecked("CheckBoxFitGame", false);
            GenerateProvinces_Pressed(ws);
        });
}
BENCHMARK(BM_GenerateProvinces_Pressed)
    ->ArgNames({"world", "fit"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

// What fitting the game adds around the generator, part by part, beside the
// province count that the generator always makes: the land map's clean-up,
// the estimate of the province sizes, and the fragments, coastal flags and
// counts after the provinces.
void BM_FitGameParts(benchmark::State& state)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    if (!test::LoadBenchWorld(ws, worldOf(state))) {
        state.SkipWithError("the sample world is missing");
        return;
    }
    const int part = static_cast<int>(state.range(1));
    if (part >= 2) {
        ws.form.setChecked("CheckBoxFitGame", false);
        GenerateProvinces_Pressed(ws);
    }
    const struct {
        ProvList land, sea, lake;
    } lists = {ws.LandProvinces, ws.SeaProvinces, ws.LakeProvinces};
    const cv::Mat land = ws.LandMap.clone(), provinces = ws.ProvinceMap.clone();
    for (auto _ : state) {
        state.PauseTiming();
        land.copyTo(ws.LandMap);
        provinces.copyTo(ws.ProvinceMap);
        ws.LandProvinces = lists.land;
        ws.SeaProvinces = lists.sea;
        ws.LakeProvinces = lists.lake;
        state.ResumeTiming();
        switch (part) {
        case 0: benchmark::DoNotOptimize(FitLandMap(ws.LandMap)); break;
        case 1: benchmark::DoNotOptimize(ProvinceSizeFactor(ws, 18000)); break;
        case 2: benchmark::DoNotOptimize(FitProvincesForGame(ws)); break;
        default: benchmark::DoNotOptimize(CountProvinces(ws)); break;
        }
    }
}
BENCHMARK(BM_FitGameParts)
    ->ArgNames({"world", "part"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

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
BENCHMARK(BM_ReferenceGenerate)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

Workspace& generated(test::BenchWorld world)
{
    static test::FakeUserInterface ui;
    static Workspace sample(ui), realistic(ui);
    static bool done[2] = {false, false};
    Workspace& ws = world == test::BenchWorld::Sample ? sample : realistic;
    if (!done[static_cast<int>(world)]) {
        if (test::LoadBenchWorld(ws, world))
            GenerateProvinces_Pressed(ws);
        done[static_cast<int>(world)] = true;
    }
    return ws;
}

std::string definitionsPath()
{
    return (std::filesystem::temp_directory_path() / "vellmark_bench_definition.csv").string();
}

void BM_ExportDefinitions(benchmark::State& state)
{
    Workspace& ws = generated(worldOf(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportDefinitions(ws, definitionsPath()));
    addCounters(state, ws);
}
BENCHMARK(BM_ExportDefinitions)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_ImportDefinitions(benchmark::State& state)
{
    Workspace& ws = generated(worldOf(state));
    ExportDefinitions(ws, definitionsPath());
    for (auto _ : state) {
        test::FakeUserInterface ui;
        Workspace back(ui);
        benchmark::DoNotOptimize(ImportDefinitions(back, definitionsPath()));
    }
    addCounters(state, ws);
}
BENCHMARK(BM_ImportDefinitions)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The urban marks alone on an all-Urban terrain: the block search against
// one nearest-position search per pixel.
void timeUrbanMarks(benchmark::State& state, bool perPixel)
{
    Workspace& ws = generated(worldOf(state));
    if (!ws.ProvinceMapValid) {
        state.SkipWithError("the sample world is missing");
        return;
    }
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
BENCHMARK(BM_UrbanMarks_Blocks)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

void BM_UrbanMarks_PerPixel(benchmark::State& state)
{
    timeUrbanMarks(state, true);
}
BENCHMARK(BM_UrbanMarks_PerPixel)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace
