// The window and the headless runner run the same handlers in the same order,
// so the same inputs and presses must give byte-identical maps.
#include "GuiTestSupport.h"

#include "cli/Runner.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"

#include "core/Reference.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

namespace {

// The presses the runner makes from the land map to the colour map.
void PressThroughColourMap(MainWindow& window, const std::string& land, const std::string& terrain)
{
    // Paths reach this helper as narrow strings in the local encoding, so they are decoded with
    // fromLocal8Bit before a slot sees them. The presses below keep the runner's order; moving one
    // would compare two different runs.
    window.LandMapLoad_Pressed(QString::fromLocal8Bit(land.c_str()));
    window.TerrainLoad_Pressed(QString::fromLocal8Bit(terrain.c_str()));
    window.ProvSizeMerc_Pressed();
    window.GenerateProvinces_Pressed();
    window.ButtonGenerateStates_Pressed();
    window.HeightMapGenerate_Pressed();
    window.ButtonGenerateColourMapTerrain_Pressed();
}

TEST(WindowRunnerParity, SamePressesGiveTheSameFiles)
{
    vm::test::ScratchDir dir;
    const vm::test::SmallWorld world = vm::test::MakeSmallWorld(256, 128);
    const std::string land = dir.write("land.bmp", world.land);
    const std::string terrain = dir.write("terrain.bmp", world.terrain);

    std::ostringstream out, err;
    // The runner goes first and stops after the colour step, leaving its files under the runner
    // folder. A non-zero status ends the test here with the runner's own error text, before the
    // window does any work.
    const int status = vm::cli::RunCommandLine({"--land", land, "--terrain-input", terrain, "--set",
                                                "SliderStateSize=3", "--until", "colour", "--out",
                                                dir.file("runner")},
                                               out, err);
    ASSERT_EQ(status, 0) << err.str();

    guitest::FakeWindow w;
    MainWindow& window = *w.window;
    // This must hold the same value as the --set argument above and be in place before the
    // presses, because the runner also has its settings before it starts.
    window.findChild<QSlider*>("SliderStateSize")->setValue(3);
    PressThroughColourMap(window, land, terrain);

    vm::Workspace& ws = window.workspace();
    // The saves below are worth comparing only if the chain of presses reached the colour map, so
    // a broken chain ends the test here.
    ASSERT_TRUE(ws.ColourMapValid);
    // This press takes two paths, the province bitmap and then the definition table; the later
    // saves take one each. The window_ prefix keeps these files apart from the runner's.
    w.fake.paths = {dir.file("window_provinces.bmp"), dir.file("window_definition.csv")};
    window.ProvinceSave_Pressed();
    w.fake.paths = {dir.file("window_heightmap.bmp")};
    window.HeightMapSaveToFile_Pressed();
    w.fake.paths = {dir.file("window_world_normal.bmp")};
    window.WorldNormalSave_Pressed();
    w.fake.paths = {dir.file("window_colourmap.bmp")};
    window.ButtonColourMapImageOutputFolder_Pressed();

    const char* pairs[][2] = {
        {"runner/provinces.bmp", "window_provinces.bmp"},
        {"runner/definition.csv", "window_definition.csv"},
        {"runner/heightmap.bmp", "window_heightmap.bmp"},
        {"runner/world_normal.bmp", "window_world_normal.bmp"},
        {"runner/colourmap.bmp", "window_colourmap.bmp"},
    };
    for (const auto& pair : pairs) {
        const std::string a = vm::test::ReadFile(dir.file(pair[0]));
        // Two empty strings would compare equal, so the runner's file must first be shown to hold
        // bytes.
        ASSERT_FALSE(a.empty()) << pair[0];
        // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print both bitmaps into
        // the log when they differ. The file name is enough to find the culprit.
        EXPECT_TRUE(a == vm::test::ReadFile(dir.file(pair[1]))) << pair[0];
    }

    w.fake.paths = {dir.file("window_states")};
    w.fake.answers = {true};
    std::filesystem::create_directory(dir.file("window_states"));
    window.ButtonStateOpenFile_Pressed();
    // With an empty list the loop below would run zero times and the test would pass without
    // comparing a state.
    ASSERT_FALSE(ws.StateList.empty());
    // State files are numbered from one, so k = 1 reads 1-State_1.txt from both folders. These are
    // short texts, and EXPECT_EQ can usefully print the difference.
    for (std::size_t k = 1; k <= ws.StateList.size(); ++k) {
        const std::string name = std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
        EXPECT_EQ(vm::test::ReadFile(dir.file("runner/states/" + name)), vm::test::ReadFile(dir.file("window_states/" + name))) << name;
    }
}

// Every file below a folder, by relative path.
std::map<std::string, std::string> tree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    // Paths are made relative to the root and written with forward slashes, so the trees of two
    // different mod folders share keys such as Parity/map/rivers.bmp on any platform. Folders
    // themselves are skipped, so an empty one leaves no trace in the map.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), root).generic_string()] = vm::test::ReadFile(e.path().string());
    return files;
}

