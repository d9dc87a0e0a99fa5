// The export at the working size (5632 x 2048): the sample world with its
// generated provinces, states, height map and colour map, exported into a
// scratch mod folder, against copying the exported mod's bytes.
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

#include <filesystem>
#include <memory>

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
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(w.root / "mod"))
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
        fs::copy(w.root / "mod", w.root / "copy", fs::copy_options::recursive);
    }
}
BENCHMARK(BM_ExportCopyBaseline)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace
