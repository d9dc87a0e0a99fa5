/*
 * Exercises the height map handlers: each handler test builds a Workspace over a
 * FakeUserInterface, sets maps, valid flags and form values, calls a handler, then reads the
 * results from the workspace and the recorded messages, dialogs and displays. HeightMapSource
 * holds the heights as generated or loaded, HeightMap is scaled from it with sea level at 89 and
 * land optionally lifted to at least 97, and NormalMap has half the size of HeightMap. Random
 * draws come from the workspace, so the next Draw shows how many numbers a handler has used. The
 * row band helpers and CombineHeightLayers are tested directly.
 */
#include "core/Handlers.h"
#include "imaging/Palettes.h"
#include "relief/Relief.h"
#include "relief/RowBands.h"
#include "support/FakeUserInterface.h"
#include "support/ReliefReference.h"
#include "support/SmallWorld.h"
#include "support/MatCompare.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace vm {
namespace {

using test::S;
using test::SameMat;

using test::FakeUserInterface;

// Files stay in one folder below the system temp directory and are not removed here, so a later
// run finds and overwrites them; a name meant to be missing must not be written by another test.
std::string TempPath(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / "vellmark_heightmap_test";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A map that has pixels but no valid flag counts as absent, so map and flag are set together. The
// assignments copy matrix headers only: the workspace shares its pixels with the caller's
// matrices.
void UseMaps(Workspace& ws, const cv::Mat& land, const cv::Mat& terrain)
{
    ws.LandMap = land;
    ws.LandMapValid = true;
    ws.TerrainInput = terrain;
    ws.TerrainInputValid = true;
}

TEST(RowBands, CoverEveryRowOnceAndPassFailuresOn)
{
    for (int rows : {0, 1, 31, 32, 33, 1000}) {
        for (int band : {1, 32, 5000}) {
            // One counter per row: a missed row would stay 0 and a row in two bands would reach 2,
            // so the number of ones equals rows only when the bands neither leave gaps nor
            // overlap.
            std::vector<int> seen(rows, 0);
            ForRowBands(rows, band, [&](int y0, int y1) {
                EXPECT_LE(y1 - y0, band);
                for (int y = y0; y < y1; ++y)
                    ++seen[y];
            });
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), rows) << rows << " " << band;
        }
    }
    std::vector<int> owner(500, -1);
    ForRowBandsPerWorker(500, 7, [&](int y0, int y1, int worker) {
        EXPECT_GE(worker, 0);
        EXPECT_LT(worker, WorkerCount());
        for (int y = y0; y < y1; ++y)
            owner[y] = worker;
    });
    EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);
    // The throw depends on a band starting at row 50, which bands of 10 rows counted from 0 give.
    // The exception has to reach the caller of ForRowBands instead of being lost in a worker.
    EXPECT_THROW(ForRowBands(100, 10, [](int y0, int) {
                     if (y0 == 50)
                         throw std::runtime_error("band failed");
                 }),
                 std::runtime_error);
}

TEST(HeightMapGenerate, RefusesWithoutLandOrTerrainOrWithTerrainOfAnotherSize)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    HeightMapGenerate_Pressed(ws);
    ASSERT_EQ(ui.titles(), std::vector<std::string>{"Land Map Error"});

    ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Land));
    ws.LandMapValid = true;
    HeightMapGenerate_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Terrain Map Error");
    EXPECT_EQ(ui.messages.back().text, "Terrain map required. Go to the Terrain Input tab and load a valid file: the terrain input map is "
         "missing (press Generate Plains World or Open Terrain Input Map there).");

    ws.TerrainInput = cv::Mat(64, 128, CV_8UC3, S(colour::Plains));
    ws.TerrainInputValid = true;
    HeightMapGenerate_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Terrain Map Error");
    EXPECT_FALSE(ws.HeightMapValid);
    EXPECT_TRUE(ui.shown.empty());
    // A fresh random sequence starts with 41, so getting it here proves that the refused presses
    // used up no numbers.
    EXPECT_EQ(ws.Draw(), 41); // nothing drawn
}

