/*
 * Checks that the command line and the window's button handlers produce the same province map and
 * definition table, byte for byte. The window's side runs the handlers on a Workspace with a fake
 * user interface and saves two files, which serve as the expected result. The command line then
 * generates the pair twice, and a last run loads the first pair instead of generating it and must
 * write it back unchanged.
 */
#include "cli/Runner.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "provinces/Provinces.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <sstream>

namespace vm {
namespace {

// 128 x 64: sea, a landmass with a lake, a small island.
cv::Mat SmallWorld()
{
    // The ellipse covers about x 14 to 86 and y 10 to 54, so the lake lies wholly inside it and
    // the island at x 110 stays separate.
    cv::Mat land(64, 128, CV_8UC3, cv::Scalar(colour::Sea));
    cv::ellipse(land, cv::Point(50, 32), cv::Size(36, 22), 0, 0, 360, cv::Scalar(colour::Land), cv::FILLED);
    cv::rectangle(land, cv::Rect(45, 25, 9, 6), cv::Scalar(colour::Lake), cv::FILLED);
    cv::rectangle(land, cv::Rect(110, 10, 4, 3), cv::Scalar(colour::Land), cv::FILLED);
    return land;
}

// Replaces err on every call, so a failed check prints only the messages of the latest run.
int runCli(const std::vector<std::string>& args, std::string& err)
{
    std::ostringstream out;
    std::ostringstream errors;
    const int status = cli::RunCommandLine(args, out, errors);
    err = errors.str();
    return status;
}

TEST(RunnerProvinces, GenerateMatchesTheWindowAndLoadingThePairGivesItBack)
{
    test::ScratchDir dir;
    const std::string land = dir.write("land.png", SmallWorld());

    // The window's path: the same handlers in the same order, then Save.
    test::FakeUserInterface ui;
    Workspace ws(ui);
    LandMapLoad_Pressed(ws, land);
    TerrainPlains_Pressed(ws);
    ProvSizeMerc_Pressed(ws);
    GenerateProvinces_Pressed(ws);
    ASSERT_TRUE(ws.ProvinceMapValid);
    // The answers must be in place before the save handler asks for them: the picture's path
    // first, then the table's.
    ui.paths = {dir.file("window.bmp"), dir.file("window.csv")};
    ProvinceSave_Pressed(ws);

    std::string err;
    // The second run in the same process must match too, which would fail if random state were
    // carried over from the first.
    for (const char* run : {"a", "b"}) {
        const std::string out = dir.file(run);
        ASSERT_EQ(runCli({"--land", land, "--until", "provinces", "--out", out}, err), 0) << err;
        EXPECT_EQ(test::ReadFile(out + "/provinces.bmp"), test::ReadFile(dir.file("window.bmp"))) << run;
        EXPECT_EQ(test::ReadFile(out + "/definition.csv"), test::ReadFile(dir.file("window.csv"))) << run;
    }

    // Dropping the pair: the province map and its table come back unchanged.
    const std::string back = dir.file("back");
    ASSERT_EQ(runCli({"--land", land, "--provinces", dir.file("a/provinces.bmp"), "--definitions",
                      dir.file("a/definition.csv"), "--until", "provinces", "--out", back},
                     err),
              0)
        << err;
    EXPECT_EQ(test::ReadFile(back + "/provinces.bmp"), test::ReadFile(dir.file("a/provinces.bmp")));
    EXPECT_EQ(test::ReadFile(back + "/definition.csv"), test::ReadFile(dir.file("a/definition.csv")));
    EXPECT_FALSE(test::ReadFile(back + "/land.bmp").empty());
}

} // namespace
} // namespace vm
