// State generation on world-sized maps (5632 x 2048): the sample world with
// generated provinces, and a drawn world with about ten thousand land
// provinces and a few thousand islands.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "provinces/Provinces.h"
#include "states/States.h"
#include "support/RealisticWorld.h"
#include "support/StateWorlds.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace {

// Times state generation, and the placing of region centres on its own, over worlds kept for the
// life of the process. Drawn worlds come from fixed options, with or without boundary lines, while
// the sample and realistic worlds are loaded and given provinces. Each is built on first use with
// an interface that shows nothing and answers with false or empty strings. Because the benchmarks
// share these workspaces, one run starts with the states an earlier run left behind, and the
// centre benchmark therefore empties the list itself.
class QuietUserInterface : public vm::UserInterface {
public:
    void information(const std::string&, const std::string&) override {}
    bool question(const std::string&, const std::string&) override { return false; }
    std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string saveFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string folder(const std::string&, const std::string&) override { return {}; }
    void showProgress(vm::ProgressBar) override {}
    void setProgress(vm::ProgressBar, int) override {}
    void hideProgress(vm::ProgressBar) override {}
    void showMap(const cv::Mat&, vm::Display, bool) override {}
    void openUrl(const std::string&) override {}
};

// Shared by every workspace here, which is harmless as it holds no state. The workspaces are
// function statics created later, so they are destroyed before it.
QuietUserInterface quiet;

// Everything but the boundary lines is fixed, so the two drawn worlds are asked for with otherwise
// equal options.
vm::test::WorldOptions worldOptions(int boundaryLines)
{
    vm::test::WorldOptions o;
    o.cols = 5632;
    o.rows = 2048;
    o.continents = 3;
    o.islands = 5000;
    o.lakes = 400;
    o.cell = 30;
    o.boundaryLines = boundaryLines;
    return o;
}

vm::Workspace& world(int boundaryLines)
{
    static std::unique_ptr<vm::Workspace> plain;
    static std::unique_ptr<vm::Workspace> lined;
    // Only zero or not decides the slot. The first positive count builds the lined world and later
    // positive counts get that same one; the arguments in use are 0 and 80, so each has its own.
    std::unique_ptr<vm::Workspace>& ws = boundaryLines > 0 ? lined : plain;
    if (!ws) {
        ws = std::make_unique<vm::Workspace>(quiet);
        vm::test::BuildWorld(*ws, worldOptions(boundaryLines));
    }
    return *ws;
}

// The sample or the realistic world with the Mercator size map and generated
// provinces (the realistic one inside its country borders).
vm::Workspace& sampleWorld(vm::test::BenchWorld world = vm::test::BenchWorld::Sample)
{
    static std::unique_ptr<vm::Workspace> worlds[2];
    std::unique_ptr<vm::Workspace>& ws = worlds[static_cast<int>(world)];
    if (!ws) {
        ws = std::make_unique<vm::Workspace>(quiet);
        // A failed load leaves the slot filled and ProvinceMapValid is what the caller has to
        // check; the load is not repeated.
        if (vm::test::LoadBenchWorld(*ws, world))
            vm::GenerateProvinces_Pressed(*ws);
    }
    return *ws;
}

// Arg 0: the sample world; 1: the realistic world.
void BM_GenerateStatesSampleWorld(benchmark::State& state)
{
    vm::Workspace& ws = sampleWorld(static_cast<vm::test::BenchWorld>(state.range(0)));
    if (!ws.ProvinceMapValid) {
        state.SkipWithError("the sample world's provinces could not be generated");
        return;
    }
    for (auto _ : state) {
        // The workspace is kept between iterations, so from the second press on it already holds
        // the states of the press before.
        vm::ButtonGenerateStates_Pressed(ws);
        benchmark::DoNotOptimize(ws.StateList.data());
    }
    state.counters["land_provinces"] = static_cast<double>(ws.LandProvinces.size());
    state.counters["states"] = static_cast<double>(ws.StateList.size());
}
BENCHMARK(BM_GenerateStatesSampleWorld)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_GenerateStates(benchmark::State& state)
{
    vm::Workspace& ws = world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vm::ButtonGenerateStates_Pressed(ws);
        benchmark::DoNotOptimize(ws.StateList.data());
    }
    // Read after the loop, so the counts describe the last press and cost no measured time.
    state.counters["land_provinces"] = static_cast<double>(ws.LandProvinces.size());
    state.counters["states"] = static_cast<double>(ws.StateList.size());
}
BENCHMARK(BM_GenerateStates)->Arg(0)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The centre per region alone (0: drawn world, 1: sample world, 2: realistic world): straight to each region's first pixel, against
// the pixel-by-pixel search through the remaining regions.
template <bool Fast>
void BM_RegionCentres(benchmark::State& state)
{
    // Argument 0 takes the drawn world without boundary lines, the same workspace that
    // BM_GenerateStates uses for its argument 0.
    vm::Workspace& ws = state.range(0) == 0   ? world(0)
                        : state.range(0) == 1 ? sampleWorld()
                                              : sampleWorld(vm::test::BenchWorld::Realistic);
    // The picture is drawn before the regions are looked for, and both stay outside the loop, so
    // only the placing is compared.
    vm::states::DrawRegionPicture(ws);
    const vm::ProvList regions = vm::states::FindRegions(ws);
    for (auto _ : state) {
        // Both the list and the covered mask start empty in each iteration, so no centre from the
        // previous one carries over. This reset is timed, equally for both forms.
        ws.StateList.clear();
        cv::Mat covered(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(0));
        // Fixed for each instantiation, so the choice adds no branch that depends on the data;
        // both forms get the same regions and an equal mask.
        if (Fast)
            vm::states::PlaceRegionCentres(ws, regions, covered);
        else
            vm::test::ReferenceRegionCentres(ws, regions, covered);
        benchmark::DoNotOptimize(covered.data);
    }
    state.counters["regions"] = static_cast<double>(regions.size());
}
// The fast form runs first, then the search, each with 3 repetitions of a single iteration on all
// three worlds.
BENCHMARK_TEMPLATE(BM_RegionCentres, true)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_TEMPLATE(BM_RegionCentres, false)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
