/*
 * Writes province tables from a workspace and reads them back, checking the exact text, the
 * provinces rebuilt from it and the answer for faulty input. Colours are held blue first in memory
 * and written red first in the table. The import returns -1 when the table was read to its end, 0
 * when the path cannot be read, and otherwise the position of the first faulty line, counted from
 * 1 with the reserved line included. The tests share one temporary folder, and each writes its
 * files before reading them.
 */
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "provinces/Definitions.h"
#include "support/FakeUserInterface.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

// Creates only the shared folder, not folders named inside the argument; the test for an
// unwritable path depends on that. Nothing here removes the files, so they stay until a later run
// overwrites them.
std::string tempPath(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / "vellmark_definitions_test";
    fs::create_directories(dir);
    return (dir / name).string();
}

// Binary mode keeps the line ends as given, which the CR LF case needs. The stream closes on
// return, so the text is on disk before the import opens it.
void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Position and size get fixed values other than zero, so the round trip can show that the table
// does not carry them.
Prov makeProv(cv::Vec3b colour, bool coastal, cv::Vec3b terrain)
{
    Prov p;
    p.Position = cv::Point(3, 4);
    p.Colour = colour;
    p.Size = 17;
    p.Coastal = coastal;
    p.TerrainColour = terrain;
    return p;
}

// Ids run on through the three lists, so five land provinces take 1 to 5, the sea 6 and the lake
// 7. Land with a water colour or an unknown one is written as plains. Sea is always ocean and a
// lake always lakes, whatever terrain they hold, and a lake is never written as coastal.
TEST(ExportDefinitions, WritesIdsByListOrderAndFixedWordsForWater)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    ws.LandProvinces = {makeProv({97, 140, 201}, true, colour::Forest),
                        makeProv({1, 2, 3}, false, colour::Ocean),
                        makeProv({4, 5, 6}, false, colour::Lakes),
                        makeProv({7, 8, 9}, true, cv::Vec3b(1, 1, 1)),
                        makeProv({10, 11, 12}, false, colour::Urban)};
    ws.SeaProvinces = {makeProv({20, 30, 40}, true, colour::Forest)};
    ws.LakeProvinces = {makeProv({50, 40, 30}, true, colour::Hills)};
    const std::string path = tempPath("ids.csv");
    ASSERT_TRUE(ExportDefinitions(ws, path));
    EXPECT_EQ(test::ReadFile(path), "0;0;0;0;land;false;unknown;0\n"
                             "1;201;140;97;land;true;forest;1\n"
                             "2;3;2;1;land;false;plains;1\n"
                             "3;6;5;4;land;false;plains;1\n"
                             "4;9;8;7;land;true;plains;1\n"
                             "5;12;11;10;land;false;urban;1\n"
                             "6;40;30;20;sea;true;ocean;0\n"
                             "7;30;40;50;lake;false;lakes;0\n");
}

TEST(ExportDefinitions, EmptyListsGiveTheReservedLineAndUnwritablePathFails)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    const std::string path = tempPath("empty.csv");
    ASSERT_TRUE(ExportDefinitions(ws, path));
    EXPECT_EQ(test::ReadFile(path), "0;0;0;0;land;false;unknown;0\n");
    // The subfolder does not exist and the export is expected to fail, not create it.
    EXPECT_FALSE(ExportDefinitions(ws, tempPath("no_such_folder/definition.csv")));
}

TEST(ImportDefinitions, RoundTripKeepsOrderColoursTypesAndCoast)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // The first eight have a land word of their own in the table; the last three do not and come
    // back as plains.
    const cv::Vec3b landTerrains[] = {colour::Plains, colour::Hills, colour::Forest, colour::Jungle,
                                      colour::Marsh,  colour::Mountain, colour::Desert, colour::Urban,
                                      colour::Ocean,  colour::Lakes,    cv::Vec3b(9, 9, 9)};
    int i = 0;
    for (const cv::Vec3b& t : landTerrains) {
        // The counter in the blue channel makes each colour different, so a change of order would
        // show. The coast flag alternates for the same reason.
        ws.LandProvinces.push_back(makeProv(cv::Vec3b(static_cast<uchar>(i), 200, 255), i % 2 == 0, t));
        ++i;
    }
    ws.SeaProvinces = {makeProv({20, 30, 40}, true, colour::Forest), makeProv({21, 30, 40}, false, colour::Ocean)};
    ws.LakeProvinces = {makeProv({50, 40, 30}, true, colour::Hills)};
    const std::string path = tempPath("roundtrip.csv");
    ASSERT_TRUE(ExportDefinitions(ws, path));

    // Reads into a second workspace, so a value can only come from the file.
    test::FakeUserInterface ui2;
    Workspace back(ui2);
    EXPECT_EQ(ImportDefinitions(back, path), -1);
    ASSERT_EQ(back.LandProvinces.size(), ws.LandProvinces.size());
    ASSERT_EQ(back.SeaProvinces.size(), 2u);
    ASSERT_EQ(back.LakeProvinces.size(), 1u);
    for (std::size_t k = 0; k < ws.LandProvinces.size(); ++k) {
        const Prov& a = ws.LandProvinces[k];
        const Prov& b = back.LandProvinces[k];
        EXPECT_EQ(b.Colour, a.Colour);
        EXPECT_EQ(b.Coastal, a.Coastal);
        EXPECT_EQ(b.Position, cv::Point(0, 0));
        EXPECT_EQ(b.Size, 0);
        const bool named = k < 8;
        EXPECT_EQ(b.TerrainColour, named ? a.TerrainColour : colour::Plains) << k;
    }
    EXPECT_EQ(back.SeaProvinces[0].TerrainColour, colour::Ocean);
    EXPECT_TRUE(back.SeaProvinces[0].Coastal);
    EXPECT_FALSE(back.SeaProvinces[1].Coastal);
    EXPECT_EQ(back.LakeProvinces[0].TerrainColour, colour::Lakes);
    // The lake was coastal before the export; the table stores false for it, so the flag does not
    // survive.
    EXPECT_FALSE(back.LakeProvinces[0].Coastal);
    EXPECT_EQ(back.LakeProvinces[0].Colour, cv::Vec3b(50, 40, 30));
}

