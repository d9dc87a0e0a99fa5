/*
 * Checks the image helpers on small pictures, mostly ones whose right result can be worked out by
 * hand: palette check and correction, colour masks, edge distance, flood fill and the repair of
 * crossings. Each test builds its own images and, where random numbers are needed, a fresh
 * RandomSource with a fixed sequence, so the order of the tests does not matter. The edge distance
 * is also compared with a plain reference labelling on random masks and winding corridors. Points
 * have x first, while at() takes the row first.
 */
#include "core/Random.h"
#include "imaging/ColourCheck.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "support/FakeUserInterface.h"
#include "support/ImagingReference.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace vm {
namespace {

cv::Mat filled(int rows, int cols, cv::Vec3b c)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar(c[0], c[1], c[2]));
}

// Needs at least one row, and no row shorter than the first, which sets the width. Any character
// but '#' becomes 0.
cv::Mat maskFrom(const std::vector<std::string>& rows)
{
    cv::Mat m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), CV_8UC1);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            m.at<uchar>(y, x) = rows[y][x] == '#' ? 255 : 0;
    return m;
}

TEST(CheckColour, CountsOffPaletteAndFindsTheFirstInRowOrder)
{
    // The two errors are at column 10 of row 3 and column 500 of row 1. Row order makes the one in
    // row 1 the first, though its column is larger; Sea is in the palette and does not count.
    cv::Mat map = filled(4, 600, colour::Land);
    map.at<cv::Vec3b>(3, 10) = cv::Vec3b(1, 2, 3);
    map.at<cv::Vec3b>(1, 500) = cv::Vec3b(1, 2, 3);
    map.at<cv::Vec3b>(2, 0) = colour::Sea;
    cv::Point first(-1, -1);
    EXPECT_EQ(CheckColour(map, LandPalette, first), 2);
    EXPECT_EQ(first, cv::Point(500, 1));
}

TEST(CheckColour, ValidOrEmptyMapsLeaveFirstErrorAlone)
{
    const cv::Mat maps[] = {filled(3, 3, colour::Lake), cv::Mat(0, 5, CV_8UC3), cv::Mat(5, 0, CV_8UC3)};
    for (const cv::Mat& map : maps) {
        // A marker value that must survive the call: without an error, the output point keeps
        // whatever the caller put in.
        cv::Point first(7, 9);
        EXPECT_EQ(CheckColour(map, LandPalette, first), 0);
        EXPECT_EQ(first, cv::Point(7, 9));
    }
}

TEST(CorrectColour, NearestEntryWithTiesToTheEarlierOne)
{
    struct Case {
        cv::Vec3b in;
        cv::Vec3b out;
    };
    // The measure is the squared channel distance, and the smallest wins: 8180 for grey (128, 128,
    // 128) means Land. In a tie the entry that stands earlier in the palette is kept, here Lake
    // before Sea.
    const Case cases[] = {
        {cv::Vec3b(4, 138, 44), colour::Lake},    // equally far from Lake and Sea
        {cv::Vec3b(128, 128, 128), colour::Land}, // 48897 / 38893 / 8180
        {cv::Vec3b(18, 20, 6), colour::Sea},
        {colour::Land, colour::Land},
    };
    for (const Case& c : cases) {
        cv::Mat map = filled(1, 1, c.in);
        CorrectColour(map, LandPalette);
        EXPECT_EQ(map.at<cv::Vec3b>(0, 0), c.out) << cv::Mat(c.in);
    }
}

