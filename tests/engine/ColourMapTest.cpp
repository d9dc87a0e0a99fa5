/*
 * Runs the colour map handlers, the chart lookup and the moisture map against a fake user
 * interface and checks the pixels, validity flags, messages, questions and dialogs that result. A
 * test fills a Workspace with land, terrain and height maps, presses a handler, then reads the
 * workspace and the fake's records. Answers and file paths for dialogs are queued on the fake
 * before the press. Colour maps come out at half the size of the land map, so map pixel (y, x) is
 * compared with land pixel (2y, 2x). Handler results are also compared with plainly written
 * reference versions, including how far the random source has advanced.
 */
#include "core/Handlers.h"
#include "colourmap/ColourMap.h"
#include "core/Reference.h"
#include "imaging/Palettes.h"
#include "relief/Relief.h"
#include "relief/ValueNoise.h"
#include "support/FakeUserInterface.h"
#include "support/ReliefReference.h"
#include "support/ScratchDir.h"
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
namespace fs = std::filesystem;

// In OpenCV's blue, green, red order, with the fourth channel at 1, the value land pixels carry
// there as well. Tests compare all four channels at once, so a change to that last value breaks
// them too.
const cv::Vec4b SeaColour(142, 102, 79, 1);

fs::path TempDir(const std::string& name)
{
    // The folder outlives the test run, and create_directories accepts one that already exists. A
    // test that needs a file to be absent must therefore remove it first.
    const fs::path dir = fs::temp_directory_path() / "vellmark_colourmap_test" / name;
    fs::create_directories(dir);
    return dir;
}

// A world with valid land, terrain and height maps (the height map is generated).
void ReadyWorld(Workspace& ws, int cols, int rows, int variant = 0)
{
    test::UseWorld(ws, test::MakeSmallWorld(cols, rows, variant));
    // Generating the height map also settles the noise seed, so a colour map made afterwards does
    // not draw one. Tests that need the other path set HeightMap by hand instead.
    HeightMapGenerate_Pressed(ws);
}

// Runs the handler from another working directory (where it looks for the
// Reference folder first).
struct InDirectory {
    // The old directory is stored in the initialiser list, before the body changes it; the other
    // order would save the new directory and restore nothing. The working directory belongs to the
    // whole process, so keep the object's scope short.
    explicit InDirectory(const fs::path& dir) : old(fs::current_path()) { fs::current_path(dir); }
    // Runs on an early return from a failed ASSERT as well, so later tests do not inherit the
    // directory.
    ~InDirectory() { fs::current_path(old); }
    fs::path old;
};

TEST(ColourChart, ShippedChartIsFullSizeAndNatural)
{
    const cv::Mat chart = cv::imread(ReferencePath("ColourChart.bmp"), cv::IMREAD_UNCHANGED);
    // Size and type are asserted, not just expected, because the at<> reads below are undefined on
    // an empty or differently typed image.
    ASSERT_EQ(chart.size(), cv::Size(256, 256));
    ASSERT_EQ(chart.type(), CV_8UC3);
    // Coordinates are (row, column). Row 255 is the lowest ground and moisture grows to the right,
    // so this is the driest low land.
    const cv::Vec3b dryLow = chart.at<cv::Vec3b>(255, 0);
    const cv::Vec3b wetLow = chart.at<cv::Vec3b>(255, 200);
    const cv::Vec3b forest = chart.at<cv::Vec3b>(255, 255);
    const cv::Vec3b rock = chart.at<cv::Vec3b>(70, 60);
    // Row 6 is the row that height 255 maps to, the highest the lookup reaches.
    const cv::Vec3b snow = chart.at<cv::Vec3b>(6, 128);
    EXPECT_TRUE(dryLow[2] > dryLow[1] && dryLow[1] > dryLow[0]); // tan: red over green over blue
    EXPECT_TRUE(wetLow[1] > wetLow[2] && wetLow[1] > wetLow[0]); // green
    EXPECT_LT(forest[0] + forest[1] + forest[2], wetLow[0] + wetLow[1] + wetLow[2]); // darker
    EXPECT_LT(std::abs(rock[2] - rock[0]), 30);                                      // greyish
    EXPECT_GT(std::min({snow[0], snow[1], snow[2]}), 220);                           // white
}

TEST(ColourChart, RowFollowsTheHeight)
{
    // Each pixel stores its own row in blue and its column in green, so the returned colour tells
    // exactly which chart cell was read.
    cv::Mat chart(256, 256, CV_8UC3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            chart.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(y), static_cast<uchar>(x), 7);
    struct Case {
        int height, row;
    };
    // With d = height - 89, the row is 255 - (d / 2 + d) in integer division, held at 255 for d
    // below 0. Height 91 gives d = 2, so 255 - 3 = 252; height 97 gives d = 8, so 255 - 12 = 243;
    // height 255 gives d = 166, so 255 - 249 = 6.
    for (const Case& c : {Case{0, 255}, Case{88, 255}, Case{89, 255}, Case{90, 254}, Case{91, 252},
                          Case{97, 243}, Case{255, 6}}) {
        EXPECT_EQ(ChartColour(chart, c.height, 33), cv::Vec3b(static_cast<uchar>(c.row), 33, 7)) << c.height;
    }
}

TEST(ColourMapTerrain, RefusesMissingOrMismatchedInputs)
{
    // The inputs are supplied one at a time, so each press gets one check further: land, then
    // terrain, then height. Swapping the checks in the handler would change the titles expected
    // here.
    FakeUserInterface ui;
    Workspace ws(ui);
    ButtonGenerateColourMapTerrain_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Land Map Error");
    ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Land));
    ws.LandMapValid = true;
    ButtonGenerateColourMapTerrain_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Terrain Map Error");
    ws.TerrainInput = cv::Mat(64, 64, CV_8UC3, S(colour::Plains));
    ws.TerrainInputValid = true;
    ButtonGenerateColourMapTerrain_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Height Map Error");
    EXPECT_EQ(ui.messages.back().text, "Height map required. Go to the Height Map tab and load/generate a valid file.");
    // Valid but 128 rows high against 64 for the land, so it is the size comparison that refuses
    // it.
    ws.HeightMap = cv::Mat(128, 64, CV_8UC1, cv::Scalar(100));
    ws.HeightMapValid = true;
    ButtonGenerateColourMapTerrain_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Height Map Error");
    // One message and one redraw per press: a refusal still shows the colour map, marked invalid.
    EXPECT_EQ(ui.messages.size(), 4u);
    EXPECT_FALSE(ws.ColourMapValid);
    EXPECT_EQ(ui.shown.size(), 4u);
    EXPECT_FALSE(ui.shown.back().valid);
    EXPECT_EQ(ui.shown.back().display, Display::ColourMap);
}

TEST(ColourMapTerrain, SeaAndLakesTakeTheSeaColourAndLandTheChart)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    // 130 x 66 halves to an odd 65 x 33, which makes a mix-up of rows and columns or of full and
    // half size show.
    ReadyWorld(ws, 130, 66);
    ButtonGenerateColourMapTerrain_Pressed(ws);
    ASSERT_TRUE(ws.ColourMapValid);
    ASSERT_EQ(ws.ColourMap.size(), cv::Size(65, 33));
    ASSERT_EQ(ws.ColourMap.type(), CV_8UC4);
    EXPECT_TRUE(ui.shown.back().valid);
    const cv::Mat chart = cv::imread(ReferencePath("ColourChart.bmp"));
    int sea = 0, land = 0;
    for (int y = 0; y < ws.ColourMap.rows; ++y) {
        for (int x = 0; x < ws.ColourMap.cols; ++x) {
            const cv::Vec4b c = ws.ColourMap.at<cv::Vec4b>(y, x);
            ASSERT_EQ(c[3], 1);
            // Anything but the land colour counts as water here, which is how lakes fall under the
            // same check as the sea.
            if (ws.LandMap.at<cv::Vec3b>(2 * y, 2 * x) != colour::Land) {
                ASSERT_EQ(c, SeaColour);
                ++sea;
            } else {
                ++land;
                // Some column of the chart's row for this height.
                const int h = ws.HeightMap.at<uchar>(2 * y, 2 * x);
                // The same height rule as in ChartColour, written out again. For h = 100 it gives
                // 5 + 11 = 16, hence row 239.
                const int k = std::max(0, (h - 89) / 2 + (h - 89));
                bool found = false;
                for (int m = 0; m < 256 && !found; ++m) {
                    // Only the row is fixed by the height; the column depends on moisture and
                    // noise, so a match in any column is accepted.
                    const cv::Vec3b e = chart.at<cv::Vec3b>(255 - k, m);
                    found = e == cv::Vec3b(c[0], c[1], c[2]);
                }
                ASSERT_TRUE(found) << y << "," << x;
            }
        }
    }
    // Guards against an empty pass: without both kinds of pixel, one branch above would have
    // checked nothing.
    EXPECT_GT(sea, 0);
    EXPECT_GT(land, 0);
}

TEST(ColourMapTerrain, MatchesThePlainFormByteForByte)
{
    struct Case {
        int cols, rows, variant, desert, forest;
        bool loadHeight; // height map not generated: the noise seed is drawn by the colour map
    };
    // The sizes include an odd one, 131 x 67, whose last row and column have no partner when
    // halved. The moisture sliders cover both ends, 0 and 100, as well as values between.
    const Case cases[] = {{128, 64, 0, 20, 80, false}, {131, 67, 1, 0, 0, true}, {96, 96, 2, 100, 100, false},
                          {64, 64, 3, 50, 30, true}};
    const cv::Mat chart = cv::imread(ReferencePath("ColourChart.bmp"));
    cv::RNG rng(11);
    for (const Case& c : cases) {
        cv::Mat height(c.rows, c.cols, CV_8UC1);
        // The upper bound is exclusive, so heights cover 0 to 255. The fill runs even for cases
        // that generate their height map, which keeps the sequence independent of the loadHeight
        // flags.
        rng.fill(height, cv::RNG::UNIFORM, 0, 256);
        FakeUserInterface ui1, ui2;
        Workspace fast(ui1), plain(ui2);
        for (Workspace* ws : {&fast, &plain}) {
            test::UseWorld(*ws, test::MakeSmallWorld(c.cols, c.rows, c.variant));
            ws->form.setValue("SliderDesertMoisture", c.desert);
            ws->form.setValue("SliderForestMoisture", c.forest);
            if (c.loadHeight) {
                // Each workspace gets its own copy, since assigning a cv::Mat shares the pixels
                // and one run could then affect the other.
                ws->HeightMap = height.clone();
                ws->HeightMapValid = true;
            } else {
                HeightMapGenerate_Pressed(*ws);
            }
        }
        ButtonGenerateColourMapTerrain_Pressed(fast);
        test::ReferenceColourMapTerrain(plain, chart);
        EXPECT_TRUE(SameMat(fast.ColourMap, plain.ColourMap)) << c.cols << "x" << c.rows;
        EXPECT_TRUE(SameMat(MoistureMapUpdate(fast, 0.3, 0.6), test::ReferenceMoistureMapUpdate(plain, 0.3, 0.6)));
        EXPECT_EQ(fast.NoiseSeeded, plain.NoiseSeeded);
        // Equal next draws show that both versions took the same amount from the random source,
        // which matching pixels alone would not prove.
        EXPECT_EQ(fast.Draw(), plain.Draw());
    }
}

