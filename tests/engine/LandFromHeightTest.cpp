/*
 * Checks how a land map is made from a height picture, using small images written to the temporary
 * folder. Generate puts the path into the form, queues an answer for the height map question and
 * runs the handler; the tests then read sea and land pixels from the Workspace and messages from
 * the fake interface. The cases follow the handler's work: the threshold, the smoothing before it,
 * the removal of tiny regions, the failures, and the optional use of the same picture as height
 * map. The last test covers the buttons that fill in a path.
 */
#include "core/Handlers.h"
#include "export/Export.h"
#include "imaging/Palettes.h"
#include "landmap/LandMap.h"
#include "support/FakeUserInterface.h"
#include "support/MatCompare.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace vm {
namespace {

using test::S;

using test::FakeUserInterface;
namespace fs = std::filesystem;

// Files share one folder and a repeated name overwrites the earlier file, so a picture has to be
// used before its name is written again. EXPECT is needed here because the ASSERT macros only work
// in functions that return void.
std::string WriteImage(const std::string& name, const cv::Mat& image)
{
    const fs::path dir = fs::temp_directory_path() / "vellmark_land_from_height_test";
    fs::create_directories(dir);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(cv::imwrite(path, image));
    return path;
}

// Runs the generator on an image with no smoothing, answering the height map
// question with answer.
void Generate(Workspace& ws, FakeUserInterface& ui, const std::string& path, bool answer = false)
{
    // The handler takes its path from this text box and not from an argument. Smoothing isn't
    // touched here: a test whose result depends on it has to set CoastSmoothing before the call.
    ws.form.setText("TextBoxLandHeightMapPath", path);
    ui.answers = {answer};
    LandHeightMapLoad_Pressed(ws);
}

// The map has to be CV_8UC3, as the pixels are read as Vec3b. Each comparison adds 1 or 0.
int CountColour(const cv::Mat& map, const cv::Vec3b& c)
{
    int n = 0;
    for (int y = 0; y < map.rows; ++y)
        for (int x = 0; x < map.cols; ++x)
            n += map.at<cv::Vec3b>(y, x) == c;
    return n;
}

// The sea level is left at its start value, which has to part 128 from 129: a pixel equal to the
// level is still sea. Inverting swaps the halves, so the land count is 32 * 64 = 2048 both ways,
// and columns 31 and 32 show which side it is on.
TEST(LandFromHeight, ThresholdIsStrictlyAboveTheSeaLevelAndInvertSwaps)
{
    cv::Mat image(64, 64, CV_8UC3, cv::Scalar::all(128));
    image(cv::Rect(32, 0, 32, 64)).setTo(cv::Scalar::all(129));
    const std::string path = WriteImage("half.png", image);
    for (bool invert : {false, true}) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("CoastSmoothing", 0);
        ws.form.setChecked("HieghtMapInvert", invert);
        Generate(ws, ui, path);
        ASSERT_TRUE(ws.LandMapValid);
        EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(10, 31), invert ? colour::Land : colour::Sea);
        EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(10, 32), invert ? colour::Sea : colour::Land);
        EXPECT_EQ(CountColour(ws.LandMap, colour::Land), 32 * 64);
        EXPECT_EQ(ui.shown.back().display, Display::LandInput);
        EXPECT_TRUE(ui.shown.back().valid);
    }
}

// Red and yellow have 0 in the blue channel, and 0 is not above a level of 0, so they are sea even
// at the lowest level. A blue of 130 against 129 is just enough for land.
TEST(LandFromHeight, ReadsTheBlueChannelOnly)
{
    struct Case {
        cv::Scalar bgr;
        int seaLevel;
        cv::Vec3b expected;
    };
    const Case cases[] = {
        {cv::Scalar(0, 0, 255), 0, colour::Sea},       // pure red: sea at any level
        {cv::Scalar(0, 255, 255), 0, colour::Sea},     // yellow too
        {cv::Scalar(255, 0, 0), 254, colour::Land},    // pure blue is high
        {cv::Scalar(130, 0, 0), 129, colour::Land},
    };
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("HeightMapSeaLevel", c.seaLevel);
        Generate(ws, ui, WriteImage("flat.png", cv::Mat(64, 128, CV_8UC3, c.bgr)));
        ASSERT_TRUE(ws.LandMapValid);
        EXPECT_EQ(CountColour(ws.LandMap, c.expected), 64 * 128) << c.bgr;
    }
}

TEST(LandFromHeight, SmoothingBlursBeforeTheThreshold)
{
    // A one-pixel-wide bright line survives the raw threshold but not a 3 x 3 blur.
    cv::Mat image(64, 64, CV_8UC3, cv::Scalar::all(0));
    image(cv::Rect(20, 0, 1, 64)).setTo(cv::Scalar::all(200));
    const std::string path = WriteImage("line.png", image);
    // Without smoothing the line stays as 64 land pixels, too large a region to be removed as
    // tiny. With it the peak drops well below the level: a plain 3 x 3 mean, for example, would
    // give 3 * 200 / 9, about 67.
    for (int smoothing : {0, 1}) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("CoastSmoothing", smoothing);
        Generate(ws, ui, path);
        EXPECT_EQ(CountColour(ws.LandMap, colour::Land), smoothing == 0 ? 64 : 0) << smoothing;
    }
}