TEST(CheckAndCorrectColours, TellsTheCountThenCorrects)
{
    test::FakeUserInterface ui;
    cv::Mat map = filled(3, 4, colour::Sea);
    map(cv::Rect(0, 0, 4, 3)).setTo(cv::Scalar(128, 128, 128));
    CheckAndCorrectColours(ui, map, LandPalette);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Invalid Pixels");
    EXPECT_EQ(ui.messages[0].text, "12 invalid pixel(s) detected.\nAutomatic correction will be applied.");
    cv::Point first;
    EXPECT_EQ(CheckColour(map, LandPalette, first), 0);

    CheckAndCorrectColours(ui, map, LandPalette);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST(MaskFromColour, MembersAndInversion)
{
    cv::Mat map = filled(2, 2, colour::Sea);
    map.at<cv::Vec3b>(0, 1) = colour::Land;
    map.at<cv::Vec3b>(1, 0) = colour::Lake;
    const std::vector<cv::Vec3b> water{colour::Sea, colour::Lake};
    const cv::Mat m = MaskFromColour(map, water);
    EXPECT_EQ(m.at<uchar>(0, 0), 255);
    EXPECT_EQ(m.at<uchar>(0, 1), 0);
    EXPECT_EQ(m.at<uchar>(1, 0), 255);
    const cv::Mat inv = MaskFromColour(map, water, true);
    EXPECT_EQ(inv.at<uchar>(0, 1), 255);
    EXPECT_EQ(inv.at<uchar>(1, 1), 0);
    EXPECT_EQ(cv::countNonZero(MaskFromColour(map, {})), 0);
    EXPECT_EQ(cv::countNonZero(MaskFromColour(map, {}, true)), 4);
}

TEST(ContourFromMask, DistanceFromTheEdge)
{
    struct Case {
        const char* name;
        std::vector<std::string> mask;
        int maxDist;
        std::vector<std::vector<int>> expected;
    };
    // Inside pixels with an outside pixel directly beside them get 1; from there labels also
    // spread over corners. In the border case the only outside pixel is column 4 of row 1: column
    // 3 of row 0 touches it by a corner and still gets 2, and column 2 of row 0 also gets 2,
    // through the corner it shares with the 1 at column 3 of row 1.
    const Case cases[] = {
        {"centre block", {".....", ".###.", ".###.", ".###.", "....."}, 65535,
         {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 2, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}}},
        {"full mask has no edge", {"###", "###"}, 65535, {{0, 0, 0}, {0, 0, 0}}},
        {"image border is no edge", {"#####", "####.", "#####"}, 65535,
         {{4, 3, 2, 2, 1}, {4, 3, 2, 1, 0}, {4, 3, 2, 2, 1}}},
        {"capped", {"#######", "#######", "#######", "......."}, 2,
         {{2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const cv::Mat d = ContourFromMask(maskFrom(c.mask), c.maxDist);
        ASSERT_EQ(d.type(), CV_8UC1) << c.name;
        for (int y = 0; y < d.rows; ++y)
            for (int x = 0; x < d.cols; ++x)
                EXPECT_EQ(d.at<uchar>(y, x), c.expected[y][x]) << c.name << " at " << x << "," << y;
    }
}

TEST(ContourFromMask, SaturatesAt255AndRefusesCapsBelowOne)
{
    cv::Mat mask(1, 600, CV_8UC1, cv::Scalar(255));
    mask.at<uchar>(0, 0) = 0;
    // Labels stop at 255, the largest value of a byte: column 599 is 599 steps from the edge and
    // reads 255.
    const cv::Mat d = ContourFromMask(mask);
    EXPECT_EQ(d.at<uchar>(0, 1), 1);
    EXPECT_EQ(d.at<uchar>(0, 254), 254);
    EXPECT_EQ(d.at<uchar>(0, 599), 255);
    // A cap of 0 or less leaves no label to give, and the result is an empty matrix, not one
    // filled with zeros.
    EXPECT_TRUE(ContourFromMask(mask, 0).empty());
    EXPECT_TRUE(ContourFromMask(mask, -3).empty());
}


TEST(ContourFromMask, SameAsThePlainBreadthFirstLabelling)
{
    RandomSource random;
    for (int round = 0; round < 12; ++round) {
        const int rows = 1 + random.next() % 90;
        const int cols = 1 + random.next() % 90;
        cv::Mat noise(rows, cols, CV_8UC1);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                noise.at<uchar>(y, x) = static_cast<uchar>(random.next() % 256);
        cv::Mat blurred;
        // Blurring turns single-pixel noise into larger patches, so that labels above 1 can occur.
        // The mean of 81 values from 0 to 255 tends to lie near 127.5, so the threshold splits the
        // picture into inside and outside areas.
        cv::blur(noise, blurred, cv::Size(9, 9));
        cv::Mat mask = (blurred > 127) / 255 * 255;
        if (round % 3 == 0)
            mask.setTo(128, noise < 8); // neither inside nor outside
        for (int maxDist : {1, 3, 65535}) {
            const cv::Mat fast = ContourFromMask(mask, maxDist);
            const cv::Mat plain = test::ReferenceContourFromMask(mask, maxDist);
            ASSERT_EQ(cv::countNonZero(fast != plain), 0) << "round " << round << " cap " << maxDist;
        }
    }
}

// Corridors whose way round is far longer than the straight distance, walls
// that are neither inside nor outside, and areas no edge reaches: the labels
// must follow the corridors as the breadth-first labelling does.
TEST(ContourFromMask, SameAsThePlainLabellingAlongWindingCorridors)
{
    struct Case {
        const char* name;
        std::vector<std::string> art; // '#' inside, '.' outside, 'w' a wall (128)
    };
    const std::vector<Case> cases = {
        {"spiral",
         {"...........", ".#########w", ".w#######w#", ".w#wwwww#w#", ".w#w###w#w#", ".w#w#w#w#w#",
          ".w#w#www#w#", ".w#w#####w#", ".w#wwwwwww#", ".w#########", ".wwwwwwwwww"}},
        {"zigzag", {"#w###w###w#", "#w#w#w#w#w#", "#w#w#w#w#w#", "###w###w###", "wwwwwwwwwww", ".##########"}},
        {"sealed", {"wwwww", "w###w", "w###w", "wwwww", "#####", "....."}},
    };
    for (const Case& c : cases) {
        cv::Mat mask(static_cast<int>(c.art.size()), static_cast<int>(c.art[0].size()), CV_8UC1);
        for (int y = 0; y < mask.rows; ++y)
            for (int x = 0; x < mask.cols; ++x)
                mask.at<uchar>(y, x) = c.art[y][x] == '#' ? 255 : c.art[y][x] == 'w' ? 128 : 0;
        for (int maxDist : {1, 2, 5, 255, 65535}) {
            const cv::Mat fast = ContourFromMask(mask, maxDist);
            const cv::Mat plain = test::ReferenceContourFromMask(mask, maxDist);
            EXPECT_EQ(cv::countNonZero(fast != plain), 0) << c.name << " cap " << maxDist;
        }
    }
    // A long winding corridor at scale: a 300-row serpentine, labels past 255.
    cv::Mat snake(301, 64, CV_8UC1, cv::Scalar(255));
    // Odd rows are walls with one gap, at column 63 when y mod 4 is 1 and at column 0 when it is
    // 3. The way from the only outside pixel, at the top left, thus runs to and fro, about 63
    // steps for each corridor, and passes 255 in row 8.
    for (int y = 1; y < snake.rows; y += 2)
        snake.row(y).colRange(y % 4 == 1 ? 0 : 1, y % 4 == 1 ? 63 : 64).setTo(128);
    snake.at<uchar>(0, 0) = 0;
    for (int maxDist : {40, 255, 65535}) {
        const cv::Mat fast = ContourFromMask(snake, maxDist);
        EXPECT_EQ(cv::countNonZero(fast != test::ReferenceContourFromMask(snake, maxDist)), 0) << "snake cap " << maxDist;
    }
}

TEST(FloodFill, FourConnectedWithinTheMask)
{
    const cv::Vec3b a(1, 1, 1), b(2, 2, 2), n(9, 9, 9);
    cv::Mat board(4, 4, CV_8UC3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            board.at<cv::Vec3b>(y, x) = (x + y) % 2 ? a : b;
    cv::Mat checker = board.clone();
    EXPECT_EQ(FloodFill(checker, {1, 1}, b, n), 1); // diagonal contact does not connect

    cv::Mat plain = filled(3, 5, a);
    cv::Mat mask(3, 5, CV_8UC1, cv::Scalar(255));
    // The closed column 2 leaves 3 rows of 2 pixels on the left, hence 6; column 3 has the right
    // colour but cannot be reached.
    mask.col(2).setTo(0);
    EXPECT_EQ(FloodFill(plain, {0, 0}, a, n, mask), 6);
    EXPECT_EQ(plain.at<cv::Vec3b>(0, 3), a);

    cv::Mat blocked = filled(3, 5, a);
    EXPECT_EQ(FloodFill(blocked, {2, 1}, a, n, mask), 0); // start outside the mask
    EXPECT_EQ(cv::countNonZero(blocked.reshape(1) != 1), 0);

    cv::Mat other = filled(2, 2, a);
    EXPECT_EQ(FloodFill(other, {0, 0}, b, n), 0); // start does not match
    EXPECT_EQ(FloodFill(other, {0, 0}, a, a), 0); // equal colours
    EXPECT_EQ(FloodFill(other, {0, 0}, a, n), 4);
}

TEST(FixXCrossings, RemovesTheCrossingOfABlock)
{
    const cv::Vec3b c1(1, 0, 0), c2(2, 0, 0), c3(3, 0, 0), c4(4, 0, 0);
    struct Case {
        const char* name;
        cv::Vec3b A, B, C, D;
    };
    // A crossing is a block of 2 by 2 where no pixel equals a neighbour across a side. Equal
    // colours on the diagonals, as in the second case, still count as one.
    const Case cases[] = {{"four colours", c1, c2, c3, c4}, {"diagonal pair", c1, c2, c2, c1}};
    for (const Case& c : cases) {
        cv::Mat m(2, 2, CV_8UC3);
        m.at<cv::Vec3b>(0, 0) = c.A;
        m.at<cv::Vec3b>(0, 1) = c.B;
        m.at<cv::Vec3b>(1, 0) = c.C;
        m.at<cv::Vec3b>(1, 1) = c.D;
        RandomSource random;
        EXPECT_EQ(FixXCrossings(m, random), 1) << c.name;
        const cv::Vec3b A = m.at<cv::Vec3b>(0, 0), B = m.at<cv::Vec3b>(0, 1), C = m.at<cv::Vec3b>(1, 0),
                        D = m.at<cv::Vec3b>(1, 1);
        // It is enough that one pair of side neighbours has become equal; which pair depends on
        // the draw.
        EXPECT_TRUE(A == B || C == D || A == C || B == D) << c.name;
    }
    // The first draw is 41, 41 mod 8 = 1: A takes C's colour.
    cv::Mat m(2, 2, CV_8UC3);
    m.at<cv::Vec3b>(0, 0) = c1;
    m.at<cv::Vec3b>(0, 1) = c2;
    m.at<cv::Vec3b>(1, 0) = c3;
    m.at<cv::Vec3b>(1, 1) = c4;
    RandomSource random;
    FixXCrossings(m, random);
    EXPECT_EQ(m.at<cv::Vec3b>(0, 0), c3);

    // A single row holds no block of 2 by 2, so there is nothing to repair.
    cv::Mat row = filled(1, 8, c1);
    RandomSource unused;
    EXPECT_EQ(FixXCrossings(row, unused), 0);
}

} // namespace
} // namespace vm
