// The pipeline layer: which maps are stale after an input changes, and the
// export that refuses them.
#include "colourmap/ColourMap.h"
#include "export/Export.h"
#include "inputs/Inputs.h"
#include "pipeline/Pipeline.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"
#include "terrainmap/TerrainMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

namespace {

using namespace vm;
using pipeline::MapSlot;
using pipeline::Pipeline;

// A small world with provinces of a size it holds a few dozen of.
void useSmallWorld(Workspace& ws)
{
    test::UseWorld(ws, test::MakeSmallWorld(320, 192));
    ws.form.setValue("LandMinSize", 6);
    ws.form.setValue("LandMaxSize", 9);
}

// Every generator of a small world, pressed through the pipeline.
void runAll(Workspace& ws, Pipeline& p)
{
    const std::pair<const char*, void (*)(Workspace&)> presses[] = {
        {"ProvSizeMerc_Pressed", ProvSizeMerc_Pressed},
        {"GenerateProvinces_Pressed", GenerateProvinces_Pressed},
        {"ButtonGenerateStates_Pressed", ButtonGenerateStates_Pressed},
        {"HeightMapGenerate_Pressed", HeightMapGenerate_Pressed},
        {"ButtonGenerateColourMapTerrain_Pressed", ButtonGenerateColourMapTerrain_Pressed},
        {"ButtonGenerateRiverMap_Pressed", ButtonGenerateRiverMap_Pressed},
        {"ButtonGenerateTerrain_Pressed", ButtonGenerateTerrain_Pressed},
    };
    for (const auto& [name, press] : presses)
        ASSERT_TRUE(p.run(name, [&, press = press] { press(ws); })) << name;
}

TEST(Pipeline, RegeneratedProvincesMakeWhatCameFromThemStale)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    useSmallWorld(ws);
    Pipeline p(ws);
    runAll(ws, p);
    ASSERT_TRUE(ws.TerrainMapValid && ws.RiverMapValid && ws.StatesValid);
    EXPECT_TRUE(p.staleTabs().empty());

    // Same inputs, new draws: a different province map.
    ASSERT_TRUE(p.run("GenerateProvinces_Pressed", [&] { GenerateProvinces_Pressed(ws); }));
    EXPECT_EQ(p.staleTabs(), (std::vector<int>{5, 9, 10}));
    EXPECT_TRUE(p.stale(MapSlot::States));
    EXPECT_FALSE(p.stale(MapSlot::Height));

    // The export refuses before it writes anything, naming the tabs in order.
    test::ScratchDir dir;
    ws.form.setText("TextBoxExportName", "Stale");
    ws.ModFolder = dir.file("");
    bool pressed = false;
    ui.messages.clear();
    EXPECT_FALSE(p.run("ExportToGame_Pressed", [&] { pressed = true; }));
    EXPECT_FALSE(pressed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Stale Maps");
    EXPECT_NE(ui.messages[0].text.find("Redo these tabs in this order: State Output, River Map and then Terrain Map."),
              std::string::npos)
        << ui.messages[0].text;
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("")));

    // Regenerating the states clears their mark; the others stay until redone.
    ASSERT_TRUE(p.run("ButtonGenerateStates_Pressed", [&] { ButtonGenerateStates_Pressed(ws); }));
    EXPECT_EQ(p.staleTabs(), (std::vector<int>{9, 10}));
    ASSERT_TRUE(p.run("ButtonGenerateRiverMap_Pressed", [&] { ButtonGenerateRiverMap_Pressed(ws); }));
    ASSERT_TRUE(p.run("ButtonGenerateTerrain_Pressed", [&] { ButtonGenerateTerrain_Pressed(ws); }));
    EXPECT_EQ(p.staleTabs(), std::vector<int>{});
}

// A height map rebuilt makes the colour map, rivers and terrain stale through
// it; a press that changes nothing (a save) makes nothing stale.
TEST(Pipeline, StalenessFollowsTheHeightMap)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    useSmallWorld(ws);
    Pipeline p(ws);
    runAll(ws, p);
    const auto states = p.version(MapSlot::States);
    ASSERT_TRUE(p.run("ButtonStateOpenFile_Pressed", [] {}));
    EXPECT_EQ(p.version(MapSlot::States), states);
    EXPECT_TRUE(p.staleTabs().empty());

    ws.form.setValue("SliderMountainHeight", 40);
    ASSERT_TRUE(p.run("HeightMapGenerate_Pressed", [&] { HeightMapGenerate_Pressed(ws); }));
    EXPECT_EQ(p.staleTabs(), (std::vector<int>{8, 9, 10}));
}

// A file a loader rejects (unreadable, empty, a size it does not take)
// changes nothing: the map, its flag and everything made from it stay as
// they were. The same file loaded again makes nothing stale either.
TEST(Pipeline, ARejectedOrIdenticalLoadChangesNothing)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    useSmallWorld(ws);
    Pipeline p(ws);
    test::ScratchDir dir;
    const std::string land = dir.write("land.png", ws.LandMap);
    const std::string terrain = dir.write("terrain.png", ws.TerrainInput);
    ASSERT_TRUE(p.drop(0, {{"land.png", land}}));
    ASSERT_TRUE(p.drop(1, {{"terrain.png", terrain}}));
    runAll(ws, p);
    ASSERT_TRUE(p.staleTabs().empty());
    const cv::Mat before = ws.LandMap.clone();

    const std::string odd = dir.write("odd.png", cv::Mat(190, 300, CV_8UC3, cv::Scalar(0, 255, 0)));
    const std::string wrongSize = dir.write("wrong.png", cv::Mat(128, 128, CV_8UC3, cv::Scalar(0, 255, 0)));
    const std::string empty = dir.file("empty.png");
    std::ofstream(empty).close();
    const struct {
        int tab;
        std::string path;
    } rejected[] = {{0, odd}, {0, empty}, {0, dir.file("missing.png")}, {1, wrongSize}, {2, wrongSize},
                    {3, wrongSize}, {6, wrongSize}, {9, wrongSize}};
    for (const auto& r : rejected) {
        SCOPED_TRACE(r.path);
        p.drop(r.tab, {{std::filesystem::path(r.path).filename().string(), r.path}});
        EXPECT_TRUE(ws.LandMapValid && ws.TerrainInputValid && ws.ProvSizeValid && ws.HeightMapValid &&
                    ws.RiverMapValid);
        EXPECT_EQ(cv::norm(before, ws.LandMap, cv::NORM_INF), 0);
        EXPECT_TRUE(p.staleTabs().empty());
    }
    // The land map as the provinces left it (fitting the game may have cleaned it), and the terrain input.
    const std::string current = dir.write("current.png", ws.LandMap);
    ASSERT_TRUE(p.drop(0, {{"current.png", current}}));
    ASSERT_TRUE(p.drop(1, {{"terrain.png", terrain}}));
    EXPECT_TRUE(p.staleTabs().empty());
}

} // namespace
