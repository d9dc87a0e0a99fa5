// The window and the headless runner run the same handlers in the same order,
// so the same inputs and presses must give byte-identical maps.
#include "GuiTestSupport.h"

#include "cli/Runner.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"

#include <QSlider>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <sstream>

namespace {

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
    window.LandMapLoad_Pressed(QString::fromLocal8Bit(land.c_str()));
    window.TerrainLoad_Pressed(QString::fromLocal8Bit(terrain.c_str()));
    window.ProvSizeMerc_Pressed();
    window.GenerateProvinces_Pressed();
    window.ButtonGenerateStates_Pressed();
    window.HeightMapGenerate_Pressed();
    window.ButtonGenerateColourMapTerrain_Pressed();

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

} // namespace
