// The map-dependent mod files at the working resolution: the sample world
// with generated provinces, states and height map.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "gamefiles/Scenery.h"
#include "gamemap/GameMap.h"
#include "gamemap/PoliticalMap.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"
#include "support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace {

using namespace vm;

test::FakeUserInterface ui;

// Arg 0: the sample world; 1: the realistic world.
Workspace& sampleWorld(const benchmark::State& state)
{
    static std::unique_ptr<Workspace> worlds[2];
    std::unique_ptr<Workspace>& ws = worlds[state.range(0) == 0 ? 0 : 1];
    if (!ws) {
        ws = std::make_unique<Workspace>(ui);
        if (test::LoadBenchWorld(*ws, static_cast<test::BenchWorld>(state.range(0)))) {
            GenerateProvinces_Pressed(*ws);
            ButtonGenerateStates_Pressed(*ws);
            HeightMapGenerate_Pressed(*ws);
        }
    }
    return *ws;
}

void BM_WriteGameMapFiles(benchmark::State& state)
{
    Workspace& ws = sampleWorld(state);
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
BENCHMARK(BM_WriteGameMapFiles)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The analysis alone, without formatting or writing files; arg 1: with
// countries and filled states.
void BM_BuildGameMap(benchmark::State& state)
{
    Workspace& ws = sampleWorld(state);
    if (!ws.StatesValid) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    const bool countries = state.range(1) != 0;
    for (auto _ : state) {
        const gamemap::GameMap gm = gamemap::BuildGameMap(ws, countries);
        benchmark::DoNotOptimize(gm.regions.data());
    }
    const gamemap::GameMap gm = gamemap::BuildGameMap(ws, countries);
    long long people = 0;
    for (const gamemap::StateFill& f : gm.fill)
        people += f.manpower;
    state.counters["states"] = static_cast<double>(gm.model.states.size());
    state.counters["countries"] = static_cast<double>(gm.countries.size());
    state.counters["people"] = static_cast<double>(people);
}
BENCHMARK(BM_BuildGameMap)
    ->ArgNames({"world", "countries"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// The political view from the states: arg 1 = 0 the world with countries
// (BuildGameMap), the province ids and the picture at 1408 pixels across;
// 1 the ids and the picture alone; 2 the picture alone.
void BM_PoliticalView(benchmark::State& state)
{
    Workspace& ws = sampleWorld(state);
    if (!ws.StatesValid) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    const int part = static_cast<int>(state.range(1));
    const gamemap::GameMap built = gamemap::BuildGameMap(ws, true);
    const cv::Mat ids = gamemap::ProvinceIds(ws);
    for (auto _ : state) {
        if (part == 0) {
            const gamemap::GameMap gm = gamemap::BuildGameMap(ws, true);
            benchmark::DoNotOptimize(gamemap::PoliticalMap(gm, gamemap::ProvinceIds(ws), 1408).data);
        } else if (part == 1) {
            benchmark::DoNotOptimize(gamemap::PoliticalMap(built, gamemap::ProvinceIds(ws), 1408).data);
        } else {
            benchmark::DoNotOptimize(gamemap::PoliticalMap(built, ids, 1408).data);
        }
    }
    state.counters["countries"] = static_cast<double>(built.countries.size());
}
BENCHMARK(BM_PoliticalView)
    ->ArgNames({"world", "part"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// One edit and the world made again with it, as a window would after each
// edit: arg 1 = 0 a new country from the last state of the first country
// that has two; 1 the same edit applied alone (ApplyEdit on a built world).
void BM_EditAndRebuild(benchmark::State& state)
{
    Workspace& ws = sampleWorld(state);
    if (!ws.StatesValid) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    const gamemap::GameMap built = gamemap::BuildGameMap(ws, true);
    WorldEdit edit;
    edit.op = WorldEdit::Op::NewCountry;
    edit.name = "Benchmark Land";
    for (const gamemap::Country& c : built.countries)
        if (c.states.size() >= 2) {
            edit.states = {c.states.back() + 1};
            break;
        }
    if (edit.states.empty()) {
        state.SkipWithError("no country with two states");
        return;
    }
    const cv::Mat ids = gamemap::ProvinceIds(ws);
    for (auto _ : state) {
        if (state.range(1) == 0) {
            ws.Edits = {edit};
            const gamemap::GameMap gm = gamemap::BuildGameMap(ws, true);
            benchmark::DoNotOptimize(gamemap::PoliticalMap(gm, ids, 1408).data);
        } else {
            state.PauseTiming();
            gamemap::GameMap gm = built;
            state.ResumeTiming();
            benchmark::DoNotOptimize(gamemap::ApplyEdit(gm, edit).applied);
        }
    }
    ws.Edits.clear();
}
BENCHMARK(BM_EditAndRebuild)
    ->ArgNames({"world", "alone"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// What the base game's look adds to the export, in the same run as its
// reference: arg 1 = 0 the province scan alone; 1 the scan with ports,
// straits and open sea, the tree map and its file, and the colour map with
// its city lights; 2 the scan with the ports and straits only, 3 with the
// tree map and lights only (the export makes the two on different threads).
// The differences of the medians are the added times.
void BM_Scenery(benchmark::State& state)
{
    Workspace& ws = sampleWorld(state);
    if (!ws.StatesValid || !ws.HeightMapValid) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    if (ws.ColourMap.empty())
        ws.ColourMap = cv::Mat(ws.LandMap.rows / 2, ws.LandMap.cols / 2, CV_8UC4, cv::Scalar(90, 140, 60, 1));
    const int added = static_cast<int>(state.range(1));
    test::ScratchDir dir;
    for (auto _ : state) {
        gamemap::GameMap gm;
        gm.model = gamemap::BuildModel(ws);
        if (added == 1 || added == 2)
            gamemap::BuildCoast(gm, ws);
        if (added == 1 || added == 3) {
            benchmark::DoNotOptimize(WriteTreeBmp(ws, dir.file("trees.bmp")).ok());
            benchmark::DoNotOptimize(ColourMapWithLights(ws).data);
        }
        benchmark::DoNotOptimize(gm.model.prov.data());
        if (added == 2)
            state.counters["straits"] = static_cast<double>(gm.straits.size());
    }
}
BENCHMARK(BM_Scenery)
    ->ArgNames({"world", "added"})
    ->ArgsProduct({{1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace
