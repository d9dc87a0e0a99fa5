/*
 * Tests loading a land map from a path or a dialog, together with the island search and the ring
 * drawing applied to it. A test typically writes an image to a scratch folder, hands its path to
 * the load handler, then reads the outcome from the workspace (map, valid flag, warning flag) and
 * from a fake user interface that records messages, dialogs, redraws and progress. Expected
 * pictures are built with plain OpenCV calls and the simple flood-fill search below, then compared
 * pixel by pixel. Order matters within a test, because a workspace carries its map, folder and
 * resolution warning over from one load to the next.
 */
#include "core/Handlers.h"
#include "core/Random.h"
#include "core/Workspace.h"
#include "imaging/ColourCheck.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "landmap/IslandCheck.h"
#include "landmap/LandMap.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vm {
namespace {

const char* const kWarning =
    "Vellmark is designed to work at a resolution of (5632x2048). You may have mixed results otherwise.";

// Takes width before height, while the cv::Mat constructor wants rows first: Filled(96, 64, c)
// gives 64 rows of 96 columns.
cv::Mat Filled(int cols, int rows, const cv::Vec3b& c)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar(c[0], c[1], c[2]));
}

// Size and type are compared first because cv::norm raises an error on images that differ in
// either. A largest difference of 0 then means that all channels of all pixels agree.
bool SameImage(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The 8 belongs to the fixed text: cases that set MinIslandSize to 9 or 12 expect the same words,
// and n alone varies.
std::string Islands(int n)
{
    return std::to_string(n) +
           " invalid island(s) detected, enclosed areas cannot be smaller than the HOI minimum province size (8 "
           "pixels).\nIslands have been circled in red.";
}

// The island check exactly as the land loader describes it: fill each
// one-colour area of a copy with black and measure it.
std::vector<cv::Point> SmallRegionsByFilling(const cv::Mat& map, int maxSize)
{
    // A real copy is needed, since assigning a cv::Mat shares its pixels and the fills would
    // blacken the caller's map.
    cv::Mat copy = map.clone();
    std::vector<cv::Point> found;
    // Scanning row by row makes the recorded point the first pixel of its area in reading order:
    // the topmost row, then the leftmost pixel in that row. Results also come out in that order,
    // which the comparisons with FindSmallRegions rely on.
    for (int y = 0; y < copy.rows; ++y)
        for (int x = 0; x < copy.cols; ++x) {
            const cv::Vec3b c = copy.at<cv::Vec3b>(y, x);
            // Black marks what has been measured, so an area is met once. An area that was black
            // from the start is skipped as well and never reported.
            if (c == cv::Vec3b(0, 0, 0))
                continue;
            // The limit is inclusive: with maxSize 8 an area of 8 pixels is recorded and one of 9
            // is not. Either way the area is now black and the scan passes over the rest of it.
            if (FloodFill(copy, cv::Point(x, y), c, cv::Vec3b(0, 0, 0)) <= maxSize)
                found.emplace_back(x, y);
        }
    return found;
}

// Each test gets a fresh set of these. Members are built in the order they are declared, so ui has
// to stay above ws, which is constructed from it.
struct LandMapLoad : ::testing::Test {
    test::FakeUserInterface ui;
    Workspace ws{ui};
    test::ScratchDir dir;
};

TEST_F(LandMapLoad, SidesMustBeMultiplesOf64)
{
    struct Case {
        int cols, rows;
        const char* text; // nullptr: accepted
    };
    // 96 is 64 + 32, 80 is 64 + 16 and 82 is 64 + 18, so each of them leaves a remainder. In the
    // third case both sides are wrong, yet one message is expected.
    const Case cases[] = {
        {96, 64, "Land map width is not a multiple of 64 (as required by HOI4)"},
        {64, 80, "Land map height is not a multiple of 64 (as required by HOI4)"},
        {96, 82, "Land map width is not a multiple of 64 (as required by HOI4)"}, // width reported alone
        {128, 64, nullptr},
    };
    // A new interface and workspace per case keep the counts of messages and redraws at one load,
    // and stop a valid flag from an earlier case leaking into the next.
    for (const Case& c : cases) {
        test::FakeUserInterface fresh;
        Workspace w(fresh);
        // None of these sizes is the recommended one. Without this flag the accepted 128 x 64 case
        // would raise the resolution warning and its message list would not be empty.
        w.LoadResolutionWarned = true;
        LandMapLoad_Pressed(w, dir.write("land.png", Filled(c.cols, c.rows, colour::Sea)));
        // A rejected map still leads to one redraw of the land display, which then carries valid =
        // false.
        ASSERT_EQ(fresh.shown.size(), 1u);
        EXPECT_EQ(fresh.shown.back().display, Display::LandInput);
        if (c.text) {
            ASSERT_EQ(fresh.messages.size(), 1u) << c.cols << " x " << c.rows;
            EXPECT_EQ(fresh.messages[0].title, "Size Error");
            EXPECT_EQ(fresh.messages[0].text, c.text);
            EXPECT_FALSE(w.LandMapValid);
            EXPECT_FALSE(fresh.shown.back().valid);
        } else {
            EXPECT_TRUE(fresh.messages.empty());
            EXPECT_TRUE(w.LandMapValid);
            EXPECT_TRUE(fresh.shown.back().valid);
        }
    }
}

TEST_F(LandMapLoad, ResolutionWarningOncePerRun)
{
    // The recommended size never warns, and does not use up the warning.
    LandMapLoad_Pressed(ws, dir.write("full.png", Filled(5632, 2048, colour::Sea)));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ws.LoadResolutionWarned);

    // 4096 is 64 times 64, so the size check passes and the resolution warning is the only
    // message. It is a warning, not a rejection: the map still counts as valid.
    LandMapLoad_Pressed(ws, dir.write("small.png", Filled(4096, 2048, colour::Sea)));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Warning");
    EXPECT_EQ(ui.messages[0].text, kWarning);
    EXPECT_TRUE(ws.LandMapValid);

    // Another size that is not the recommended one stays silent, because the previous load used up
    // the warning. The message count therefore remains 1.
    LandMapLoad_Pressed(ws, dir.write("other.png", Filled(128, 64, colour::Sea)));
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ws.LandMapValid);
    EXPECT_EQ(ws.LandMap.size(), cv::Size(128, 64));
}

// Above the game's map area limit a warning, on every load; the map is loaded.
// Drawn or derived from a height image alike.
TEST_F(LandMapLoad, AreaAboveTheGamesLimitWarns)
{
    const char* const text = "This land map has 13,369,344 pixels (6528 x 2048), more than the game's map area "
                             "limit of 13,238,272 pixels: the game will not load a map this large.";
    // Marks the resolution warning as already given, so that the message list holds nothing but
    // the area warning under test.
    ws.LoadResolutionWarned = true;
    // 6464 x 2048 is 13,238,272, so a map of exactly the limit passes. The next width allowed by
    // the multiple-of-64 rule, 6528, adds 131,072 pixels and goes over.
    LandMapLoad_Pressed(ws, dir.write("limit.png", Filled(6464, 2048, colour::Sea))); // exactly the limit
    EXPECT_TRUE(ui.messages.empty());
    const std::string above = dir.write("above.png", Filled(6528, 2048, colour::Sea));
    for (int load = 0; load < 2; ++load) {
        LandMapLoad_Pressed(ws, above);
        // The expected list has one title after the first load and two after the second: unlike
        // the resolution warning, this one is repeated.
        ASSERT_EQ(ui.titles(), std::vector<std::string>(load + 1, "Map Size Warning"));
        EXPECT_EQ(ui.messages.back().text, text);
        EXPECT_TRUE(ws.LandMapValid);
    }
    ui.messages.clear();
    // The height image route takes its path from this text box instead of an argument.
    ws.form.setText("TextBoxLandHeightMapPath", above);
    LandHeightMapLoad_Pressed(ws);
    // Only the first message is pinned down here; the test leaves open whether others follow it.
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].title, "Map Size Warning");
    EXPECT_EQ(ui.messages[0].text, text);
    EXPECT_TRUE(ws.LandMapValid);
}

