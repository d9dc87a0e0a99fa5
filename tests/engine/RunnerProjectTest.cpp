// The runner with projects: a run saved and carried on from its project
// exports the same mod as the run in one go.
#include "cli/Runner.h"
#include "imaging/Palettes.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <map>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

// Every file under root by its path inside it, with its bytes.
std::map<std::string, std::string> folderContents(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = test::ReadFile(entry.path().string());
    return files;
}

int run(const std::vector<std::string>& args, std::string* errors = nullptr)
{
    std::ostringstream out, err;
    const int status = cli::RunCommandLine(args, out, err);
    if (errors)
        *errors = err.str();
    return status;
}

TEST(RunnerProject, ExportFromTheSavedProjectIsTheSame)
{
    test::ScratchDir dir;
    cv::Mat land(64, 128, CV_8UC3, cv::Scalar(colour::Sea));
    cv::ellipse(land, cv::Point(60, 32), cv::Size(40, 22), 0, 0, 360, cv::Scalar(colour::Land), cv::FILLED);
    const std::string landPath = dir.write("land.png", land);
    const std::vector<std::string> common = {"--land", landPath, "--set", "SliderStateSize=3"};

    std::vector<std::string> whole = common;
    whole.insert(whole.end(), {"--export", "Proj", "--mod-dir", dir.file("a")});
    ASSERT_EQ(run(whole), 0);

    std::vector<std::string> saved = common;
    saved.insert(saved.end(), {"--save-project", dir.file("work.vmproj")});
    ASSERT_EQ(run(saved), 0);
    std::string err;
    ASSERT_EQ(run({"--project", dir.file("work.vmproj"), "--export", "Proj", "--mod-dir", dir.file("b")}, &err), 0)
        << err;
    EXPECT_NE(err.find("the land step is kept from the project"), std::string::npos) << err;
    EXPECT_NE(err.find("the terrain step is kept from the project"), std::string::npos) << err;

    const auto a = folderContents(dir.file("a/Proj"));
    const auto b = folderContents(dir.file("b/Proj"));
    EXPECT_GT(a.size(), 20u);
    EXPECT_TRUE(a == b);

    // Another land map: every step after it is made again, none kept.
    cv::circle(land, cv::Point(110, 50), 6, cv::Scalar(colour::Land), cv::FILLED);
    const std::string otherLand = dir.write("other.png", land);
    ASSERT_EQ(run({"--project", dir.file("work.vmproj"), "--land", otherLand, "--until", "provinces"}, &err), 0);
    EXPECT_EQ(err.find("kept"), std::string::npos) << err;
    // --from remakes that step and what follows.
    ASSERT_EQ(run({"--project", dir.file("work.vmproj"), "--from", "rivers"}, &err), 0);
    EXPECT_NE(err.find("the colour step is kept"), std::string::npos) << err;
    EXPECT_EQ(err.find("the rivers step is kept"), std::string::npos) << err;

    EXPECT_EQ(run({"--project", dir.file("none.vmproj")}, &err), 2);
    EXPECT_NE(err.find("Project Error: The project could not be opened"), std::string::npos) << err;
    EXPECT_EQ(run({"--from", "rivers"}, &err), 1);
}

} // namespace
} // namespace vm
