// The cursor readout's lookup at the working size (5632 x 2048): built once
// per province or state map, on the window's thread, so it must stay short.
#include "core/Workspace.h"
#include "inspect/PixelReadout.h"
#include "provinces/Provinces.h"
#include "states/States.h"
#include "support/RealisticWorld.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times how long the cursor lookup takes to build from a finished workspace. The workspace for the
// asked world is generated on first use, with an interface that shows nothing and answers
// questions with false and path requests with an empty string, and is then kept until the process
// ends. The benchmark checks the validity flags, builds one lookup per iteration and reports the
// province and state counts.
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

QuietUserInterface quiet;

// The sample or the realistic world with generated provinces and states.
vm::Workspace& world(vm::test::BenchWorld which)
{
    // One slot per world, indexed by the enum's value, so only 0 and 1 are in range.
    static std::unique_ptr<vm::Workspace> worlds[2];
    std::unique_ptr<vm::Workspace>& ws = worlds[static_cast<int>(which)];
    if (!ws) {
        ws = std::make_unique<vm::Workspace>(quiet);
        // The slot is already filled here, so a world that fails to load is not tried again;
        // callers learn of it from the validity flags.
        if (vm::test::LoadBenchWorld(*ws, which)) {
            vm::GenerateProvinces_Pressed(*ws);
            if (ws->ProvinceMapValid)
                vm::ButtonGenerateStates_Pressed(*ws);
        }
    }
    return *ws;
}

// Arg 0: the sample world; 1: the realistic world.
void BM_BuildMapLookup(benchmark::State& state)
{
    vm::Workspace& ws = world(static_cast<vm::test::BenchWorld>(state.range(0)));
    if (!ws.ProvinceMapValid || !ws.StatesValid) {
        state.SkipWithError("the world's provinces or states could not be generated");
        return;
    }
    for (auto _ : state) {
        // Built and destroyed inside the loop, so freeing is timed too: 5 iterations by 5
        // repetitions give 25 builds per world from a single generation.
        vm::inspect::MapLookup lookup(ws);
        benchmark::DoNotOptimize(lookup.provinces().data());
    }
    state.counters["provinces"] = static_cast<double>(ws.LandProvinces.size() + ws.SeaProvinces.size() +
                                                      ws.LakeProvinces.size());
    state.counters["states"] = static_cast<double>(ws.StateList.size());
}
BENCHMARK(BM_BuildMapLookup)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

} // namespace