TEST(ImportDefinitions, FaultyLinesAndEndOfTable)
{
    const std::string head = "0;0;0;0;land;false;unknown;0\n";
    const std::string good = "1;10;20;30;land;true;forest;1\n";
    // The expected return value and how many provinces of each type are in the lists afterwards,
    // also when the import stopped at a fault.
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::size_t land, sea, lake;
    };
    // A wrong type or too few fields stops the import before the province is added. A bad colour,
    // coast word or terrain word stops it afterwards, so that province is already in its list:
    // colour 256 on the third line returns 3 with one land and one sea province. Repeated ids and
    // colours are accepted, and whatever follows a blank line is not read.
    const Case cases[] = {
        {"reserved line only", head, -1, 0, 0, 0},
        {"empty file", "", -1, 0, 0, 0},
        {"reserved line is not checked", "whatever\n" + good, -1, 1, 0, 0},
        {"capital type", head + "1;1;2;3;Land;false;plains;1\n", 2, 0, 0, 0},
        {"capital Sea on line 3", head + good + "2;1;2;3;Sea;false;ocean;0\n", 3, 1, 0, 0},
        {"colour 256", head + good + "2;256;2;3;sea;false;ocean;0\n", 3, 1, 1, 0},
        {"colour -1", head + "1;1;-1;3;lake;false;lakes;0\n", 2, 0, 0, 1},
        {"colour text reads as 0", head + "1;x;2;3;land;false;plains;1\n", -1, 1, 0, 0},
        {"coastal word", head + "1;1;2;3;land;yes;plains;1\n", 2, 1, 0, 0},
        {"terrain word", head + "1;1;2;3;land;false;tundra;1\n", 2, 1, 0, 0},
        {"six fields", head + "1;1;2;3;land;false\n", 2, 0, 0, 0},
        {"seven fields", head + "1;1;2;3;land;false;hills\n", -1, 1, 0, 0},
        {"extra fields ignored", head + "1;1;2;3;sea;true;ocean;0;x;y\n", -1, 0, 1, 0},
        {"blank line ends the table", head + good + good + good + good + "\n" + "5;1;2;3;Bad\n", -1, 4, 0, 0},
        {"CR LF line ends", "0;0;0;0;land;false;unknown;0\r\n1;10;20;30;land;true;forest;1\r\n"
                            "2;1;2;3;lake;false;lakes;0\r\n",
         -1, 1, 0, 1},
        {"no final line end", head + "1;10;20;30;land;true;forest", -1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        const std::string path = tempPath("faulty.csv");
        writeAll(path, c.text);
        EXPECT_EQ(ImportDefinitions(ws, path), c.result) << c.name;
        EXPECT_EQ(ws.LandProvinces.size(), c.land) << c.name;
        EXPECT_EQ(ws.SeaProvinces.size(), c.sea) << c.name;
        EXPECT_EQ(ws.LakeProvinces.size(), c.lake) << c.name;
    }
}

TEST(ImportDefinitions, FieldValues)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    const std::string path = tempPath("values.csv");
    // The first column is not used: both rows say 9 and are kept in file order. The word unknown
    // gives plains, text in a colour field gives 0, and 255 is still allowed. The last column is
    // not checked either, as the 7 shows.
    writeAll(path, "0;0;0;0;land;false;unknown;0\n"
                   "9;201;140;97;land;true;unknown;1\n"
                   "9;x;0;255;land;false;jungle;7\n");
    ASSERT_EQ(ImportDefinitions(ws, path), -1);
    ASSERT_EQ(ws.LandProvinces.size(), 2u);
    EXPECT_EQ(ws.LandProvinces[0].Colour, cv::Vec3b(97, 140, 201));
    EXPECT_TRUE(ws.LandProvinces[0].Coastal);
    EXPECT_EQ(ws.LandProvinces[0].TerrainColour, colour::Plains);
    EXPECT_EQ(ws.LandProvinces[1].Colour, cv::Vec3b(255, 0, 0));
    EXPECT_EQ(ws.LandProvinces[1].TerrainColour, colour::Jungle);
}

TEST(ImportDefinitions, MissingFileOrFolderCannotBeRead)
{
    // A folder with a file's name exists but cannot be read as a table, so it must give 0 like a
    // missing path. An empty file can be read and gives -1.
    const std::string folder = tempPath("a_folder.csv");
    fs::create_directories(folder);
    const std::string empty = tempPath("empty.csv");
    writeAll(empty, "");
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {{tempPath("does_not_exist.csv"), 0}, {folder, 0}, {empty, -1}};
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        EXPECT_EQ(ImportDefinitions(ws, c.path), c.result) << c.path;
        EXPECT_TRUE(ws.LandProvinces.empty());
    }
}

} // namespace
} // namespace vm