TEST(ColourMapTerrain, WithoutLandNothingIsDrawnFromTheRandomSource)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Sea));
    ws.TerrainInput = cv::Mat(64, 64, CV_8UC3, S(colour::Ocean));
    ws.HeightMap = cv::Mat(64, 64, CV_8UC1, cv::Scalar(89));
    ws.LandMapValid = ws.TerrainInputValid = ws.HeightMapValid = true;
    ButtonGenerateColourMapTerrain_Pressed(ws);
    ASSERT_TRUE(ws.ColourMapValid);
    for (int y = 0; y < ws.ColourMap.rows; ++y)
        for (int x = 0; x < ws.ColourMap.cols; ++x)
            ASSERT_EQ(ws.ColourMap.at<cv::Vec4b>(y, x), SeaColour);
    // The seed is drawn only when a land pixel needs noise. The draw below must come after the
    // press, as it checks that the source has not moved.
    EXPECT_FALSE(ws.NoiseSeeded);
    EXPECT_EQ(ws.Draw(), 41);
}

TEST(Moisture, DesertsDryOnlyBelowFullDesertMoisture)
{
    // A big desert: deep inside, D reaches 60 even after the blur.
    auto world = [](bool desert) {
        test::SmallWorld w;
        w.land = cv::Mat(192, 192, CV_8UC3, S(colour::Land));
        // A strip of sea four rows high, used at the end to check that moisture is 0 off land.
        w.land(cv::Rect(0, 0, 192, 4)).setTo(S(colour::Sea));
        w.terrain = cv::Mat(192, 192, CV_8UC3, S(colour::Plains));
        if (desert)
            w.terrain(cv::Rect(16, 16, 176, 176)).setTo(S(colour::Desert));
        return w;
    };
    FakeUserInterface ui;
    Workspace dry(ui), plains(ui);
    test::UseWorld(dry, world(true));
    test::UseWorld(plains, world(false));
    for (Workspace* ws : {&dry, &plains})
        ValueNoise_2D(*ws, 0, 0, 99);

    // Desert moisture 100: the desert factor is 1 whatever D is.
    EXPECT_TRUE(SameMat(MoistureMapUpdate(dry, 1.0, 0.8), MoistureMapUpdate(plains, 1.0, 0.8)));
    // Both at 0: deep desert keeps only the detail term, clamped at 0.
    const cv::Mat m = MoistureMapUpdate(dry, 0.0, 0.0);
    double lo, hi;
    // This window starts 104 pixels inside the desert's top and left edges, so the blur brings in
    // no plains.
    cv::minMaxLoc(m(cv::Rect(120, 120, 40, 40)), &lo, &hi);
    EXPECT_LE(hi, 15);
    const cv::Mat p = MoistureMapUpdate(plains, 0.0, 0.0);
    cv::minMaxLoc(p(cv::Rect(120, 120, 40, 40)), &lo, &hi);
    // Plains keep a base of 88 with a detail term of up to 15 either way, so 73 is the lowest
    // value allowed.
    EXPECT_GE(lo, 88 - 15);
    EXPECT_EQ(cv::countNonZero(p(cv::Rect(0, 0, 192, 4))), 0); // 0 off land
}

