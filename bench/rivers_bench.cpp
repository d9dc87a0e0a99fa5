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
#include "support/RealisticWorld.h"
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

    explicit SampleWorld(test::BenchWorld world)
    {
        if (!test::LoadBenchWorld(ws, world))
            return;
        GenerateProvinces_Pressed(ws);
        HeightMapGenerate_Pressed(ws);
        ready = ws.ProvinceMapValid && ws.HeightMapValid;
    }
};

// Arg 0: the sample world; 1: the realistic world.
int chosen = 0;
const SampleWorld& sample()
{
    static const SampleWorld w(test::BenchWorld::Sample);
    if (chosen == 0)
        return w;
    static const SampleWorld realistic(test::BenchWorld::Realistic);
    return realistic;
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
    chosen = static_cast<int>(state.range(0));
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
    chosen = static_cast<int>(state.range(0));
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
    chosen = static_cast<int>(state.range(0));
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

BENCHMARK(BM_GenerateRiverMap)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_GenerateRiverMap_Plain)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_ButtonGenerateRiverMap)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_RiversSameAsPlain)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1)->UseRealTime();

} // namespace
