/*
 * Checks how land provinces are grouped into states, from the disc radius formula up to the
 * finished picture. Most tests build a small map from rows of letters, press the generate handler
 * and look at the state list, the province anchors and the state map. The radius depends on the
 * size sliders, the province size map and one random draw, so tests that need known centres fix
 * the sliders first. The last test runs the generator and a reference version on equal worlds and
 * demands equal results, including the next random number.
 */
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/StateWorlds.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <set>

namespace vm {
namespace {

// OpenCV keeps colours as blue, green, red, so blue has its 255 first.
const cv::Vec3b kBlack(0, 0, 0);
const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kBlue(255, 0, 0);
const cv::Vec3b kRed(0, 0, 255);

// Small state discs (radius 5 everywhere) so that small maps get several states.
void smallDiscs(Workspace& ws)
{
    // Equal limits make the base radius 5 whatever the size map holds. With size 1 and variation 2
    // the factor is 1 for either draw, so the radius is the same everywhere although a number is
    // still drawn.
    ws.form.setValue("LandMinSize", 5);
    ws.form.setValue("LandMaxSize", 5);
    ws.form.setValue("SliderStateSize", 1);
    ws.form.setValue("SliderStateVar", 2);
}

// Index of the state holding each land province (-1 when none).
std::vector<int> stateOfProvince(const Workspace& ws)
{
    // Should two states hold the same province, the later one is reported, as it overwrites the
    // entry.
    std::vector<int> owner(ws.LandProvinces.size(), -1);
    for (std::size_t s = 0; s < ws.StateList.size(); ++s)
        for (int i : ws.StateList[s].Provinces)
            owner[i] = static_cast<int>(s);
    return owner;
}

bool samePixels(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are compared first because comparing matrices that differ in them throws.
    // reshape(1) turns the colour channels into extra columns, since countNonZero accepts one
    // channel only.
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0;
}

TEST(StateDisc, FactorStaysBetweenOneAndTwenty)
{
    struct Case {
        int size, variation, draw;
        double low, high;
    };
    // The factor is size x (1 + (draw - variation / 2) / 50), held between 1 and 20. In the last
    // row that is 5 x (1 + 39/50) = 8.9. Rows that hit a limit or need no rounding ask for the
    // exact value, the others allow 1e-9.
    const Case cases[] = {
        {1, 2, 0, 1.0, 1.0},      // 1 x (1 - 1/50), raised to 1
        {1, 2, 1, 1.0, 1.0},
        {20, 2, 0, 19.6 - 1e-9, 19.6 + 1e-9},
        {20, 2, 1, 20.0, 20.0},
        {20, 100, 99, 20.0, 20.0}, // 20 x 1.98, lowered to 20
        {5, 80, 0, 1.0, 1.0},      // 5 x 0.2, raised to 1
        {5, 80, 79, 8.9 - 1e-9, 8.9 + 1e-9},
    };
    for (const Case& c : cases) {
        const double f = states::SizeFactor(c.size, c.variation, c.draw);
        EXPECT_GE(f, c.low) << c.size << " " << c.variation << " " << c.draw;
        EXPECT_LE(f, c.high) << c.size << " " << c.variation << " " << c.draw;
    }
}

TEST(StateDisc, RadiusUsesTheProvinceSizeAndOneDraw)
{
    // p' = 10 and a factor of 5 x (1 - 30/50): exactly 2 in double precision,
    // so the radius is 20 (single precision would give 19).
    EXPECT_EQ(states::BaseRadius(10, 30, 0), 10);
    // The base radius runs from the first limit to the second as the map value goes from 0 to 255.
    // A value of 51 is one fifth of the way: 10 + 20 / 5 = 14.
    EXPECT_EQ(states::BaseRadius(10, 30, 255), 30);
    EXPECT_EQ(states::BaseRadius(10, 30, 51), 14);
    EXPECT_EQ(states::BaseRadius(30, 10, 255), 10);
    // Minimum above maximum: 8 - 3 x 0.33333334f is just below 7.
    EXPECT_EQ(states::BaseRadius(8, 5, 85), 6);
    // One fifth in single precision is slightly more than 0.2, so 10 - 5 x 0.2 falls just below 9
    // and is cut to 8.
    EXPECT_EQ(states::BaseRadius(10, 5, 51), 8);

    test::FakeUserInterface ui;
    Workspace ws(ui);
    // A size map value of 0 selects the lower limit, 10, as the base radius.
    test::LoadArtWorld(ws, {"aa"}, 0);
    ws.form.setValue("LandMinSize", 10);
    ws.form.setValue("LandMaxSize", 30);
    ws.form.setValue("SliderStateSize", 5);
    ws.form.setValue("SliderStateVar", 60);
    // Looks at the next number through a copy, so that looking doesn't use it up, and discards
    // numbers until the next one leaves 0 when divided by 60. That gives the lowest factor for a
    // variation of 60.
    while (RandomSource(ws.random).next() % 60 != 0)
        ws.Draw();
    // This copy, moved on by one, marks where the workspace's generator must stand once DiscRadius
    // has returned.
    RandomSource after = ws.random;
    after.next();
    EXPECT_EQ(states::DiscRadius(ws, {0, 0}), 20);
    EXPECT_EQ(ws.Draw(), after.next()); // exactly one draw
}

TEST(StateGenerator, GuardsRefuseAndClearTheOldStates)
{
    struct Case {
        const char* name;
        void (*spoil)(Workspace&);
        const char* title;
    };
    // Each entry spoils one input of a valid world of 3 x 2 pixels; the replaced maps are 8 x 4,
    // so only their size is at fault.
    const Case cases[] = {
        {"no land map", [](Workspace& ws) { ws.LandMapValid = false; }, "Land Map Error"},
        {"no provinces", [](Workspace& ws) { ws.ProvinceMapValid = false; }, "Province Map Error"},
        {"no size map", [](Workspace& ws) { ws.ProvSizeValid = false; }, "Province Size Map Error"},
        {"provinces of another size", [](Workspace& ws) { ws.ProvinceMap = cv::Mat(4, 8, CV_8UC3, cv::Scalar(0)); },
         "Province Map Error"},
        {"size map of another size", [](Workspace& ws) { ws.ProvSizeMap = cv::Mat(4, 8, CV_8UC3, cv::Scalar(0)); },
         "Province Size Map Error"},
        {"boundary of another size",
         [](Workspace& ws) {
             // The world was loaded without a boundary map, so the flag has to be set as well for
             // the map to be considered. 255 marks no line, which leaves the size as the only
             // reason to refuse.
             ws.BoundaryMap = cv::Mat(4, 8, CV_8UC1, cv::Scalar(255));
             ws.BoundaryValid = true;
         },
         "Boundary Map Error"},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        test::LoadArtWorld(ws, {"aab", "aab"});
        // The first press must succeed and fill the list; otherwise an empty list after the
        // refusal would prove nothing.
        ButtonGenerateStates_Pressed(ws);
        ASSERT_TRUE(ws.StatesValid);
        ASSERT_FALSE(ws.StateList.empty());
        c.spoil(ws);
        ButtonGenerateStates_Pressed(ws);
        EXPECT_FALSE(ws.StatesValid) << c.name;
        EXPECT_TRUE(ws.StateList.empty()) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.messages[0].title, c.title) << c.name;
        // Each press updates the picture once, and the refused one must mark it as no longer
        // valid.
        ASSERT_EQ(ui.shown.size(), 2u);
        EXPECT_EQ(ui.shown.back().display, Display::StateMap);
        EXPECT_FALSE(ui.shown.back().valid);
    }
}

TEST(StateGenerator, IslandsKeepTheirProvincesApart)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::LoadArtWorld(ws, {
                               "aaaabbbb.......eeeeffff",
                               "aaaabbbb.......eeeeffff",
                               "ccccdddd.......gggghhhh",
                               "ccccdddd.......gggghhhh",
                           });
    ButtonGenerateStates_Pressed(ws);
    ASSERT_TRUE(ws.StatesValid);
    ASSERT_GE(ws.StateList.size(), 2u);
    for (const State& s : ws.StateList) {
        // The left island ends at column 7 and the right one starts at column 15, so x > 10 tells
        // them apart. A size of exactly 1 rules out both a state across the sea and a state
        // without provinces.
        std::set<bool> islands;
        for (int i : s.Provinces)
            islands.insert(ws.LandProvinces[i].Position.x > 10);
        EXPECT_EQ(islands.size(), 1u);
    }
    for (int owner : stateOfProvince(ws))
        EXPECT_GE(owner, 0);
}

TEST(StateGenerator, BoundaryLineSplitsAContinent)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // One continent, cut by a line at column 6; province c straddles it
    // and is anchored on the left.
    test::LoadArtWorld(ws,
                       {
                           "aaaaaacccccbbbbb",
                           "aaaaaacccccbbbbb",
                           "dddddddeeeeeeeee",
                           "dddddddeeeeeeeee",
                       },
                       0,
                       {
                           "......#.........",
                           "......#.........",
                           "......#.........",
                           "......#.........",
                       });
    ButtonGenerateStates_Pressed(ws);
    ASSERT_TRUE(ws.StatesValid);
    ASSERT_GE(ws.StateList.size(), 2u);
    std::set<bool> sides;
    for (const State& s : ws.StateList) {
        sides.insert(s.Seed.x > 6);
        // A province's anchor and the seed of its state must be on the same side of the line.
        for (int i : s.Provinces)
            EXPECT_EQ(ws.LandProvinces[i].Position.x > 6, s.Seed.x > 6) << "province " << i;
    }
    // Without this check the test would also pass if every state lay on one side.
    EXPECT_EQ(sides.size(), 2u);
}

TEST(StateGenerator, AnchorsOnBoundaryLinesMoveRightOrDown)
{
    struct Case {
        const char* name;
        std::vector<std::string> art;
        std::vector<std::string> lines;
        int province;
        cv::Point expected;
        bool rightOrBelow; // the state joined lies in the region right of or below the line
    };
    // An anchor on a line moves to the first pixel of its province that is off the line, searching
    // along its row and then the rows below. In the first case b starts at (4, 0) on the line, and
    // (5, 0) is free. In the second, all of b's row 2 is line, so (0, 3) is next. In the third,
    // both pixels of b are on the line and the anchor stays.
    const Case cases[] = {
        {"vertical line",
         {"aaaabbbb", "aaaabbbb", "aaaabbbb"},
         {"....#...", "....#...", "....#..."},
         1, {5, 0}, true},
        {"horizontal line",
         {"aaaa", "aaaa", "bbbb", "bbbb", "bbbb"},
         {"....", "....", "####", "....", "...."},
         1, {0, 3}, true},
        {"nothing off the line stays",
         {"aaaabaaa", "aaaabaaa"},
         {"....#...", "....#..."},
         1, {4, 0}, false},
        // Every row is searched from the anchor's column, not only the first:
        // the pixels of b left of it in the rows below are passed over.
        {"later rows start at the anchor's column",
         {"aaaab", "abbbb", "abbbb"},
         {"....#", ".....", "....."},
         1, {4, 1}, false},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        test::LoadArtWorld(ws, c.art, 0, c.lines);
        ButtonGenerateStates_Pressed(ws);
        ASSERT_TRUE(ws.StatesValid) << c.name;
        EXPECT_EQ(ws.LandProvinces[c.province].Position, c.expected) << c.name;
        const int owner = stateOfProvince(ws)[c.province];
        ASSERT_GE(owner, 0) << c.name;
        if (c.rightOrBelow) {
            const cv::Point seed = ws.StateList[owner].Seed;
            // Column 4 and row 2 hold the lines. The first map has only rows 0 to 2 and the second
            // only columns 0 to 3, so in each case just one half of the condition can be true.
            EXPECT_TRUE(seed.x > 4 || seed.y > 2) << c.name;
            // It is not merged with the province on the other side.
            EXPECT_NE(stateOfProvince(ws)[0], owner) << c.name;
        }
    }
}

TEST(StateGenerator, StatesWithoutProvincesAreRemoved)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // A strip 40 pixels long gets centres every 6 pixels; only two of them
    // are nearest to a province anchor.
    std::string row(40, 'a');
    row.replace(24, 16, std::string(16, 'b'));
    test::LoadArtWorld(ws, {row});
    // The centres lie at 0, 6, 12 and so on up to 36, so this anchor falls exactly on one of the
    // seven.
    ws.LandProvinces[1].Position = {30, 0};
    smallDiscs(ws);
    ButtonGenerateStates_Pressed(ws);
    ASSERT_TRUE(ws.StatesValid);
    ASSERT_EQ(ws.StateList.size(), 2u);
    EXPECT_EQ(ws.StateList[0].Seed, cv::Point(0, 0));
    EXPECT_EQ(ws.StateList[0].Provinces, std::vector<int>{0});
    // Removal closes the gaps: the centre at 30 was the sixth, but its state is now at index 1.
    EXPECT_EQ(ws.StateList[1].Seed, cv::Point(30, 0));
    EXPECT_EQ(ws.StateList[1].Provinces, std::vector<int>{1});
}

TEST(StateGenerator, FarProvincesFallBackToTheFirstState)
{
    // No centre of its own region within 1000 pixels: the first state takes it.
    test::FakeUserInterface ui;
    Workspace ws(ui);
    std::string row(1200, 'a');
    row[0] = 'z';
    row[1] = '.';
    test::LoadArtWorld(ws, {row}, 255);
    // Equal limits fix the base radius at 500 and the size of 20 scales it up, to 10000 without
    // variation, against a strip of 1200 pixels. This keeps the centres few.
    ws.form.setValue("LandMinSize", 500);
    ws.form.setValue("LandMaxSize", 500);
    ws.form.setValue("SliderStateSize", 20);
    // The second anchor goes to the far end, 1199 pixels from the seed at (0, 0) and so beyond the
    // 1000 pixels searched.
    ws.LandProvinces[1].Position = {1199, 0};
    ButtonGenerateStates_Pressed(ws);
    ASSERT_EQ(ws.StateList.size(), 1u);
    EXPECT_EQ(ws.StateList[0].Seed, cv::Point(0, 0));
    EXPECT_EQ(ws.StateList[0].Provinces, (std::vector<int>{0, 1}));
}

TEST(StateGenerator, MapWithoutLandGivesABluePicture)
{
    for (bool withBoundary : {false, true}) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        const std::vector<std::string> lines = {"......", "..#...", "......", "......"};
        test::LoadArtWorld(ws, {"......", "......", "..~~..", "......"}, 0,
                           withBoundary ? lines : std::vector<std::string>{});
        ButtonGenerateStates_Pressed(ws);
        // A map without land is not refused: the result is valid, with an empty list and a picture
        // that is still shown.
        EXPECT_TRUE(ws.StatesValid);
        EXPECT_TRUE(ws.StateList.empty());
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(ui.shown[0].valid);
        int red = 0;
        for (int y = 0; y < ws.StateMap.rows; ++y) {
            for (int x = 0; x < ws.StateMap.cols; ++x) {
                const cv::Vec3b c = ws.StateMap.at<cv::Vec3b>(y, x);
                // A line pixel is drawn as itself and its four direct neighbours, so the single
                // one at (2, 1) gives a plus of 5 red pixels.
                const bool onDisc = withBoundary && std::abs(x - 2) + std::abs(y - 1) <= 1;
                EXPECT_EQ(c, onDisc ? kRed : kBlue) << x << "," << y;
                red += c == kRed;
            }
        }
        EXPECT_EQ(red, withBoundary ? 5 : 0);
    }
}

TEST(StateGenerator, PictureShowsStatesBordersAndCoast)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // Left island: provinces a and b; right island: c. Each island is one region.
    test::LoadArtWorld(ws, {
                               "..........",
                               ".aaaabb.c.",
                               ".aaaabb.c.",
                               ".aaaabb.c.",
                               "..........",
                           });
    ButtonGenerateStates_Pressed(ws);
    ASSERT_EQ(ws.StateList.size(), 2u);
    EXPECT_EQ(ws.StateList[0].Provinces, (std::vector<int>{0, 1}));
    EXPECT_EQ(ws.StateList[1].Provinces, (std::vector<int>{2}));
    // A pixel is black when one of its four direct neighbours is across the coast. The corners
    // touch land only diagonally and stay blue. Island c is one pixel wide, so all of it is black,
    // while the inside of the left island stays white.
    const std::vector<std::string> expected = {
        "BKKKKKKBKB", // the coast is black on both sides
        "KKKKKKKKKK",
        "KKWWWWKKKK", // a and b form one state: no border between them
        "KKKKKKKKKK",
        "BKKKKKKBKB",
    };
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x) {
            const char e = expected[y][x];
            const cv::Vec3b want = e == 'B' ? kBlue : e == 'W' ? kWhite : kBlack;
            EXPECT_EQ(ws.StateMap.at<cv::Vec3b>(y, x), want) << x << "," << y;
        }
    }
}