// The whole pipeline, from dropping the land map to the installed mod, pressed
// through the window's slots, against the runner with the same inputs.
TEST(WindowRunnerParity, WholePipelineGivesTheSameMod)
{
    vm::test::ScratchDir dir;
    const vm::test::SmallWorld world = vm::test::MakeSmallWorld(256, 128, 1);
    const std::string land = dir.write("land.bmp", world.land);
    const std::string terrain = dir.write("terrain.bmp", world.terrain);
    // Each side exports into a mod folder of its own; with a shared one the second export would
    // land on the first and the comparison would mean nothing.
    std::filesystem::create_directories(dir.file("runner_mods"));
    std::filesystem::create_directories(dir.file("window_mods"));

    std::ostringstream out, err;
    // Without --until the run goes on past the colour map to the rivers, the terrain and the
    // export.
    const int status = vm::cli::RunCommandLine(
        {"--land", land, "--terrain-input", terrain, "--set", "SliderStateSize=3", "--set", "NumberOfRivers=12",
         "--out", dir.file("runner"), "--export", "Parity", "--mod-dir", dir.file("runner_mods")},
        out, err);
    ASSERT_EQ(status, 0) << err.str();

    guitest::FakeWindow w;
    MainWindow& window = *w.window;
    window.findChild<QSlider*>("SliderStateSize")->setValue(3);
    window.findChild<QSpinBox*>("NumberOfRivers")->setValue(12);
    PressThroughColourMap(window, land, terrain);
    window.ButtonGenerateRiverMap_Pressed();
    window.ButtonGenerateTerrain_Pressed();
    w.fake.paths = {dir.file("window_rivers.bmp")};
    window.ButtonRiverOutputOpenFile_Pressed();
    w.fake.paths = {dir.file("window_terrain.bmp")};
    window.ButtonTerrainMapOpenFile_Pressed();
    window.findChild<QLineEdit*>("TextBoxExportName")->setText("Parity");
    // The folder is set straight on the workspace, the counterpart of the runner's --mod-dir, and
    // has to be there before the export press.
    window.workspace().ModFolder = dir.file("window_mods");
    window.ExportToGame_Pressed();
    ASSERT_EQ(w.fake.titles().back(), "Success!");

    for (const char* name : {"rivers.bmp", "terrain.bmp"}) {
        const std::string a = vm::test::ReadFile(dir.file(std::string("runner/") + name));
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == vm::test::ReadFile(dir.file(std::string("window_") + name))) << name;
    }
    const auto runnerMod = tree(dir.file("runner_mods"));
    const auto windowMod = tree(dir.file("window_mods"));
    // These two lookups make sure the runner really exported a mod, since two empty trees would
    // also match.
    ASSERT_TRUE(runnerMod.count("Parity.mod"));
    ASSERT_TRUE(runnerMod.count("Parity/map/rivers.bmp"));
    // Equal counts, together with finding each runner path in the window's tree, prove that both
    // hold the same set of files. That is why the loop needs to go one way only.
    ASSERT_EQ(runnerMod.size(), windowMod.size());
    for (const auto& [path, bytes] : runnerMod) {
        const auto other = windowMod.find(path);
        // This has to be an ASSERT: the next line dereferences the iterator, which is not allowed
        // at the end of the map.
        ASSERT_NE(other, windowMod.end()) << path;
        EXPECT_TRUE(bytes == other->second) << path;
    }
}

} // namespace

