// Province generator and definitions file at the working resolution.
#include "core/Reference.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "provinces/Definitions.h"
#include "provinces/Provinces.h"
#include "support/FakeUserInterface.h"
#include "support/ProvinceReference.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using namespace vm;

constexpr int kCols = 5632;
constexpr int kRows = 2048;

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t salt)
{
    std::uint32_t h = x * 374761393u + y * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth fractal noise in [0, 1) at the map's size: lattice values resized
// up octave by octave.
cv::Mat fractalNoise(std::uint32_t salt)
{
    cv::Mat sum(kRows, kCols, CV_32F, cv::Scalar(0));
    float amplitude = 1.0f;
    for (int cell = 512, octave = 0; cell >= 8; cell /= 2, ++octave) {
        cv::Mat lattice(kRows / cell + 2, kCols / cell + 2, CV_32F);
        for (int y = 0; y < lattice.rows; ++y)
            for (int x = 0; x < lattice.cols; ++x)
                lattice.at<float>(y, x) = static_cast<float>(hash(x, y, salt * 16 + octave) % 65536) / 65536.0f;
        cv::Mat up;
        cv::resize(lattice, up, cv::Size(lattice.cols * cell, lattice.rows * cell), 0, 0, cv::INTER_CUBIC);
        sum += up(cv::Rect(cell / 2, cell / 2, kCols, kRows)) * amplitude;
        amplitude *= 0.55f;
    }
    return sum;
}

float quantile(const cv::Mat& m, double q)
{
    std::vector<float> v;
    for (int y = 0; y < m.rows; y += 7)
        for (int x = 0; x < m.cols; x += 7)
            v.push_back(m.at<float>(y, x));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(q * v.size()), v.end());
    return v[static_cast<std::size_t>(q * v.size())];
}

struct World {
    cv::Mat land, terrain;
    std::string source;
};

// The sample world when it ships; otherwise a made-up one of about a third
// land with continents, islands, lakes, forests and towns.
const World& world()
{
    static const World w = [] {
        World r;
        const std::string landPath = ReferencePath("Samples/land.png");
        const std::string terrainPath = ReferencePath("Samples/terrain_input.png");
        if (std::filesystem::exists(landPath) && std::filesystem::exists(terrainPath)) {
            r.land = cv::imread(landPath, cv::IMREAD_COLOR);
            r.terrain = cv::imread(terrainPath, cv::IMREAD_COLOR);
            r.source = "sample";
            return r;
        }
        r.source = "synthetic";
        const cv::Mat height = fractalNoise(1);
        const cv::Mat wet = fractalNoise(2);
        const cv::Mat green = fractalNoise(3);
        const float sea = quantile(height, 0.66);
        const float lake = quantile(wet, 0.97);
        const float forest = quantile(green, 0.7);
        r.land = cv::Mat(kRows, kCols, CV_8UC3);
        r.terrain = cv::Mat(kRows, kCols, CV_8UC3);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) {
                cv::Vec3b l = colour::Sea, t = colour::Ocean;
                if (height.at<float>(y, x) >= sea) {
                    l = colour::Land;
                    t = green.at<float>(y, x) >= forest ? colour::Forest : colour::Plains;
                    if (wet.at<float>(y, x) >= lake && height.at<float>(y, x) >= sea + 0.05f) {
                        l = colour::Lake;
                        t = colour::Lakes;
                    }
                }
                r.land.at<cv::Vec3b>(y, x) = l;
                r.terrain.at<cv::Vec3b>(y, x) = t;
            }
        for (int i = 0; i < 600; ++i) {
            const int x = static_cast<int>(hash(i, 7, 99) % (kCols - 4));
            const int y = static_cast<int>(hash(i, 11, 99) % (kRows - 4));
            if (r.land.at<cv::Vec3b>(y, x) == colour::Land)
                cv::rectangle(r.terrain, cv::Rect(x, y, 4, 4), cv::Scalar(colour::Urban), cv::FILLED);
        }
        return r;
    }();
    return w;
}

void setUp(Workspace& ws)
{
    const World& w = world();
    ws.LandMap = w.land.clone();
    ws.LandMapValid = true;
    ws.TerrainInput = w.terrain.clone();
    ws.TerrainInputValid = true;
    ProvSizeMerc_Pressed(ws); // default sizes
}

void addCounters(benchmark::State& state, const Workspace& ws)
{
    state.counters["land"] = static_cast<double>(ws.LandProvinces.size());
    state.counters["sea"] = static_cast<double>(ws.SeaProvinces.size());
    state.counters["lakes"] = static_cast<double>(ws.LakeProvinces.size());
}

void BM_GenerateProvinces_Pressed(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        test::FakeUserInterface ui;
        Workspace ws(ui);
        setUp(ws);
        state.ResumeTiming();
        GenerateProvinces_Pressed(ws);
        state.PauseTiming();
        addCounters(state, ws);
        state.SetLabel(world().source);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateProvinces_Pressed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// The plain step-by-step generator, the baseline of the one above.
void BM_ReferenceGenerate(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        test::FakeUserInterface ui;
        Workspace ws(ui);
        setUp(ws);
        state.ResumeTiming();
        test::ReferenceGenerateAll(ws);
        state.PauseTiming();
        addCounters(state, ws);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReferenceGenerate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

Workspace& generated()
{
    static test::FakeUserInterface ui;
    static Workspace ws(ui);
    static bool done = false;
    if (!done) {
        setUp(ws);
        GenerateProvinces_Pressed(ws);
        done = true;
    }
    return ws;
}

std::string definitionsPath()
{
    return (std::filesystem::temp_directory_path() / "vellmark_bench_definition.csv").string();
}

void BM_ExportDefinitions(benchmark::State& state)
{
    Workspace& ws = generated();
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportDefinitions(ws, definitionsPath()));
    addCounters(state, ws);
}
BENCHMARK(BM_ExportDefinitions)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_ImportDefinitions(benchmark::State& state)
{
    Workspace& ws = generated();
    ExportDefinitions(ws, definitionsPath());
    for (auto _ : state) {
        test::FakeUserInterface ui;
        Workspace back(ui);
        benchmark::DoNotOptimize(ImportDefinitions(back, definitionsPath()));
    }
    addCounters(state, ws);
}
BENCHMARK(BM_ImportDefinitions)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

} // namespace