// The limit lies between 8 and 9 pixels and holds for land and water alike: the 2 x 4 lake is
// filled, while the 3 x 3 lake and island stay.
TEST(LandFromHeight, RegionsOfEightPixelsOrFewerTakeTheColourAround)
{
    cv::Mat image(64, 64, CV_8UC3, cv::Scalar::all(0));
    image(cv::Rect(32, 0, 32, 64)).setTo(cv::Scalar::all(255)); // land on the right
    image.at<cv::Vec3b>(10, 5) = cv::Vec3b(255, 255, 255);      // a one-pixel island
    image(cv::Rect(10, 30, 3, 3)).setTo(cv::Scalar::all(255));  // a 3 x 3 island stays
    image(cv::Rect(40, 20, 2, 4)).setTo(cv::Scalar::all(0));    // a 2 x 4 lake goes
    image(cv::Rect(40, 40, 3, 3)).setTo(cv::Scalar::all(0));    // a 3 x 3 lake stays
    FakeUserInterface ui;
    Workspace ws(ui);
    ws.form.setValue("CoastSmoothing", 0);
    Generate(ws, ui, WriteImage("regions.png", image));
    ASSERT_TRUE(ws.LandMapValid);
    EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(10, 5), colour::Sea);
    EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(31, 11), colour::Land);
    EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(21, 41), colour::Land);
    EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(41, 41), colour::Sea);
    EXPECT_EQ(CountColour(ws.LandMap, colour::Land), 32 * 64 + 9 /* island kept */ - 9 /* lake kept */);
    // The bar went from 0 to the last row's share and was hidden.
    ASSERT_GE(ui.progress.size(), 3u);
    EXPECT_EQ(ui.progress.front(), "set 1 0");
    EXPECT_EQ(ui.progress[1], "show 1");
    // The bar is measured in rows already done: on the last of 64 rows that is 63 * 100 / 64 = 98,
    // so 100 is never set here.
    EXPECT_EQ(ui.progress[ui.progress.size() - 2], "set 1 98");
    EXPECT_EQ(ui.progress.back(), "hide 1");
}

TEST(LandFromHeight, FlipsAreLimitedToTheMeasuredRegion)
{
    // Two small islands one sea pixel apart both sink; the sea between stays.
    {
        cv::Mat image(64, 64, CV_8UC3, cv::Scalar::all(0));
        image(cv::Rect(10, 10, 2, 2)).setTo(cv::Scalar::all(255));
        image(cv::Rect(13, 10, 2, 2)).setTo(cv::Scalar::all(255));
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("CoastSmoothing", 0);
        Generate(ws, ui, WriteImage("two_islands.png", image));
        EXPECT_EQ(CountColour(ws.LandMap, colour::Land), 0);
    }
    // A one-pixel island in a small lake inside a continent: the lake (8
    // pixels) becomes land first and joins the island to the continent; the
    // island's flip must not sink the continent with it.
    {
        cv::Mat image(64, 64, CV_8UC3, cv::Scalar::all(255));
        image(cv::Rect(0, 0, 64, 2)).setTo(cv::Scalar::all(0)); // open sea along the top
        image(cv::Rect(30, 30, 3, 3)).setTo(cv::Scalar::all(0));
        // Turns the 3 x 3 lake into a ring of 8 pixels, just small enough to be filled. Its top
        // left pixel comes before the island in row order.
        image.at<cv::Vec3b>(31, 31) = cv::Vec3b(255, 255, 255);
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("CoastSmoothing", 0);
        Generate(ws, ui, WriteImage("island_in_lake.png", image));
        EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(31, 31), colour::Sea);
        EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(30, 30), colour::Land);
        // Of the 64 rows, the top two stay sea, which leaves 64 * 62 = 3968 land pixels, less the
        // one island pixel that was flipped.
        EXPECT_EQ(CountColour(ws.LandMap, colour::Land), 64 * 62 - 1);
    }
}

