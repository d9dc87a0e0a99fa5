/*
 * Checks the game's 8-bit bitmaps byte by byte: the shipped templates, the terrain, river, city
 * and tree files written from them, and the maps read back. A test fills the workspace's maps,
 * calls a writer with a path in the scratch folder, then reads the raw bytes and compares header
 * fields and pixel indices. Messages and dialogs go to a fake user interface whose records show
 * what was refused and why. The last two tests work on a small painted world and check how tree
 * cells and city lights are derived from the terrain input.
 */
#include "core/Handlers.h"
#include "core/Reference.h"
#include "core/Workspace.h"
#include "gamefiles/GameBitmaps.h"
#include "gamefiles/GameFiles.h"
#include "gamefiles/Scenery.h"
#include "imaging/Palettes.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace vm {
namespace {

// Reads four bytes with the lowest first, as BMP headers store numbers, by shifting in the byte at
// + 3 first and the byte at last. The bytes 34 14 00 00 (hex) give 0x1434 = 5172. Without the
// unsigned cast a byte above 127 would be sign-extended and spoil the higher bits. Indexing is
// unchecked, so at + 4 must lie within the string.
std::uint32_t u32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

class GameBitmapsTest : public ::testing::Test {
protected:
    // Takes the width first, while cv::Mat takes the rows first. Only the land map is replaced, so
    // other maps in the workspace keep their old size; RefusedWritesLeaveNoFile relies on this.
    void land(int cols, int rows)
    {
        ws.LandMap = cv::Mat(rows, cols, CV_8UC3, cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
        ws.LandMapValid = true;
    }
    test::FakeUserInterface ui;
    // Constructed from ui, so ui must stay declared above it: members are built in the order they
    // are declared.
    Workspace ws{ui};
    test::ScratchDir dir;
};

// The templates we ship: H bytes of header and colour table, H stored as the
// pixel-data offset, the colour counts the game expects.
TEST_F(GameBitmapsTest, TemplatesHaveTheirLayout)
{
    struct Case {
        const BitmapTemplate* t;
        std::uint32_t colourCount;
    };
    for (const Case& c : {Case{&TerrainTemplate, 255}, Case{&RiverTemplate, 0}, Case{&CityTemplate, 255},
                          Case{&TreeTemplate, 0}}) {
        SCOPED_TRACE(c.t->file);
        const std::string bytes = test::ReadFile(ReferencePath(c.t->file));
        // Must stop the test on failure, because the header reads below do not check bounds.
        ASSERT_GE(bytes.size(), c.t->headerLength);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        // The BMP fields read here are the pixel-data offset at 10, the size of the info header at
        // 14, the bits per pixel at 28 and the number of colours used at 46. A count of 0 there
        // means the full 256, so the table ends at 54 + 4 * 256 = 1078, while 255 colours end at
        // 54 + 4 * 255 = 1074.
        EXPECT_EQ(u32(bytes, 10), c.t->headerLength);
        EXPECT_EQ(u32(bytes, 14), 40u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 8);
        EXPECT_EQ(u32(bytes, 46), c.colourCount);
    }
    // Colour table entries are the palettes' colours at their written indices.
    const std::string rivers = test::ReadFile(ReferencePath("rivers.bmp"));
    // The colour table starts after 14 + 40 = 54 header bytes and has four bytes an entry: blue,
    // green, red and one unused. That is also the channel order of cv::Vec3b, so no swap is
    // needed. Entry 5 is read from bytes 74 to 76.
    auto entry = [](const std::string& b, int i) {
        return cv::Vec3b(static_cast<uchar>(b[54 + 4 * i]), static_cast<uchar>(b[55 + 4 * i]),
                         static_cast<uchar>(b[56 + 4 * i]));
    };
    for (const IndexedColour& c : RiverColours)
        EXPECT_EQ(entry(rivers, c.index), c.colour) << int(c.index);
    EXPECT_EQ(entry(rivers, 5), cv::Vec3b(255, 150, 0));
    EXPECT_EQ(entry(rivers, 8), cv::Vec3b(225, 0, 0));
    const std::string terrain = test::ReadFile(ReferencePath("terrain.bmp"));
    for (const IndexedColour& c : TerrainMapColours)
        EXPECT_EQ(entry(terrain, c.index), c.colour) << int(c.index);
}

TEST_F(GameBitmapsTest, TerrainFileLayout)
{
    land(64, 64);
    ws.TerrainMap = cv::Mat(64, 64, CV_8UC3, cv::Scalar(27, 124, 86));
    ws.TerrainMapValid = true;
    const std::string path = dir.file("terrain.bmp");
    ASSERT_TRUE(SaveTerrainBmp(ws, path));
    const std::string b = test::ReadFile(path);
    const std::string t = test::ReadFile(ReferencePath("terrain.bmp"));
    ASSERT_EQ(b.size(), 1074u + 4096u);
    // The stored size is 1076 + 4096, two more than the 5170 bytes the file has, so it must not be
    // taken from the real length.
    EXPECT_EQ(u32(b, 2), 5172u);
    EXPECT_EQ(u32(b, 18), 64u);
    EXPECT_EQ(u32(b, 22), 64u);
    // These three ranges are the whole header except bytes 2 to 5 (file size) and 18 to 25 (width
    // and height). Those fields alone may differ from the template.
    EXPECT_EQ(b.substr(0, 2), t.substr(0, 2));
    EXPECT_EQ(b.substr(6, 12), t.substr(6, 12));
    EXPECT_EQ(b.substr(26, 1074 - 26), t.substr(26, 1074 - 26));
    EXPECT_EQ(b.substr(1074), std::string(4096, '\0'));
    EXPECT_TRUE(ui.messages.empty());
}

// Every colour's index, and the order of the pixel bytes: bottom row first,
// left to right, no padding.
TEST_F(GameBitmapsTest, IndicesAndRowOrder)
{
    struct Case {
        cv::Vec3b colour;
        int terrain;
        int river;
    };
    // A colour outside a palette gets index 0, which green also has in the river palette. An index
    // of 0 therefore does not show that the colour was recognised.
    const Case cases[] = {
        {{130, 31, 8}, 15, 0},        // ocean
        {{105, 137, 114}, 19, 0},
        {{255, 255, 255}, 16, 255},   // white
        {{122, 122, 122}, 0, 254},    // grey
        {{0, 255, 0}, 0, 0},          // green
        {{1, 2, 3}, 0, 0},            // in no palette
        {{0, 0, 255}, 0, 1},
        {{100, 0, 0}, 0, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerrainIndex(c.colour), c.terrain);
        EXPECT_EQ(RiverIndex(c.colour), c.river);
    }

    // Eight columns are already a multiple of four, so the rows need no padding and the 16 pixels
    // take exactly 16 bytes.
    land(8, 2);
    ws.RiverMap = cv::Mat(2, 8, CV_8UC3, cv::Scalar(255, 255, 255));
    ws.RiverMap.at<cv::Vec3b>(1, 0) = river::Grey;  // bottom-left: first byte
    ws.RiverMap.at<cv::Vec3b>(0, 7) = river::Red;   // top-right: last byte
    ws.RiverMap.at<cv::Vec3b>(0, 0) = river::Green; // first byte of the second row written
    ws.RiverMapValid = true;
    const std::string path = dir.file("rivers.bmp");
    ASSERT_TRUE(SaveRiverBmp(ws, path));
    const std::string b = test::ReadFile(path);
    ASSERT_EQ(b.size(), 1078u + 16u);
    EXPECT_EQ(u32(b, 2), 16u + 1080u);
    // Map row 1 fills bytes 0 to 7 and map row 0 bytes 8 to 15. The pixel at row 0, column 7 is
    // thus byte 8 + 7 = 15.
    const std::string pixels = b.substr(1078);
    EXPECT_EQ(static_cast<unsigned char>(pixels[0]), 254);
    EXPECT_EQ(static_cast<unsigned char>(pixels[1]), 255);
    EXPECT_EQ(static_cast<unsigned char>(pixels[8]), 0);
    EXPECT_EQ(static_cast<unsigned char>(pixels[15]), 1);
}

TEST_F(GameBitmapsTest, BlankMaps)
{
    land(5632, 2048);
    struct Case {
        bool (*writer)(Workspace&, const std::string&);
        std::size_t header;
        std::uint32_t sizeField;
        unsigned char index;
    };
    // The size field differs by kind: the river map states two bytes more than its length of 1078
    // + pixels, while the city and tree maps state their exact length.
    const std::uint32_t pixels = 5632u * 2048u;
    for (const Case& c : {Case{SaveBlankRiverMap, 1078, pixels + 1080, 254},
                          Case{SaveBlankCityMap, 1074, pixels + 1074, 15},
                          Case{SaveBlankTreeMap, 1078, pixels + 1078, 0}}) {
        const std::string path = dir.file("blank.bmp");
        ASSERT_TRUE(c.writer(ws, path));
        const std::string b = test::ReadFile(path);
        ASSERT_EQ(b.size(), c.header + pixels);
        EXPECT_EQ(u32(b, 2), c.sizeField);
        // Finding nothing means that every byte after the header holds the one index. The search
        // starts at the header's end, since the header has other values.
        EXPECT_EQ(b.find_first_not_of(static_cast<char>(c.index), c.header), std::string::npos);
    }
    // The three writers share one path, so the file left is the last one, the tree map. The
    // literal 11534336 is 5632 * 2048 and checks the product used above.
    EXPECT_EQ(u32(test::ReadFile(dir.file("blank.bmp")), 2), 11534336u + 1078u);
}

// Saved and dropped back on its tab, each map comes back identical.
TEST_F(GameBitmapsTest, SaveAndReloadGiveTheSameMap)
{
    land(64, 32);
    cv::Mat terrain(32, 64, CV_8UC3);
    cv::Mat rivers(32, 64, CV_8UC3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Walks through the palette along each row and shifts the start from row to row, so a
            // flipped, shifted or transposed reload would not match.
            terrain.at<cv::Vec3b>(y, x) = TerrainMapPalette[(x + 3 * y) % TerrainMapPalette.size()];
            rivers.at<cv::Vec3b>(y, x) = RiverPalette[(2 * x + y) % RiverPalette.size()];
        }
    // Copying a cv::Mat shares its pixels. The clones keep the expected maps apart from whatever
    // is done to the workspace's maps.
    ws.TerrainMap = terrain.clone();
    ws.TerrainMapValid = true;
    ws.RiverMap = rivers.clone();
    ws.RiverMapValid = true;
    ASSERT_TRUE(SaveTerrainBmp(ws, dir.file("terrain.bmp")));
    ASSERT_TRUE(SaveRiverBmp(ws, dir.file("rivers.bmp")));

    LoadTerrainTexture(ws, dir.file("terrain.bmp"));
    ButtonLoadRiverMap_Pressed(ws, dir.file("rivers.bmp"));
    ASSERT_TRUE(ws.TerrainMapValid);
    ASSERT_TRUE(ws.RiverMapValid);
    EXPECT_EQ(cv::norm(ws.TerrainMap, terrain, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(ws.RiverMap, rivers, cv::NORM_INF), 0);
    // The river loader reports pixels it had to change as "Invalid Pixels", so silence shows that
    // the written colours came back as palette colours.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GameBitmapsTest, RefusedWritesLeaveNoFile)
{
    const std::string path = dir.file("terrain.bmp");
    // 62 leaves a remainder of 2 when divided by 4, while a BMP row must end on a multiple of four
    // bytes.
    land(62, 64); // only a loaded province pair can give such a width
    ws.TerrainMap = cv::Mat(64, 62, CV_8UC3, cv::Scalar(27, 124, 86));
    ws.TerrainMapValid = true;
    EXPECT_FALSE(SaveTerrainBmp(ws, path));
    EXPECT_EQ(ui.titles().back(), "Bitmap Width Error");
    EXPECT_FALSE(std::filesystem::exists(path));

    // Now the width is fine, but the terrain map is still 62 wide, so the refusal has to come from
    // comparing the two sizes.
    land(64, 64); // the terrain map no longer has the land map's size
    EXPECT_FALSE(SaveTerrainBmp(ws, path));
    EXPECT_EQ(ui.titles().back(), "Terrain Map Error");
    EXPECT_FALSE(std::filesystem::exists(path));

    // The folder "missing" was never made, so the file cannot be opened although the land map
    // itself is acceptable.
    EXPECT_FALSE(SaveBlankCityMap(ws, dir.file("missing/cities.bmp")));
    EXPECT_EQ(ui.titles().back(), "Save Error");
}

// A damaged template is reported and nothing is written. The test works in a
// folder of its own with its own Reference folder, which the program finds first.
TEST_F(GameBitmapsTest, DamagedTemplates)
{
    namespace fs = std::filesystem;
    land(64, 64);
    // Read before the working folder changes, while ReferencePath still leads to the shipped
    // template.
    const std::string good = test::ReadFile(ReferencePath("trees.bmp"));
    ASSERT_FALSE(good.empty());
    // The working folder belongs to the whole process and has to be put back at the end. The
    // checks in the loop are therefore EXPECT: a failing ASSERT would return at once and leave
    // later tests in the scratch folder.
    const fs::path previous = fs::current_path();
    fs::create_directories(dir.file("Reference"));
    fs::current_path(dir.file(""));
    std::string wrongOffset = good;
    // Changes the low byte of the pixel-data offset from 1078 (0x436) to 1079 (0x437). The file
    // keeps its length, so only a check of the offset can reject it.
    wrongOffset[10] = 0x37;
    struct Case {
        const char* what;
        std::string bytes; // empty: no file at all
    };
    const Case cases[] = {
        {"missing", ""},
        {"short", good.substr(0, 1000)},
        {"offset", wrongOffset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("Reference/trees.bmp");
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the writer reads the template.
        if (!c.bytes.empty())
            std::ofstream("Reference/trees.bmp", std::ios::binary) << c.bytes;
        const std::string out = dir.file("trees.bmp");
        EXPECT_FALSE(SaveBlankTreeMap(ws, out));
        EXPECT_EQ(ui.titles().back(), "Template Error");
        EXPECT_NE(ui.messages.back().text.find("trees.bmp"), std::string::npos);
        EXPECT_FALSE(fs::exists(out));
    }
    fs::current_path(previous);
}

TEST_F(GameBitmapsTest, RiverLoaderSetsTheCrossingOption)
{
    land(64, 64);
    cv::Mat drawn(64, 64, CV_8UC3, cv::Scalar(255, 255, 255));
    drawn.at<cv::Vec3b>(3, 3) = cv::Vec3b(254, 0, 0); // a hand-drawn #0000FE
    const std::string good = dir.write("good.bmp", drawn);
    const std::string small = dir.write("small.bmp", cv::Mat(32, 64, CV_8UC3, cv::Scalar(255, 255, 255)));

    // Switched off first, so that the checks below show the loader itself turning the option on.
    ws.form.setChecked("ProvRiverCross", false);
    ButtonLoadRiverMap_Pressed(ws, good);
    EXPECT_TRUE(ws.RiverMapValid);
    // The pixel one step away from (255, 0, 0) is stored as that palette colour. The map is
    // accepted and the change is only reported.
    EXPECT_EQ(ws.RiverMap.at<cv::Vec3b>(3, 3), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(RiverIndex(ws.RiverMap.at<cv::Vec3b>(3, 3)), 7);
    EXPECT_EQ(ui.titles().back(), "Invalid Pixels");
    EXPECT_TRUE(ws.form.enabled("ProvRiverCross"));
    EXPECT_TRUE(ws.form.checked("ProvRiverCross"));

    // A rejected file keeps the river map, and with it the option.
    ButtonLoadRiverMap_Pressed(ws, small);
    EXPECT_TRUE(ws.RiverMapValid);
    EXPECT_EQ(ws.RiverMap.cols, 64);
    EXPECT_EQ(ui.titles().back(), "Size Error");
    EXPECT_TRUE(ws.form.enabled("ProvRiverCross"));
    EXPECT_TRUE(ws.form.checked("ProvRiverCross"));

    // No path dropped: the dialog; cancelling changes nothing.
    ButtonLoadRiverMap_Pressed(ws);
    // No path was queued in the fake interface, so the dialog is recorded and counts as cancelled.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, "Open River Map");
    EXPECT_EQ(ui.dialogs[0].filter, kImageFilter);
}

TEST_F(GameBitmapsTest, TerrainLoader)
{
    ui.messages.clear();
    // The file does not exist either, but the absent land map is what gets reported, so that check
    // comes before the file is opened.
    LoadTerrainTexture(ws, "x.bmp");
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Land Map Error"});

    land(64, 64);
    cv::Mat drawn(64, 64, CV_8UC3, cv::Scalar(27, 124, 86));
    drawn.at<cv::Vec3b>(0, 0) = cv::Vec3b(254, 254, 254);
    const std::string path = dir.write("t.png", drawn);
    LoadTerrainTexture(ws, path);
    ASSERT_TRUE(ws.TerrainMapValid);
    EXPECT_EQ(TerrainIndex(ws.TerrainMap.at<cv::Vec3b>(0, 0)), 16);

    // An empty path only shows the current map: no dialog, nothing changes.
    const std::size_t shown = ui.shown.size();
    LoadTerrainTexture(ws);
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(ws.TerrainMapValid);
    EXPECT_EQ(ui.shown.size(), shown + 1);

    LoadTerrainTexture(ws, dir.file("none.bmp"));
    EXPECT_TRUE(ws.TerrainMapValid); // a rejected file keeps the map
    EXPECT_EQ(ui.titles().back(), "Loading Error");
}

TEST_F(GameBitmapsTest, SaveButtons)
{
    ButtonTerrainMapOpenFile_Pressed(ws);
    ButtonRiverOutputOpenFile_Pressed(ws);
    EXPECT_EQ(ui.titles(), (std::vector<std::string>{"Terrain Map Error", "River Map Error"}));
    EXPECT_EQ(ui.messages[0].text, "Terrain map required. Go to the Terrain Map tab and generate a valid file.");
    EXPECT_EQ(ui.messages[1].text, "River map required. Go to the River Map tab and load/generate a valid file.");
    // The missing map is reported before anybody is asked for a file name.
    EXPECT_TRUE(ui.dialogs.empty());

    land(64, 64);
    ws.RiverMap = cv::Mat(64, 64, CV_8UC3, cv::Scalar(255, 255, 255));
    ws.RiverMapValid = true;
    ButtonRiverOutputOpenFile_Pressed(ws); // cancelled
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.bmp")));
    // The fake interface answers the next dialog with the queued path, which makes this second
    // press a real save.
    ui.paths.push_back(dir.file("r.bmp"));
    ButtonRiverOutputOpenFile_Pressed(ws);
    EXPECT_EQ(test::ReadFile(dir.file("r.bmp")).size(), 1078u + 4096u);
    EXPECT_EQ(ws.GlobalPath, dir.file(""));
    EXPECT_EQ(ui.dialogs.back().caption, "Save");
    EXPECT_EQ(ui.dialogs.back().filter, "24-bit Bitmap (*.bmp)");
}


// A 256 x 128 land map with sea left of column 32; the terrain input plains
// with forest over columns 32-127 and jungle over 128-191.
void sceneryWorld(Workspace& ws)
{
    // The later rectangles paint over the plains, so the order matters. Columns 192 to 255 are
    // left as plains.
    ws.LandMap = cv::Mat(128, 256, CV_8UC3, cv::Scalar(colour::Land));
    ws.LandMap(cv::Rect(0, 0, 32, 128)).setTo(cv::Scalar(colour::Sea));
    ws.TerrainInput = cv::Mat(128, 256, CV_8UC3, cv::Scalar(colour::Plains));
    ws.TerrainInput(cv::Rect(0, 0, 32, 128)).setTo(cv::Scalar(colour::Ocean));
    ws.TerrainInput(cv::Rect(32, 0, 96, 128)).setTo(cv::Scalar(colour::Forest));
    ws.TerrainInput(cv::Rect(128, 0, 64, 128)).setTo(cv::Scalar(colour::Jungle));
}

TEST(TreeMap, ForestAndJungleAwayFromWaterInTheGamesPalette)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    sceneryWorld(ws);
    const cv::Mat trees = TreeMap(ws);
    ASSERT_EQ(trees.size(), cv::Size(75, 37));
    // Tree column tx covers map columns tx * 256 / 75 up to the next one.
    auto column = [](int x) {
        // Finds the tree column whose span holds map column x, with whole-number division. Column
        // 33 gives 9, which covers 30 to 33, because 9 * 256 / 75 is 30 and 10 * 256 / 75 is 34.
        // Column 34 starts tree column 10.
        int tx = 0;
        while ((tx + 1) * 256 / 75 <= x)
            ++tx;
        return tx;
    };
    // The cell of column 33 holds a pixel 2 from the sea; the next one's nearest is 3 away.
    struct Case {
        int mapX;
        unsigned char index;
    } cases[] = {{8, 0}, {33, 0}, {34, TreeDenseForest}, {40, TreeDenseForest}, {100, TreeDenseForest},
                 {150, TreeDenseJungle}, {220, 0}};
    for (const Case& c : cases)
        for (int y : {0, 18, 36})
            EXPECT_EQ(trees.at<uchar>(y, column(c.mapX)), c.index) << c.mapX << " " << y;
    // A cell of forest and plains: sparse when a quarter to a half is forest.
    ws.TerrainInput(cv::Rect(200, 0, 1, 128)).setTo(cv::Scalar(colour::Forest));
    // Column 200 lies in tree column 58, which covers map columns 197 to 200. One forest column
    // out of four is exactly a quarter, the lowest share that gives sparse forest.
    EXPECT_EQ(TreeMap(ws).at<uchar>(10, column(200)), TreeSparseForest);

    test::ScratchDir dir;
    ASSERT_TRUE(WriteTreeBmp(ws, dir.file("trees.bmp")).ok());
    const std::string bytes = test::ReadFile(dir.file("trees.bmp"));
    ASSERT_EQ(bytes.size(), 1078u + 76u * 37u); // rows padded to 4 bytes
    EXPECT_EQ(bytes.substr(54 + 4 * 6, 3), std::string("\x18\x78\x2F", 3)); // (47,120,24) as blue, green, red
    // The length is passed because this colour has a zero byte in the middle, at which a plain C
    // string would end.
    EXPECT_EQ(bytes.substr(54 + 4 * 29, 3), std::string("\x8A\x00\x58", 3));
    EXPECT_EQ(static_cast<unsigned char>(bytes[1078 + 76 * 36 + column(100)]), TreeDenseForest); // top row last
}

TEST(CityLights, BrightOnUrbanFadingOverFourTexels)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    sceneryWorld(ws);
    ws.TerrainInput(cv::Rect(100, 50, 2, 2)).setTo(cv::Scalar(colour::Urban));
    // Half the size of the terrain input, so the 2 x 2 urban patch at (100, 50) becomes the single
    // texel (50, 25). The starting alpha of 1 is neither the full nor the dark value, so both must
    // come from the function.
    ws.ColourMap = cv::Mat(64, 128, CV_8UC4, cv::Scalar(10, 20, 30, 1));
    const cv::Mat lit = ColourMapWithLights(ws);
    ASSERT_EQ(lit.type(), CV_8UC4);
    // Each texel away takes off 64: 255, 191, 127, 63, then 0 instead of a negative value.
    const int alpha[] = {255, 191, 127, 63, 0, 0};
    for (int d = 0; d < 6; ++d) {
        EXPECT_EQ(lit.at<cv::Vec4b>(25, 50 + d)[3], alpha[d]) << d;
        // A diagonal step costs as much as a straight one, so the distance is the larger of the
        // two offsets.
        EXPECT_EQ(lit.at<cv::Vec4b>(25 - d, 50 - d)[3], alpha[d]) << d;
    }
    EXPECT_EQ(lit.at<cv::Vec4b>(25, 50), cv::Vec4b(10, 20, 30, 255)); // colours unchanged
}

} // namespace
} // namespace vm
