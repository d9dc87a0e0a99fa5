// One step through the window's path (the slot, the worker thread, the
// pictures made for the display and put up on the window's thread) against
// the runner's (the pipeline on the calling thread, a console user), in the
// same run, on the sample world at 5632 x 2048.
#include "app/CountriesView.h"
#include "app/MainWindow.h"
#include "cli/ConsoleUserInterface.h"
#include "core/Reference.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "pipeline/Pipeline.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"

#include <QApplication>
#include <QCheckBox>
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

// One edit made on the Export to Game tab's countries, on the sample world
// with countries, as the window's thread answers it: the edit checked and
// applied on the kept world (a copy kept for undo), the list and readout
// updated; the political map is drawn beside it and put up when ready.
// arg 0: a state given to another country; 1: the selection shown (a click);
// 2: as 0, waiting until the new picture is on the display.
void BM_CountriesEdit(benchmark::State& state)
{
    // A console user: no message box waits for an answer.
    static std::ostringstream err;
    static cli::ConsoleUserInterface ui(err, false);
    static std::unique_ptr<MainWindow> window;
    if (!window) {
        window = std::make_unique<MainWindow>(nullptr, &ui);
        window->LandMapLoad_Pressed(QString::fromStdString(ReferencePath("Samples/land.png")));
        window->TerrainLoad_Pressed(QString::fromStdString(ReferencePath("Samples/terrain_input.png")));
        window->ProvSizeMerc_Pressed();
        window->GenerateProvinces_Pressed();
        window->ButtonGenerateStates_Pressed();
        window->findChild<QCheckBox*>(QStringLiteral("CheckBoxCountries"))->setChecked(true);
        window->ShowCountries_Pressed();
        QApplication::processEvents();
    }
    app::CountriesView& view = window->countriesView();
    const gamemap::GameMap& gm = view.session().world();
    // The last state of the first country with two, given to another.
    int from = -1;
    for (std::size_t k = 0; k < gm.countries.size() && from < 0; ++k)
        if (gm.countries[k].states.size() >= 2)
            from = static_cast<int>(k);
    if (!view.showing() || gm.countries.size() < 2 || from < 0) {
        state.SkipWithError("the sample world has no countries");
        return;
    }
    const int to = from == 0 ? 1 : 0;
    const int province = gm.model.states[gm.countries[from].states.back()].front();
    const cv::Point p = gm.model.prov[province].anchor[0];
    for (auto _ : state) {
        if (state.range(0) == 2) {
            state.PauseTiming();
            view.pick(QPoint(p.x, p.y), Qt::NoModifier);
            view.selectCountry(to);
            state.ResumeTiming();
            benchmark::DoNotOptimize(view.giveToCountry());
            view.waitForPicture();
            state.PauseTiming();
            window->undoEdit();
            view.waitForPicture();
            state.ResumeTiming();
        } else if (state.range(0) == 0) {
            state.PauseTiming();
            view.pick(QPoint(p.x, p.y), Qt::NoModifier);
            view.selectCountry(to);
            state.ResumeTiming();
            benchmark::DoNotOptimize(view.giveToCountry());
            state.PauseTiming();
            view.waitForPicture();
            window->undoEdit();
            state.ResumeTiming();
        } else {
            view.pick(QPoint(p.x, p.y), Qt::NoModifier);
        }
    }
    state.counters["countries"] = static_cast<double>(gm.countries.size());
}
BENCHMARK(BM_CountriesEdit)->ArgName("select")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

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
