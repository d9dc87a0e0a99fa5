#include "cli/Runner.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/RiverIndex.h"
#include "rivers/Rivers.h"
#include "support/FakeUserInterface.h"
#include "support/RiverReference.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"
#include "support/MatCompare.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vm {
namespace {

using test::S;
using test::SameMat;

using test::FakeUserInterface;

std::string Shortfall(int n)
{
    return std::to_string(n) +
           " river(s) could not be generated due to a timeout. This could be due to too many rivers already on the "
           "map, or too little valid space to spawn sources";
}

// The draw a fresh random source gives after `used` draws.
int DrawAfter(int used)
{
    RandomSource r;
    for (int i = 0; i < used; ++i)
        r.next();
    return r.next();
}

int RiverPixels(const cv::Mat& riverMap)
{
    int n = 0;
    for (int y = 0; y < riverMap.rows; ++y)
        for (int x = 0; x < riverMap.cols; ++x)
            n += river::IsRiver(riverMap.at<cv::Vec3b>(y, x));
    return n;
}

// Land everywhere, plains, provinces in a checkerboard so that every pixel is
// a border pixel, and a height map of 0: rivers can run only where a test
// raises the height. All four inputs valid; no river map yet.
void OpenWorld(Workspace& ws, int cols, int rows)
{
    ws.LandMap = cv::Mat(rows, cols, CV_8UC3, S(colour::Land));
    ws.TerrainInput = cv::Mat(rows, cols, CV_8UC3, S(colour::Plains));
    ws.HeightMap = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(0));
    ws.ProvinceMap = cv::Mat(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            ws.ProvinceMap.at<cv::Vec3b>(y, x) = (x + y) % 2 ? cv::Vec3b(10, 20, 30) : cv::Vec3b(40, 50, 60);
    ws.LandMapValid = ws.TerrainInputValid = ws.HeightMapValid = ws.ProvinceMapValid = true;
}

// A one-pixel path along row y from x0 (the highest point, 250) to x1 - 1
// (height 100 elsewhere).
void RaisePath(Workspace& ws, int y, int x0, int x1, int start = 250)
{
    for (int x = x0; x < x1; ++x)
        ws.HeightMap.at<uchar>(y, x) = 100;
    ws.HeightMap.at<uchar>(y, x0) = static_cast<uchar>(start);
}

void MakeSea(Workspace& ws, cv::Point p, int height = 100)
{
    ws.LandMap.at<cv::Vec3b>(p) = colour::Sea;
    ws.HeightMap.at<uchar>(p) = static_cast<uchar>(height);
}

// The river map the Generate button starts from: white on land, grey elsewhere.
cv::Mat FreshRiverMap(const cv::Mat& land)
{
    cv::Mat r(land.size(), CV_8UC3, S(river::Grey));
    r.setTo(S(river::White), [&] {
        cv::Mat m;
        cv::inRange(land, S(colour::Land), S(colour::Land), m);
        return m;
    }());
    return r;
}

// Keeps the given river map: the next run adds to it.
void KeepRivers(Workspace& ws, const cv::Mat& riverMap)
{
    ws.RiverMap = riverMap.clone();
    ws.RiverMapValid = true;
    ws.form.setChecked("AddToExistingRivers", true);
}

TEST(RiverStructures, BordersAreBothSidesOfEveryColourChange)
{
    cv::Mat provinces(4, 5, CV_8UC3, cv::Scalar(1, 2, 3));
    provinces.at<cv::Vec3b>(1, 1) = cv::Vec3b(1, 2, 4); // differs in one channel only
    provinces.at<cv::Vec3b>(3, 4) = cv::Vec3b(9, 9, 9);
    const char* want[] = {".#...", "###..", ".#..#", "...##"};
    const ProvinceBorders borders(provinces);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(borders.onBorder({x, y}), want[y][x] == '#') << x << "," << y;
}

TEST(RiverStructures, NearestBorderAndHighestPixelFollowTheTieRules)
{
    cv::RNG rng(5);
    for (int round = 0; round < 40; ++round) {
        const int cols = 20 + rng.uniform(0, 150), rows = 10 + rng.uniform(0, 100);
        // A few odd pixels in one province: sparse borders, many equal distances.
        cv::Mat provinces(rows, cols, CV_8UC3, cv::Scalar(1, 2, 3));
        const int odd = round % 5 == 0 ? 0 : rng.uniform(1, 8);
        for (int i = 0; i < odd; ++i)
            provinces.at<cv::Vec3b>(rng.uniform(0, rows), rng.uniform(0, cols)) = cv::Vec3b(7, 7, 7);
        const ProvinceBorders borders(provinces);
        for (int i = 0; i < 40; ++i) {
            const cv::Point p(rng.uniform(0, cols), rng.uniform(0, rows));
            cv::Point want(0, 0);
            int best = -1;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                    if (borders.onBorder({x, y}) && (best < 0 || std::abs(x - p.x) + std::abs(y - p.y) < best)) {
                        best = std::abs(x - p.x) + std::abs(y - p.y);
                        want = {x, y};
                    }
            ASSERT_EQ(borders.nearest(p), want) << "round " << round << " from " << p;
        }

        // Few values, so the maximum is shared; discs of 0, some over the
        // edges, take it away until nothing but 0 is left.
        cv::Mat plain(rows, cols, CV_8UC1);
        rng.fill(plain, cv::RNG::UNIFORM, 0, 4);
        SpringHeights spring(plain.clone());
        for (int i = 0; i < 200; ++i) {
            cv::Point want(0, 0);
            int top = -1;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                    if (plain.at<uchar>(y, x) > top) {
                        top = plain.at<uchar>(y, x);
                        want = {x, y};
                    }
            ASSERT_EQ(spring.highest(), want) << "round " << round << " step " << i;
            const int r = rng.uniform(5, 35);
            const cv::Point centre = i % 3 ? want : cv::Point(rng.uniform(0, cols), rng.uniform(0, rows));
            cv::circle(plain, centre, r, cv::Scalar(0), cv::FILLED, cv::LINE_8);
            spring.stamp(centre, r);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                    ASSERT_EQ(spring.at({x, y}), plain.at<uchar>(y, x)) << "round " << round << " step " << i;
            if (top == 0)
                break;
        }
    }
}

TEST(GenerateRiverMap, RefusesMissingOrMismatchedInputsInOrder)
{
    struct Case {
        const char* what;
        int valid; // how many of land, terrain, height, province are valid
        const char* wrongSize;
        bool keep;
        const char* title;
    };
    const Case cases[] = {
        {"nothing", 0, "", false, "Land Map Error"},
        {"land", 1, "", false, "Terrain Map Error"},
        {"land, terrain", 2, "", false, "Height Map Error"},
        {"land, terrain, height", 3, "", false, "Province Map Error"},
        {"terrain size", 4, "terrain", false, "Terrain Map Error"},
        {"height size", 4, "height", false, "Height Map Error"},
        {"province size", 4, "province", false, "Province Map Error"},
        {"kept river map size", 4, "river", true, "River Map Error"},
    };
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        OpenWorld(ws, 64, 64);
        ws.LandMapValid = c.valid > 0;
        ws.TerrainInputValid = c.valid > 1;
        ws.HeightMapValid = c.valid > 2;
        ws.ProvinceMapValid = c.valid > 3;
        const std::string wrong = c.wrongSize;
        const cv::Size small(32, 64);
        if (wrong == "terrain")
            ws.TerrainInput = cv::Mat(small, CV_8UC3, S(colour::Plains));
        if (wrong == "height")
            ws.HeightMap = cv::Mat(small, CV_8UC1, cv::Scalar(9));
        if (wrong == "province")
            ws.ProvinceMap = cv::Mat(small, CV_8UC3, cv::Scalar(1, 2, 3));
        const cv::Mat old = wrong == "river" ? FreshRiverMap(cv::Mat(small, CV_8UC3, S(colour::Land)))
                                             : FreshRiverMap(ws.LandMap);
        ws.RiverMap = old.clone();
        ws.RiverMapValid = c.keep;
        ws.form.setChecked("AddToExistingRivers", c.keep);

        ButtonGenerateRiverMap_Pressed(ws);
        ASSERT_EQ(ui.titles(), std::vector<std::string>{c.title}) << c.what;
        EXPECT_TRUE(SameMat(ws.RiverMap, old)) << c.what;
        EXPECT_TRUE(ui.progress.empty()) << c.what;
        EXPECT_EQ(ws.Draw(), DrawAfter(0)) << c.what;
        ASSERT_EQ(ui.shown.size(), 1u) << c.what;
        EXPECT_EQ(ui.shown[0].display, Display::RiverMap);
        EXPECT_EQ(ui.shown[0].valid, c.keep) << c.what;
        EXPECT_EQ(ws.form.enabled("ProvRiverCross"), c.keep) << c.what;
        EXPECT_EQ(ws.form.checked("ProvRiverCross"), c.keep) << c.what;
    }
}