TEST(HeightMapGenerate, NoLandGivesFlatSea)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    UseMaps(ws, cv::Mat(64, 64, CV_8UC3, S(colour::Sea)), cv::Mat(64, 64, CV_8UC3, S(colour::Ocean)));
    HeightMapGenerate_Pressed(ws);
    ASSERT_TRUE(ws.HeightMapValid);
    // Sea has height 89 before the layers are combined, and CombineHeightLayers adds 1, giving 90.
    // InputSeaLevel is set to the same 90, so scaling takes this value back to 89.
    EXPECT_EQ(cv::countNonZero(ws.HeightMapSource != 90), 0);
    EXPECT_EQ(ws.form.value("OutputMaxHeight"), 100); // 0 raised by the spin box
    EXPECT_EQ(ws.form.value("InputSeaLevel"), 90);
    EXPECT_EQ(cv::countNonZero(ws.HeightMap != 89), 0);
    EXPECT_EQ(ws.NormalMap.size(), cv::Size(32, 32));
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().display, Display::HeightMap);
    EXPECT_TRUE(ui.shown.back().valid);
    // Two seeding draws and the first-use draw between them.
    EXPECT_EQ(ws.Draw(), 26500);
}

TEST(HeightMapGenerate, NoWaterGivesFlatLandWhateverTheSliders)
{
    for (int rough : {0, 100}) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("SliderPlainsRough", rough);
        ws.form.setValue("SliderPlainsNoise", 100 - rough);
        UseMaps(ws, cv::Mat(64, 64, CV_8UC3, S(colour::Land)), cv::Mat(64, 64, CV_8UC3, S(colour::Plains)));
        HeightMapGenerate_Pressed(ws);
        ASSERT_TRUE(ws.HeightMapValid);
        EXPECT_EQ(cv::countNonZero(ws.HeightMapSource != 98), 0); // 97 + 1
        // A flat map scales to 89, then the coast alignment lifts land to 97.
        EXPECT_EQ(cv::countNonZero(ws.HeightMap != 97), 0);
    }
}

TEST(HeightMapGenerate, MountainsAtTheCoastRaiseTheSeaOnlyInTheSource)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    cv::Mat land(64, 64, CV_8UC3, S(colour::Sea));
    land(cv::Rect(0, 0, 32, 64)).setTo(S(colour::Land));
    cv::Mat terrain(64, 64, CV_8UC3, S(colour::Ocean));
    terrain(cv::Rect(0, 0, 32, 64)).setTo(S(colour::Plains));
    // Columns 0 to 9 are plains, 10 to 31 mountains and 32 to 63 ocean, so the mountains touch the
    // coast.
    terrain(cv::Rect(10, 0, 22, 64)).setTo(S(colour::Mountain));
    UseMaps(ws, land, terrain);
    HeightMapGenerate_Pressed(ws);
    ASSERT_TRUE(ws.HeightMapValid);
    // The blurred mountain zone spreads into the sea next to the coast.
    EXPECT_GT(ws.HeightMapSource.at<uchar>(32, 33), 90);
    EXPECT_EQ(ws.HeightMapSource.at<uchar>(32, 63), 90);
    // Coast alignment cuts the raised sea back to at most 89 and keeps land at 97 or more, so the
    // two ranges stay apart in the final map.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x < 32)
                ASSERT_GE(ws.HeightMap.at<uchar>(y, x), 97);
            else
                ASSERT_LE(ws.HeightMap.at<uchar>(y, x), 89);
        }
    }
}

TEST(CombineHeightLayers, CompressesTheMountainLayerOnlyWhenItOverflows)
{
    // landTop and mountainMax are the tops of the two layers, and their sum decides: up to 255 it
    // becomes OutputMaxHeight, though not below 100; above that the mountains are scaled by (255 -
    // landTop) / mountainMax. For 200 and 100 the factor is 0.55, so a mountain of 50 becomes
    // 27.5.
    struct Case {
        int landTop;
        double mountainMax;
        int expectedMaxHeight;
        double expectedMountainMax; // after compression
    };
    const Case cases[] = {
        {200, 100.0, 255, 55.0},  // 300 > 255: mountains squeezed into 255 - 200
        {150, 105.0, 255, 105.0}, // exactly 255: no compression
        {100, 50.0, 150, 50.0},
        {0, 40.0, 100, 40.0}, // 40 raised to the spin box's 100
    };
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        // Land top, mountain top and half the mountain top sit in different pixels over a base of
        // 89, so they can be checked separately. In the first case the mountain top gives 89 + 55
        // + 1 = 145.
        cv::Mat base(2, 3, CV_64FC1, cv::Scalar(89.0));
        base.at<double>(0, 0) = c.landTop + 0.25;
        cv::Mat mountain(2, 3, CV_64FC1, cv::Scalar(0.0));
        mountain.at<double>(1, 2) = c.mountainMax;
        mountain.at<double>(1, 1) = c.mountainMax / 2;
        const cv::Mat source =
            CombineHeightLayers(ws, base, mountain, c.landTop, static_cast<int>(c.mountainMax));
        EXPECT_EQ(ws.form.value("OutputMaxHeight"), c.expectedMaxHeight) << c.landTop;
        EXPECT_EQ(source.type(), CV_8UC1);
        EXPECT_EQ(source.at<uchar>(0, 1), 90);
        EXPECT_EQ(source.at<uchar>(1, 2), cv::saturate_cast<uchar>(89 + c.expectedMountainMax + 1)) << c.landTop;
        EXPECT_EQ(source.at<uchar>(1, 1), cv::saturate_cast<uchar>(89 + c.expectedMountainMax / 2 + 1)) << c.landTop;
        EXPECT_EQ(source.at<uchar>(0, 0), cv::saturate_cast<uchar>(c.landTop + 1.25));
    }
    // Where high land meets compressed high mountains the sum saturates.
    FakeUserInterface ui;
    Workspace ws(ui);
    // The tops 230 and 120 leave 25 for the mountains, so the second pixel is 230 + 25 + 1 = 256
    // and is stored as 255.
    cv::Mat base(1, 2, CV_64FC1, cv::Scalar(230.0));
    cv::Mat mountain = (cv::Mat_<double>(1, 2) << 0.0, 120.0);
    const cv::Mat source = CombineHeightLayers(ws, base, mountain, 230, 120);
    EXPECT_EQ(source.at<uchar>(0, 0), 231);
    EXPECT_EQ(source.at<uchar>(0, 1), 255);
}

TEST(HeightMapScale, SeaLevelMaximumAndCoastAlignment)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    cv::Mat land(1, 6, CV_8UC3, S(colour::Land));
    land.at<cv::Vec3b>(0, 4) = colour::Sea;
    land.at<cv::Vec3b>(0, 5) = colour::Lake;
    ws.LandMap = land;
    ws.LandMapValid = true;
    // Columns 0 to 3 lie on land, column 4 on sea and column 5 on lake. The first value lies below
    // the input sea level of 20.
    ws.HeightMapSource = (cv::Mat_<uchar>(1, 6) << 0, 20, 21, 220, 120, 220);
    ws.HeightMapValid = true;
    ws.form.setValue("InputSeaLevel", 20);
    ws.form.setValue("OutputMaxHeight", 189);
    ws.form.setChecked("LandMapCoastAlign", false);
    HeightMapScaleUpdate_Pressed(ws);
    // 20..220 onto 89..189: half a step per unit.
    const cv::Mat unaligned = (cv::Mat_<uchar>(1, 6) << 89, 89, 90, 189, 139, 189);
    // With 0.5 per unit, 120 becomes 89 + 50 = 139 and 21 becomes 89.5, rounded to 90. The input 0
    // would fall to 79 and is held at 89.
    EXPECT_TRUE(SameMat(ws.HeightMap, unaligned)) << ws.HeightMap;

    ws.form.setChecked("LandMapCoastAlign", true);
    HeightMapScaleUpdate_Pressed(ws);
    HeightMapScaleUpdate_Pressed(ws); // repeated updates never compound
    // Land below 97 is lifted to 97 while 189 stays; sea and lake, 139 and 189 before, both drop
    // to 89.
    const cv::Mat aligned = (cv::Mat_<uchar>(1, 6) << 97, 97, 97, 189, 89, 89);
    EXPECT_TRUE(SameMat(ws.HeightMap, aligned)) << ws.HeightMap;
    // Halving 6 columns by 1 row in whole numbers leaves 3 columns and no rows, so a map one row
    // high gives an empty normal map.
    EXPECT_EQ(ws.NormalMap.size(), cv::Size(3, 0));
    EXPECT_EQ(ws.HeightMapSource.at<uchar>(0, 0), 0);
}

TEST(HeightMapScale, AlignmentRefusesALandMapOfAnotherSize)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Land));
    ws.LandMapValid = true;
    ws.HeightMapSource = cv::Mat(128, 64, CV_8UC1, cv::Scalar(100));
    ws.HeightMap = cv::Mat(128, 64, CV_8UC1, cv::Scalar(7));
    ws.HeightMapValid = true;
    HeightMapScaleUpdate_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Height Map Error");
    EXPECT_EQ(ws.HeightMap.at<uchar>(0, 0), 7);

    ws.form.setChecked("LandMapCoastAlign", false);
    // Without alignment the size of the land map no longer matters. A source of one single value
    // has no range to stretch and comes out at 89.
    HeightMapUpdate(ws);
    EXPECT_EQ(ws.HeightMap.at<uchar>(0, 0), 89);
}

TEST(HeightMapIndicator, PaintsTheSeaBlueOnTheDisplayOnly)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    ws.HeightMap = (cv::Mat_<uchar>(1, 3) << 88, 89, 90);
    HeightMapIndicator(ws);
    EXPECT_FALSE(ui.shown.back().valid);

    ws.HeightMapValid = true;
    HeightMapIndicator(ws);
    const cv::Mat shown = ui.shown.back().map;
    ASSERT_EQ(shown.type(), CV_8UC3);
    // OpenCV orders channels blue, green, red, so (255, 0, 0) is blue. Heights up to and including
    // 89 count as sea; 90 stays grey.
    EXPECT_EQ(shown.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(shown.at<cv::Vec3b>(0, 1), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(shown.at<cv::Vec3b>(0, 2), cv::Vec3b(90, 90, 90));
    EXPECT_EQ(ws.HeightMap.at<uchar>(0, 0), 88);

    ws.form.setChecked("SeaLevelIndicator", false);
    HeightMapIndicator(ws);
    EXPECT_TRUE(SameMat(ui.shown.back().map, ws.HeightMap));
}

TEST(HeightMapLoad, LoadsGreyScalesAndRebuildsTheNormalMap)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    // The land map is tested before the file is looked for: the only message is about the land
    // map, with no loading error.
    HeightMapLoad_Pressed(ws, "whatever.png");
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Land Map Error"});
    EXPECT_FALSE(ui.shown.back().valid);

    ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Land));
    ws.LandMapValid = true;
    ws.form.setChecked("LandMapCoastAlign", false);
    cv::Mat image(64, 64, CV_8UC3, cv::Scalar(30, 30, 30));
    image(cv::Rect(0, 0, 64, 32)).setTo(cv::Scalar(200, 200, 200));
    const std::string path = TempPath("grey.png");
    ASSERT_TRUE(cv::imwrite(path, image));
    HeightMapLoad_Pressed(ws, path);
    ASSERT_TRUE(ws.HeightMapValid);
    EXPECT_EQ(ws.HeightMapSource.type(), CV_8UC1);
    EXPECT_EQ(ws.HeightMapSource.at<uchar>(0, 0), 200); // grey loads unchanged
    // The file's own range is stretched: its darkest grey, 30, goes to 89 and its brightest, 200,
    // to 255. Taking the input sea level of 10 as the lower end would have put 30 at about 106.
    EXPECT_EQ(ws.HeightMap.at<uchar>(0, 0), 255);
    EXPECT_EQ(ws.HeightMap.at<uchar>(63, 0), 89);
    EXPECT_EQ(ws.NormalMap.size(), cv::Size(32, 32));
    EXPECT_EQ(ws.GlobalPath, path.substr(0, path.rfind('/') + 1));
    EXPECT_EQ(ws.form.value("InputSeaLevel"), 10); // the spin boxes are not touched
}

TEST(HeightMapLoad, RejectsUnreadableAndWrongSizeFilesAndAsksWhenNoPath)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Land));
    ws.LandMapValid = true;
    ws.HeightMap = cv::Mat(64, 64, CV_8UC1, cv::Scalar(100));
    ws.HeightMapValid = true;

    // No path is queued in ui.paths, so the dialog yields none; the handler then leaves the valid
    // flag as it was.
    HeightMapLoad_Pressed(ws); // the dialog is cancelled
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, "Open Height Map");
    EXPECT_EQ(ui.dialogs[0].filter, kAnyImageFilter);
    EXPECT_EQ(ui.dialogs[0].dir, "C://");
    EXPECT_TRUE(ws.HeightMapValid);

    const std::string missing = TempPath("no_such_file.png");
    HeightMapLoad_Pressed(ws, missing);
    EXPECT_TRUE(ws.HeightMapValid); // a rejected file keeps the height map
    EXPECT_EQ(ui.messages.back().title, "Loading Error");
    EXPECT_EQ(ui.messages.back().text, "No image file could be found at:\n" + missing);
    EXPECT_EQ(ws.GlobalPath, missing.substr(0, missing.rfind('/') + 1));

    const std::string wide = TempPath("wide.png");
    ASSERT_TRUE(cv::imwrite(wide, cv::Mat(64, 128, CV_8UC3, cv::Scalar::all(100))));
    HeightMapLoad_Pressed(ws, wide);
    EXPECT_TRUE(ws.HeightMapValid);
    EXPECT_EQ(ui.messages.back().title, "Size Error");
    EXPECT_EQ(ui.messages.back().text.rfind("Input image size is not equivelent to the land map size. The image is ", 0),
              0u);
    EXPECT_NE(ws.HeightMapSource.cols, 128);
    EXPECT_TRUE(ui.shown.back().valid);
}

TEST(HeightMapSave, WritesTheGreyMapOrRefuses)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    HeightMapSaveToFile_Pressed(ws);
    WorldNormalSave_Pressed(ws);
    ASSERT_EQ(ui.messages.size(), 2u);
    for (const auto& m : ui.messages) {
        EXPECT_EQ(m.title, "Height Map Error");
        EXPECT_EQ(m.text, "Height map required. Go to the Height Map tab and load/generate a valid file.");
    }
    EXPECT_TRUE(ui.dialogs.empty());

    ws.HeightMapValid = true;
    ws.HeightMap = cv::Mat(4, 6, CV_8UC1, cv::Scalar(120));
    ws.NormalMap = cv::Mat(2, 3, CV_8UC3, cv::Scalar(255, 128, 128));
    const std::string heightPath = TempPath("height_saved.bmp");
    const std::string normalPath = TempPath("normal_saved");
    // The fake dialog hands these out in order, the first to the height map and the second to the
    // normal map. The second has no extension: the saver adds .bmp, which is why the file is read
    // back under that name.
    ui.paths = {heightPath, normalPath};
    HeightMapSaveToFile_Pressed(ws);
    WorldNormalSave_Pressed(ws);
    EXPECT_EQ(ui.dialogs[0].caption, "Save");
    EXPECT_EQ(ui.dialogs[0].filter, "24-bit Bitmap (*.bmp)");
    // IMREAD_UNCHANGED keeps the stored channel count; the default mode would turn the grey file
    // into three channels and the comparison would fail.
    const cv::Mat height = cv::imread(heightPath, cv::IMREAD_UNCHANGED);
    EXPECT_TRUE(SameMat(height, ws.HeightMap)); // one 8-bit grey channel
    EXPECT_TRUE(SameMat(cv::imread(normalPath + ".bmp", cv::IMREAD_UNCHANGED), ws.NormalMap));
}

