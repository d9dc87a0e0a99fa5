/*
 * Runs the command-line runner in-process on a small sea-and-island map, exporting a mod, and
 * checks the exit status, standard error and the files left behind. The cases share one scratch
 * folder and run in table order, so a later case meets the mod that an earlier one installed.
 */
#include "cli/Runner.h"
#include "imaging/Palettes.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

// The export after the whole run: its exit status and what it says, case by case.
TEST(RunnerExport, ExitStatusAndMessages)
{
    test::ScratchDir dir;
    cv::Mat land(64, 128, CV_8UC3, cv::Scalar(colour::Sea));
    cv::ellipse(land, cv::Point(60, 32), cv::Size(40, 22), 0, 0, 360, cv::Scalar(colour::Land), cv::FILLED);
    const std::string landPath = dir.write("land.png", land);
    fs::create_directories(dir.file("mods"));
    // A regular file where a parent folder is needed makes creating file/mods fail.
    std::ofstream(dir.file("file")) << "not a folder";

    struct Case {
        const char* what;
        std::vector<std::string> extra;
        int status;
        const char* says; // part of standard error
    };
    // Order matters: the first case installs Runner, so the second finds it and ends with 2 for
    // want of --yes, and the third replaces it. The doubled backslash matches a backslash and an n
    // as printed, while "warnings.\n" ends in a real line break, so no backup note follows it.
    const Case cases[] = {
        {"fresh mod", {"--mod-dir", dir.file("mods")}, 0, "Success!: Your mod has been installed"},
        {"exists, No", {"--mod-dir", dir.file("mods")}, 2, "Mod Already Exists"},
        {"exists, Yes", {"--mod-dir", dir.file("mods"), "--yes"}, 0,
         ".\\nThe mod it replaced is kept as "},
        {"exists, Yes, no backup", {"--mod-dir", dir.file("mods"), "--yes", "--no-backup"}, 0,
         "warnings.\n"},
        {"missing mod folder: made", {"--mod-dir", dir.file("new/mods")}, 0, "Success!"},
        {"mod folder cannot be made", {"--mod-dir", dir.file("file/mods")}, 2,
         "Export Error: The mod folder could not be created"},
        {"no colour map file", {"--mod-dir", dir.file("mods"), "--yes", "--colour-dds", dir.file("none.dds")}, 2,
         "Export Error"},
        {"bad name", {"--mod-dir", dir.file("mods"), "--export", "../up"}, 2, "Name Error"},
        {"until colour: no terrain map", {"--mod-dir", dir.file("mods"), "--until", "colour"}, 2,
         "Terrain Map Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--land", landPath, "--export", "Runner"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::ostringstream out, err;
        EXPECT_EQ(cli::RunCommandLine(args, out, err), c.status) << err.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
    EXPECT_TRUE(fs::is_regular_file(dir.file("mods/Runner.mod")));
    EXPECT_TRUE(fs::is_regular_file(dir.file("new/mods/Runner.mod")));
    // From inside mods, the name ../up would land here, beside the mods folder.
    EXPECT_FALSE(fs::exists(dir.file("up")));
    EXPECT_FALSE(fs::exists(dir.file("up.mod")));

    // Without --land the status is 1, not the 2 of a failed export.
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCommandLine({"--export", "X"}, out, err), 1);
}

} // namespace
} // namespace vm