TEST(GenerateRiverMap, NoRiversMakesOrKeepsTheMapWithoutAnAttempt)
{
    for (const bool keep : {false, true}) {
        FakeUserInterface ui;
        Workspace ws(ui);
        OpenWorld(ws, 64, 64);
        RaisePath(ws, 10, 0, 64);
        MakeSea(ws, {0, 40});
        ws.form.setValue("NumberOfRivers", 0);
        cv::Mat kept = FreshRiverMap(ws.LandMap);
        kept.at<cv::Vec3b>(20, 20) = river::Green; // each old source draws once
        kept.at<cv::Vec3b>(30, 50) = river::Green;
        kept.at<cv::Vec3b>(30, 51) = river::LightBlue;
        if (keep)
            KeepRivers(ws, kept);

        ButtonGenerateRiverMap_Pressed(ws);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_TRUE(SameMat(ws.RiverMap, keep ? kept : FreshRiverMap(ws.LandMap))) << keep;
        EXPECT_EQ(ws.RiverMap.at<cv::Vec3b>(40, 0), river::Grey);
        EXPECT_EQ(ws.Draw(), DrawAfter(keep ? 2 : 0)) << keep;
        EXPECT_EQ(ui.progress, (std::vector<std::string>{"set 2 0", "show 2", "hide 2"}));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].valid);
        EXPECT_TRUE(ws.RiverMapValid);
        EXPECT_TRUE(ws.form.enabled("ProvRiverCross"));
        EXPECT_TRUE(ws.form.checked("ProvRiverCross"));
    }
}

// One river along row 1 from x = 0 to an end at x = end: the sea there, or
// an existing river there (a tributary joins it at x = end - 1). Rivers
// already on the map are kept.
TEST(GenerateRiverMap, LengthJoinsDesertsAndJunctionsDecideASearch)
{
    struct Case {
        const char* what;
        int end;
        bool joinsRiver;  // a river pixel at the end instead of the sea
        int desertAt;     // -1: none
        int riversBeside; // river pixels above (and below) the sea end
        int besidePath;   // x of a river pixel above the path, -1: none
        bool oldSource;   // a green pixel at the start: its disc (radius 16) moves the start to x = 17
        bool drawn;
    };
    const Case cases[] = {
        {"start in the sea", 0, false, -1, 0, -1, false, false},
        {"ends at level 19", 18, false, -1, 0, -1, false, false},
        {"ends at level 20", 19, false, -1, 0, -1, false, false},
        {"ends at level 99", 98, false, -1, 0, -1, false, false},
        {"ends at level 100", 99, false, -1, 0, -1, false, true},
        {"ends at level 250", 249, false, -1, 0, -1, false, true},
        {"ends at level 350", 349, false, -1, 0, -1, false, true},
        {"joins at level 19", 19, true, -1, 0, -1, false, false},
        {"joins at level 20", 20, true, -1, 0, -1, false, true},
        {"joins at level 60", 60, true, -1, 0, -1, false, true},
        {"desert on the way", 150, false, 70, 0, -1, false, false},
        {"one river beside the end", 120, false, -1, 1, -1, false, true},
        {"two rivers beside the end", 120, false, -1, 2, -1, false, false},
        {"a river beside the path", 120, false, -1, 0, 50, false, false},
        {"an old source near the start", 140, false, -1, 0, -1, true, true},
    };
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        OpenWorld(ws, c.end + 3, 3);
        ws.form.setValue("NumberOfRivers", 1);
        RaisePath(ws, 1, 0, c.end + 1);
        if (c.desertAt >= 0)
            ws.TerrainInput.at<cv::Vec3b>(1, c.desertAt) = colour::Desert;
        if (!c.joinsRiver)
            MakeSea(ws, {c.end, 1});
        cv::Mat before = FreshRiverMap(ws.LandMap);
        if (c.joinsRiver)
            before.at<cv::Vec3b>(1, c.end) = river::LightBlue;
        if (c.riversBeside >= 1)
            before.at<cv::Vec3b>(0, c.end) = river::SkyBlue;
        if (c.riversBeside >= 2)
            before.at<cv::Vec3b>(2, c.end) = river::SkyBlue;
        if (c.besidePath >= 0)
            before.at<cv::Vec3b>(0, c.besidePath) = river::LightBlue;
        if (c.oldSource)
            before.at<cv::Vec3b>(1, 0) = river::Green;
        if (c.joinsRiver || c.riversBeside > 0 || c.besidePath >= 0 || c.oldSource)
            KeepRivers(ws, before);

        ButtonGenerateRiverMap_Pressed(ws);
        if (!c.drawn) {
            EXPECT_TRUE(SameMat(ws.RiverMap, before)) << c.what;
            ASSERT_EQ(ui.messages.size(), 1u) << c.what;
            EXPECT_EQ(ui.messages[0].title, "Generating Error");
            EXPECT_EQ(ui.messages[0].text, Shortfall(1));
            continue;
        }
        EXPECT_TRUE(ui.messages.empty()) << c.what;
        // The pixel reached at level d carries the colour for d - 1; the
        // start (level 1) stays white; a tributary ends red, without a source.
        const bool tributary = c.joinsRiver || c.riversBeside == 1;
        const int E = c.joinsRiver ? c.end - 1 : c.end;
        const int start = c.oldSource ? 17 : 0;
        for (int x = 0; x <= start; ++x)
            EXPECT_EQ(ws.RiverMap.at<cv::Vec3b>(1, x), before.at<cv::Vec3b>(1, x)) << c.what << " at x = " << x;
        for (int x = start + 1; x <= E; ++x) {
            const int step = x - start;
            cv::Vec3b want = step <= 99 ? river::LightBlue : step <= 199 ? river::SkyBlue
                           : step <= 299 ? river::DarkBlue : river::DeepestBlue;
            if (step == 1 && !tributary)
                want = river::Green;
            if (x == E && tributary)
                want = river::Red;
            ASSERT_EQ(ws.RiverMap.at<cv::Vec3b>(1, x), want) << c.what << " at x = " << x;
        }
        EXPECT_EQ(RiverPixels(ws.RiverMap), RiverPixels(before) + E - start) << c.what;
        EXPECT_EQ(ws.Draw(), DrawAfter(c.oldSource ? 2 : 1)) << c.what;
        EXPECT_EQ(ui.progress, (std::vector<std::string>{"set 2 0", "show 2", "set 2 100", "hide 2"}));
    }
}