// The handler against the plain single-threaded form, on small worlds with
// every biome, fresh and already seeded noise, and several slider settings.
TEST(HeightMapGenerate, MatchesThePlainFormByteForByte)
{
    struct Case {
        int cols, rows, variant;
        int mountainHeight, hillsHeight, desertSmooth;
        bool preseed;
        bool bigMountains;
    };
    const Case cases[] = {
        {192, 128, 0, 80, 70, 70, false, false}, {128, 64, 1, 100, 100, 0, true, false},
        {130, 70, 2, 30, 0, 100, false, false},  {96, 96, 3, 100, 100, 70, true, false},
        {192, 160, 0, 100, 100, 70, false, true},
    };
    bool compressed = false;
    for (const Case& c : cases) {
        auto world = test::MakeSmallWorld(c.cols, c.rows, c.variant);
        if (c.bigMountains) {
            // Deep mountains inside hills: land and mountain tops overflow 255.
            world.land.setTo(S(colour::Sea));
            world.land(cv::Rect(8, 8, c.cols - 16, c.rows - 16)).setTo(S(colour::Land));
            world.terrain(cv::Rect(30, 30, c.cols - 60, c.rows - 60)).setTo(S(colour::Hills));
            world.terrain(cv::Rect(40, 40, c.cols - 80, c.rows - 80)).setTo(S(colour::Mountain));
        }
        // Each form gets its own user interface and workspace, so that neither its random draws
        // nor its form values can affect the other run.
        FakeUserInterface ui1, ui2;
        Workspace fast(ui1), plain(ui2);
        for (Workspace* ws : {&fast, &plain}) {
            test::UseWorld(*ws, world);
            ws->form.setValue("SliderMountainHeight", c.mountainHeight);
            ws->form.setValue("SliderHillsHeight", c.hillsHeight);
            ws->form.setValue("SliderDesertSmooth", c.desertSmooth);
            ws->form.setValue("SliderMountainNoise", 100);
            if (c.preseed)
                ws->Draw();
        }
        HeightMapGenerate_Pressed(fast);
        test::ReferenceHeightMapGenerate(plain);
        EXPECT_TRUE(SameMat(fast.HeightMapSource, plain.HeightMapSource)) << c.cols << "x" << c.rows;
        EXPECT_TRUE(SameMat(fast.HeightMap, plain.HeightMap)) << c.cols << "x" << c.rows;
        EXPECT_TRUE(SameMat(fast.NormalMap, plain.NormalMap)) << c.cols << "x" << c.rows;
        EXPECT_EQ(fast.form.value("OutputMaxHeight"), plain.form.value("OutputMaxHeight"));
        // Equal pictures are not enough: seed and next draw must agree too, or whatever is
        // generated afterwards would drift apart from the plain form.
        EXPECT_EQ(fast.NoiseSeed, plain.NoiseSeed);
        EXPECT_EQ(fast.Draw(), plain.Draw());
        compressed = compressed || fast.form.value("OutputMaxHeight") == 255;
    }
    // Guards the cases themselves: if no case reached 255, the matches above would say nothing
    // about the compressed branch.
    EXPECT_TRUE(compressed); // some case went through the compression
}

} // namespace
} // namespace vm
