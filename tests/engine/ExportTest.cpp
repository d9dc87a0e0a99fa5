#include "cli/Runner.h"
#include "core/Workspace.h"
#include "export/Export.h"
#include "core/Platform.h"
#include "export/StagedInstall.h"
#include "gamefiles/Dds.h"
#include "imaging/Palettes.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"
#include "support/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif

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

// Every file below a folder, relative path to the SHA-256 of its content.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).generic_string()] = test::Sha256Hex(test::ReadFile(e.path().string()));
    return files;
}

// The names directly in a folder, sorted.
std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> result;
    for (const auto& e : fs::directory_iterator(folder))
        result.push_back(e.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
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

// The old mod, with the user's own files and their edited descriptor, and
// what a second export makes of it.
TEST_F(ExportTest, ReplacedModIsKeptAsThePreviousOne)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    const auto fresh = tree(mod());
    std::ofstream(mod("/mine.txt")) << "the user's own file";
    std::ofstream(dir.file("mod/Northmark.mod"), std::ios::app) << "dependencies={ \"Other\" }\n";
    const auto old = tree(mod());
    const std::string oldDescriptor = test::ReadFile(dir.file("mod/Northmark.mod"));

    ui.answers = {true};
    ASSERT_TRUE(ExportToGame(ws));
    EXPECT_EQ(tree(mod()), fresh);
    EXPECT_EQ(tree(mod(".previous")), old);
    EXPECT_EQ(test::ReadFile(mod(".mod.previous")), oldDescriptor);
    const std::string& kept = ui.messages.back().text;
    EXPECT_EQ(kept.rfind("Your mod has been installed. It is in\n" + mod() + "\n", 0), 0u) << kept;
    EXPECT_EQ(kept.substr(kept.find(".\nThe mod it replaced") + 2),
              "The mod it replaced is kept as " + mod(".previous") + " (its descriptor as " + mod(".mod.previous") +
                  ").");
    // Nothing else is left in the game's mod folder: no staging, no lock.
    const std::vector<std::string> four = {"Northmark", "Northmark.mod", "Northmark.mod.previous",
                                           "Northmark.previous"};
    EXPECT_EQ(names(dir.file("mod")), four);

    // One previous version: the next export replaces it.
    ui.answers = {true};
    ASSERT_TRUE(ExportToGame(ws));
    EXPECT_EQ(tree(mod(".previous")), fresh);
    EXPECT_EQ(names(dir.file("mod")), four);

    // Without keeping: the replaced mod goes, an older previous one stays.
    ws.form.setChecked("ExportKeepPrevious", false);
    std::ofstream(mod("/mine.txt")) << "replaced";
    ui.answers = {true};
    ASSERT_TRUE(ExportToGame(ws));
    EXPECT_EQ(ui.messages.back().text.find("kept as"), std::string::npos) << ui.messages.back().text;
    EXPECT_EQ(tree(mod()), fresh);
    EXPECT_EQ(tree(mod(".previous")), fresh);
    EXPECT_EQ(names(dir.file("mod")), four);
}

// A previous version that is a mod of its own is not touched.
TEST_F(ExportTest, PreviousThatIsAModOfItsOwn)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    fs::create_directories(mod(".previous"));
    std::ofstream(mod(".previous/mine.txt")) << "another mod";
    std::ofstream(mod(".previous.mod")) << "path=\"mod/Northmark.previous\"\n";
    const auto before = tree(dir.file("mod"));
    ui.answers = {true};
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles().back(), "Export Error");
    EXPECT_NE(ui.messages.back().text.find("is a mod of its own"), std::string::npos);
    EXPECT_EQ(tree(dir.file("mod")), before);
}

// A write that fails leaves the old mod as it was and nothing beside it.
TEST_F(ExportTest, FailedWriteLeavesTheOldModUntouched)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    std::ofstream(mod("/mine.txt")) << "the user's own file";
    const auto before = tree(dir.file("mod"));
    const auto listed = names(dir.file("mod"));

    ws.ProvinceMap = cv::Mat(); // the province image cannot be written
    ui.answers = {true};
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles().back(), "Export Error");
    const std::string& text = ui.messages.back().text;
    EXPECT_EQ(text.rfind("The mod was not installed. These could not be written:\n", 0), 0u) << text;
    EXPECT_NE(text.find("provinces.bmp"), std::string::npos);
    EXPECT_EQ(text.find("definition.csv"), std::string::npos); // the rest was written
    EXPECT_NE(text.find("The mod that was there is unchanged."), std::string::npos);
    EXPECT_EQ(tree(dir.file("mod")), before);
    EXPECT_EQ(names(dir.file("mod")), listed);
}

