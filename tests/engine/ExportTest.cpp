#include "cli/Runner.h"
#include "core/Workspace.h"
#include "export/Export.h"
#include "gamefiles/Dds.h"
#include "imaging/Palettes.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vm {
namespace {

namespace fs = std::filesystem;

std::uint32_t u32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Every file below a folder, relative path to content.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = test::ReadFile(e.path().string());
    return files;
}

// A workspace whose every map the export needs is valid: two land provinces in
// one state beside a sea province, on a small map.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int cols = 64, rows = 64;
        ws.LandMap = cv::Mat(rows, cols, CV_8UC3, cv::Scalar(colour::Sea[0], colour::Sea[1], colour::Sea[2]));
        ws.LandMap(cv::Rect(8, 8, 32, 32)).setTo(cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
        ws.ProvinceMap = cv::Mat(rows, cols, CV_8UC3, cv::Scalar(200, 10, 10));
        ws.ProvinceMap(cv::Rect(8, 8, 16, 32)).setTo(cv::Scalar(10, 200, 10));
        ws.ProvinceMap(cv::Rect(24, 8, 16, 32)).setTo(cv::Scalar(10, 10, 200));
        Prov a;
        a.Position = {8, 8};
        a.Colour = {10, 200, 10};
        a.TerrainColour = colour::Plains;
        Prov b = a;
        b.Position = {24, 8};
        b.Colour = {10, 10, 200};
        Prov sea;
        sea.Position = {0, 0};
        sea.Colour = {200, 10, 10};
        sea.TerrainColour = colour::Ocean;
        ws.LandProvinces = {a, b};
        ws.SeaProvinces = {sea};
        State s;
        s.Provinces = {0, 1};
        ws.StateList = {s};
        ws.HeightMap = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(100));
        ws.NormalMap = cv::Mat(rows / 2, cols / 2, CV_8UC3, cv::Scalar(255, 128, 128));
        ws.TerrainMap = cv::Mat(rows, cols, CV_8UC3, cv::Scalar(27, 124, 86));
        ws.ColourMap = cv::Mat(rows / 2, cols / 2, CV_8UC4, cv::Scalar(1, 2, 3, 4));
        ws.ColourMap.at<cv::Vec4b>(0, 1) = cv::Vec4b(10, 20, 30, 40);
        ws.LandMapValid = ws.ProvinceMapValid = ws.StatesValid = ws.HeightMapValid = ws.TerrainMapValid =
            ws.ColourMapValid = true;
        ws.form.setText("TextBoxExportName", "Northmark");
        fs::create_directories(dir.file("mod"));
        ws.ModFolder = dir.file("mod");
    }

    std::string mod(const std::string& rel = "") const { return dir.file("mod/Northmark" + rel); }

    test::FakeUserInterface ui;
    Workspace ws{ui};
    test::ScratchDir dir;
};

TEST_F(ExportTest, CountriesSwitchedOffLeaveTheStatesBlankAndWriteNoCountry)
{
    for (const bool countries : {true, false}) {
        SCOPED_TRACE(countries ? "countries" : "no countries");
        ws.form.setChecked("CheckBoxCountries", countries);
        ui.answers = {true}; // replace the previous export
        ASSERT_TRUE(ExportToGame(ws));
        const std::string descriptor = test::ReadFile(mod("/descriptor.mod"));
        EXPECT_EQ(descriptor.find("replace_path=\"history/countries\"\nreplace_path=\"history/units\"\n") !=
                      std::string::npos,
                  countries);
        const std::string state = test::ReadFile(mod("/history/states/1-State_1.txt"));
        EXPECT_EQ(state.find("\tmanpower=0\n") != std::string::npos, !countries) << state;
        EXPECT_EQ(state.find("\t\towner=A01\n") != std::string::npos, countries) << state;
        for (const char* folder : {"/common", "/gfx", "/history/countries", "/history/units", "/tutorial"})
            EXPECT_EQ(fs::exists(mod(folder)), countries) << folder;
    }
}

TEST_F(ExportTest, WritesTheModAndItsDescriptor)
{
    ASSERT_TRUE(ExportToGame(ws));
    EXPECT_EQ(ui.titles(), (std::vector<std::string>{"Warning", "Success!"}));
    // The Part's sentence, then where the mod is and what its check found.
    const std::string& success = ui.messages.back().text;
    EXPECT_EQ(success.rfind("Your mod has been installed. It is in\n" + mod() + "\nThe check of the written mod: 0 errors, ", 0),
              0u)
        << success;
    EXPECT_EQ(ws.LastExportedMod, mod());

    std::ifstream in(dir.file("mod/Northmark.mod"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "name=\"Northmark\"\npath=\"mod/Northmark\"\nreplace_path=\"history/states\"\n"
                          "replace_path=\"map/strategicregions\"\nreplace_path=\"history/countries\"\n"
                          "replace_path=\"history/units\"\ntags={\n"
                          "\t\"Map\"\n\t\"Utilities\"\n}\npicture=\"blank_map_template_5632x2048.jpg\"\n"
                          "supported_version=\"1.20.*\"\n");

    EXPECT_EQ(test::ReadFile(mod("/descriptor.mod")), test::ReadFile(dir.file("mod/Northmark.mod")));
    for (const char* f : {"/blank_map_template_5632x2048.jpg", "/map/buildings.txt", "/map/strategicregions/1-Region_1.txt", "/map/provinces.bmp", "/map/definition.csv",
                          "/map/heightmap.bmp", "/map/world_normal.bmp", "/map/terrain.bmp", "/map/rivers.bmp",
                          "/map/cities.bmp", "/map/trees.bmp", "/history/states/1-State_1.txt"})
        EXPECT_TRUE(fs::is_regular_file(mod(f))) << f;
    // Without a river map the blank one: every pixel 254.
    const std::string rivers = test::ReadFile(mod("/map/rivers.bmp"));
    EXPECT_EQ(rivers.find_first_not_of('\xFE', 1078), std::string::npos);

    // The generated colour map as an uncompressed DDS, top row first.
    const std::string dds = test::ReadFile(mod("/map/terrain/colormap_rgb_cityemissivemask_a.dds"));
    ASSERT_EQ(dds.size(), 128u + 32u * 32u * 4u);
    EXPECT_EQ(dds.substr(0, 4), "DDS ");
    const std::uint32_t header[][2] = {{4, 124},  {8, 0x100F},     {12, 32},        {16, 32},        {20, 128},
                                       {24, 0},   {28, 0},         {76, 32},        {80, 0x41},      {88, 32},
                                       {92, 0x00FF0000}, {96, 0x0000FF00}, {100, 0x000000FF}, {104, 0xFF000000},
                                       {108, 0x1000}, {112, 0}};
    for (const auto& field : header)
        EXPECT_EQ(u32(dds, field[0]), field[1]) << "offset " << field[0];
    // The colours as they were; the alpha is the city lights, none without urban terrain.
    EXPECT_EQ(dds.substr(128 + 4, 4), std::string("\x0A\x14\x1E\x00", 4));
    EXPECT_EQ(dds.substr(128, 4), std::string("\x01\x02\x03\x00", 4));
}

// The checks in their order; each stops before anything is written.
TEST_F(ExportTest, ChecksStopBeforeWriting)
{
    struct Case {
        const char* what;
        std::function<void(Workspace&)> breakIt;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"provinces", [](Workspace& w) { w.ProvinceMapValid = false; w.StatesValid = false; }, "Province Map Error",
         "Province map required. Go to the Province Map tab and load/generate a valid file."},
        {"states", [](Workspace& w) { w.StatesValid = false; w.HeightMapValid = false; }, "State Map Error",
         "State map required, click generate to create a valid map"},
        {"height", [](Workspace& w) { w.HeightMapValid = false; w.TerrainMapValid = false; }, "Height Map Error",
         "Height map required. Go to the Height Map tab and load/generate a valid file."},
        {"terrain", [](Workspace& w) { w.TerrainMapValid = false; w.ColourMapValid = false; }, "Terrain Map Error",
         "Terrain map required. Go to the Terrain Map tab and load a valid file."},
        {"colour before name",
         [](Workspace& w) { w.ColourMapValid = false; w.form.setText("TextBoxExportName", ""); }, "Colour Map Error",
         "Colour map required. Please save your colour map as a bmp, then convert it to DDS."},
        {"name", [](Workspace& w) { w.form.setText("TextBoxExportName", ""); }, "Name Error", "Please name your mod."},
        {"blank name", [](Workspace& w) { w.form.setText("TextBoxExportName", "  "); }, "Name Error",
         "Please name your mod."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeUserInterface fake;
        Workspace w(fake);
        w.LandMap = ws.LandMap;
        w.LandMapValid = w.ProvinceMapValid = w.StatesValid = w.HeightMapValid = w.TerrainMapValid =
            w.ColourMapValid = true;
        w.ExportResolutionWarned = true;
        w.form.setText("TextBoxExportName", "Northmark");
        w.ModFolder = ws.ModFolder;
        c.breakIt(w);
        EXPECT_FALSE(ExportToGame(w));
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0].title, c.title);
        EXPECT_EQ(fake.messages[0].text, c.text);
    }
    EXPECT_TRUE(fs::is_empty(dir.file("mod")));
}

