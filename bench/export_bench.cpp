// The export at the working size (5632 x 2048): the sample world with its
// generated provinces, states, height map and colour map, exported into a
// scratch mod folder, against copying the exported mod's bytes, and the
// staged export (written beside the old mod, checked, swapped in) against
// writing straight into the mod folder after removing the old one.
#include "checker/Checker.h"
#include "colourmap/ColourMap.h"
#include "core/Reference.h"
#include "core/Workspace.h"
#include "export/Export.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"
#include "support/ScratchDir.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct ExportWorld {
    vm::test::FakeUserInterface ui;
    vm::Workspace ws{ui};
    // A folder of its own: another benchmark run may be exporting at the same time.
    vm::test::ScratchDir scratch;
    fs::path root = fs::path(scratch.file("export"));

    explicit ExportWorld(vm::test::BenchWorld world)
    {
        if (!vm::test::LoadBenchWorld(ws, world))
            return;
        vm::GenerateProvinces_Pressed(ws);
        vm::ButtonGenerateStates_Pressed(ws);
        vm::HeightMapGenerate_Pressed(ws);
        vm::ButtonGenerateColourMapTerrain_Pressed(ws);
        // The export writes the terrain map as it is: one colour will do.
        ws.TerrainMap = cv::Mat(ws.LandMap.size(), CV_8UC3, cv::Scalar(27, 124, 86));
        ws.TerrainMapValid = true;
        ws.form.setText("TextBoxExportName", "Bench");
        fs::create_directories(root / "mod");
        ws.ModFolder = (root / "mod").string();
    }
    bool ready() const { return ws.ProvinceMapValid && ws.StatesValid && ws.HeightMapValid && ws.ColourMapValid; }
};

// Arg 0: the sample world; 1: the realistic world.
ExportWorld& world(const benchmark::State& state)
{
    static ExportWorld sample(vm::test::BenchWorld::Sample);
    if (state.range(0) == 0)
        return sample;
    static ExportWorld realistic(vm::test::BenchWorld::Realistic);
    return realistic;
}

// Arg 1: without (0) or with (1) countries and filled states.
void BM_ExportToGame(benchmark::State& state)
{
    ExportWorld& w = world(state);
    if (!w.ready()) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    w.ws.form.setChecked("CheckBoxCountries", state.range(1) != 0);
    for (auto _ : state) {
        w.ui.answers = {true}; // replace the previous export
        if (!vm::ExportToGame(w.ws))
            state.SkipWithError("the export failed");
    }
    std::uintmax_t bytes = 0; // the mod itself, not the previous version kept beside it
    for (const auto& e : fs::recursive_directory_iterator(w.root / "mod" / "Bench"))
        if (e.is_regular_file())
            bytes += e.file_size();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportToGame)
    ->ArgNames({"world", "countries"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// The export as it was before staging: the old mod and its descriptor
// removed, the new one written in their place and checked there.
bool exportDirect(ExportWorld& w)
{
    const fs::path mod = w.root / "mod" / "Bench";
    fs::remove_all(mod);
    fs::remove(w.root / "mod" / "Bench.mod");
    if (!vm::WriteMod(w.ws, mod.string(), (w.root / "mod" / "Bench.mod").string(), "Bench").empty())
        return false;
    const std::vector<vm::check::Finding> findings = vm::check::CheckMod(mod.string());
    return vm::check::CountLevel(findings, vm::check::Level::Error) == 0;
}

void BM_ExportDirectWrite(benchmark::State& state)
{
    ExportWorld& w = world(state);
    if (!w.ready()) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    for (auto _ : state)
        if (!exportDirect(w))
            state.SkipWithError("the export failed");
}
BENCHMARK(BM_ExportDirectWrite)
    ->ArgName("world")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// Before and after in one run, side by side so that a busy machine slows
// both alike: each repetition times a direct write and a staged export
// (keep 1: keeping the previous mod; 0: not), taking turns at going first.
// Counters: both wall and processor times, and staged / direct of each.
void BM_ExportStagedAgainstDirect(benchmark::State& state)
{
    ExportWorld& w = world(state);
    if (!w.ready()) {
        state.SkipWithError("the sample world could not be generated");
        return;
    }
    w.ws.form.setChecked("ExportKeepPrevious", state.range(1) != 0);
    static int turn = 0;
    // Wall time, and the processor time of the whole process (every thread),
    // which other jobs on a busy machine disturb far less.
    struct Times {
        double wall = 0, cpu = 0;
    } direct, staged;
    auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    auto timed = [&](const std::function<bool()>& run, Times& times) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        const bool ok = run();
        times.cpu = cpuSeconds() - cpuStart;
        times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
    };
    for (auto _ : state) {
        // Each timed run starts with everything earlier on the disk, as an
        // export does that follows the last one by minutes, not milliseconds:
        // otherwise removing a mod still in the write cache costs nothing.
        auto directRun = [&] {
            ::sync();
            return timed([&] { return exportDirect(w); }, direct);
        };
        auto stagedRun = [&] {
            ::sync();
            w.ui.answers = {true};
            return timed([&] { return vm::ExportToGame(w.ws); }, staged);
        };
        // A mod to replace, with a previous version to replace too.
        if (!stagedRun() || !stagedRun())
            state.SkipWithError("the export failed");
        const bool directFirst = (turn++ % 2) == 0;
        const bool ok = directFirst ? directRun() && stagedRun() : stagedRun() && directRun();
        if (!ok)
            state.SkipWithError("the export failed");
        state.SetIterationTime(staged.wall);
    }
    w.ws.form.setChecked("ExportKeepPrevious", true);
    state.counters["direct_ms"] = direct.wall * 1000;
    state.counters["staged_ms"] = staged.wall * 1000;
    state.counters["ratio"] = staged.wall / direct.wall;
    state.counters["direct_cpu_ms"] = direct.cpu * 1000;
    state.counters["staged_cpu_ms"] = staged.cpu * 1000;
    state.counters["cpu_ratio"] = staged.cpu / direct.cpu;
}
BENCHMARK(BM_ExportStagedAgainstDirect)
    ->ArgNames({"world", "keep"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

// The disk's share: copying the exported mod (same files, same bytes).
void BM_ExportCopyBaseline(benchmark::State& state)
{
    ExportWorld& w = world(state);
    if (!w.ready() || !fs::exists(w.root / "mod" / "Bench")) {
        state.SkipWithError("run BM_ExportToGame first");
        return;
    }
    for (auto _ : state) {
        fs::remove_all(w.root / "copy");
        fs::create_directories(w.root / "copy");
        fs::copy(w.root / "mod" / "Bench", w.root / "copy" / "Bench", fs::copy_options::recursive);
        fs::copy_file(w.root / "mod" / "Bench.mod", w.root / "copy" / "Bench.mod");
    }
}
BENCHMARK(BM_ExportCopyBaseline)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace
