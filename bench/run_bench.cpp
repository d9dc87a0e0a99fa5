// The whole run as the runner does it, on both worlds at 5632 x 2048: drop
// the inputs, every step, export the mod with its files written. The runner
// is started as its own process and reports its own peak memory (--timings):
// the child's resource usage would also count this process, which it was
// started from.
#include "support/RealisticWorld.h"
#include "support/ScratchDir.h"
#include "core/Reference.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

using namespace vm;

// The realistic world's inputs as the bitmaps a modder drops.
const test::ScratchDir& inputs()
{
    static test::ScratchDir dir;
    static bool written = false;
    if (!written) {
        const test::RealisticWorldMaps& w = test::RealisticWorld();
        dir.write("land.bmp", w.land);
        dir.write("terrain.bmp", w.terrain);
        dir.write("boundary.bmp", w.boundary);
        written = true;
    }
    return dir;
}

// The realistic world itself: how long it takes to draw and what it holds.
void BM_DrawRealisticWorld(benchmark::State& state)
{
    for (auto _ : state) {
        // Drawn once; the first iteration times the drawing.
        benchmark::DoNotOptimize(test::RealisticWorld().land.data);
    }
    const test::RealisticWorldMaps& w = test::RealisticWorld();
    state.counters["land_share"] = w.landShare;
    state.counters["islands"] = w.islands;
    state.counters["islands_under_100"] = w.smallIslands;
    state.counters["lakes"] = w.lakes;
    state.counters["lakes_under_100"] = w.smallLakes;
    state.counters["regions"] = w.regions;
}
BENCHMARK(BM_DrawRealisticWorld)->Unit(benchmark::kMillisecond)->Iterations(1);

// How the runner gets its huge pages: 0 as built (its own advice on the heap
// and the maps), 1 glibc's setting that advises every block of the heap (what
// the runner once restarted itself to set), 2 none (transparent huge pages
// off for the child, a setting it inherits). Run with
// --benchmark_enable_random_interleaving=true so the variants take turns.
enum class Pages { AsBuilt, GlibcTunable, None };

void BM_WholeRun(benchmark::State& state)
{
#if defined(__unix__)
    const auto world = static_cast<test::BenchWorld>(state.range(0));
    const auto pages = static_cast<Pages>(state.range(1));
    const bool fit = state.range(2) != 0; // fitting the game (the default) or the map as asked
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0)
            environment.emplace_back(*e);
    if (pages == Pages::GlibcTunable)
        environment.emplace_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
#if defined(__linux__)
    if (pages == Pages::None && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        state.SkipWithError("transparent huge pages cannot be turned off here");
        return;
    }
#else
    if (pages != Pages::AsBuilt) {
        state.SkipWithError("Linux only");
        return;
    }
#endif
    test::ScratchDir mod;
    std::vector<std::string> args = {VELLMARK_CLI, "--yes", "--timings", "--export", "Bench", "--mod-dir",
                                     mod.file(""), "--set", fit ? "CheckBoxFitGame=1" : "CheckBoxFitGame=0"};
    if (world == test::BenchWorld::Realistic) {
        const test::ScratchDir& in = inputs();
        args.insert(args.end(), {"--land", in.file("land.bmp"), "--terrain-input", in.file("terrain.bmp"),
                                 "--boundary", in.file("boundary.bmp")});
    } else {
        args.insert(args.end(), {"--terrain-input", ReferencePath("Samples/terrain_input.png")});
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    const std::string report = mod.file("timings.txt");
    posix_spawn_file_actions_addopen(&quiet, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    long peakKb = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("vellmark-cli could not be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the run failed (run vellmark-cli by hand to see why)");
            break;
        }
        std::ifstream timings(report);
        long peakMb = -1;
        for (std::string line; std::getline(timings, line);)
            if (line.rfind("Peak memory: ", 0) == 0)
                peakMb = std::stol(line.substr(13));
        if (peakMb < 0) {
            state.SkipWithError("the runner reported no peak memory");
            break;
        }
        peakKb = std::max(peakKb, peakMb * 1024);
    }
    posix_spawn_file_actions_destroy(&quiet);
#if defined(__linux__)
    if (pages == Pages::None)
        prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
#endif
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
#else
    state.SkipWithError("needs a POSIX system");
#endif
}
// Huge pages compared with the game fitted; fitting compared as built.
BENCHMARK(BM_WholeRun)
    ->ArgNames({"world", "pages", "fit"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();
BENCHMARK(BM_WholeRun)
    ->ArgNames({"world", "pages", "fit"})
    ->ArgsProduct({{0, 1}, {0}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime();

} // namespace