// A path from the start to a land pixel with the sea above and below it:
// both sea pixels are new at the last level. With fewer new pixels than the
// search keeps, the first new pixel (above) is appended again and ends the
// search; with exactly as many, the later kept one does.
TEST(GenerateRiverMap, EndIsTheLastWaterPixelOfTheKeptList)
{
    struct Case {
        int wander, above, below;
        bool endAbove;
    };
    const Case cases[] = {{0, 50, 60, true}, {0, 60, 50, true}, {19, 50, 60, false}, {19, 60, 50, true},
                          {10, 60, 50, true}};
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        const int end = 110;
        OpenWorld(ws, end + 2, 3);
        ws.form.setValue("NumberOfRivers", 1);
        ws.form.setValue("SliderRiverWander", c.wander);
        RaisePath(ws, 1, 0, end + 1);
        MakeSea(ws, {end, 0}, c.above);
        MakeSea(ws, {end, 2}, c.below);

        ButtonGenerateRiverMap_Pressed(ws);
        const std::string at = "wander " + std::to_string(c.wander) + ", heights " + std::to_string(c.above) +
                               "/" + std::to_string(c.below);
        EXPECT_TRUE(ui.messages.empty()) << at;
        EXPECT_EQ(ws.RiverMap.at<cv::Vec3b>(0, end), c.endAbove ? river::SkyBlue : river::Grey) << at;
        EXPECT_EQ(ws.RiverMap.at<cv::Vec3b>(2, end), c.endAbove ? river::Grey : river::SkyBlue) << at;
        EXPECT_EQ(ws.RiverMap.at<cv::Vec3b>(1, end), river::SkyBlue) << at;
        EXPECT_EQ(ws.RiverMap.at<cv::Vec3b>(1, 1), river::Green) << at;
    }
}

TEST(GenerateRiverMap, GivesUpAfterFiftyOneFailuresReportingEveryRiver)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    OpenWorld(ws, 64, 64);
    ws.ProvinceMap.setTo(cv::Scalar(1, 2, 3)); // one province: no border to run on
    ws.HeightMap.setTo(cv::Scalar(120));
    MakeSea(ws, {10, 10});
    ws.form.setValue("NumberOfRivers", 7);

    ButtonGenerateRiverMap_Pressed(ws);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Generating Error");
    EXPECT_EQ(ui.messages[0].text, Shortfall(7));
    EXPECT_EQ(ws.Draw(), DrawAfter(51)); // one disc per attempt
    EXPECT_TRUE(SameMat(ws.RiverMap, FreshRiverMap(ws.LandMap)));
    EXPECT_EQ(ui.progress, (std::vector<std::string>{"set 2 0", "show 2", "hide 2"}));
    EXPECT_TRUE(ws.form.enabled("ProvRiverCross"));
    EXPECT_TRUE(ws.form.checked("ProvRiverCross"));
}

