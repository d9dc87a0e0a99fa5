/*
 * Checks that scaling an image's minimum and maximum onto a target range rounds each value once,
 * as a fused multiply-add does. Fixed examples come first, then comparisons with cv::normalize
 * where OpenCV itself scales that way. The functions work in place, so tests clone the input
 * whenever they need it afterwards.
 */
#include "imaging/Normalize.h"
#include "support/OpenCvPaths.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cmath>

namespace vm {
namespace {

// Counts from one end to the other and starts over, so the width must be at least to - from + 1
// for both ends to occur. Ramp(90, 110) repeats after 21 pixels, and pixel 10 holds 100.
cv::Mat Ramp(int from, int to, int width = 64)
{
    cv::Mat m(1, width, CV_8UC1);
    for (int x = 0; x < width; ++x)
        m.at<uchar>(0, x) = static_cast<uchar>(from + x % (to - from + 1));
    return m;
}

TEST(NormalizeMinMax8U, RoundsOnceAsTheFusedPath)
{
    // 90..110 to 89..130: 100 * scale + shift lies just below 109.5; a
    // separate multiply rounds the product up to 205 first, giving exactly
    // 109.5, which would go to the even 110.
    cv::Mat m = Ramp(90, 110);
    NormalizeMinMax8U(m, 89, 130);
    EXPECT_EQ(m.at<uchar>(0, 0), 89);
    EXPECT_EQ(m.at<uchar>(0, 10), 109);
    EXPECT_EQ(m.at<uchar>(0, 20), 130);

    // Either order of the target ends; a flat image becomes the lower end.
    cv::Mat swapped = Ramp(90, 110);
    NormalizeMinMax8U(swapped, 130, 89);
    EXPECT_EQ(cv::countNonZero(swapped != m), 0);
    cv::Mat flat(2, 64, CV_8UC1, cv::Scalar(200));
    NormalizeMinMax8U(flat, 89, 255);
    EXPECT_EQ(cv::countNonZero(flat != 89), 0);
}

TEST(NormalizeMinMax8U, MatchesTheLibraryOnASpreadOfRanges)
{
    // A library path that rounds the product separately can land on the other side of a tie, so
    // there is nothing to compare then.
    if (!test::OpenCvScalesWithFma())
        GTEST_SKIP() << "OpenCV scales without a fused multiply-add here";
    // smax starts at smin, so flat images are covered, and target 0 lies below 89, which covers
    // reversed ends.
    for (int smin = 0; smin < 256; smin += 7)
        for (int smax = smin; smax < 256; smax += 5)
            for (int target : {0, 100, 130, 204, 255}) {
                cv::Mat ours = Ramp(smin, smax, 256);
                cv::Mat library = ours.clone();
                NormalizeMinMax8U(ours, 89, target);
                cv::normalize(library, library, 89, target, cv::NORM_MINMAX);
                ASSERT_EQ(cv::countNonZero(ours != library), 0) << smin << ".." << smax << " to " << target;
            }
}

TEST(NormalizeMinMax64F, OneRoundingPerValue)
{
    cv::Mat m(8, 64, CV_64FC1);
    cv::RNG rng(7);
    rng.fill(m, cv::RNG::UNIFORM, 0.0, 300.0);
    // Plants the minimum at a known pixel: 0 must map to exactly 0.
    m.at<double>(0, 0) = 0.0;
    const cv::Mat before = m.clone();
    cv::Mat library = m.clone();
    NormalizeMinMax64F(m, 0, 143);

    double smin = 0, smax = 0;
    cv::minMaxLoc(before, &smin, &smax);
    double scale = 0, shift = 0;
    // Scale and shift come from the library's own helper, so the loop tests how they are applied,
    // not how they are derived.
    MinMaxScaleShift(smin, smax, 0, 143, scale, shift);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            ASSERT_EQ(m.at<double>(y, x), std::fma(before.at<double>(y, x), scale, shift)) << y << ", " << x;
    EXPECT_EQ(m.at<double>(0, 0), 0.0);

    if (test::OpenCvScalesWithFma()) {
        cv::normalize(library, library, 0, 143, cv::NORM_MINMAX);
        EXPECT_EQ(cv::countNonZero(library != m), 0);
    }
}

} // namespace
} // namespace vm
