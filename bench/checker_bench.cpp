// The mod checker on a world-sized mod: the sample world (5632 x 2048) with
// generated provinces and states, written as a complete mod.
#include "checker/Checker.h"
#include "checker/ModReaders.h"
#include "core/Reference.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "states/States.h"
#include "support/CheckerMods.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <map>

namespace {

using namespace vm;

// Times three things on a generated mod: a full check, reading its province bitmap alone, and
// drawing the error map from a finished check. Each benchmark sets the shared world index from its
// argument and then calls sampleMod, which does the slow generation and writing on the first
// request for that index and returns the remembered path afterwards. An empty path means the mod
// could not be made, and the benchmark is skipped.
int world = 0; // of the running benchmark (arg 0: the sample world, 1: the realistic world)

// Writes the world's mod once; returns its folder (empty on failure).
const std::string& sampleMod()
{
    static std::string folders[2];
    static bool dones[2] = {false, false};
    std::string& folder = folders[world];
    if (dones[world])
        return folder;
    // Set before the work starts, so a world that fails to load or generate is not tried again:
    // its folder stays empty and later calls return that at once.
    dones[world] = true;
    test::FakeUserInterface ui;
    Workspace ws(ui);
    if (!test::LoadBenchWorld(ws, static_cast<test::BenchWorld>(world)))
        return folder;
    GenerateProvinces_Pressed(ws);
    ButtonGenerateStates_Pressed(ws);
    if (!ws.ProvinceMapValid || !ws.StatesValid)
        return folder;

    test::ModSpec spec;
    spec.provinces = ws.ProvinceMap;
    for (const Prov& p : ws.LandProvinces)
        spec.defs.push_back({p.Colour, "land"});
    for (const Prov& p : ws.SeaProvinces)
        spec.defs.push_back({p.Colour, "sea"});
    for (const Prov& p : ws.LakeProvinces)
        spec.defs.push_back({p.Colour, "lake"});
    // A province's id is its place in defs plus one, so the order land, sea, lake gives each kind
    // one unbroken range. With 100 land and 20 sea provinces, land is 1 to 100, sea 101 to 120 and
    // lakes start at 121.
    const int land = static_cast<int>(ws.LandProvinces.size());
    const int sea = static_cast<int>(ws.SeaProvinces.size());
    for (const State& s : ws.StateList) {
        std::vector<int> ids;
        // The state holds indices from 0, while the mod's ids start at 1.
        for (int i : s.Provinces)
            ids.push_back(i + 1);
        spec.states.push_back(ids);
    }
    // Regions: four states each; every connected sea one naval region; the lakes one.
    for (std::size_t s = 0; s < spec.states.size(); ++s) {
        // State 0 opens the first region, so back() below always has one to add to; ten states
        // give regions of four, four and two.
        if (s % 4 == 0)
            spec.regions.emplace_back();
        spec.regions.back().insert(spec.regions.back().end(), spec.states[s].begin(), spec.states[s].end());
    }
    const std::vector<std::set<int>> next = test::Neighbours(spec);
    // Indexed by province id, hence one slot more than there are provinces; slot 0 stays unused.
    std::vector<char> placed(spec.defs.size() + 1, 0);
    for (int id = land + 1; id <= land + sea; ++id) {
        if (placed[id])
            continue;
        spec.regions.emplace_back();
        std::vector<int> stack{id};
        placed[id] = 1;
        while (!stack.empty()) {
            const int a = stack.back();
            stack.pop_back();
            spec.regions.back().push_back(a);
            // The fill stays inside the sea range, so land and lakes never join a naval region.
            // Marking a province when it is pushed, not when it is popped, keeps one with several
            // sea neighbours from being listed twice.
            for (int b : next[a])
                if (b > land && b <= land + sea && !placed[b]) {
                    placed[b] = 1;
                    stack.push_back(b);
                }
        }
    }
    spec.regions.emplace_back();
    for (int id = land + sea + 1; id <= static_cast<int>(spec.defs.size()); ++id)
        spec.regions.back().push_back(id);

    // create leaves the pixels unset, so the loop below has to reach each one. It runs over the
    // land map, which must therefore match the province map in size.
    spec.heightmap.create(spec.provinces.size(), CV_8UC1);
    spec.rivers.create(spec.provinces.size(), CV_8UC1);
    const cv::Mat& landMap = ws.LandMap;
    for (int y = 0; y < landMap.rows; ++y)
        for (int x = 0; x < landMap.cols; ++x) {
            // Whatever is not exactly the land colour counts as water, lakes included.
            const bool water = landMap.at<cv::Vec3b>(y, x) != colour::Land;
            spec.heightmap.at<uchar>(y, x) = water ? 89 : 120;
            spec.rivers.at<uchar>(y, x) = water ? 254 : 255;
        }
    const std::string root = (std::filesystem::temp_directory_path() / "vellmark_checker_bench").string();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    folder = test::WriteMod(spec, root);
    return folder;
}

void addCounters(benchmark::State& state, const std::vector<check::Finding>& findings)
{
    state.counters["errors"] = check::CountLevel(findings, check::Level::Error);
    state.counters["warnings"] = check::CountLevel(findings, check::Level::Warn);
}

void BM_CheckMod(benchmark::State& state)
{
    // Must come before sampleMod, which picks its slot by this value.
    world = static_cast<int>(state.range(0));
    const std::string& mod = sampleMod();
    if (mod.empty()) {
        state.SkipWithError("the sample world's mod could not be made");
        return;
    }
    // Declared outside the loop so the last check's findings can be counted once timing has ended.
    std::vector<check::Finding> findings;
    for (auto _ : state)
        findings = check::CheckMod(mod);
    addCounters(state, findings);
    std::string text;
    check::ReadWholeFile(mod + "/map/definition.csv", text, 1 << 30);
    state.counters["provinces"] = static_cast<double>(check::SplitLines(text).size() - 1);
}
BENCHMARK(BM_CheckMod)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// Baseline: reading provinces.bmp alone, which every check must do.
void BM_CheckModBaselineReadProvinces(benchmark::State& state)
{
    world = static_cast<int>(state.range(0));
    const std::string& mod = sampleMod();
    if (mod.empty()) {
        state.SkipWithError("the sample world's mod could not be made");
        return;
    }
    // The bitmap object is new in each pass, so allocating and freeing its memory is part of the
    // measured time.
    for (auto _ : state) {
        check::Bmp bmp;
        check::ReadStatus status;
        benchmark::DoNotOptimize(check::ReadBmpFile(mod + "/map/provinces.bmp", bmp, true, 1ull << 30, status));
    }
}
BENCHMARK(BM_CheckModBaselineReadProvinces)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

void BM_DrawErrorMap(benchmark::State& state)
{
    world = static_cast<int>(state.range(0));
    const std::string& mod = sampleMod();
    if (mod.empty()) {
        state.SkipWithError("the sample world's mod could not be made");
        return;
    }
    // Checked once before the loop, so only the drawing is timed.
    const check::ModCheck check = check::CheckModFolder(mod);
    for (auto _ : state)
        benchmark::DoNotOptimize(check::DrawErrorMap(check));
}
BENCHMARK(BM_DrawErrorMap)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

} // namespace
