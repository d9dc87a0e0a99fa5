// The window and the headless runner run the same handlers in the same order,
// so the same inputs and presses must give byte-identical maps.
#include "GuiTestSupport.h"

#include "cli/Runner.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"

#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <map>
#include <sstream>

namespace {

// The presses the runner makes from the land map to the colour map.
void PressThroughColourMap(MainWindow& window, const std::string& land, const std::string& terrain)
{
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
    const int status = vm::cli::RunCommandLine({"--land", land, "--terrain-input", terrain, "--set",
                                                "SliderStateSize=3", "--until", "colour", "--out",
                                                dir.file("runner")},
                                               out, err);
    ASSERT_EQ(status, 0) << err.str();

    guitest::FakeWindow w;
    MainWindow& window = *w.window;
    window.findChild<QSlider*>("SliderStateSize")->setValue(3);
    PressThroughColourMap(window, land, terrain);

    vm::Workspace& ws = window.workspace();
    ASSERT_TRUE(ws.ColourMapValid);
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
        ASSERT_FALSE(a.empty()) << pair[0];
        EXPECT_TRUE(a == vm::test::ReadFile(dir.file(pair[1]))) << pair[0];
    }

    w.fake.paths = {dir.file("window_states")};
    w.fake.answers = {true};
    std::filesystem::create_directory(dir.file("window_states"));
    window.ButtonStateOpenFile_Pressed();
    ASSERT_FALSE(ws.StateList.empty());
    for (std::size_t k = 1; k <= ws.StateList.size(); ++k) {
        const std::string name = std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
        EXPECT_EQ(vm::test::ReadFile(dir.file("runner/states/" + name)), vm::test::ReadFile(dir.file("window_states/" + name))) << name;
    }
}

// Every file below a folder, by relative path.
std::map<std::string, std::string> tree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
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
    std::filesystem::create_directories(dir.file("runner_mods"));
    std::filesystem::create_directories(dir.file("window_mods"));

    std::ostringstream out, err;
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
    ASSERT_TRUE(runnerMod.count("Parity.mod"));
    ASSERT_TRUE(runnerMod.count("Parity/map/rivers.bmp"));
    ASSERT_EQ(runnerMod.size(), windowMod.size());
    for (const auto& [path, bytes] : runnerMod) {
        const auto other = windowMod.find(path);
        ASSERT_NE(other, windowMod.end()) << path;
        EXPECT_TRUE(bytes == other->second) << path;
    }
}

} // namespace
