/*
 * Checks how a map image is composed into a display frame and how a frame point is traced back to
 * a map pixel. The tests build small synthetic maps, pass them to ComposeDisplayFrame and compare
 * single pixels of the result. Bar positions are found by scanning the two centre lines of the
 * frame for the map colour, and the way back is checked by giving map pixels colours that encode
 * their coordinates. Further tests cover a shrink by four, channel conversion, an empty map and
 * the table of display numbers.
 */
#include "core/DisplayFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

const cv::Vec3b kBar(240, 240, 240);
// Three different channel values, so a swapped channel order would fail the comparison as well as
// a misplaced map.
const cv::Vec3b kMap(10, 20, 200);

// First and last column of the middle row (or row of the middle column)
// that shows the map.
int firstMatch(const cv::Mat& frame, bool alongRow)
{
    // Scanning the centre line is enough because the map is centred in the frame: bars on one axis
    // do not keep the middle row or column from crossing it.
    const int n = alongRow ? frame.cols : frame.rows;
    for (int i = 0; i < n; ++i) {
        const cv::Vec3b px = alongRow ? frame.at<cv::Vec3b>(frame.rows / 2, i) : frame.at<cv::Vec3b>(i, frame.cols / 2);
        if (px == kMap)
            return i;
    }
    // No expected position is negative, so a frame without the map colour fails the comparison.
    return -1;
}

int lastMatch(const cv::Mat& frame, bool alongRow)
{
    const int n = alongRow ? frame.cols : frame.rows;
    for (int i = n - 1; i >= 0; --i) {
        const cv::Vec3b px = alongRow ? frame.at<cv::Vec3b>(frame.rows / 2, i) : frame.at<cv::Vec3b>(i, frame.cols / 2);
        if (px == kMap)
            return i;
    }
    return -1;
}

TEST(DisplayFrame, BarsGoWhereTheMapLeavesRoom)
{
    // Each map is shown at its frame's own size so that no pixel is averaged.
    struct Case {
        const char* what;
        int cols, rows;       // map
        int frameW, frameH;   // frame
        // First and last positions are inclusive, and an odd spare pixel goes to the right or
        // bottom. A map 15 wide in a frame of 22 leaves 7: 3 on the left, 4 on the right, so
        // columns 3 to 17. A map 11 high in 16 leaves 5: 2 above, 3 below, so rows 2 to 12.
        int mapX0, mapX1;     // map columns in the frame
        int mapY0, mapY1;     // map rows in the frame
    };
    const Case cases[] = {
        {"2.75 : 1 fills the frame", 22, 8, 22, 8, 0, 21, 0, 7},
        {"2 : 1 gets bars left and right", 16, 8, 22, 8, 3, 18, 0, 7},
        {"odd side bars: extra column on the right", 15, 8, 22, 8, 3, 17, 0, 7},
        {"4 : 1 gets bars above and below", 44, 11, 44, 16, 0, 43, 2, 12},
        {"odd top bars: extra row at the bottom", 32, 8, 32, 11, 0, 31, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cv::Mat map(c.rows, c.cols, CV_8UC3, cv::Scalar(kMap[0], kMap[1], kMap[2]));
        const cv::Mat frame = ComposeDisplayFrame(map, c.frameW, c.frameH);
        // Size and type must stop the test when wrong, because the at<cv::Vec3b> reads below
        // depend on both.
        ASSERT_EQ(frame.size(), cv::Size(c.frameW, c.frameH));
        ASSERT_EQ(frame.type(), CV_8UC3);
        EXPECT_EQ(firstMatch(frame, true), c.mapX0);
        EXPECT_EQ(lastMatch(frame, true), c.mapX1);
        EXPECT_EQ(firstMatch(frame, false), c.mapY0);
        EXPECT_EQ(lastMatch(frame, false), c.mapY1);
        // A first map column above 0 means there is a left bar, so column 0 must have the bar
        // colour.
        if (c.mapX0 > 0) {
            EXPECT_EQ(frame.at<cv::Vec3b>(c.frameH / 2, 0), kBar);
        }
        if (c.mapY0 > 0) {
            EXPECT_EQ(frame.at<cv::Vec3b>(0, c.frameW / 2), kBar);
        }
    }
}

// A point of the shown frame leads back to the map pixel drawn there, and
// to none on a bar or outside, whichever sides the bars are on.
TEST(DisplayFrame, PointsLeadBackToTheirMapPixels)
{
    // In turn: no bars, side bars, and two maps with bars above and below.
    const cv::Size maps[] = {{22, 8}, {15, 8}, {44, 11}, {32, 8}};
    for (const cv::Size& size : maps) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        cv::Mat map(size, CV_8UC3);
        // The colour holds the coordinates: x = 14, y = 3 becomes (14, 3, 7). The largest
        // coordinate is 43, so nothing overflows a byte, and the 7 keeps map pixels distinct from
        // the bar colour.
        for (int y = 0; y < map.rows; ++y)
            for (int x = 0; x < map.cols; ++x)
                map.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(y), 7);
        // At the frame's own size each shown pixel is one map pixel or a bar.
        const FramePlacement place = PlaceInFrame(map.cols, map.rows);
        const cv::Mat frame = ComposeDisplayFrame(map, place.frameCols, place.frameRows);
        for (int fy = 0; fy < frame.rows; ++fy) {
            for (int fx = 0; fx < frame.cols; ++fx) {
                cv::Point p;
                // The half added to both coordinates asks for the centre of the pixel, away from
                // the edges where rounding could pick a neighbour.
                const bool onMap = FramePointToMap(map.cols, map.rows, frame.cols, frame.rows, fx + 0.5, fy + 0.5, p);
                ASSERT_EQ(frame.at<cv::Vec3b>(fy, fx), onMap ? map.at<cv::Vec3b>(p) : kBar) << fx << ", " << fy;
            }
        }
        cv::Point p;
        // Just left of the frame, then exactly at its height, which is already outside since the
        // last row is frame.rows - 1. The 22 x 8 map has no bars, so there the refusal must come
        // from the frame's bounds.
        EXPECT_FALSE(FramePointToMap(map.cols, map.rows, frame.cols, frame.rows, -0.5, 1, p));
        EXPECT_FALSE(FramePointToMap(map.cols, map.rows, frame.cols, frame.rows, 1, frame.rows, p));
    }
}

