// Fitting a map to the game: the land map's clean-up, province fragments and
// coastal flags from the bitmap, and the province count within the limits.
#include "cli/Runner.h"
#include "core/Reference.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "pipeline/Pipeline.h"
#include "provinces/FitGame.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sstream>

namespace {

using namespace vm;

// 512 x 256 (an enclosed sea is one under 56 pixels): land on the left half,
// ocean on the right.
cv::Mat halfLand()
{
    cv::Mat land(256, 512, CV_8UC3, cv::Scalar(colour::Sea[0], colour::Sea[1], colour::Sea[2]));
    land(cv::Rect(0, 0, 256, 256)).setTo(cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
    return land;
}

void fill(cv::Mat& land, cv::Rect r, const cv::Vec3b& c)
{
    land(r).setTo(cv::Scalar(c[0], c[1], c[2]));
}

TEST(FitLandMap, EnclosedSeasTinyLakesAndIslands)
{
    cv::Mat land = halfLand();
    fill(land, cv::Rect(20, 20, 6, 6), colour::Sea);    // an enclosed pocket of 36: a lake
    fill(land, cv::Rect(20, 100, 10, 10), colour::Sea); // 100: a sea still
    fill(land, cv::Rect(60, 60, 3, 1), colour::Lake);   // a lake of 3: land
    fill(land, cv::Rect(60, 90, 4, 4), colour::Lake);   // a lake of 16 stays
    fill(land, cv::Rect(400, 40, 1, 3), colour::Land);  // an island of 3: sea
    fill(land, cv::Rect(400, 80, 3, 3), colour::Land);  // an island of 9 stays
    fill(land, cv::Rect(100, 100, 9, 9), colour::Lake); // a lake with an island of 1 in it: the island becomes lake
    fill(land, cv::Rect(104, 104, 1, 1), colour::Land);
    // A pocket of 30 on each side of the seam: one sea of 60 across it, which stays.
    fill(land, cv::Rect(500, 190, 12, 30), colour::Land);
    fill(land, cv::Rect(509, 200, 3, 10), colour::Sea);
    fill(land, cv::Rect(0, 200, 3, 10), colour::Sea);

    const LandFit fit = FitLandMap(land);
    EXPECT_EQ(fit.seasToLakes, 1);
    EXPECT_EQ(fit.lakesFilled, 1);
    EXPECT_EQ(fit.islandsFilled, 2);
    const struct {
        cv::Point at;
        cv::Vec3b colour;
    } expected[] = {
        {{22, 22}, colour::Lake}, {{25, 105}, colour::Sea}, {{61, 60}, colour::Land}, {{61, 91}, colour::Lake},
        {{400, 41}, colour::Sea}, {{401, 81}, colour::Land}, {{104, 104}, colour::Lake}, {{1, 205}, colour::Sea},
        {{510, 205}, colour::Sea},
    };
    for (const auto& e : expected)
        EXPECT_EQ(land.at<cv::Vec3b>(e.at), e.colour) << e.at;

    // Cleaning again changes nothing.
    const cv::Mat once = land.clone();
    EXPECT_FALSE(FitLandMap(land).changed());
    EXPECT_EQ(cv::norm(once, land, cv::NORM_INF), 0);
}

TEST(FitLandMap, HostileMapsStayValid)
{
    const cv::Vec3b colours[2] = {colour::Land, colour::Sea};
    for (int kind = 0; kind < 3; ++kind) {
        cv::Mat land(128, 128, CV_8UC3);
        for (int y = 0; y < land.rows; ++y)
            for (int x = 0; x < land.cols; ++x)
                land.at<cv::Vec3b>(y, x) = kind == 2 ? colours[(x + y) % 2] : colours[kind];
        FitLandMap(land);
        // Every pixel still one of the land map's colours; a checkerboard becomes one land.
        for (int y = 0; y < land.rows; ++y)
            for (int x = 0; x < land.cols; ++x) {
                const cv::Vec3b c = land.at<cv::Vec3b>(y, x);
                ASSERT_TRUE(c == colour::Land || c == colour::Sea || c == colour::Lake) << kind;
                if (kind < 2)
                    ASSERT_EQ(c, colours[kind]);
                else
                    ASSERT_EQ(c, colour::Land);
            }
    }
}

// Land A, land B and sea C in columns; A touches C only across the seam.
// A piece of A inside B and a lone 3-pixel province D join B.
TEST(FitProvincesForGame, FragmentsJoinAndCoastIsTheBitmaps)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    const cv::Vec3b A(10, 200, 200), B(20, 210, 220), C(5, 10, 20), D(30, 220, 240);
    ws.ProvinceMap = cv::Mat(8, 64, CV_8UC3, cv::Scalar(B[0], B[1], B[2]));
    ws.ProvinceMap(cv::Rect(0, 0, 4, 8)).setTo(cv::Scalar(A[0], A[1], A[2]));
    ws.ProvinceMap(cv::Rect(60, 0, 4, 8)).setTo(cv::Scalar(C[0], C[1], C[2]));
    ws.ProvinceMap(cv::Rect(30, 3, 2, 1)).setTo(cv::Scalar(A[0], A[1], A[2]));
    ws.ProvinceMap(cv::Rect(40, 3, 3, 1)).setTo(cv::Scalar(D[0], D[1], D[2]));
    auto prov = [](cv::Point at, cv::Vec3b c) {
        Prov p;
        p.Position = at;
        p.Colour = c;
        return p;
    };
    ws.LandProvinces = {prov({0, 0}, A), prov({10, 0}, B), prov({40, 3}, D)};
    ws.SeaProvinces = {prov({60, 0}, C)};

    const ProvinceCounts counts = FitProvincesForGame(ws);
    ASSERT_EQ(ws.LandProvinces.size(), 2u);
    EXPECT_EQ(ws.LandProvinces[1].Colour, B);
    EXPECT_EQ(ws.ProvinceMap.at<cv::Vec3b>(3, 30), B);
    EXPECT_EQ(ws.ProvinceMap.at<cv::Vec3b>(3, 41), B);
    EXPECT_TRUE(ws.LandProvinces[0].Coastal) << "across the seam";
    EXPECT_TRUE(ws.LandProvinces[1].Coastal);
    EXPECT_TRUE(ws.SeaProvinces[0].Coastal);
    EXPECT_EQ(counts.provinces, 3);
    EXPECT_EQ(counts.borders, 3); // A-B, B-C, C-A across the seam
}

// 2048 x 1024, nearly all land, provinces of radius 5: far over the limits
// as asked, within them once fitted; the switch off keeps the sizes and warns.
TEST(FitGame, SizesAreRaisedToStayWithinTheLimits)
{
    for (const bool fit : {true, false}) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        cv::Mat land(1024, 2048, CV_8UC3, cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
        fill(land, cv::Rect(0, 0, 2048, 64), colour::Sea);
        ws.LandMap = land;
        ws.LandMapValid = true;
        TerrainPlains_Pressed(ws);
        ProvSizeUni_Pressed(ws);
        for (const char* name : {"LandMinSize", "LandMaxSize", "SeaMinSize", "SeaMaxSize"})
            ws.form.setValue(name, 5);
        ws.form.setChecked("CheckBoxFitGame", fit);
        GenerateProvinces_Pressed(ws);
        ASSERT_TRUE(ws.ProvinceMapValid);
        const ProvinceCounts counts = CountProvinces(ws);
        ASSERT_FALSE(ui.notes.empty());
        EXPECT_EQ(ui.notes.back().text, ProvinceCountsText(counts));
        if (fit) {
            EXPECT_LE(counts.provinces, kMaxGameProvinces);
            EXPECT_LE(counts.borders, kMaxGameBorders);
            EXPECT_EQ(ui.notes.back().title, "");
            ASSERT_EQ(ui.titles(), std::vector<std::string>{"Province Sizes Raised"});
            EXPECT_NE(ui.messages[0].text.find("land 5-5 became "), std::string::npos) << ui.messages[0].text;
        } else {
            EXPECT_GT(counts.provinces, kMaxGameProvinces);
            EXPECT_EQ(ui.notes.back().title, "warning");
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

// The province press cleans the land map in place: the maps it was made with
// stay current, the height map made from the land map before is stale.
TEST(FitGame, CleanedLandMapKeepsTheProvincesInputsCurrent)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::UseWorld(ws, test::MakeSmallWorld(320, 192));
    ws.LandMap.at<cv::Vec3b>(2, 2) = colour::Land; // an island of one pixel in the sea
    ASSERT_EQ(ws.LandMap.at<cv::Vec3b>(2, 3), colour::Sea);
    pipeline::Pipeline p(ws);
    ASSERT_TRUE(p.run("LandMapLoad_Pressed", [] {}));
    ASSERT_TRUE(p.run("ProvSizeMerc_Pressed", [&] { ProvSizeMerc_Pressed(ws); }));
    ASSERT_TRUE(p.run("HeightMapGenerate_Pressed", [&] { HeightMapGenerate_Pressed(ws); }));
    ASSERT_TRUE(p.run("GenerateProvinces_Pressed", [&] { GenerateProvinces_Pressed(ws); }));
    EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(2, 2), colour::Sea);
    EXPECT_EQ(p.staleTabs(), (std::vector<int>{6, 7}));
}

// With the sample land map and no other input, the runner takes the sample's terrain input.
TEST(FitGame, RunnerDefaultsToTheSampleTerrainInput)
{
    test::ScratchDir dir;
    std::ostringstream out, err;
    ASSERT_EQ(cli::RunCommandLine({"--until", "terrain-input", "--out", dir.file("out")}, out, err), 0) << err.str();
    const cv::Mat written = cv::imread(dir.file("out/terrain_input.bmp"), cv::IMREAD_COLOR);
    const cv::Mat sample = cv::imread(ReferencePath("Samples/terrain_input.png"), cv::IMREAD_COLOR);
    ASSERT_FALSE(sample.empty());
    ASSERT_EQ(written.size(), sample.size());
    EXPECT_EQ(cv::norm(written, sample, cv::NORM_INF), 0);
}

} // namespace
