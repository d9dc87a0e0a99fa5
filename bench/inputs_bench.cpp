// Land map loading costs at the working size, 5632 x 2048, on the sample world
// (arg 0) and the realistic world (arg 1).
// Run from the build folder (the Reference folder is found there).
#include "core/Random.h"
#include "core/Reference.h"
#include "core/Workspace.h"
#include "imaging/ColourCheck.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "landmap/IslandCheck.h"
#include "landmap/LandMap.h"
#include "support/FakeUserInterface.h"
#include "support/ImagingReference.h"
#include "support/RealisticWorld.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>

namespace {

int world = 0; // the world of the running benchmark, set by HaveSample

const cv::Mat& SampleLand()
{
    if (world == 1)
        return vm::test::RealisticWorld().land;
    static const cv::Mat land = cv::imread(vm::ReferencePath("Samples/land.png"), cv::IMREAD_COLOR);
    return land;
}

bool HaveSample(benchmark::State& state)
{
    world = static_cast<int>(state.range(0));
    if (SampleLand().cols == 5632 && SampleLand().rows == 2048)
        return true;
    state.SkipWithError("Reference/Samples/land.png (5632 x 2048) not found; run from the build folder");
    return false;
}

// The sample with 1% of its pixels set to random off-palette colours.
const cv::Mat& StrayLand()
{
    static cv::Mat strays[2];
    cv::Mat& stray = strays[world];
    if (stray.empty()) {
        stray = SampleLand().clone();
        vm::RandomSource random;
        const long total = static_cast<long>(stray.rows) * stray.cols;
        for (long i = 0; i < total / 100; ++i) {
            const long at = (static_cast<long>(random.next()) * 32768 + random.next()) % total;
            const cv::Vec3b c(static_cast<uchar>(random.next()), static_cast<uchar>(random.next()),
                              static_cast<uchar>(random.next()));
            stray.at<cv::Vec3b>(static_cast<int>(at / stray.cols), static_cast<int>(at % stray.cols)) = c;
        }
    }
    return stray;
}

// Baseline: one plain pass reading every pixel once.
void BM_OnePass(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    const cv::Mat& map = SampleLand();
    for (auto _ : state) {
        long land = 0;
        for (int y = 0; y < map.rows; ++y) {
            const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
            for (int x = 0; x < map.cols; ++x)
                land += row[x] == vm::colour::Land;
        }
        benchmark::DoNotOptimize(land);
    }
}
BENCHMARK(BM_OnePass)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CheckColour_Clean(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    for (auto _ : state) {
        cv::Point first(0, 0);
        benchmark::DoNotOptimize(vm::CheckColour(SampleLand(), vm::LandPalette, first));
    }
}
BENCHMARK(BM_CheckColour_Clean)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CheckColour_OnePercentStray(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    for (auto _ : state) {
        cv::Point first(0, 0);
        benchmark::DoNotOptimize(vm::CheckColour(StrayLand(), vm::LandPalette, first));
    }
}
BENCHMARK(BM_CheckColour_OnePercentStray)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CorrectColour_OnePercentStray(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    cv::Mat work;
    for (auto _ : state) {
        state.PauseTiming();
        StrayLand().copyTo(work);
        state.ResumeTiming();
        vm::CorrectColour(work, vm::LandPalette);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CorrectColour_OnePercentStray)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IslandCheck(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(vm::FindSmallRegions(SampleLand(), 8));
}
BENCHMARK(BM_IslandCheck)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A map speckled with one-pixel areas: the stray map after correction.
void BM_IslandCheck_Speckled(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    cv::Mat corrected = StrayLand().clone();
    vm::CorrectColour(corrected, vm::LandPalette);
    for (auto _ : state)
        benchmark::DoNotOptimize(vm::FindSmallRegions(corrected, 8));
}
BENCHMARK(BM_IslandCheck_Speckled)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ringing every small area of the speckled map (tens of thousands).
void BM_CircleRegions_Speckled(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    cv::Mat corrected = StrayLand().clone();
    vm::CorrectColour(corrected, vm::LandPalette);
    const std::vector<cv::Point> centres = vm::FindSmallRegions(corrected, 8);
    state.counters["rings"] = static_cast<double>(centres.size());
    cv::Mat work;
    for (auto _ : state) {
        state.PauseTiming();
        corrected.copyTo(work);
        state.ResumeTiming();
        vm::CircleRegions(work, centres);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CircleRegions_Speckled)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The check as a fill of every area on a copy, for comparison; it must find
// exactly the same areas.
std::vector<cv::Point> SmallRegionsByFilling(const cv::Mat& map, int maxSize)
{
    cv::Mat copy = map.clone();
    std::vector<cv::Point> found;
    const cv::Vec3b black(0, 0, 0);
    for (int y = 0; y < copy.rows; ++y)
        for (int x = 0; x < copy.cols; ++x) {
            const cv::Vec3b c = copy.at<cv::Vec3b>(y, x);
            if (c != black && vm::FloodFill(copy, cv::Point(x, y), c, black) <= maxSize)
                found.emplace_back(x, y);
        }
    return found;
}

void BM_IslandCheckByFilling(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    if (SmallRegionsByFilling(SampleLand(), 8) != vm::FindSmallRegions(SampleLand(), 8)) {
        state.SkipWithError("the island check and the fill disagree");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SmallRegionsByFilling(SampleLand(), 8));
}
BENCHMARK(BM_IslandCheckByFilling)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole drop on the Land Input tab from a 24-bit bitmap with 1% stray
// pixels: read, size rules, check and correction, island check.
void BM_LandMapLoad_Bitmap(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    const std::string path = (std::filesystem::temp_directory_path() / "vellmark-bench-land.bmp").string();
    cv::imwrite(path, StrayLand());
    vm::test::FakeUserInterface ui;
    for (auto _ : state) {
        vm::Workspace ws(ui);
        ws.form.setChecked("checkBoxSmallIsland", true);
        vm::LandMapLoad_Pressed(ws, path);
        benchmark::DoNotOptimize(ws.LandMap.data);
        ui.messages.clear();
        ui.progress.clear();
        ui.shown.clear();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LandMapLoad_Bitmap)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The shore distance of the water provinces (water mask, no cap) and the
// height map's land distance (cap 180), against the plain breadth-first form.
template <bool Fast>
void BM_ContourFromMask(benchmark::State& state)
{
    if (!HaveSample(state))
        return;
    const bool water = state.range(1) == 0;
    const cv::Mat mask = water ? vm::MaskFromColour(SampleLand(), {vm::colour::Sea, vm::colour::Lake})
                               : vm::MaskFromColour(SampleLand(), {vm::colour::Land});
    const int cap = water ? 65535 : 180;
    for (auto _ : state) {
        const cv::Mat d = Fast ? vm::ContourFromMask(mask, cap) : vm::test::ReferenceContourFromMask(mask, cap);
        benchmark::DoNotOptimize(d.data);
    }
}
BENCHMARK_TEMPLATE(BM_ContourFromMask, true)
    ->ArgNames({"world", "land"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK_TEMPLATE(BM_ContourFromMask, false)
    ->ArgNames({"world", "land"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace
