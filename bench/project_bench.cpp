// Projects and undo at the working size (5632 x 2048): saving and opening the
// sample world's project after each step of the pipeline, and the undo and
// redo of a press. Medians over 5 repetitions; "MB" is the project file's
// size, "levelMB" what one undo level of the press holds.
#include "colourmap/ColourMap.h"
#include "core/Workspace.h"
#include "pipeline/Pipeline.h"
#include "project/History.h"
#include "project/Project.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"
#include "support/ScratchDir.h"
#include "terrainmap/TerrainMap.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using Press = void (*)(vm::Workspace&);

// The steps after the inputs (land, terrain input, Mercator sizes), in order.
const std::pair<const char*, Press> kSteps[] = {
    {"GenerateProvinces_Pressed", vm::GenerateProvinces_Pressed},
    {"ButtonGenerateStates_Pressed", vm::ButtonGenerateStates_Pressed},
    {"HeightMapGenerate_Pressed", vm::HeightMapGenerate_Pressed},
    {"ButtonGenerateColourMapTerrain_Pressed", vm::ButtonGenerateColourMapTerrain_Pressed},
    {"ButtonGenerateRiverMap_Pressed", vm::ButtonGenerateRiverMap_Pressed},
    {"ButtonGenerateTerrain_Pressed", vm::ButtonGenerateTerrain_Pressed},
};

// The sample world, taken step by step as far as a benchmark asks.
struct ProjectWorld {
    vm::test::FakeUserInterface ui;
    vm::Workspace ws{ui};
    vm::pipeline::Pipeline p{ws};
    vm::test::ScratchDir scratch;
    int done = -1; // steps of kSteps done; -1: not loaded
    bool ok = true;

    bool reach(int steps)
    {
        if (done < 0) {
            ok = vm::test::LoadBenchWorld(ws, vm::test::BenchWorld::Sample);
            done = 0;
        }
        while (ok && done < steps) {
            const auto [name, press] = kSteps[done];
            ok = p.run(name, [&, press = press] { press(ws); });
            ++done;
        }
        return ok && done == steps;
    }
};

ProjectWorld& world()
{
    static ProjectWorld w;
    return w;
}

// Arg: the steps done (0: the inputs only, 6: the whole pipeline); mode 0
// saves, 1 opens what was saved.
void BM_Project(benchmark::State& state)
{
    ProjectWorld& w = world();
    const int steps = static_cast<int>(state.range(0));
    if (!w.reach(steps)) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    const std::string path = w.scratch.file("step" + std::to_string(steps) + ".vmproj");
    if (state.range(1) == 0) {
        for (auto _ : state)
            if (!vm::project::SaveProject(w.ws, w.p, path))
                state.SkipWithError("the project could not be saved");
    } else {
        if (!fs::exists(path) && !vm::project::SaveProject(w.ws, w.p, path)) {
            state.SkipWithError("the project could not be saved");
            return;
        }
        vm::test::FakeUserInterface ui;
        vm::Workspace opened(ui);
        vm::pipeline::Pipeline p(opened);
        for (auto _ : state)
            if (!vm::project::OpenProject(opened, p, path))
                state.SkipWithError("the project could not be opened");
    }
    std::error_code ec;
    state.counters["MB"] = static_cast<double>(fs::file_size(path, ec)) / 1e6;
}
BENCHMARK(BM_Project)
    ->ArgNames({"steps", "open"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int steps = 0; steps <= 6; ++steps)
            b->Args({steps, 0})->Args({steps, 1});
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A press kept for undo against the same press without (its extra time is
// the copy and packing of the maps it changed), then undo and redo of it.
// Arg: 0 the province generator, 1 the height map generator.
void BM_HistoryLevel(benchmark::State& state)
{
    ProjectWorld& w = world();
    if (!w.reach(6)) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    const auto [name, press] = kSteps[state.range(0) == 0 ? 0 : 2];
    vm::project::History history(w.ws, w.p);
    const int mode = static_cast<int>(state.range(1));
    for (auto _ : state) {
        if (mode == 0)
            w.p.run(name, [&, press = press] { press(w.ws); });
        else if (mode == 1)
            history.run(name, [&, press = press] { press(w.ws); });
        else {
            state.PauseTiming();
            if (!history.canUndo())
                history.run(name, [&, press = press] { press(w.ws); });
            state.ResumeTiming();
            history.undo();
            history.redo();
        }
    }
    state.counters["levelMB"] = static_cast<double>(history.bytes()) / 1e6 / std::max<std::size_t>(1, history.levels());
}
BENCHMARK(BM_HistoryLevel)
    ->ArgNames({"press", "mode"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