// Names that could reach outside the mod folder are refused; nothing anywhere
// is written or deleted.
TEST_F(ExportTest, RefusedNamesWriteNothing)
{
    fs::create_directories(dir.file("outside"));
    std::ofstream(dir.file("outside/keep.txt")) << "keep";
    ws.ExportResolutionWarned = true;
    for (const char* name : {".", "..", "../outside", "a/b", "a\\b", "C:x", "a*", "a?", "a\"b", "a<b", "a>b", "a|b",
                             " lead", "trail ", ".hidden", "dot.", "tab\there", "bell\a"}) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        ws.form.setText("TextBoxExportName", name);
        EXPECT_FALSE(ExportToGame(ws));
        ASSERT_EQ(ui.titles(), std::vector<std::string>{"Name Error"});
    }
    EXPECT_TRUE(fs::is_empty(dir.file("mod")));
    EXPECT_EQ(tree(dir.file("outside")).size(), 1u);
    EXPECT_TRUE(IsPlainFolderName("Northmark 2.0 (test)"));
}

TEST_F(ExportTest, WarningOncePerRun)
{
    ws.form.setText("TextBoxExportName", "");
    ExportToGame(ws);
    ExportToGame(ws);
    EXPECT_EQ(ui.titles(), (std::vector<std::string>{"Warning", "Name Error", "Name Error"}));
    EXPECT_EQ(ui.messages[0].text,
              "Mod exporting is designed to work at a resolution of (5632x2048). You may have mixed results otherwise.");
}

TEST_F(ExportTest, ExistingMod)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    std::ofstream(mod("/mine.txt")) << "the user's own file";
    std::ofstream(mod("/history/states/99-State_99.txt")) << "old";
    const auto before = tree(dir.file("mod"));

    ui.answers = {false}; // No: the old mod stays untouched
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.questions.back().title, "Mod Already Exists");
    EXPECT_EQ(ui.questions.back().text, "A mod of the same name already exists, do you wish to override?");
    EXPECT_EQ(tree(dir.file("mod")), before);

    ui.answers = {true}; // Yes: the folder is made anew
    EXPECT_TRUE(ExportToGame(ws));
    EXPECT_FALSE(fs::exists(mod("/mine.txt")));
    EXPECT_EQ(tree(mod("/history/states")).size(), 1u);
}

// A link in place of the mod is removed as a link; what it points to is kept.
TEST_F(ExportTest, LinkedModIsNotFollowed)
{
    ws.ExportResolutionWarned = true;
    fs::create_directories(dir.file("elsewhere"));
    std::ofstream(dir.file("elsewhere/precious.txt")) << "precious";
    fs::create_directory_symlink(dir.file("elsewhere"), mod());
    ui.answers = {true};
    EXPECT_TRUE(ExportToGame(ws));
    EXPECT_FALSE(fs::is_symlink(mod()));
    EXPECT_EQ(tree(dir.file("elsewhere")).size(), 1u);
}