TEST_F(LandMapLoad, UnreadableFileKeepsTheMap)
{
    LandMapLoad_Pressed(ws, dir.write("good.png", Filled(64, 64, colour::Sea)));
    ASSERT_TRUE(ws.LandMapValid);
    // The 64 x 64 map above has already raised the resolution warning, which must not be counted
    // with the message of the failed load.
    ui.messages.clear();

    // file() is used here just to name a path: nothing is written there, so the load finds no
    // file.
    const std::string missing = dir.file("missing.bmp");
    LandMapLoad_Pressed(ws, missing);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Loading Error");
    EXPECT_EQ(ui.messages[0].text, "No bitmap file could be found at:\n" + missing);
    EXPECT_TRUE(ws.LandMapValid); // a rejected file keeps the map it had
    EXPECT_EQ(ws.LandMap.cols, 64);
    // The display is still marked valid after the failure, since the map it shows is the one kept
    // from before.
    EXPECT_TRUE(ui.shown.back().valid);
    EXPECT_EQ(ws.GlobalPath, dir.file("")); // the folder is remembered even so
}

TEST_F(LandMapLoad, FileThatIsThereButNoImageSaysSoWithoutLibraryLines)
{
    const std::string good = dir.write("good.png", Filled(64, 64, colour::Sea));
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string truncated = dir.file("truncated.png");
    // Half of the file keeps the PNG signature at its front but loses the end of the data, so
    // checking the signature alone would not reveal the damage. The unnamed stream is destroyed at
    // the end of the statement, which flushes and closes the file before it is loaded.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const std::string garbage = dir.file("garbage.bmp");
    // BM is how a BMP file begins, so this one passes for a bitmap until the header after it is
    // read.
    std::ofstream(garbage, std::ios::binary) << "BM this is not a bitmap";
    const std::string folder = dir.file("folder.png");
    // A directory with an image extension: its name gives no hint, so the loader has to look at
    // what the path really is.
    std::filesystem::create_directories(folder);
    const std::string empty = dir.file("empty.png");
    std::ofstream(empty, std::ios::binary).close();

    const std::string notAnImage = "\nIts contents are not an image this program reads (PNG, BMP, JPEG or TIFF).";
    const std::pair<std::string, std::string> cases[] = {
        {truncated, notAnImage},
        {garbage, notAnImage},
        {folder, "\nThat is a folder: pick an image file in it."},
        {empty, "\nThe file is empty (0 bytes)."},
    };
    for (const auto& [path, reason] : cases) {
        ui.messages.clear();
        // The captured text is fetched right after the load, before any ASSERT. A failing ASSERT
        // returns from the test at once and would otherwise leave stderr captured.
        testing::internal::CaptureStderr();
        LandMapLoad_Pressed(ws, path);
        const std::string libraryLines = testing::internal::GetCapturedStderr();
        ASSERT_EQ(ui.messages.size(), 1u) << path;
        EXPECT_EQ(ui.messages[0].title, "Loading Error");
        EXPECT_EQ(ui.messages[0].text, "No bitmap file could be found at:\n" + path + reason);
        EXPECT_EQ(libraryLines, "") << path;
        // good.png was written but never loaded in this test, so there is no earlier map to keep
        // and the flag stays false.
        EXPECT_FALSE(ws.LandMapValid);
    }

    // A missing file keeps the one-line message, and the decoder's own
    // warning about it stays off the terminal too.
    testing::internal::CaptureStderr();
    LandMapLoad_Pressed(ws, dir.file("missing.png"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LandMapLoad, CancelledDialogChangesNothing)
{
    LandMapLoad_Pressed(ws, dir.write("good.png", Filled(64, 64, colour::Sea)));
    // This copies the header and shares the pixels, which is enough here. Holding the buffer also
    // keeps its address in use, so a map loaded into new memory could not pass the pointer
    // comparison below by chance.
    const cv::Mat before = ws.LandMap;
    const std::string folder = ws.GlobalPath;

    LandMapLoad_Pressed(ws); // no path: asks, and the fake cancels
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].kind, "open");
    EXPECT_EQ(ui.dialogs[0].caption, "Open Land Map");
    // The dialog is expected to start in the folder remembered from the previous load.
    EXPECT_EQ(ui.dialogs[0].dir, folder);
    EXPECT_EQ(ui.dialogs[0].filter, kImageFilter);
    EXPECT_TRUE(ws.LandMapValid);
    EXPECT_EQ(ws.LandMap.data, before.data);
    EXPECT_TRUE(ui.shown.back().valid);
}

TEST_F(LandMapLoad, DialogPathIsLoaded)
{
    // Queued paths answer the dialogs; with an empty queue the fake cancels, as in the test above.
    // The image is all land so that the loaded map can be recognised by its content.
    ui.paths.push_back(dir.write("asked.png", Filled(64, 64, colour::Land)));
    LandMapLoad_Pressed(ws);
    EXPECT_TRUE(ws.LandMapValid);
    EXPECT_TRUE(SameImage(ws.LandMap, Filled(64, 64, colour::Land)));
}

TEST_F(LandMapLoad, IslandCheckCountsAndCircles)
{
    // Each case draws areas on a background; `expected` is the number of
    // areas at most MinIslandSize pixels large.
    struct Case {
        const char* what;
        cv::Vec3b background;
        cv::Vec3b area;
        std::vector<cv::Point> pixels;
        int minSize;
        std::vector<cv::Point> circled; // first pixel of every flagged area
    };
    // Lists a w x h rectangle row by row, so its first entry is the top left pixel, where the
    // circle is expected.
    auto block = [](int x0, int y0, int w, int h) {
        std::vector<cv::Point> p;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                p.emplace_back(x, y);
        return p;
    };
    std::vector<cv::Point> nine = block(30, 30, 3, 3);
    // Areas join along sides, not corners: two pixels touching diagonally are two islands with two
    // circles. The check covers land, lakes and sea alike, and an area on the map border counts
    // too. In the last case the circle sits at (25, 5), the first pixel in reading order, and not
    // at (24, 5), the corner of the bounding box.
    const Case cases[] = {
        {"8-pixel island", colour::Sea, colour::Land, block(20, 20, 4, 2), 8, {{20, 20}}},
        {"9-pixel island", colour::Sea, colour::Land, nine, 8, {}},
        {"9-pixel island, limit 9", colour::Sea, colour::Land, nine, 9, {{30, 30}}},
        {"diagonal contact", colour::Sea, colour::Land, {{10, 10}, {11, 11}}, 8, {{10, 10}, {11, 11}}},
        {"anti-diagonal contact", colour::Sea, colour::Land, {{11, 10}, {10, 11}}, 8, {{11, 10}, {10, 11}}},
        {"5-pixel lake", colour::Land, colour::Lake, block(40, 12, 5, 1), 8, {{40, 12}}},
        {"sea pocket on the border", colour::Land, colour::Sea, block(0, 50, 1, 5), 8, {{0, 50}}},
        {"L-shaped island: circle at its first pixel", colour::Sea, colour::Land,
         {{25, 5}, {24, 6}, {25, 6}, {24, 7}}, 8, {{25, 5}}},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface fresh;
        Workspace w(fresh);
        w.LoadResolutionWarned = true;
        w.form.setChecked("checkBoxSmallIsland", true);
        w.form.setValue("MinIslandSize", c.minSize);
        cv::Mat map = Filled(64, 64, c.background);
        for (const cv::Point& p : c.pixels)
            map.at<cv::Vec3b>(p) = c.area;
        LandMapLoad_Pressed(w, dir.write("islands.png", map));

        // The rings are drawn on the map as it was written, since all its colours are in the
        // palette and need no correction. OpenCV stores blue first, so (0, 0, 255) is red.
        cv::Mat expected = map.clone();
        for (const cv::Point& p : c.circled)
            cv::circle(expected, p, 30, cv::Scalar(0, 0, 255), 5, cv::LINE_8, 0);
        EXPECT_TRUE(SameImage(w.LandMap, expected)) << c.what;
        ASSERT_EQ(fresh.shown.size(), 1u);
        EXPECT_TRUE(fresh.shown[0].valid) << c.what; // a circled map is shown though invalid
        if (c.circled.empty()) {
            EXPECT_TRUE(fresh.messages.empty()) << c.what;
            EXPECT_TRUE(w.LandMapValid) << c.what;
        } else {
            // One message covers all islands of a map; the count in its text is the number of
            // circles.
            ASSERT_EQ(fresh.messages.size(), 1u) << c.what;
            EXPECT_EQ(fresh.messages[0].title, "Invalid Islands");
            EXPECT_EQ(fresh.messages[0].text, Islands(static_cast<int>(c.circled.size()))) << c.what;
            EXPECT_FALSE(w.LandMapValid) << c.what;
        }
    }
}