// Here a failed load does clear the flag, unlike the terrain, province size and boundary loaders,
// which keep theirs. The old pixels stay in LandMap, so the flag has to be checked before they are
// used. The question about the height map is not asked.
TEST(LandFromHeight, FailuresLeaveTheOldLandMapInvalid)
{
    struct Case {
        cv::Size size; // empty: no file
        const char* title;
        const char* text;
    };
    // At 65 x 65 both sides are wrong and only the width is reported, so the width is checked
    // first. A null text stands for the message that is built from the path.
    const Case cases[] = {
        {cv::Size(), "Loading Error", nullptr},
        {cv::Size(100, 64), "Size Error", "Height map width is not a multiple of 64 (as required by HOI4)"},
        {cv::Size(64, 100), "Size Error", "Height map height is not a multiple of 64 (as required by HOI4)"},
        {cv::Size(65, 65), "Size Error", "Height map width is not a multiple of 64 (as required by HOI4)"},
    };
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.LandMap = cv::Mat(64, 64, CV_8UC3, S(colour::Land));
        ws.LandMapValid = true;
        const std::string path = c.size.empty() ? (fs::temp_directory_path() / "vellmark_no_such_height.png").string()
                                                : WriteImage("odd.png", cv::Mat(c.size, CV_8UC3, cv::Scalar::all(200)));
        Generate(ws, ui, path);
        EXPECT_FALSE(ws.LandMapValid);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].title, c.title);
        EXPECT_EQ(ui.messages[0].text, c.text ? std::string(c.text) : "No image file could be found at:\n" + path);
        EXPECT_EQ(ws.LandMap.size(), cv::Size(64, 64));
        EXPECT_TRUE(ui.questions.empty());
        EXPECT_FALSE(ui.shown.back().valid);
    }
    FakeUserInterface ui;
    Workspace ws(ui);
    // The text box was never filled, so the message ends right after the line break.
    LandHeightMapLoad_Pressed(ws); // empty path
    EXPECT_EQ(ui.messages.back().text, "No image file could be found at:\n");
}

TEST(LandFromHeight, YesLoadsTheSameImageAsTheHeightMap)
{
    cv::Mat image(64, 64, CV_8UC3, cv::Scalar::all(40));
    image(cv::Rect(0, 0, 40, 64)).setTo(cv::Scalar::all(180));
    const std::string path = WriteImage("both.png", image);
    for (bool yes : {false, true}) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("HeightMapSeaLevel", 100);
        // This and the tick box below start out different from what a yes sets, so the test can
        // tell a change from a value that was there before.
        ws.form.setValue("OutputMaxHeight", 150);
        ws.form.setChecked("LandMapCoastAlign", false);
        Generate(ws, ui, path, yes);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_EQ(ui.questions[0].title, "Height Map");
        EXPECT_EQ(ui.questions[0].text, "Do you wish to use this image as your height map too?");
        EXPECT_TRUE(ws.LandMapValid);
        EXPECT_EQ(ws.HeightMapValid, yes);
        // A yes copies the sea level of 100 used for the land over to the height map's input, and
        // raises the output maximum to 255. A no leaves all three settings alone.
        EXPECT_EQ(ws.form.value("InputSeaLevel"), yes ? 100 : 10);
        EXPECT_EQ(ws.form.value("OutputMaxHeight"), yes ? 255 : 150);
        EXPECT_EQ(ws.form.checked("LandMapCoastAlign"), yes);
        if (yes) {
            // The brightest input, 180, is stretched to the new maximum of 255, and the 40 of the
            // right part becomes 89. The normal map has half the width and height.
            EXPECT_EQ(ws.HeightMap.at<uchar>(5, 5), 255);
            EXPECT_EQ(ws.HeightMap.at<uchar>(5, 50), 89);
            EXPECT_EQ(ws.NormalMap.size(), cv::Size(32, 32));
        }
        // The land map is shown last.
        EXPECT_EQ(ui.shown.back().display, Display::LandInput);
    }
}

// The buttons only store the chosen path. The file doesn't exist and no message appears, so it
// isn't opened at this point.
TEST(OpenFileButtons, PutThePathInTheirTextBox)
{
    struct Case {
        void (*handler)(Workspace&);
        const char* caption;
        const char* filter;
        const char* textBox;
    };
    const Case cases[] = {
        {LandHeightMapOpenFile_Pressed, "Open Height Map", kAnyImageFilter, "TextBoxLandHeightMapPath"},
        {ExportOpenFile_Pressed, "Open Colour Map", "DDS-DX5 (*.dds)", "TextBoxExportPath"},
    };
    for (const Case& c : cases) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setText(c.textBox, "before");
        // No path is queued yet, so the dialog is cancelled, and the text and the folder have to
        // survive.
        c.handler(ws); // cancelled
        EXPECT_EQ(ws.form.text(c.textBox), "before");
        EXPECT_EQ(ws.GlobalPath, "C://");
        ui.paths = {"D:/maps/world/file.dds"};
        c.handler(ws);
        ASSERT_EQ(ui.dialogs.size(), 2u);
        EXPECT_EQ(ui.dialogs[1].kind, "open");
        EXPECT_EQ(ui.dialogs[1].caption, c.caption);
        EXPECT_EQ(ui.dialogs[1].filter, c.filter);
        // The second dialog still starts in the first folder because the cancelled call remembered
        // nothing. GlobalPath then takes the folder part, with its closing slash.
        EXPECT_EQ(ui.dialogs[1].dir, "C://");
        EXPECT_EQ(ws.form.text(c.textBox), "D:/maps/world/file.dds");
        EXPECT_EQ(ws.GlobalPath, "D:/maps/world/");
        EXPECT_TRUE(ui.messages.empty());
    }
}

} // namespace
} // namespace vm
