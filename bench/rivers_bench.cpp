// The river generator at full size (5632 x 2048) on the sample world with its
// generated provinces and height map, against the plain form in the same run.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "support/FakeUserInterface.h"
#include "support/RiverReference.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

namespace {

using namespace vm;

// The sample world with provinces and a height map, made once.
struct SampleWorld {
    test::FakeUserInterface ui;
    Workspace ws{ui};
    bool ready = false;

    SampleWorld()
    {
        ws.LandMap = cv::imread(ReferencePath("Samples/land.png"), cv::IMREAD_COLOR);
        ws.TerrainInput = cv::imread(ReferencePath("Samples/terrain_input.png"), cv::IMREAD_COLOR);
        if (ws.LandMap.empty() || ws.TerrainInput.size() != ws.LandMap.size())
            return;
        ws.LandMapValid = ws.TerrainInputValid = true;
        ProvSizeMerc_Pressed(ws);
        GenerateProvinces_Pressed(ws);
        HeightMapGenerate_Pressed(ws);
        ready = ws.ProvinceMapValid && ws.HeightMapValid;
    }
};

const SampleWorld& sample()
{
    static const SampleWorld w;
    return w;
}

// A workspace holding the sample's maps, the default river settings and a
// fresh river map, drawing from where the sample's random source stands.
void prepare(Workspace& ws)
{
    const Workspace& s = sample().ws;
    ws.LandMap = s.LandMap;
    ws.TerrainInput = s.TerrainInput;
    ws.HeightMap = s.HeightMap;
    ws.ProvinceMap = s.ProvinceMap;
    ws.LandMapValid = ws.TerrainInputValid = ws.HeightMapValid = ws.ProvinceMapValid = true;
    ws.random = s.random;
    ws.RiverMap = cv::Mat(ws.LandMap.size(), CV_8UC3, cv::Scalar(122, 122, 122));
    ws.RiverMap.setTo(cv::Scalar(255, 255, 255), [&] {
        cv::Mat m;
        cv::inRange(ws.LandMap, cv::Scalar(192, 68, 150), cv::Scalar(192, 68, 150), m);
        return m;
    }());
    ws.RiverMapValid = true;
}

void timeRivers(benchmark::State& state, int (*generate)(Workspace&))
{
    if (!sample().ready) {
        state.SkipWithError("the sample world (Reference/Samples) could not be prepared");
        return;
    }
    int shortfall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::FakeUserInterface ui;
        Workspace ws(ui);
        prepare(ws);
        state.ResumeTiming();
        shortfall = generate(ws);
    }
    state.counters["rivers"] = 150 - shortfall;
}

void BM_GenerateRiverMap(benchmark::State& state)
{
    timeRivers(state, GenerateRiverMap);
}

void BM_GenerateRiverMap_Plain(benchmark::State& state)
{
    timeRivers(state, test::ReferenceGenerateRiverMap);
}

// The whole Generate press, the map made from the land map included.
void BM_ButtonGenerateRiverMap(benchmark::State& state)
{
    if (!sample().ready) {
        state.SkipWithError("the sample world (Reference/Samples) could not be prepared");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        test::FakeUserInterface ui;
        Workspace ws(ui);
        prepare(ws);
        ws.RiverMap = cv::Mat(); // a first press
        ws.RiverMapValid = false;
        state.ResumeTiming();
        ButtonGenerateRiverMap_Pressed(ws);
    }
}

// Both forms once on the same inputs: 1 when the maps are identical.
void BM_RiversSameAsPlain(benchmark::State& state)
{
    if (!sample().ready) {
        state.SkipWithError("the sample world (Reference/Samples) could not be prepared");
        return;
    }
    bool same = false;
    for (auto _ : state) {
        test::FakeUserInterface ui1, ui2;
        Workspace fast(ui1), plain(ui2);
        prepare(fast);
        prepare(plain);
        const bool sameShortfall = GenerateRiverMap(fast) == test::ReferenceGenerateRiverMap(plain);
        same = sameShortfall && cv::norm(fast.RiverMap, plain.RiverMap, cv::NORM_INF) == 0 &&
               fast.Draw() == plain.Draw() && ui1.progress == ui2.progress;
    }
    state.counters["identical"] = same ? 1 : 0;
}

BENCHMARK(BM_GenerateRiverMap)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_GenerateRiverMap_Plain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_ButtonGenerateRiverMap)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RiversSameAsPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1)->UseRealTime();

} // namespace