// Isolated peaks (dead ends) above a path to the sea that is only reached
// after them: a river that needed more than 50 attempts stays but ends the
// run; after one that needed 50, the count starts again from 0.
TEST(GenerateRiverMap, ASuccessAfterMoreThanFiftyAttemptsEndsTheRun)
{
    struct Case {
        int peaks, draws, drawnRivers;
    };
    const Case cases[] = {{50, 51, 1}, {49, 49 + 1 + 52, 1}};
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        OpenWorld(ws, 420, 280);
        for (int i = 0; i < c.peaks; ++i)
            ws.HeightMap.at<uchar>(20 + 40 * (i / 10), 20 + 40 * (i % 10)) = 250;
        RaisePath(ws, 260, 0, 150, 200);
        MakeSea(ws, {150, 260});
        ws.form.setValue("NumberOfRivers", 3);

        ButtonGenerateRiverMap_Pressed(ws);
        ASSERT_EQ(ui.messages.size(), 1u) << c.peaks;
        EXPECT_EQ(ui.messages[0].text, Shortfall(2)) << c.peaks;
        EXPECT_EQ(ws.Draw(), DrawAfter(c.draws)) << c.peaks;
        EXPECT_EQ(RiverPixels(ws.RiverMap), 150) << c.peaks;
        EXPECT_EQ(ui.progress, (std::vector<std::string>{"set 2 0", "show 2", "set 2 34", "hide 2"}));
    }
}

// Generated worlds: the engine's generator against the plain form, map,
// shortfall, progress and draws.
TEST(GenerateRiverMap, MatchesThePlainFormByteForByte)
{
    struct Case {
        int cols, rows, variant, rivers, wander;
        bool addTwice; // a second run adds to the first one's rivers
    };
    const Case cases[] = {{512, 256, 0, 30, 10, true}, {512, 320, 4, 60, 0, false}, {448, 256, 2, 25, 19, true},
                          {192, 128, 3, 0, 10, false}, {640, 320, 5, 60, 15, true}};
    int drawn = 0;
    for (const Case& c : cases) {
        FakeUserInterface uiFast, uiPlain;
        Workspace fast(uiFast), plain(uiPlain);
        {
            FakeUserInterface ui;
            Workspace world(ui);
            test::UseWorld(world, test::MakeSmallWorld(c.cols, c.rows, c.variant));
            ProvSizeMerc_Pressed(world);
            GenerateProvinces_Pressed(world);
            HeightMapGenerate_Pressed(world);
            ASSERT_TRUE(world.ProvinceMapValid && world.HeightMapValid);
            for (Workspace* ws : {&fast, &plain}) {
                ws->LandMap = world.LandMap.clone();
                ws->TerrainInput = world.TerrainInput.clone();
                ws->HeightMap = world.HeightMap.clone();
                ws->ProvinceMap = world.ProvinceMap.clone();
                ws->RiverMap = FreshRiverMap(world.LandMap);
                ws->LandMapValid = ws->TerrainInputValid = ws->HeightMapValid = ws->ProvinceMapValid = true;
                ws->RiverMapValid = true;
                ws->random = world.random;
                ws->form.setValue("NumberOfRivers", c.rivers);
                ws->form.setValue("SliderRiverWander", c.wander);
            }
        }
        const std::string at = std::to_string(c.cols) + "x" + std::to_string(c.rows) + " variant " +
                               std::to_string(c.variant);
        for (int run = 0; run < (c.addTwice ? 2 : 1); ++run) {
            EXPECT_EQ(GenerateRiverMap(fast), test::ReferenceGenerateRiverMap(plain)) << at;
            ASSERT_TRUE(SameMat(fast.RiverMap, plain.RiverMap)) << at << " run " << run;
        }
        EXPECT_EQ(uiFast.progress, uiPlain.progress) << at;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fast.Draw(), plain.Draw()) << at;
        drawn += RiverPixels(fast.RiverMap);
    }
    EXPECT_GT(drawn, 0); // the comparison saw rivers
}

TEST(RunnerRivers, RiversStepRunsAfterTheColourMap)
{
    test::ScratchDir dir;
    const test::SmallWorld world = test::MakeSmallWorld(128, 64);
    const std::string land = dir.write("land.png", world.land);
    const std::string terrain = dir.write("terrain.png", world.terrain);
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCommandLine({"--land", land, "--terrain-input", terrain, "--set", "NumberOfRivers=3",
                                   "--until", "rivers"},
                                  out, err),
              0)
        << err.str();
}

} // namespace
} // namespace vm