namespace {

// The longest time between two ticks of a timer on the window's thread while
// a press runs on the worker.
class TickWatch {
public:
    explicit TickWatch(const MainWindow& window) : window_(window)
    {
        timer_.setInterval(10);
        // The lambda captures this, which is sound because timer_ is a member: the connection goes
        // when the watch is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            // A gap counts only if the window was busy at both of its ends. With an idle tick at 0
            // ms and busy ones at 500 and 512 ms, the result is 12 ms, not 500.
            if (window_.busy() && wasBusy_)
                longest_ = std::max(longest_, now - last_);
            wasBusy_ = window_.busy();
            last_ = now;
        });
        timer_.start();
    }
    double longestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }
    // Only the maximum is cleared. The last tick and its busy flag stay, as they still describe
    // the latest tick.
    void reset() { longest_ = {}; }

private:
    // Held by reference, so the window must outlive the watch; the test declares the watch after
    // the window, and it is therefore destroyed first.
    const MainWindow& window_;
    QTimer timer_;
    // Starting at false keeps the first tick from being measured against a last_ that has not been
    // set yet.
    bool wasBusy_ = false;
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
};

// Finds the button by object name and emits its released signal, so the test also covers the
// connection from button to slot. ASSERT_NE leaves this helper only; the caller carries on, though
// the test is already marked as failed.
void press(MainWindow& window, const char* button)
{
    auto* b = window.findChild<QAbstractButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    emit b->released();
}

} // namespace

// A modder's day on the shipped sample: the inputs through the Open buttons,
// every step pressed, each long one on the worker while the window's thread
// keeps ticking, and the same mod as the runner's.
TEST(WindowRunnerParity, SampleWorldThroughTheButtonsKeepsTheWindowAlive)
{
    vm::test::ScratchDir dir;
    const std::string land = vm::ReferencePath("Samples/land.png");
    const std::string terrain = vm::ReferencePath("Samples/terrain_input.png");
    std::filesystem::create_directories(dir.file("runner_mods"));
    std::filesystem::create_directories(dir.file("window_mods"));

    std::ostringstream out, err;
    ASSERT_EQ(vm::cli::RunCommandLine({"--land", land, "--terrain-input", terrain, "--export", "Sample", "--mod-dir",
                                       dir.file("runner_mods")},
                                      out, err),
              0)
        << err.str();

    guitest::FakeWindow w;
    MainWindow& window = *w.window;
    TickWatch ticks(window);
    w.fake.paths = {land};
    press(window, "ButtonLandMapOpen");
    w.fake.paths = {terrain};
    press(window, "ButtonTerrainOpen");
    press(window, "ButtonProvSizeMerc");
    for (const char* button : {"ButtonGenerateProvinces", "ButtonGenerateStates", "HeightMapGenerate",
                               "ButtonGenerateColourMapTerrain", "ButtonGenerateRiverMap", "ButtonGenerateTerrain"}) {
        // Adds the button's name to failures inside this pass, including those raised in press.
        SCOPED_TRACE(button);
        // Cleared before each press so that a slow step is blamed on its own button and not on a
        // later one.
        ticks.reset();
        press(window, button);
        // The timer is due every 10 ms, so this lets a tick slip to ten times its interval before
        // the window counts as stalled.
        EXPECT_LE(ticks.longestMs(), 100.0);
    }
    window.findChild<QLineEdit*>("TextBoxExportName")->setText("Sample");
    window.workspace().ModFolder = dir.file("window_mods");
    ticks.reset();
    press(window, "ButtonExportToGame");
    EXPECT_LE(ticks.longestMs(), 100.0);
    ASSERT_EQ(w.fake.titles().back(), "Success!");

    const auto runnerMod = tree(dir.file("runner_mods"));
    const auto windowMod = tree(dir.file("window_mods"));
    ASSERT_TRUE(runnerMod.count("Sample/map/provinces.bmp"));
    ASSERT_EQ(runnerMod.size(), windowMod.size());
    for (const auto& [path, bytes] : runnerMod) {
        const auto other = windowMod.find(path);
        ASSERT_NE(other, windowMod.end()) << path;
        EXPECT_TRUE(bytes == other->second) << path;
    }
}
