/*
 * Checks the engine pieces that need no map generation: the random sequence, memory-failure
 * reports, the memory warning, the data folder lookup, path splitting and the form's controls.
 * Most tests walk a table of cases and build fresh state for each row, so rows cannot influence
 * one another. The folder test is the exception: it changes the process's working folder and the
 * program folder, and must put both back before the next row. Where a handler or path needs a
 * Workspace, a fake user interface stands in for the window and records the messages and progress
 * calls that the assertions read.
 */
#include "core/Controls.h"
#include "core/HandlerGuard.h"
#include "core/Platform.h"
#include "core/Random.h"
#include "core/Reference.h"
#include "core/Workspace.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

namespace vm {
namespace {

TEST(RandomSource, FirstDrawsMatchTheClassicRuntime)
{
    RandomSource r;
    // These are the first rand() values of the Microsoft C runtime at its default seed of 1. They
    // pin both the generator's formula and its starting state, so a change to either alters what a
    // fresh source yields.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(r.next(), e);
}

TEST(RandomSource, StaysInRange)
{
    RandomSource r;
    for (int i = 0; i < 100000; ++i) {
        // The ASSERT forms end the test at the first bad draw rather than printing up to 100000
        // failures.
        const int v = r.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(RunHandler, MemoryFailuresAreReportedAndLeaveOnlyTheirMapInvalid)
{
    struct Case {
        const char* what;
        std::string handler;
        std::function<void()> body;
        bool returned;
        const char* text; // empty: no message
    };
    const Case cases[] = {
        {"a normal press", "GenerateProvinces_Pressed", [] {}, true, ""},
        {"bad_alloc", "GenerateProvinces_Pressed", [] { throw std::bad_alloc(); }, false,
         "The Province Map step stopped on a 128 x 64 map: there is not enough memory.\n"
         "Its map has been left invalid; every other map is kept."},
        {"OpenCV out of memory", "HeightMapGenerate_Pressed",
         [] { CV_Error(cv::Error::StsNoMem, "Failed to allocate"); }, false,
         "The Height Map step stopped on a 128 x 64 map: there is not enough memory.\n"
         "Its map has been left invalid; every other map is kept."},
        {"another OpenCV failure", "ButtonGenerateColourMapTerrain_Pressed",
         [] { CV_Error(cv::Error::StsBadArg, "odd size"); }, false,
         "The Colour Map step stopped on a 128 x 64 map: the image library gave up (odd size).\n"
         "Its map has been left invalid; every other map is kept."},
        {"a handler not in the table", "SomeNewButton_Pressed", [] { throw std::bad_alloc(); }, false,
         "The SomeNewButton_Pressed step stopped on a 128 x 64 map: there is not enough memory.\n"
         "Its map has been left invalid; every other map is kept."},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        // cv::Mat takes rows before columns, so this map is 128 wide and 64 high, which the
        // messages print as "128 x 64".
        ws.LandMap = cv::Mat(64, 128, CV_8UC3);
        ws.LandMapValid = ws.ProvinceMapValid = ws.HeightMapValid = ws.ColourMapValid = true;
        EXPECT_EQ(RunHandler(ws, c.handler, c.body), c.returned) << c.what;
        if (std::string(c.text).empty()) {
            EXPECT_TRUE(ui.messages.empty()) << c.what;
            // A completed press stops here, because the checks below expect the step's own flag to
            // have been cleared.
            continue;
        }
        // Must be an ASSERT: with no message recorded, messages[0] below would read past the end.
        ASSERT_EQ(ui.messages.size(), 1u) << c.what;
        EXPECT_EQ(ui.messages[0].title, "Memory Error");
        EXPECT_EQ(ui.messages[0].text, c.text);
        EXPECT_EQ(ui.progress, (std::vector<std::string>{"hide 0", "hide 1", "hide 2", "hide 3"})) << c.what;
        // The flag is a pointer to a Workspace member, so each line below expects true unless the
        // step owns that very flag. A step that owns none of the three must leave them all valid.
        const HandlerStep step = StepOfHandler(c.handler);
        EXPECT_EQ(ws.ProvinceMapValid, step.flag != &Workspace::ProvinceMapValid) << c.what;
        EXPECT_EQ(ws.HeightMapValid, step.flag != &Workspace::HeightMapValid) << c.what;
        EXPECT_EQ(ws.ColourMapValid, step.flag != &Workspace::ColourMapValid) << c.what;
        EXPECT_TRUE(ws.LandMapValid);
    }

    // Any other exception is not a memory report's business.
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // bad_alloc, cv::Exception and logic_error all derive from std::exception, so widening the
    // handler's catch to that base would swallow this one and fail here.
    EXPECT_THROW(RunHandler(ws, "X", [] { throw std::logic_error("bug"); }), std::logic_error);
}

TEST(MemoryShortfall, WarnsOnlyWhenTheMapWouldNotFit)
{
    // The ull suffix keeps the whole product in 64 bits; 16 * GB would not fit in 32.
    const std::uint64_t GB = 1024ull * 1024 * 1024;
    struct Case {
        int cols, rows;
        std::uint64_t machine;
        const char* text;
    };
    // 16384 x 8192 is 2^27 pixels, so 7.0 GB means about 56 bytes a pixel. At that rate 5632 x
    // 2048 needs roughly 0.6 GB, far below 16 GB, and gives no text.
    const Case cases[] = {
        {5632, 2048, 16 * GB, ""},
        {16384, 8192, 0, ""}, // memory unknown
        {16384, 8192, 4 * GB,
         "The land map is 16384 x 8192. Generating every map at this size needs about 7.0 GB of memory, but this "
         "machine has 4.0 GB. Steps may stop with a memory error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryShortfallText(c.cols, c.rows, c.machine), c.text) << c.cols;
    // Zero is the "unknown" value that silences the warning, so the machine running the tests must
    // report a real size.
    EXPECT_GT(MachineMemoryBytes(), 0u);
}

// The data folder is looked for in the working folder, then beside the
// program, then where an install puts it (<prefix>/share/vellmark).
TEST(ReferenceFolder, WorkingFolderThenBesideTheProgramThenTheInstalledOne)
{
    namespace fs = std::filesystem;
    struct Case {
        bool inWork, besideProgram, installed;
        const char* expected; // relative to the scratch folder, or "Reference" itself
    };
    // Each row removes the folder that won the row before, which proves the order of preference.
    // With none present the answer falls back to the plain relative name.
    const Case cases[] = {
        {true, true, true, "Reference"},
        {false, true, true, "usr/bin/Reference"},
        {false, false, true, "usr/share/vellmark/Reference"},
        {false, false, false, "Reference"},
    };
    const fs::path before = fs::current_path();
    for (const Case& c : cases) {
        test::ScratchDir dir;
        const fs::path root = dir.file("");
        fs::create_directories(root / "work");
        fs::create_directories(root / "usr/bin");
        if (c.inWork)
            fs::create_directories(root / "work/Reference");
        if (c.besideProgram)
            fs::create_directories(root / "usr/bin/Reference");
        if (c.installed)
            fs::create_directories(root / "usr/share/vellmark/Reference");
        fs::current_path(root / "work");
        SetProgramDir((root / "usr/bin").string());
        // Both lookups have to run while the scratch folders are in force, since a relative
        // "Reference" depends on the working folder.
        const std::string found = ReferenceFolder();
        const std::string file = ReferencePath("BG0.png");
        fs::current_path(before);
        SetProgramDir("");
        const std::string expected =
            std::string(c.expected) == "Reference" ? "Reference" : (root / c.expected).string();
        // Normalising compares spellings without touching the disk, so a route such as
        // usr/bin/../share equals usr/share.
        EXPECT_EQ(fs::path(found).lexically_normal(), fs::path(expected).lexically_normal())
            << c.inWork << c.besideProgram << c.installed;
        EXPECT_EQ(file, found + "/BG0.png");
    }
}

TEST(GlobalPath, FollowsTheLastSlash)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // Everything after the last forward slash is dropped, even without an extension: "D:/out"
    // gives "D:/". Backslashes do not count as separators, so the last row keeps the starting
    // value.
    const Case cases[] = {
        {"D:/work/maps/land.bmp", "D:/work/maps/"},
        {"D:/out", "D:/"},
        {"C:/maps/out", "C:/maps/"},
        {"land.bmp", "C://"}, // no slash: unchanged
        {"C:\\maps\\land.bmp", "C://"},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        EXPECT_EQ(ws.GlobalPath, "C://");
        ws.UpdateGlobalPath(c.path);
        EXPECT_EQ(ws.GlobalPath, c.expected) << c.path;
    }
}

TEST(FormValues, StartValuesAndClamping)
{
    FormValues form;
    EXPECT_EQ(form.value("MinIslandSize"), 8);
    EXPECT_EQ(form.value("NumberOfRivers"), 150);
    EXPECT_EQ(form.value("OutputMaxHeight"), 255);
    EXPECT_EQ(form.value("InputSeaLevel"), 10);
    EXPECT_TRUE(form.checked("SeaLevelIndicator"));
    EXPECT_FALSE(form.checked("ProvRiverCross"));
    EXPECT_FALSE(form.enabled("ProvRiverCross"));
    EXPECT_EQ(form.text("TextBoxExportName"), "");

    // The two clamps reach 100 from opposite sides: 40 rises to this control's minimum, while 1000
    // falls to the slider's maximum.
    form.setValue("OutputMaxHeight", 40);
    EXPECT_EQ(form.value("OutputMaxHeight"), 100);
    form.setValue("SliderStateVar", 1000);
    EXPECT_EQ(form.value("SliderStateVar"), 100);
    EXPECT_THROW(form.value("NoSuchControl"), std::invalid_argument);
}

TEST(ControlTable, NamesAreUniqueAndStartsInRange)
{
    const auto& table = ControlTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ControlSpec& c = table[i];
        // Line edits hold text, so their numeric range is not checked.
        if (c.kind != ControlKind::LineEdit) {
            EXPECT_LE(c.minimum, c.start) << c.name;
            EXPECT_LE(c.start, c.maximum) << c.name;
        }
        // Starting at i + 1 compares each pair once and never a name with itself. EXPECT_STRNE
        // compares characters, where EXPECT_NE on C strings would compare addresses.
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_STRNE(c.name, table[j].name);
    }
}

} // namespace
} // namespace vm