TEST(ColourMapTerrain, MissingOrSmallChartIsReportedAndLeavesTheMapInvalid)
{
    struct Case {
        const char* name;
        cv::Size chart; // empty: no chart file
        const char* title;
    };
    // cv::Size takes width first: 255 x 256 is one column short and 256 x 200 is 56 rows short.
    const Case cases[] = {{"missing", cv::Size(), "Loading Error"},
                          {"narrow", cv::Size(255, 256), "Size Error"},
                          {"short", cv::Size(256, 200), "Size Error"}};
    for (const Case& c : cases) {
        const fs::path dir = TempDir(c.name);
        // Created for the missing case too, so the lookup meets a Reference folder that holds no
        // chart.
        fs::create_directories(dir / "Reference");
        fs::remove(dir / "Reference" / "ColourChart.bmp");
        if (!c.chart.empty()) {
            ASSERT_TRUE(cv::imwrite((dir / "Reference" / "ColourChart.bmp").string(),
                                    cv::Mat(c.chart, CV_8UC3, cv::Scalar(10, 20, 30))));
        }
        FakeUserInterface ui;
        Workspace ws(ui);
        ReadyWorld(ws, 64, 64);
        // Set beforehand so that the check below proves the failure clears the flag, and not
        // merely that it was never set.
        ws.ColourMapValid = true;
        {
            // The inner block limits the change of directory to the press; the world is built
            // before it and the checks run after it.
            InDirectory here(dir);
            ButtonGenerateColourMapTerrain_Pressed(ws);
        }
        ASSERT_FALSE(ui.messages.empty()) << c.name;
        EXPECT_EQ(ui.messages.back().title, c.title) << c.name;
        EXPECT_NE(ui.messages.back().text.find("ColourChart.bmp"), std::string::npos);
        EXPECT_FALSE(ws.ColourMapValid);
        EXPECT_FALSE(ui.shown.back().valid);
    }
}

TEST(ColourMapImage, TakesAnyImageWithOrWithoutTheSea)
{
    cv::Mat land(64, 64, CV_8UC3, S(colour::Land));
    land(cv::Rect(32, 0, 32, 64)).setTo(S(colour::Sea));
    land(cv::Rect(0, 0, 8, 8)).setTo(S(colour::Lake));
    cv::Mat image(64, 64, CV_8UC3, cv::Scalar(10, 200, 30)); // area-resized to 32 x 32
    // PNG is lossless and the image is one flat colour, so neither saving nor the area resize
    // alters the values and exact comparison works.
    const std::string path = (TempDir("image") / "colours.png").string();
    ASSERT_TRUE(cv::imwrite(path, image));

    for (bool addSea : {false, true}) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.LandMap = land;
        ws.LandMapValid = true;
        ui.answers = {addSea};
        ButtonGenerateColourMapImage_Pressed(ws, path);
        ASSERT_TRUE(ws.ColourMapValid);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_EQ(ui.questions[0].title, "Land Mask");
        EXPECT_EQ(ui.questions[0].text, "Do you wish the sea to be added to this image?");
        ASSERT_EQ(ws.ColourMap.size(), cv::Size(32, 32));
        const cv::Vec4b own(10, 200, 30, 1);
        EXPECT_EQ(ws.ColourMap.at<cv::Vec4b>(10, 5), own);
        // Map pixel (10, 20) reads land pixel (20, 40), in the sea half that starts at column 32.
        // Pixel (1, 1) reads (2, 2), inside the 8 x 8 lake, and (10, 5) reads (20, 10), which is
        // land.
        EXPECT_EQ(ws.ColourMap.at<cv::Vec4b>(10, 20), addSea ? SeaColour : own);
        EXPECT_EQ(ws.ColourMap.at<cv::Vec4b>(1, 1), addSea ? SeaColour : own);
        EXPECT_EQ(ws.GlobalPath, path.substr(0, path.rfind('/') + 1));
    }
}