// A step of the swap that fails stops it where it is: before the folders
// are swapped the old mod stays, after it the new one is in place; either
// way no staging folder is left and the message names the step. Here the
// descriptor is a folder, which can be neither copied nor replaced.
TEST_F(ExportTest, FailedSwapStep)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    const auto fresh = tree(mod());
    std::ofstream(mod("/mine.txt")) << "the user's own file";
    const auto old = tree(mod());
    fs::remove(mod(".mod"));
    fs::create_directories(mod(".mod/in the way"));
    struct Case {
        bool keep;
        const char* step;
        bool swapped;
    };
    for (const Case& c : {Case{true, "copying ", false}, Case{false, "replacing ", true}}) {
        SCOPED_TRACE(c.step);
        ws.form.setChecked("ExportKeepPrevious", c.keep);
        ui.answers = {true};
        EXPECT_FALSE(ExportToGame(ws));
        EXPECT_EQ(ui.titles().back(), "Export Error");
        EXPECT_EQ(ui.messages.back().text.rfind("The new mod could not be put in place: " + std::string(c.step) +
                                                    mod(".mod"),
                                                0),
                  0u)
            << ui.messages.back().text;
        EXPECT_EQ(tree(mod()), c.swapped ? fresh : old);
        EXPECT_EQ(names(dir.file("mod")), (std::vector<std::string>{"Northmark", "Northmark.mod"}));
    }
}

// A second export of the same mod while one runs is refused and changes
// nothing; a lock file nobody holds (its export was killed) is taken over.
TEST_F(ExportTest, OneExportOfAModAtATime)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    const ModPlaces places(dir.file("mod"), "Northmark");
    {
        FileLock::Status status;
        const auto held = FileLock::Take(places.lock, status); // the other export
        ASSERT_EQ(status, FileLock::Status::Taken);
        const auto before = tree(dir.file("mod"));
        const std::size_t asked = ui.questions.size();
        ui.answers = {true};
        EXPECT_FALSE(ExportToGame(ws));
        EXPECT_EQ(ui.questions.size(), asked); // refused before the question
        EXPECT_EQ(ui.titles().back(), "Export Error");
        EXPECT_EQ(ui.messages.back().text, "Another export of \"Northmark\" is running, from another window or "
                                           "from vellmark-cli. Wait until it has finished, then export again.");
        EXPECT_EQ(tree(dir.file("mod")), before);
    }
    std::ofstream(places.lock) << "left by a killed export";
    ui.answers = {true};
    EXPECT_TRUE(ExportToGame(ws));
    EXPECT_FALSE(fs::exists(places.lock));
}

