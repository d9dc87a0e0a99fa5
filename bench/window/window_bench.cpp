// One step through the window's path (the slot, the worker thread, the
// pictures made for the display and put up on the window's thread) against
// the runner's (the pipeline on the calling thread, a console user), in the
// same run, on the sample world at 5632 x 2048.
#include "app/MainWindow.h"
#include "cli/ConsoleUserInterface.h"
#include "core/Reference.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "pipeline/Pipeline.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

namespace {

using namespace vm;

void BM_StepThroughRunner(benchmark::State& state)
{
    const bool height = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::ostringstream err;
        cli::ConsoleUserInterface ui(err, false);
        Workspace ws(ui);
        pipeline::Pipeline p(ws);
        p.drop(0, {{"land.png", ReferencePath("Samples/land.png")}});
        p.drop(1, {{"terrain_input.png", ReferencePath("Samples/terrain_input.png")}});
        p.run("ProvSizeMerc_Pressed", [&] { ProvSizeMerc_Pressed(ws); });
        state.ResumeTiming();
        if (height)
            p.run("HeightMapGenerate_Pressed", [&] { HeightMapGenerate_Pressed(ws); });
        else
            p.run("GenerateProvinces_Pressed", [&] { GenerateProvinces_Pressed(ws); });
    }
}
BENCHMARK(BM_StepThroughRunner)->ArgName("height")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

void BM_StepThroughWindow(benchmark::State& state)
{
    const bool height = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>();
        window->LandMapLoad_Pressed(QString::fromStdString(ReferencePath("Samples/land.png")));
        window->TerrainLoad_Pressed(QString::fromStdString(ReferencePath("Samples/terrain_input.png")));
        window->ProvSizeMerc_Pressed();
        QApplication::processEvents();
        state.ResumeTiming();
        if (height)
            window->HeightMapGenerate_Pressed();
        else
            window->GenerateProvinces_Pressed();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StepThroughWindow)->ArgName("height")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