TEST(ColourMapImage, GuardsCancelAndUnreadableFiles)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    // The path does not exist either, but the land map is checked first, so that is the error
    // reported.
    ButtonGenerateColourMapImage_Pressed(ws, "x.png");
    EXPECT_EQ(ui.messages.back().title, "Land Map Error");
    ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Land));
    ws.LandMapValid = true;
    // Filled with a non-zero value so that the blanking after a failed load can be seen.
    ws.ColourMap = cv::Mat(32, 32, CV_8UC4, cv::Scalar::all(9));
    ws.ColourMapValid = true;

    // No path is queued on the fake, which acts as a cancel. Cancelling keeps the existing map
    // valid, unlike the failed load below.
    ButtonGenerateColourMapImage_Pressed(ws); // dialog cancelled
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, "Open Image");
    EXPECT_EQ(ui.dialogs[0].filter, kAnyImageFilter);
    EXPECT_TRUE(ws.ColourMapValid);

    const std::string missing = (TempDir("image") / "none.png").string();
    ButtonGenerateColourMapImage_Pressed(ws, missing);
    EXPECT_EQ(ui.messages.back().title, "Loading Error");
    EXPECT_EQ(ui.messages.back().text, "No image file could be found at:\n" + missing);
    EXPECT_FALSE(ws.ColourMapValid);
    // countNonZero accepts a single channel only, so the four channels are reshaped into one.
    EXPECT_EQ(cv::countNonZero(ws.ColourMap.reshape(1)), 0); // blank
    EXPECT_TRUE(ui.questions.empty());
}

TEST(ColourMapSave, WritesThenOffersTheConverter)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    ButtonColourMapImageOutputFolder_Pressed(ws);
    EXPECT_EQ(ui.messages.back().title, "Colour Map Error");
    EXPECT_EQ(ui.messages.back().text, "Colour map required. Go to the Colour Map tab and load/generate a valid file.");

    ws.ColourMap = cv::Mat(32, 64, CV_8UC4, cv::Scalar(1, 2, 3, 1));
    ws.ColourMapValid = true;
    ButtonColourMapImageOutputFolder_Pressed(ws); // cancelled: no question
    EXPECT_TRUE(ui.questions.empty());

    const fs::path dir = TempDir("save");
    for (bool yes : {false, true}) {
        const std::string path = (dir / (yes ? "yes.bmp" : "no.bmp")).string();
        ui.paths = {path};
        ui.answers = {yes};
        ButtonColourMapImageOutputFolder_Pressed(ws);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(ui.questions.back().title, "Image Saved!");
        EXPECT_EQ(ui.questions.back().text,
                  "This image is to take place of colormap_rgb_cityemissivemask_a.dds in your mod, and must be "
                  "converted to a dds format, would you like to open an online convertion tool?");
    }
    // Both rounds asked the question but just one address was opened, so answering no opens
    // nothing.
    EXPECT_EQ(ui.urls, std::vector<std::string>{VELLMARK_CONVERTER_URL});

    // Saved as DDS: the file the mod takes, so no converter is offered.
    const std::size_t before = ui.questions.size();
    // The upper-case extension checks that the format is chosen without regard to case.
    ui.paths = {(dir / "c.DDS").string()};
    ButtonColourMapImageOutputFolder_Pressed(ws);
    const std::string dds = test::ReadFile((dir / "c.DDS").string());
    // A DDS file starts with a 4-byte magic and a 124-byte header, 128 in all, followed here by 64
    // x 32 pixels of 4 bytes: 8320 bytes.
    ASSERT_EQ(dds.size(), 128u + 64u * 32u * 4u);
    EXPECT_EQ(dds.substr(0, 4), "DDS ");
    // The first pixel is stored in the map's own channel order, fourth channel included.
    EXPECT_EQ(dds.substr(128, 4), std::string("\x01\x02\x03\x01", 4));
    EXPECT_EQ(ui.questions.size(), before);
    EXPECT_EQ(ui.dialogs.back().filter, "24-bit Bitmap (*.bmp);;DirectDraw Surface (*.dds)");

    // A failed write is reported and not followed by the question.
    const std::size_t asked = ui.questions.size();
    // The parent folder does not exist, so the write fails.
    ui.paths = {(dir / "no_such_folder" / "c.bmp").string()};
    ButtonColourMapImageOutputFolder_Pressed(ws);
    EXPECT_EQ(ui.questions.size(), asked);
    EXPECT_EQ(ui.messages.back().title, "Save Error");
}

} // namespace
} // namespace vm