TEST_F(LandMapLoad, StrayPixelsAreCorrectedBeforeTheIslandCheck)
{
    ws.LoadResolutionWarned = true;
    ws.form.setChecked("checkBoxSmallIsland", true);
    // Three odd pixels end as two islands. The one at (40, 40) turns into land and is counted with
    // (5, 5), while row 50, column 20 turns into sea and melts into the background. Searching
    // before the correction would have found three areas.
    cv::Mat map = Filled(64, 64, colour::Sea);
    map.at<cv::Vec3b>(5, 5) = colour::Land;          // a one-pixel island
    map.at<cv::Vec3b>(40, 40) = cv::Vec3b(120, 120, 120); // off palette, nearest Land: a second island
    map.at<cv::Vec3b>(50, 20) = cv::Vec3b(19, 21, 6);     // off palette, nearest Sea
    LandMapLoad_Pressed(ws, dir.write("stray.png", map));

    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Invalid Pixels");
    EXPECT_EQ(ui.messages[0].text, "2 invalid pixel(s) detected.\nAutomatic correction will be applied.");
    EXPECT_EQ(ui.messages[1].title, "Invalid Islands");
    EXPECT_EQ(ui.messages[1].text, Islands(2));

    cv::Mat expected = Filled(64, 64, colour::Sea);
    expected.at<cv::Vec3b>(5, 5) = colour::Land;
    expected.at<cv::Vec3b>(40, 40) = colour::Land;
    cv::circle(expected, {5, 5}, 30, cv::Scalar(0, 0, 255), 5, cv::LINE_8, 0);
    cv::circle(expected, {40, 40}, 30, cv::Scalar(0, 0, 255), 5, cv::LINE_8, 0);
    EXPECT_TRUE(SameImage(ws.LandMap, expected));
}

