/*
 * Checks how a height map becomes a normal map, both through the World Normal handler and by
 * calling the gradient step directly. Handler tests build a fresh workspace over a fake user
 * interface, set a height map and sliders, press, then read NormalMap and the recorded messages.
 * Direct tests feed tiny maps whose gradients can be worked out by hand. Pixels are in OpenCV's
 * blue, green, red order, so blue stays 255 while green and red carry the slopes.
 */
#include "relief/Relief.h"
#include "support/FakeUserInterface.h"
#include "support/ReliefReference.h"
#include "support/MatCompare.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using test::SameMat;

using test::FakeUserInterface;

void UseHeightMap(Workspace& ws, const cv::Mat& h)
{
    // Assigning a cv::Mat shares its pixels, so two workspaces given the same map read one buffer.
    ws.HeightMap = h;
    ws.HeightMapValid = true;
}

TEST(WorldNormal, RefusesWithoutAHeightMapAndKeepsTheOldMap)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    ws.NormalMap = cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    WorldNormalUpdate_Pressed(ws);
    // ASSERT rather than EXPECT: an empty list must end the test before element 0 is read.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Height Map Error");
    EXPECT_EQ(ui.messages[0].text, "Height Map required. Go to the Height Map tab and load a valid file.");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].display, Display::WorldNormal);
    EXPECT_FALSE(ui.shown[0].valid);
    EXPECT_EQ(ws.NormalMap.at<cv::Vec3b>(1, 1), cv::Vec3b(1, 2, 3));
}

TEST(WorldNormal, FlatMapIsFlatWithAndWithoutSmoothing)
{
    for (int smoothing : {0, 1, 20}) {
        FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("SliderNormalSmoothing", smoothing);
        UseHeightMap(ws, cv::Mat(64, 64, CV_8UC1, cv::Scalar(140)));
        WorldNormalUpdate_Pressed(ws);
        ASSERT_EQ(ws.NormalMap.size(), cv::Size(32, 32));
        cv::Mat expected(32, 32, CV_8UC3, cv::Scalar(255, 128, 128));
        EXPECT_TRUE(SameMat(ws.NormalMap, expected)) << smoothing;
        EXPECT_TRUE(ui.shown.back().valid);
    }
}

TEST(NormalFromHeight, StepGivesFourInsideAndThreeOnTheFirstAndLastRows)
{
    const int k = 5;
    cv::Mat h(6, 10, CV_8UC1, cv::Scalar(100));
    h(cv::Rect(k, 0, 10 - k, 6)).setTo(101);
    const cv::Mat n = NormalFromHeight(h, 127);
    for (int y = 0; y < 6; ++y) {
        const bool edgeRow = y == 0 || y == 5;
        for (int x = 0; x < 10; ++x) {
            const cv::Vec3b p = n.at<cv::Vec3b>(y, x);
            int red = 128;
            int green = 128;
            if (x == k - 1 || x == k) {
                // Each unit of gradient moves a channel by 3. Inside, Gx is 1 + 2 + 1 = 4, so red
                // is 128 - 12 = 116; on an edge row the missing row adds nothing, so Gx is 3 and
                // red 119.
                red = edgeRow ? 119 : 116; // Gx 3 or 4
                // The centre standing in for the missing row tilts Gy by one.
                if (edgeRow)
                    green = (x == k - 1) == (y == 0) ? 131 : 125;
            }
            EXPECT_EQ(p, cv::Vec3b(255, static_cast<uchar>(green), static_cast<uchar>(red))) << y << "," << x;
        }
    }
    // The same step across rows moves green the other way (Gy positive downward).
    const cv::Mat down = NormalFromHeight(h.t(), 127);
    EXPECT_EQ(down.at<cv::Vec3b>(k, 3), cv::Vec3b(255, 140, 128));
    // Column 0 has no left neighbour, so Gy drops to 3 (128 + 9 = 137) and Gx becomes 403 - 404 =
    // -1, which lifts red to 131.
    EXPECT_EQ(down.at<cv::Vec3b>(k, 0), cv::Vec3b(255, 137, 131));
}

TEST(NormalFromHeight, LimitsClampAndNeverWrap)
{
    cv::Mat cliff(4, 4, CV_8UC1, cv::Scalar(0));
    cliff(cv::Rect(2, 0, 2, 4)).setTo(255);
    cv::Mat pit(5, 5, CV_8UC1, cv::Scalar(255));
    pit.at<uchar>(2, 2) = 0;
    struct Case {
        int limit;
        uchar lo, hi;
    };
    // The bounds are 128 minus and plus the limit: 10 gives 118..138, and 0 leaves both slopes
    // flat.
    for (const Case& c : {Case{127, 1, 255}, Case{0, 128, 128}, Case{10, 118, 138}}) {
        for (const cv::Mat& h : {cliff, pit}) {
            const cv::Mat n = NormalFromHeight(h, c.limit);
            std::vector<cv::Mat> ch;
            cv::split(n, ch);
            double lo, hi;
            cv::minMaxLoc(ch[2], &lo, &hi);
            // Both maps rise steeply to the right somewhere, so red must reach the lower bound
            // exactly. The cliff never falls, so red's maximum is not compared.
            EXPECT_EQ(lo, c.lo) << c.limit;
            cv::minMaxLoc(cv::Mat(ch[1]), &lo, &hi);
            EXPECT_LE(hi, c.hi);
            EXPECT_GE(lo, c.lo);
            EXPECT_EQ(cv::countNonZero(ch[0] != 255), 0);
        }
    }
    const cv::Mat flat = NormalFromHeight(cliff, 0);
    EXPECT_TRUE(SameMat(flat, cv::Mat(4, 4, CV_8UC3, cv::Scalar(255, 128, 128))));
}

TEST(WorldNormal, OddSizesDropTheLastRowAndColumn)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    UseHeightMap(ws, cv::Mat(33, 65, CV_8UC1, cv::Scalar(90)));
    WorldNormalUpdate_Pressed(ws);
    // cv::Mat takes rows first but cv::Size takes width first: 65 columns and 33 rows halve to 32
    // by 16.
    EXPECT_EQ(ws.NormalMap.size(), cv::Size(32, 16));
}

TEST(WorldNormal, MatchesThePlainFormByteForByte)
{
    struct Case {
        int cols, rows, smoothing, limit;
    };
    const Case cases[] = {{64, 64, 1, 127}, {67, 41, 0, 127}, {128, 64, 3, 40}, {5, 3, 1, 0}, {96, 70, 20, 127}};
    // The fixed seed repeats the same maps on every run; fill excludes its upper bound, so heights
    // are 80..255.
    cv::RNG rng(7);
    for (const Case& c : cases) {
        cv::Mat h(c.rows, c.cols, CV_8UC1);
        rng.fill(h, cv::RNG::UNIFORM, 80, 256);
        FakeUserInterface ui1, ui2;
        Workspace fast(ui1), plain(ui2);
        for (Workspace* ws : {&fast, &plain}) {
            UseHeightMap(*ws, h);
            ws->form.setValue("SliderNormalSmoothing", c.smoothing);
            ws->form.setValue("SliderGradientLimit", c.limit);
        }
        WorldNormalUpdate_Pressed(fast);
        test::ReferenceWorldNormalUpdate(plain);
        EXPECT_TRUE(SameMat(fast.NormalMap, plain.NormalMap)) << c.cols << "x" << c.rows;
    }
}

} // namespace
} // namespace vm