// Both workspaces get the same world, sliders and moved anchors, so any difference in the outcome
// comes from the generators themselves.
TEST(StateGenerator, SameResultAsThePixelByPixelStages)
{
    struct Case {
        const char* name;
        test::WorldOptions world;
        int stateSize, variation;
    };
    auto options = [](int cols, int rows, int continents, int islands, int cell, int lines, int skip) {
        test::WorldOptions o;
        o.cols = cols;
        o.rows = rows;
        o.continents = continents;
        o.islands = islands;
        o.lakes = islands / 4;
        o.cell = cell;
        o.boundaryLines = lines;
        o.skipDraws = skip;
        return o;
    };
    // The arguments of options are columns, rows, continents, islands, cell, boundary lines and
    // skipped draws; the two numbers after it are the size and variation sliders.
    const Case cases[] = {
        {"many islands", options(192, 128, 2, 120, 9, 0, 0), 1, 2},
        {"islands and lines", options(192, 128, 3, 80, 10, 8, 11), 2, 60},
        {"defaults", options(256, 128, 4, 60, 8, 4, 23), 5, 80},
        {"large states", options(128, 128, 1, 30, 6, 12, 37), 20, 100},
        {"only islands", options(160, 96, 0, 200, 7, 3, 51), 1, 30},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui1, ui2;
        Workspace fast(ui1), reference(ui2);
        for (Workspace* ws : {&fast, &reference}) {
            test::BuildWorld(*ws, c.world);
            // This has to come before the two sliders below, because it sets them too and would
            // undo the case's values. Its base radius of 5 remains, so the factor's range of 1 to
            // 20 gives radii from 5 to 100.
            smallDiscs(*ws);
            ws->form.setValue("SliderStateSize", c.stateSize);
            ws->form.setValue("SliderStateVar", c.variation);
        }
        // Some anchors on the boundary lines, where the province has one.
        if (c.world.boundaryLines > 0) {
            // Takes every third row and makes its first line pixel on land the anchor of the
            // province with that colour, in both workspaces alike. The count is of moves, not
            // provinces: one crossed by several rows can be moved again, and the last move holds.
            int moved = 0;
            for (int y = 0; y < fast.BoundaryMap.rows && moved < 20; y += 3) {
                for (int x = 0; x < fast.BoundaryMap.cols; ++x) {
                    if (fast.BoundaryMap.at<uchar>(y, x) >= BoundaryThreshold ||
                        fast.LandMap.at<cv::Vec3b>(y, x) != colour::Land)
                        continue;
                    for (std::size_t i = 0; i < fast.LandProvinces.size(); ++i) {
                        if (fast.LandProvinces[i].Colour == fast.ProvinceMap.at<cv::Vec3b>(y, x)) {
                            fast.LandProvinces[i].Position = {x, y};
                            reference.LandProvinces[i].Position = {x, y};
                            ++moved;
                        }
                    }
                    break;
                }
            }
            // Makes sure that the case really exercises anchors on lines.
            ASSERT_GT(moved, 0) << c.name;
        }
        ButtonGenerateStates_Pressed(fast);
        test::ReferenceGenerateStates(reference);

        ASSERT_TRUE(fast.StatesValid) << c.name;
        ASSERT_EQ(fast.StateList.size(), reference.StateList.size()) << c.name;
        // Guards against a comparison that agrees only because there is hardly anything to
        // compare.
        EXPECT_GT(fast.StateList.size(), 3u) << c.name;
        for (std::size_t s = 0; s < fast.StateList.size(); ++s) {
            EXPECT_EQ(fast.StateList[s].Seed, reference.StateList[s].Seed) << c.name << " state " << s;
            EXPECT_EQ(fast.StateList[s].Provinces, reference.StateList[s].Provinces) << c.name << " state " << s;
        }
        for (std::size_t i = 0; i < fast.LandProvinces.size(); ++i)
            EXPECT_EQ(fast.LandProvinces[i].Position, reference.LandProvinces[i].Position) << c.name;
        EXPECT_TRUE(samePixels(fast.StateMap, reference.StateMap)) << c.name;
        // Equal next numbers show that both versions used up the same amount of the random
        // sequence, so whatever draws afterwards goes on alike.
        EXPECT_EQ(fast.Draw(), reference.Draw()) << c.name;
    }
}

} // namespace
} // namespace vm