TEST_F(ExportTest, UserColourMapReplacesTheGenerated)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(WriteDds(cv::Mat(32, 32, CV_8UC4, cv::Scalar(9, 8, 7, 6)), dir.file("mine.dds")));
    ws.form.setText("TextBoxExportPath", dir.file("mine.dds"));
    ASSERT_TRUE(ExportToGame(ws));
    EXPECT_EQ(test::ReadFile(mod("/map/terrain/colormap_rgb_cityemissivemask_a.dds")),
              test::ReadFile(dir.file("mine.dds")));

    // A file that is not there is a failed export, not a success.
    ws.form.setText("TextBoxExportPath", dir.file("gone.dds"));
    ui.answers = {true};
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles().back(), "Export Error");
    EXPECT_NE(ui.messages.back().text.find("gone.dds"), std::string::npos);
}

// The mod is read back as the game would: a colour map that is no DDS at all
// is written, but the export does not call that a success.
TEST_F(ExportTest, ModThatBreaksTheRulesIsNoSuccess)
{
    ws.ExportResolutionWarned = true;
    std::ofstream(dir.file("mine.dds"), std::ios::binary) << "not a DDS";
    ws.form.setText("TextBoxExportPath", dir.file("mine.dds"));
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Mod Check Error"});
    EXPECT_NE(ui.messages.back().text.find("1 error"), std::string::npos) << ui.messages.back().text;
    EXPECT_NE(ui.messages.back().text.find("colormap"), std::string::npos) << ui.messages.back().text;
}

// A write that fails is reported as an error, never as a success.
TEST_F(ExportTest, FailedWritesAreReported)
{
    ws.ExportResolutionWarned = true;
    ws.ProvinceMap = cv::Mat(); // the province image cannot be written
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Export Error"});
    EXPECT_NE(ui.messages.back().text.find("provinces.bmp"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(mod("/map/definition.csv"))); // the rest is still written
}

// A game mod folder the user may not write into: nothing is called a success.
// Root writes anywhere, so as root the export runs in a child that has given up
// its rights.
TEST_F(ExportTest, ReadOnlyModFolder)
{
    ws.ExportResolutionWarned = true;
    fs::permissions(dir.file("mod"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    auto exportRefused = [&] {
        return !ExportToGame(ws) && ui.titles() == std::vector<std::string>{"Export Error"};
    };
    bool refused = false;
    if (geteuid() != 0) {
        refused = exportRefused();
    } else {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            _exit(dropped && exportRefused() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        refused = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    fs::permissions(dir.file("mod"), fs::perms::owner_all);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(fs::is_empty(dir.file("mod")));
}

TEST_F(ExportTest, MissingModFolder)
{
    ws.ExportResolutionWarned = true;
    ws.ModFolder = dir.file("no/such/folder");
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Auto Detect Error"});
    EXPECT_EQ(ui.messages[0].text,
              "Your mod folder could not be found automatically, can you please find it manually.");

    // The platform's default missing: the user picks a folder, or cancels.
    ws.ModFolder.clear();
    ::setenv("XDG_DATA_HOME", dir.file("nothing").c_str(), 1);
    ::setenv("HOME", dir.file("nothing").c_str(), 1);
    ui.messages.clear();
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Auto Detect Error"});
    EXPECT_EQ(ui.dialogs.back().kind, "folder");
    EXPECT_EQ(ui.dialogs.back().caption, "Mod Folder");
    ui.paths = {dir.file("mod")};
    EXPECT_TRUE(ExportToGame(ws));
    EXPECT_TRUE(fs::is_directory(mod()));
}

TEST(ModFolder, FollowsThePlatformsEnvironment)
{
#if !defined(_WIN32) && !defined(__APPLE__)
    ::setenv("HOME", "/home/ada", 1);
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultModFolder(), "/home/ada/.local/share/Paradox Interactive/Hearts of Iron IV/mod");
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(DefaultModFolder(), "/data/Paradox Interactive/Hearts of Iron IV/mod");
#endif
}

} // namespace
} // namespace vm