TEST(DisplayFrame, WorkingSizeShrinksByExactlyFour)
{
    cv::Mat map(2048, 5632, CV_8UC3, cv::Scalar(0, 0, 0));
    // 5632 / 1408 and 2048 / 512 are both 4, so this block covers exactly frame pixel (0, 0). A
    // shifted or wider sampling area would mix black into it or colour into its neighbour.
    map(cv::Rect(0, 0, 4, 4)).setTo(cv::Scalar(40, 80, 120));
    const cv::Mat frame = ComposeDisplayFrame(map, 1408, 512);
    ASSERT_EQ(frame.size(), cv::Size(1408, 512));
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 0), cv::Vec3b(40, 80, 120));
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(frame.at<cv::Vec3b>(511, 1407), cv::Vec3b(0, 0, 0));
}

TEST(DisplayFrame, GreyAndFourChannelMapsBecomeColour)
{
    const cv::Mat grey(8, 22, CV_8UC1, cv::Scalar(77));
    // With alpha 0, the expected (10, 20, 30) shows that the fourth channel is dropped, not used
    // for blending.
    const cv::Mat bgra(8, 22, CV_8UC4, cv::Scalar(10, 20, 30, 0));
    const cv::Mat a = ComposeDisplayFrame(grey, 22, 8);
    const cv::Mat b = ComposeDisplayFrame(bgra, 22, 8);
    ASSERT_EQ(a.type(), CV_8UC3);
    ASSERT_EQ(b.type(), CV_8UC3);
    EXPECT_EQ(a.at<cv::Vec3b>(4, 11), cv::Vec3b(77, 77, 77));
    EXPECT_EQ(b.at<cv::Vec3b>(4, 11), cv::Vec3b(10, 20, 30));
}

TEST(DisplayFrame, EmptyMapGivesNoFrame)
{
    EXPECT_TRUE(ComposeDisplayFrame(cv::Mat(), 1408, 512).empty());
}

TEST(DisplayFrame, DisplayNumbersAndBlankPictures)
{
    struct Case {
        Display display;
        int number;
        int background;
    };
    // The numbers are written out so that a change to the display table shows up here. They skip
    // 12: ExportMap is 13.
    const Case cases[] = {
        {Display::LandInput, 1, 0},     {Display::TerrainInput, 2, 0}, {Display::ProvSizeInput, 3, 0},
        {Display::ProvinceMap, 4, 0},   {Display::BoundaryInput, 5, 2}, {Display::HeightMap, 6, 0},
        {Display::WorldNormal, 7, 1},   {Display::ColourMap, 8, 0},    {Display::RiverMap, 9, 0},
        {Display::TerrainMap, 10, 0},   {Display::StateMap, 11, 1},    {Display::ExportMap, 13, 3},
    };
    for (const Case& c : cases) {
        const DisplayInfo info = DisplayInfoOf(c.display);
        EXPECT_EQ(info.number, c.number) << info.label;
        EXPECT_EQ(info.background, c.background) << info.label;
    }
}

} // namespace
} // namespace vm