TEST_F(LandMapLoad, IslandCheckSameAsFillingACopyAndDrawingEachCircle)
{
    // Speckles on blobs: many small areas on the borders and close together,
    // so rings overlap each other and the border, and stray pixels that the
    // correction turns into further small areas (the red of a ring among them).
    RandomSource random;
    const cv::Vec3b colours[] = {colour::Sea, colour::Land, colour::Lake};
    // 12 x 16 cells enlarged to 192 rows of 256 columns make each cell 16 x 16, or 256 pixels.
    // That is far above the limit of 12, so small areas come from the specks added afterwards.
    cv::Mat coarse(12, 16, CV_8UC3);
    for (int y = 0; y < coarse.rows; ++y)
        for (int x = 0; x < coarse.cols; ++x)
            coarse.at<cv::Vec3b>(y, x) = colours[random.next() % 3];
    cv::Mat map;
    // Nearest-neighbour scaling copies colours unchanged; a blending method would create colours
    // outside the palette along the cell edges.
    cv::resize(coarse, map, cv::Size(256, 192), 0, 0, cv::INTER_NEAREST);
    const cv::Vec3b strays[] = {colours[0], colours[1], colours[2], cv::Vec3b(0, 0, 255), cv::Vec3b(0, 0, 0)};
    for (int k = 0; k < 400; ++k)
        map.at<cv::Vec3b>(random.next() % map.rows, random.next() % map.cols) = strays[random.next() % 5];

    ws.LoadResolutionWarned = true;
    ws.form.setChecked("checkBoxSmallIsland", true);
    ws.form.setValue("MinIslandSize", 12);
    LandMapLoad_Pressed(ws, dir.write("speckled.png", map));

    cv::Mat expected = map.clone();
    // Repeats the order of the loader: correct the colours, search, then draw. The search has to
    // finish before the first ring is drawn, as rings cut through areas and would change their
    // sizes.
    CorrectColour(expected, LandPalette);
    const std::vector<cv::Point> found = SmallRegionsByFilling(expected, 12);
    // Guards the test itself: with few or no small areas the comparison below would prove little
    // about overlapping rings.
    ASSERT_GT(found.size(), 100u);
    for (const cv::Point& p : found)
        cv::circle(expected, p, 30, cv::Scalar(0, 0, 255), 5, cv::LINE_8, 0);
    EXPECT_TRUE(SameImage(ws.LandMap, expected));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Invalid Pixels");
    EXPECT_EQ(ui.messages[1].text, Islands(static_cast<int>(found.size())));
    EXPECT_FALSE(ws.LandMapValid);
}

TEST_F(LandMapLoad, ProgressBarOnlyWithTheIslandCheck)
{
    ws.LoadResolutionWarned = true;
    cv::Mat map = Filled(64, 128, colour::Sea);
    map.at<cv::Vec3b>(3, 3) = colour::Land;
    const std::string path = dir.write("land.png", map);

    // With the box unticked, the one-pixel island at (3, 3) passes without a message and the map
    // is valid.
    LandMapLoad_Pressed(ws, path);
    EXPECT_TRUE(ui.progress.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ws.LandMapValid);

    ws.form.setChecked("checkBoxSmallIsland", true);
    LandMapLoad_Pressed(ws, path);
    // Bar 1 is the land map's: set to 0, shown, one value per row, hidden.
    ASSERT_EQ(ui.progress.size(), 2u + 128u + 1u);
    EXPECT_EQ(ui.progress[0], "set 1 0");
    EXPECT_EQ(ui.progress[1], "show 1");
    EXPECT_EQ(ui.progress[2], "set 1 0");
    // The value is the share of rows done: row 64 of 128 gives 50, and row 127 gives 99.2, shown
    // as 99. The bar is hidden without reaching 100.
    EXPECT_EQ(ui.progress[2 + 64], "set 1 50");
    EXPECT_EQ(ui.progress[2 + 127], "set 1 99");
    EXPECT_EQ(ui.progress.back(), "hide 1");
}

TEST(FindSmallRegions, MatchesFillingEveryArea)
{
    // Random maps of a few colours (black included, which is never measured)
    // with many small areas and corner contacts.
    RandomSource random;
    const cv::Vec3b colours[] = {colour::Sea, colour::Land, colour::Lake, cv::Vec3b(0, 0, 0)};
    for (int trial = 0; trial < 40; ++trial) {
        // Sizes run from 1 to 70 columns and 1 to 50 rows, so maps of a single row or column can
        // occur, where pixels lack neighbours on opposite sides.
        const int cols = 1 + random.next() % 70;
        const int rows = 1 + random.next() % 50;
        const int spread = 1 + trial % 4; // 1: tiny areas everywhere; 4: larger blobs
        // The division can give 0, for example 3 rows with spread 4, and an empty image cannot be
        // resized. The lower bound of 1 prevents that.
        cv::Mat small(std::max(1, rows / spread), std::max(1, cols / spread), CV_8UC3);
        for (int y = 0; y < small.rows; ++y)
            for (int x = 0; x < small.cols; ++x)
                small.at<cv::Vec3b>(y, x) = colours[random.next() % (trial % 2 ? 4 : 3)];
        cv::Mat map;
        cv::resize(small, map, cv::Size(cols, rows), 0, 0, cv::INTER_NEAREST);
        // Recolours about one pixel in twenty to break up the larger blobs. A map of fewer than 20
        // pixels gets none.
        for (int k = 0; k < cols * rows / 20; ++k)
            map.at<cv::Vec3b>(random.next() % rows, random.next() % cols) = colours[random.next() % 3];
        // Comparing vectors checks the order of the points as well as the points themselves, so
        // FindSmallRegions must report areas by their first pixel in reading order.
        for (int maxSize : {1, 8, 30, 1000}) {
            EXPECT_EQ(FindSmallRegions(map, maxSize), SmallRegionsByFilling(map, maxSize))
                << "trial " << trial << " max " << maxSize;
        }
    }
}

