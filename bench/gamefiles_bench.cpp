// The indexed bitmap writers at the working size (5632 x 2048), against
// writing the same number of bytes straight to a file.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "gamefiles/GameBitmaps.h"
#include "imaging/Palettes.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample world's biomes painted in terrain map colours: the long runs and
// the mix of colours of a real terrain map.
struct BitmapWorld {
    vm::test::FakeUserInterface ui;
    vm::Workspace ws{ui};
    std::string path = (fs::temp_directory_path() / "vellmark-bench-indexed.bmp").string();

    explicit BitmapWorld(vm::test::BenchWorld which)
    {
        path += vm::test::BenchWorldName(which);
        ws.LandMapValid = vm::test::LoadBenchWorld(ws, which);
        if (!ws.LandMapValid)
            return;
        const cv::Mat input = ws.TerrainInput;
        ws.TerrainMap = cv::Mat(input.size(), CV_8UC3);
        for (int y = 0; y < input.rows; ++y)
            for (int x = 0; x < input.cols; ++x) {
                const cv::Vec3b c = input.at<cv::Vec3b>(y, x);
                const std::size_t i = (c[0] * 7u + c[1] * 3u + c[2]) % vm::TerrainMapPalette.size();
                ws.TerrainMap.at<cv::Vec3b>(y, x) = vm::TerrainMapPalette[i];
            }
        ws.TerrainMapValid = true;
    }
    ~BitmapWorld() { fs::remove(path); }
};

// Arg 0: the sample world; 1: the realistic world.
BitmapWorld& world(const benchmark::State& state)
{
    static BitmapWorld sample(vm::test::BenchWorld::Sample);
    if (state.range(0) == 0)
        return sample;
    static BitmapWorld realistic(vm::test::BenchWorld::Realistic);
    return realistic;
}

void BM_SaveTerrainBmp(benchmark::State& state)
{
    BitmapWorld& w = world(state);
    if (!w.ws.LandMapValid) {
        state.SkipWithError("the sample world could not be read");
        return;
    }
    for (auto _ : state)
        if (!vm::SaveTerrainBmp(w.ws, w.path))
            state.SkipWithError("not written");
}
BENCHMARK(BM_SaveTerrainBmp)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

void BM_SaveBlankRiverMap(benchmark::State& state)
{
    BitmapWorld& w = world(state);
    for (auto _ : state)
        if (!vm::SaveBlankRiverMap(w.ws, w.path))
            state.SkipWithError("not written");
}
BENCHMARK(BM_SaveBlankRiverMap)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// Disk speed: the same number of bytes written in one go.
void BM_WriteSameBytes(benchmark::State& state)
{
    BitmapWorld& w = world(state);
    const std::vector<char> bytes(1078 + static_cast<std::size_t>(w.ws.LandMap.total()), 7);
    for (auto _ : state) {
        std::ofstream out(w.path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}
BENCHMARK(BM_WriteSameBytes)->ArgName("world")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

} // namespace