// An export stopped between any two steps of the swap: the mod folder and its
// descriptor are each the old or the new one, and the next export repairs
// what was left and succeeds. Both ways of swapping, keeping the replaced mod
// and not.
TEST_F(ExportTest, InterruptedSwapIsRepairedByTheNextExport)
{
    ws.ExportResolutionWarned = true;
    for (const bool exchange : {true, false}) {
        for (const bool keep : {true, false}) {
            for (std::size_t stop = 0;; ++stop) {
                SCOPED_TRACE(std::string(exchange ? "exchange" : "two renames") + (keep ? ", keep" : "") +
                             ", stopped after step " + std::to_string(stop));
                test::ScratchDir scratch;
                ws.ModFolder = scratch.file("mod");
                fs::create_directories(ws.ModFolder);
                const ModPlaces places(ws.ModFolder, "Northmark");
                ws.HeightMap.setTo(100);
                ui.answers = {true};
                ASSERT_TRUE(ExportToGame(ws));
                std::ofstream(places.mod + "/mine.txt") << "the user's own file";
                std::ofstream(places.descriptor, std::ios::app) << "# edited\n";
                const auto oldMod = tree(places.mod);
                const std::string oldDescriptor = test::ReadFile(places.descriptor);

                ws.HeightMap.setTo(120);
                ASSERT_TRUE(WriteMod(ws, places.staging, places.stagedDescriptor, "Northmark").empty());
                const auto newMod = tree(places.staging);
                const std::string newDescriptor = test::ReadFile(places.stagedDescriptor);
                const std::vector<SwapStep> plan = SwapPlan(places, keep, exchange);
                for (std::size_t i = 0; i < stop; ++i)
                    ASSERT_TRUE(plan[i].run()) << plan[i].what;

                // Two renames leave a moment without the folder; the new mod
                // then waits, complete, under the name the repair moves in.
                if (!exchange && !PathExists(places.mod)) {
                    EXPECT_EQ(tree(places.ready), newMod);
                } else {
                    EXPECT_TRUE(tree(places.mod) == oldMod || tree(places.mod) == newMod);
                }
                const std::string descriptor = test::ReadFile(places.descriptor);
                EXPECT_TRUE(descriptor == oldDescriptor || descriptor == newDescriptor) << descriptor;

                ws.form.setChecked("ExportKeepPrevious", keep);
                ui.messages.clear();
                ui.answers = {true};
                EXPECT_TRUE(ExportToGame(ws));
                EXPECT_EQ(tree(places.mod), newMod);
                EXPECT_EQ(test::ReadFile(places.descriptor), newDescriptor);
                std::vector<std::string> expected = {"Northmark", "Northmark.mod"};
                if (keep) {
                    const auto previous = tree(places.previous);
                    EXPECT_TRUE(previous == oldMod || previous == newMod);
                    expected = {"Northmark", "Northmark.mod", "Northmark.mod.previous", "Northmark.previous"};
                }
                EXPECT_EQ(names(ws.ModFolder), expected);
                if (stop == 0) { // the staging folder was still there
                    EXPECT_EQ(ui.messages.front().text,
                              "A staging folder left by an interrupted export was removed: " + places.staging);
                }
                if (stop == plan.size())
                    break;
            }
        }
    }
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

// A game mod folder the user may not write into: nothing is called a success,
// and the message names the folder with the system's reason.
// Root writes anywhere, so as root the export runs in a child that has given up
// its rights.
TEST_F(ExportTest, ReadOnlyModFolder)
{
    ws.ExportResolutionWarned = true;
    fs::permissions(dir.file("mod"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Named with the system's reason before anything is asked or written.
    const std::string said = "Nothing can be written into the mod folder:\n" + dir.file("mod") +
                             "\nPermission denied\nPick another mod folder, or make this one writable.";
    auto exportRefused = [&] {
        return !ExportToGame(ws) && ui.titles() == std::vector<std::string>{"Export Error"} &&
               ui.messages.back().text == said && ui.questions.empty();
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

// Writes that fail part way (a file size limit: each write stops at the limit,
// as on a full disk): the old mod is untouched, the message lists the failed
// write, and the staging folder is gone. In a child, which the limit binds.
TEST_F(ExportTest, WritesFailingPartWay)
{
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    std::ofstream(mod("/mine.txt")) << "the user's own file";
    const auto before = tree(dir.file("mod"));
    const std::string report = dir.file("report.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8000, 8000}; // provinces.bmp has 12,342 bytes
        setrlimit(RLIMIT_FSIZE, &limit);
        ui.answers = {true};
        const bool exported = ExportToGame(ws);
        std::ofstream(report) << exported << "\n" << ui.titles().back() << "\n" << ui.messages.back().text;
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string said = test::ReadFile(report);
    EXPECT_EQ(said.rfind("0\nExport Error\nThe mod was not installed. These could not be written:\n", 0), 0u) << said;
    EXPECT_NE(said.find(dir.file("mod/.Northmark.vellmark-new/map/provinces.bmp")), std::string::npos) << said;
    EXPECT_NE(said.find("The mod that was there is unchanged."), std::string::npos) << said;
    EXPECT_EQ(said.find("disk is full"), std::string::npos) << said;
    EXPECT_EQ(tree(dir.file("mod")), before);
    EXPECT_EQ(names(dir.file("mod")), (std::vector<std::string>{"Northmark", "Northmark.mod"}));
}

#if defined(__linux__)
// A mount namespace of this process's own, so that it can mount a file
// system nobody else sees (as root, or through a user namespace).
bool OwnMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
#endif

// A disk that fills up during the export: a small file system holding the
// old mod and room for half a new one. The old mod is untouched, the message
// says the disk is full and where the part written is; once there is room
// again, the next export removes that folder, says so, and succeeds.
TEST_F(ExportTest, FullDisk)
{
#if !defined(__linux__)
    GTEST_SKIP() << "needs a small file system of the test's own";
#else
    ws.ExportResolutionWarned = true;
    ASSERT_TRUE(ExportToGame(ws));
    std::uintmax_t pages = 0; // what the mod takes on a file system of 4 KiB pages
    for (const auto& e : fs::recursive_directory_iterator(dir.file("mod")))
        if (e.is_regular_file())
            pages += (e.file_size() + 4095) / 4096;
    const std::string small = dir.file("small");
    fs::create_directories(small);
    const std::string report = dir.file("report.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ofstream out(report);
        const std::string size = "size=" + std::to_string((pages + pages / 2) * 4096);
        if (!OwnMountNamespace() || mount("tmpfs", small.c_str(), "tmpfs", 0, size.c_str()) != 0) {
            out << "skip";
            out.close();
            _exit(0);
        }
        ws.ModFolder = small;
        const bool oldWritten = ExportToGame(ws);
        std::ofstream(small + "/Northmark/mine.txt") << "the user's own file";
        const auto before = tree(small + "/Northmark");
        const std::string descriptor = test::ReadFile(small + "/Northmark.mod");
        ui.messages.clear();
        ui.answers = {true};
        const bool exported = ExportToGame(ws);
        out << oldWritten << exported << "\n";
        const bool same =
            tree(small + "/Northmark") == before && test::ReadFile(small + "/Northmark.mod") == descriptor;
        out << "old mod " << (same ? "unchanged" : "changed") << "\n";
        out << ui.titles().back() << "\n" << ui.messages.back().text << "\n";
        out << "staging " << (fs::is_directory(small + "/.Northmark.vellmark-new") ? "kept" : "gone") << "\n";

        const std::string more = "size=" + std::to_string(pages * 3 * 4096);
        mount(nullptr, small.c_str(), nullptr, MS_REMOUNT, more.c_str());
        ui.messages.clear();
        ui.answers = {true};
        out << "again " << ExportToGame(ws) << "\n" << ui.messages.front().title << ": " << ui.messages.front().text;
        out.close();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string said = test::ReadFile(report);
    if (said == "skip")
        GTEST_SKIP() << "no mount namespace here for a small file system";
    const std::string staging = small + "/.Northmark.vellmark-new";
    EXPECT_EQ(said.rfind("10\nold mod unchanged\nExport Error\n"
                         "The mod was not installed. These could not be written:\n",
                         0),
              0u)
        << said;
    EXPECT_NE(said.find("The mod that was there is unchanged.\nThe disk is full. What was written is in " + staging +
                        "; the next export of this mod removes it.\nstaging kept\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("again 1\nInterrupted Export: A staging folder left by an interrupted export was removed: " +
                        staging),
              std::string::npos)
        << said;
#endif
}

TEST_F(ExportTest, MissingModFolder)
{
    ws.ExportResolutionWarned = true;
    // The runner's folder is made, with its parents: the user named it.
    ws.ModFolder = dir.file("no/such/folder");
    EXPECT_TRUE(ExportToGame(ws));
    EXPECT_TRUE(fs::is_directory(dir.file("no/such/folder/Northmark")));
    std::ofstream(dir.file("file")) << "not a folder";
    ws.ModFolder = dir.file("file/mod");
    ui.messages.clear();
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Export Error"});
    // The path, then the system's reason.
    const std::string created = "The mod folder could not be created:\n" + dir.file("file/mod") + "\n";
    EXPECT_EQ(ui.messages[0].text.rfind(created, 0), 0u) << ui.messages[0].text;
    EXPECT_GT(ui.messages[0].text.size(), created.size());

    // The platform's default missing: the user picks a folder, or cancels.
    ws.ModFolder.clear();
    ::setenv("XDG_DATA_HOME", dir.file("nothing").c_str(), 1);
    ::setenv("HOME", dir.file("nothing").c_str(), 1);
    ui.messages.clear();
    EXPECT_FALSE(ExportToGame(ws));
    EXPECT_EQ(ui.titles(), std::vector<std::string>{"Auto Detect Error"});
    EXPECT_EQ(ui.messages[0].text,
              "Your mod folder could not be found automatically, can you please find it manually.");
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