TEST(FindSmallRegions, SpiralJoinsIntoOneArea)
{
    // A long winding area whose parts meet late in the scan.
    cv::Mat map = Filled(40, 40, colour::Sea);
    cv::Mat mask = cv::Mat::zeros(40, 40, CV_8UC1);
    int x0 = 1, y0 = 1, x1 = 38, y1 = 38;
    // Draws one-pixel-wide rings inside each other and opens each just below its top left corner.
    // In the first, (1, 2) is cleared and (2, 2) set, so the top edge reaches the left side only
    // by way of the right side and the bottom row 38. A row-by-row scan learns late that both
    // belong together.
    while (x0 < x1 && y0 < y1) {
        cv::rectangle(mask, {x0, y0}, {x1, y1}, cv::Scalar(255), 1);
        mask.at<uchar>(y0 + 1, x0) = 0;
        mask.at<uchar>(y0 + 1, x0 + 1) = 255;
        x0 += 2;
        y0 += 2;
        x1 -= 2;
        y1 -= 2;
    }
    map.setTo(cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]), mask);
    // The map has 1600 pixels, so with the last limit all its areas are small enough to be
    // reported.
    for (int maxSize : {8, 100, 100000})
        EXPECT_EQ(FindSmallRegions(map, maxSize), SmallRegionsByFilling(map, maxSize)) << maxSize;
}

TEST(CircleRegions, SameAsDrawingEachCircle)
{
    // Every centre of a small map, so that the ring is clipped on every side
    // and corner, and a few on a full-size map.
    cv::Mat base = Filled(80, 72, colour::Sea);
    // A patch of a second colour lets the comparison notice pixels that are disturbed outside the
    // ring.
    base(cv::Rect(10, 10, 30, 20)).setTo(cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
    for (int y = 0; y < base.rows; ++y)
        for (int x = 0; x < base.cols; ++x) {
            cv::Mat stamped = base.clone();
            cv::Mat drawn = base.clone();
            CircleRegions(stamped, {{x, y}});
            cv::circle(drawn, {x, y}, 30, cv::Scalar(0, 0, 255), 5, cv::LINE_8, 0);
            ASSERT_TRUE(SameImage(stamped, drawn)) << x << ", " << y;
        }
    // The first two are opposite corners of the map. (2816, 1024) and (2830, 1030) lie 14 columns
    // and 6 rows apart, so their rings of radius 30 cross each other.
    const std::vector<cv::Point> centres = {{0, 0}, {5631, 2047}, {2816, 1024}, {2830, 1030}, {5600, 3}, {17, 2040}};
    cv::Mat stamped = Filled(5632, 2048, colour::Sea);
    cv::Mat drawn = stamped.clone();
    CircleRegions(stamped, centres);
    for (const cv::Point& c : centres)
        cv::circle(drawn, c, 30, cv::Scalar(0, 0, 255), 5, cv::LINE_8, 0);
    EXPECT_TRUE(SameImage(stamped, drawn));
}

} // namespace
} // namespace vm
