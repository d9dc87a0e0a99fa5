/*
 * Checks the terrain map generator from its small parts up to whole runs. Masks, disc spans,
 * rotated offsets and flood fill are first held against OpenCV or against expected values written
 * in the tests. Hand-made worlds then go through the generator by way of a fixture that fills a
 * workspace, presses the button and reads pixels back. Guard cases show that refused runs leave
 * the map alone. Last, generated worlds go through both the generator and a reference
 * implementation, and the maps and the random state left behind must agree.
 */
#include "terrainmap/TerrainMap.h"

#include "core/PortableMath.h"

#include "imaging/Palettes.h"
#include "inputs/Inputs.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "support/FakeUserInterface.h"
#include "support/SmallWorld.h"
#include "support/TerrainMapReference.h"
#include "terrainmap/BitMask.h"
#include "support/MatCompare.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>

namespace vm {
namespace {

using test::S;
using test::SameMat;

using test::FakeUserInterface;
using namespace terrain;

// Compares whole three-channel pixels; a match adds 1 because the bool converts to an integer. The
// area must lie inside the image, since its coordinates reach at() without clipping.
long CountOf(const cv::Mat& image, const cv::Vec3b& c, cv::Rect area = cv::Rect())
{
    // An empty rectangle stands for the whole image, which the default argument relies on. A
    // caller therefore cannot pass an empty area and get 0 back.
    if (area.area() == 0)
        area = cv::Rect(0, 0, image.cols, image.rows);
    long n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            n += image.at<cv::Vec3b>(y, x) == c;
    return n;
}

// ---------------------------------------------------------------------------
// Building blocks

cv::Mat RandomMask(int rows, int cols, int percent, unsigned seed)
{
    // The matrix starts uninitialised, so the loop has to write every pixel before the shapes are
    // drawn over it.
    cv::Mat m(rows, cols, CV_8UC1);
    unsigned s = seed;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // Unsigned arithmetic wraps by definition, so the step cannot overflow. The same seed
            // repeats the same mask, which makes a failure reproducible.
            s = s * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short cycles, so the value is taken
            // from bit 16 upwards. With percent 20, the remainders 0 to 19 set the pixel and 20 to
            // 99 clear it.
            m.at<uchar>(y, x) = static_cast<int>((s >> 16) % 100) < percent ? 255 : 0;
        }
    // Some solid blocks so that erosion leaves something.
    cv::rectangle(m, cv::Rect(cols / 8, rows / 6, cols / 2, rows / 2), cv::Scalar(255), cv::FILLED);
    // Clears a disc that the bottom and right borders cut off. With 61 columns and 70 rows the
    // centre is (56, 67) and the radius 23, so the mask has an empty area reaching the image's
    // edge.
    cv::circle(m, cv::Point(cols - 5, rows - 3), rows / 3, cv::Scalar(0), cv::FILLED);
    return m;
}

BitMask ToBits(const cv::Mat& m)
{
    // Only set pixels are written, so the result depends on a new BitMask starting out clear. Any
    // non-zero byte counts as set.
    BitMask b(m.rows, m.cols);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            if (m.at<uchar>(y, x))
                b.set(x, y);
    return b;
}

cv::Mat FromBits(const BitMask& b)
{
    // A set bit becomes 255, not 1, because the OpenCV results it is compared with come from masks
    // of 0 and 255.
    cv::Mat m(b.rows, b.cols, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.cols; ++x)
            if (b.get(x, y))
                m.at<uchar>(y, x) = 255;
    return m;
}

// Four shapes by five kernel sizes give 20 masks, and each goes through both implementations for
// dilation and for erosion.
TEST(TerrainMorphology, MatchesOpenCvForEveryKernelTheGeneratorUses)
{
    struct Shape {
        int rows, cols, percent;
    };
    // Widths below, at and across word boundaries; sparse and dense masks.
    const Shape shapes[] = {{70, 61, 20}, {64, 128, 70}, {97, 150, 45}, {40, 200, 5}};
    // The 60 kernel is taller than the mask of 40 rows, so the runs are also tried where they
    // stick out at the top and the bottom at once.
    for (const Shape& s : shapes)
        for (int size : {5, 10, 20, 30, 60}) {
            // The seed changes with the kernel and the width, so the masks differ: size 5 with 61
            // columns gives 96, size 10 gives 131.
            const cv::Mat src = RandomMask(s.rows, s.cols, s.percent, size * 7 + s.cols);
            // An even size has no middle pixel. OpenCV anchors at size / 2 by default, so a 10
            // kernel covers offsets -5 to 4, and a mirrored set of runs would show up as a
            // difference.
            const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size));
            cv::Mat dilated, eroded;
            cv::dilate(src, dilated, kernel);
            // With OpenCV's default border, pixels outside the image do not erode the ones at its
            // edge, so Erode must not treat the outside as empty.
            cv::erode(src, eroded, kernel);
            const std::string name = std::to_string(s.cols) + "x" + std::to_string(s.rows) + " kernel " +
                                     std::to_string(size);
            EXPECT_TRUE(SameMat(FromBits(Dilate(ToBits(src), EllipseRuns(size))), dilated)) << name;
            EXPECT_TRUE(SameMat(FromBits(Erode(ToBits(src), EllipseRuns(size))), eroded)) << name;
        }
}

TEST(TerrainDiscs, SpansAreWhatCvCircleFillsAtEveryPositionClipped)
{
    // The steps of 2 and 3 still land on the last row and column: 22 is 11 x 2 and 69 is 23 x 3.
    // Centres on all four borders are therefore included.
    const int rows = 23, cols = 70;
    // Radius 39 exceeds the 23 rows, so its discs are cut at the top and the bottom together. At
    // column 35 they also pass both sides, reaching from -4 to 74 on a map of columns 0 to 69.
    for (int r : {0, 1, 2, 3, 4, 5, 10, 39}) {
        for (int cy = 0; cy < rows; cy += 2)
            for (int cx = 0; cx < cols; cx += 3) {
                cv::Mat expected(rows, cols, CV_8UC1, cv::Scalar(0));
                cv::circle(expected, cv::Point(cx, cy), r, cv::Scalar(255), cv::FILLED, cv::LINE_8);
                cv::Mat got(rows, cols, CV_8UC1, cv::Scalar(0));
                ForDiscSpans(cx, cy, r, rows, cols, [&](int y, int x0, int x1) {
                    // The span's x1 is inclusive while colRange excludes its end, hence the + 1.
                    // The spans must arrive already clipped, because row and colRange reject
                    // coordinates outside the matrix.
                    got.row(y).colRange(x0, x1 + 1).setTo(255);
                });
                ASSERT_TRUE(SameMat(got, expected)) << "radius " << r << " at " << cx << "," << cy;
            }
    }
    // Radius 0 paints exactly the centre.
    cv::Mat one(5, 5, CV_8UC1, cv::Scalar(0));
    // Pins down OpenCV's own result for radius 0, which the comparison above takes as its expected
    // value.
    cv::circle(one, cv::Point(2, 2), 0, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    EXPECT_EQ(cv::countNonZero(one), 1);
    EXPECT_EQ(one.at<uchar>(2, 2), 255);
}

// Rotating (0, len) gives (-len x sin, len x cos). For 60 degrees and length 10 that is (-8.66,
// 5.00000002), which becomes (-8, 5). At 300 degrees the cosine falls just short of 0.5, so the
// same length gives y = 4.
TEST(TerrainDisplacement, RotatesByApproximateDegreesAndTruncatesTowardZero)
{
    struct Case {
        int angle, len;
        cv::Point offset;
    };
    // 3.14159265 is a little below pi, so sin 30 degrees is just below 0.5:
    // -4.99999999 truncates to -4, not -5.
    const Case cases[] = {{0, 10, {0, 10}},    {30, 10, {-4, 8}},   {60, 10, {-8, 5}},   {90, 10, {-10, 0}},
                          {135, 3, {-2, -2}},  {180, 32, {0, -32}}, {210, 10, {4, -8}},  {270, 10, {10, 0}},
                          {300, 10, {8, 4}},   {359, 10, {0, 9}},   {45, 32, {-22, 22}}, {60, 32, {-27, 16}}};
    for (const Case& c : cases)
        EXPECT_EQ(Mat2Point(RotMat(c.angle, 0) * Point2Mat(cv::Point(0, c.len))), c.offset)
            << c.angle << " degrees, length " << c.len;

    // Negative values separate truncation from rounding down: -2.7 becomes -2, not -3, and -0.5
    // becomes 0.
    EXPECT_EQ(Mat2Point(cv::Matx21d(-2.7, 3.9)), cv::Point(-2, 3));
    EXPECT_EQ(Mat2Point(cv::Matx21d(2.999, -0.5)), cv::Point(2, 0));
    EXPECT_EQ(Point2Mat(cv::Point(-3, 7)), cv::Matx21d(-3, 7));
    // With 0 as the second argument the angle is in degrees and with 1 it is in radians, as the
    // two expectations show. The comparison is exact, so the matrix must be built from the
    // Portable functions and this same shortened pi.
    const cv::Matx22d degrees = RotMat(30, 0);
    const double t = 30 * 3.14159265 / 180;
    EXPECT_EQ(degrees, cv::Matx22d(PortableCos(t), -PortableSin(t), PortableSin(t), PortableCos(t)));
    EXPECT_EQ(RotMat(0.5, 1), cv::Matx22d(PortableCos(0.5), -PortableSin(0.5), PortableSin(0.5), PortableCos(0.5)));
}

TEST(TerrainFloodFill, PaintsTheConnectedRegionOnceAndMarksIt)
{
    // The fill differs from black, so any painted pixel stands out in map2, and from the mark, so
    // the two outputs cannot be confused.
    const cv::Vec3b A(10, 20, 30), B(40, 50, 60), Mark(192, 68, 150), Fill(1, 2, 3);
    struct Case {
        const char* name;
        cv::Vec3b region; // colour of the two regions
    };
    const Case cases[] = {{"ordinary colour", A}, {"already the mark colour", Mark}};
    for (const Case& c : cases) {
        // Two regions of the same colour, split by a wall and touching only diagonally.
        cv::Mat map1(8, 9, CV_8UC3, S(c.region));
        map1.col(4).setTo(S(B));
        // The gap takes a colour that is neither the region's nor the wall's. In the ordinary case
        // that is the mark itself, so the fill must not pass through a pixel merely because it is
        // marked.
        map1.at<cv::Vec3b>(3, 4) = c.region == Mark ? A : Mark; // a gap of another colour
        cv::Mat map2(8, 9, CV_8UC3, cv::Scalar(0, 0, 0));
        // Starts in the bottom left corner, column 0 and row 7, so the whole region has to be
        // reached from one end.
        TerrainFloodFill(map1, map2, cv::Point(0, 7), Fill);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool in = x < 4;
                EXPECT_EQ(map2.at<cv::Vec3b>(y, x), in ? Fill : cv::Vec3b(0, 0, 0)) << c.name << " " << x << "," << y;
                if (in) {
                    // When the region had the mark colour from the start, map1 looks the same
                    // before and after, so only map2 shows that the fill covered it all.
                    EXPECT_EQ(map1.at<cv::Vec3b>(y, x), Mark) << c.name;
                }
            }
        EXPECT_EQ(map1.at<cv::Vec3b>(0, 5), c.region) << c.name; // the other region is untouched
    }
    // A position outside the map paints nothing.
    cv::Mat map1(4, 4, CV_8UC3, S(A)), map2(4, 4, CV_8UC3, cv::Scalar(0, 0, 0));
    // Column 4 is one past the last of the columns 0 to 3, the nearest position outside.
    TerrainFloodFill(map1, map2, cv::Point(4, 0), Fill);
    // countNonZero takes one channel only, so reshape turns the three channels into separate bytes
    // first.
    EXPECT_EQ(cv::countNonZero(map2.reshape(1)), 0);
}

// ---------------------------------------------------------------------------
// Hand-made worlds: all land and plains unless painted otherwise; height 100;
// one province covering everything.

struct World {
    // Must stay declared before the workspace, which is constructed from a reference to it;
    // members are initialised in declaration order.
    FakeUserInterface ui;
    Workspace ws{ui};

    World(int cols, int rows)
    {
        // The inputs are set directly and their flags raised below, so the generator's checks pass
        // without any earlier step. LandProvinces is not filled here; a test that needs provinces
        // adds them.
        ws.LandMap = cv::Mat(rows, cols, CV_8UC3, S(colour::Land));
        ws.TerrainInput = cv::Mat(rows, cols, CV_8UC3, S(colour::Plains));
        ws.HeightMap = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(100));
        ws.ProvinceMap = cv::Mat(rows, cols, CV_8UC3, cv::Scalar(10, 20, 30));
        ws.LandMapValid = ws.TerrainInputValid = ws.HeightMapValid = ws.ProvinceMapValid = true;
    }
    void biome(cv::Rect r, const cv::Vec3b& c) { ws.TerrainInput(r).setTo(S(c)); }
    // Changes both inputs so that they agree. Writing only one would leave land with ocean
    // terrain, or sea with plains.
    void sea(cv::Rect r)
    {
        ws.LandMap(r).setTo(S(colour::Sea));
        biome(r, colour::Ocean);
    }
    // The returned reference points into the workspace, so it is valid only as long as this World.
    // The flag check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    const cv::Mat& run()
    {
        ButtonGenerateTerrain_Pressed(ws);
        EXPECT_TRUE(ws.TerrainMapValid);
        return ws.TerrainMap;
    }
    // Takes x first, whereas cv::Mat::at takes the row first. It has a map to read only after
    // run().
    cv::Vec3b at(int x, int y) const { return ws.TerrainMap.at<cv::Vec3b>(y, x); }
};

TEST(TerrainMapStages, NoLandStaysOcean)
{
    World w(64, 64);
    w.sea(cv::Rect(0, 0, 64, 64));
    const cv::Mat& map = w.run();
    EXPECT_EQ(CountOf(map, T15), 64 * 64);
    EXPECT_TRUE(w.ui.messages.empty());
}

TEST(TerrainMapStages, GrassOnLandAndDiscsOfRadiusFiveAlongTheCoast)
{
    World w(80, 80);
    w.sea(cv::Rect(0, 0, 80, 80));
    w.ws.LandMap(cv::Rect(20, 20, 24, 24)).setTo(S(colour::Land)); // x and y 20..43
    w.biome(cv::Rect(20, 20, 24, 24), colour::Plains);
    w.run();
    struct Case {
        int x, y;
        cv::Vec3b expected;
    };
    // The land ends at x = 43, so a radius of 5 reaches 48 and stops before 49; on the low side 20
    // - 5 gives 15. At the corner, (46, 47) is 3 and 4 away from (43, 43), a distance of exactly
    // 5, while (47, 47) is about 5.7 away.
    const Case cases[] = {
        {48, 30, T0},  {49, 30, T15}, // five pixels out from a straight coast, not six
        {30, 15, T0},  {30, 14, T15}, {15, 30, T0}, {14, 30, T15},
        {46, 47, T0},  {47, 47, T15}, // the disc's own shape at a corner
        {5, 5, T15},   {70, 70, T15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.at(c.x, c.y), c.expected) << c.x << "," << c.y;
    // Land is grass, or farmland well inside it.
    for (int y = 20; y < 44; ++y)
        for (int x = 20; x < 44; ++x)
            ASSERT_TRUE(w.at(x, y) == T0 || w.at(x, y) == T5) << x << "," << y;
}

TEST(TerrainMapStages, BaseTerrainByBiomeAndMountainsByHeight)
{
    World w(96, 96);
    w.biome(cv::Rect(10, 10, 40, 80), colour::Mountain);
    w.ws.HeightMap(cv::Rect(10, 10, 40, 20)).setTo(129); // rows 10..29
    w.ws.HeightMap(cv::Rect(10, 30, 40, 20)).setTo(130); // rows 30..49
    w.ws.HeightMap(cv::Rect(10, 50, 40, 20)).setTo(169); // rows 50..69
    w.ws.HeightMap(cv::Rect(10, 70, 40, 20)).setTo(170); // rows 70..89
    w.biome(cv::Rect(60, 10, 20, 20), colour::Marsh);
    w.biome(cv::Rect(60, 40, 20, 20), colour::Lakes); // any other input keeps grass
    w.run();
    struct Case {
        int y;
        cv::Vec3b expected;
    };
    // Takes the first and last row of each height band, so a threshold off by one fails: 129 and
    // 130 must differ, 130 and 169 must agree, and 170 must differ again.
    const Case rows[] = {{10, T20}, {29, T20}, {30, T11}, {49, T11}, {50, T11}, {69, T11}, {70, T16}, {89, T16}};
    for (const Case& c : rows)
        for (int x = 10; x < 50; ++x)
            ASSERT_EQ(w.at(x, c.y), c.expected) << x << "," << c.y;
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T9, cv::Rect(60, 10, 20, 20)), 400);
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T0, cv::Rect(60, 40, 20, 20)), 400);
}

TEST(TerrainMapStages, NarrowHillsAndForestsKeepTheirColourWideOnesGetInteriors)
{
    // Each band holds a 6-pixel strip and a 60 x 60 block, far enough apart
    // that the dilation does not join them.
    struct Case {
        const char* name;
        cv::Vec3b biome, edge, interior;
    };
    const Case cases[] = {{"hills", colour::Hills, T17, T2}, {"forest", colour::Forest, T4, T1}};
    for (const Case& c : cases) {
        World w(200, 80);
        // The strip ends at x = 10 and the block starts at x = 100, which leaves 89 columns
        // between them.
        const cv::Rect strip(5, 10, 6, 60), block(100, 10, 60, 60);
        w.biome(strip, c.biome);
        w.biome(block, c.biome);
        w.run();
        EXPECT_EQ(CountOf(w.ws.TerrainMap, c.edge, strip), strip.area()) << c.name;
        EXPECT_EQ(w.at(100, 40), c.edge) << c.name;       // the block's edge
        EXPECT_EQ(w.at(159, 40), c.edge) << c.name;
        // Lies 20 pixels inside the block on all four sides. More than 100 of its 400 pixels must
        // have the interior colour.
        const cv::Rect centre(120, 30, 20, 20);
        // Forest speckles turn part of the dense forest back.
        EXPECT_GT(CountOf(w.ws.TerrainMap, c.interior, centre), centre.area() / 4) << c.name;
        // Equal counts for the whole map and for the block mean that no interior colour appears
        // outside the block, the strip included.
        EXPECT_EQ(CountOf(w.ws.TerrainMap, c.interior), CountOf(w.ws.TerrainMap, c.interior, block)) << c.name;
    }
}

TEST(TerrainMapStages, JungleIsJungleWhateverItsShape)
{
    World w(160, 80);
    const cv::Rect strip(5, 10, 4, 60), block(60, 10, 70, 60);
    w.biome(strip, colour::Jungle);
    w.biome(block, colour::Jungle);
    w.run();
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T21, strip), strip.area());
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T21, block), block.area());
    // The 70 x 60 block is wide enough for a forest to get its interior colour, so a count of 0
    // shows that jungle is kept out of that step.
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T1), 0);
}

TEST(TerrainMapStages, DesertGetsABoundaryThatSpreadsIntoGrassAndSpecklesWhenLargeEnough)
{
    struct Case {
        const char* name;
        cv::Rect desert;
        bool speckles; // at least 200 desert pixels
    };
    // The two areas lie on either side of the limit: 80 x 60 is 4800 pixels and 12 x 12 is 144.
    const Case cases[] = {{"large desert", cv::Rect(60, 30, 80, 60), true},
                          {"small desert", cv::Rect(90, 50, 12, 12), false}};
    for (const Case& c : cases) {
        World w(200, 120);
        w.biome(c.desert, colour::Desert);
        w.run();
        const cv::Mat& map = w.ws.TerrainMap;
        // Every pixel on the desert's rim is boundary, or a speckle painted over it.
        for (int x = c.desert.x; x < c.desert.x + c.desert.width; ++x)
            for (int y : {c.desert.y, c.desert.y + c.desert.height - 1})
                ASSERT_TRUE(w.at(x, y) == T12 || w.at(x, y) == T7) << c.name << " " << x << "," << y;
        // The boundary has spread onto the grass around.
        cv::Mat outside(map.size(), CV_8UC1, cv::Scalar(255));
        // Blanks the desert itself, so the loop below counts boundary colour only where the input
        // was plains.
        outside(c.desert).setTo(0);
        long spread = 0;
        for (int y = 0; y < map.rows; ++y)
            for (int x = 0; x < map.cols; ++x)
                spread += outside.at<uchar>(y, x) && map.at<cv::Vec3b>(y, x) == T12;
        EXPECT_GT(spread, 0) << c.name;
        EXPECT_EQ(CountOf(map, T7) > 0, c.speckles) << c.name;
        // Speckles stay within a disc's reach of the desert.
        cv::Rect reach(c.desert.x - 4, c.desert.y - 4, c.desert.width + 8, c.desert.height + 8);
        EXPECT_EQ(CountOf(map, T7), CountOf(map, T7, reach)) << c.name;
        EXPECT_TRUE(w.ui.messages.empty()) << c.name;
    }
}

TEST(TerrainMapStages, UrbanProvincesFillOnlyPixelsConnectedToTheirPosition)
{
    World w(64, 64);
    const cv::Vec3b A(10, 20, 30), B(40, 50, 60), C(70, 80, 90);
    // The fixture's province map already has colour A everywhere, so only B and C need painting.
    // Columns 33 to 63 keep colour A but are cut off from the position (10, 10).
    w.ws.ProvinceMap.col(32).setTo(S(B)); // B splits A into two parts
    w.ws.ProvinceMap(cv::Rect(50, 50, 5, 5)).setTo(S(C));
    Prov urban, wall, plain;
    urban.Position = {10, 10};
    urban.Colour = A;
    urban.TerrainColour = colour::Urban;
    wall.Position = {32, 5};
    wall.Colour = B;
    wall.TerrainColour = colour::Plains;
    plain.Position = {52, 52};
    plain.Colour = C;
    plain.TerrainColour = colour::Forest; // the province's own terrain is not what the map is painted from
    w.ws.LandProvinces = {urban, wall, plain};
    w.run();
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T13, cv::Rect(0, 0, 32, 64)), 32 * 64);
    // The same total over the whole map shows that the right-hand part of A, the wall and the
    // third province received none of it.
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T13), 32 * 64);
}

TEST(TerrainMapStages, FarmsInTheInteriorOfLargeGrassland)
{
    World w(256, 256);
    w.sea(cv::Rect(0, 0, 256, 256));
    const cv::Rect island(70, 70, 110, 110);
    w.ws.LandMap(island).setTo(S(colour::Land));
    w.biome(island, colour::Plains);
    w.run();
    const cv::Mat& map = w.ws.TerrainMap;
    const long farms = CountOf(map, T5);
    EXPECT_GT(farms, 0);
    // Farmland keeps away from the coast: only the island's inner part.
    const cv::Rect inner(island.x + 5, island.y + 5, island.width - 10, island.height - 10);
    EXPECT_EQ(CountOf(map, T5, inner), farms);
    EXPECT_EQ(w.at(island.x - 3, 120), T0); // the coast's grass ring
}

TEST(TerrainMapStages, BoundaryThatCannotReachGrassStopsWithAWarningAndTheRunCompletes)
{
    // Desert everywhere except a mountain block: a boundary around the
    // mountain, and no grass anywhere.
    World w(64, 64);
    w.biome(cv::Rect(0, 0, 64, 64), colour::Desert);
    w.biome(cv::Rect(24, 24, 16, 16), colour::Mountain);

    FakeUserInterface referenceUi;
    Workspace reference(referenceUi);
    // Assigning a cv::Mat shares its pixels, so both runs read the same buffers. The comparison
    // holds only while neither of them writes to its inputs.
    reference.LandMap = w.ws.LandMap;
    reference.TerrainInput = w.ws.TerrainInput;
    reference.HeightMap = w.ws.HeightMap;
    reference.ProvinceMap = w.ws.ProvinceMap;
    const cv::Mat expected = test::ReferenceGenerateTerrainMap(reference);

    w.run();
    ASSERT_EQ(w.ui.messages.size(), 1u);
    EXPECT_EQ(w.ui.messages[0].title, "Terrain Map Warning");
    EXPECT_NE(w.ui.messages[0].text.find("1000000"), std::string::npos);
    EXPECT_EQ(w.ui.messages[0].text, referenceUi.messages.at(0).text);
    EXPECT_GT(CountOf(w.ws.TerrainMap, T12), 0);
    EXPECT_GT(CountOf(w.ws.TerrainMap, T7), 0); // the later stages ran
    EXPECT_EQ(CountOf(w.ws.TerrainMap, T0), 0);
    EXPECT_EQ(w.ui.progress.back(), "hide 3");
    EXPECT_TRUE(SameMat(w.ws.TerrainMap, expected));
    // Neither workspace has its random state set here, so both must start alike. An equal next
    // draw then shows that the two runs also left it alike, even after the early stop.
    EXPECT_EQ(w.ws.Draw(), reference.Draw());
}

TEST(TerrainMapStages, AnnouncesEachStageAndMovesTheProgressBar)
{
    World w(64, 64);
    // Capturing has to begin before the run and be read straight after it, or output from
    // elsewhere could mix in.
    testing::internal::CaptureStdout();
    w.run();
    // The stages are announced through the user interface, never on standard output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::vector<std::string> stages = {"\t-Grass...",          "\t-Base Terrain...",    "\t-Forests and Jungles...",
                                             "\t-Hills...",          "\t-Desert Boundary...", "\t-Desert Speckling...",
                                             "\t-Forest Speckling...", "\t-Urban Provinces...", "\t-Farms..."};
    EXPECT_EQ(w.ui.statuses, stages);
    // Nine stages go with ten settings, from 0 to 90 in steps of 10. Statuses and progress are
    // kept in separate lists, so the order is fixed within each list but not between them.
    const std::vector<std::string> progress = {"show 3",    "set 3 0",   "set 3 10",  "set 3 20",
                                               "set 3 30",  "set 3 40",  "set 3 50",  "set 3 60",
                                               "set 3 70",  "set 3 80",  "set 3 90",  "hide 3"};
    EXPECT_EQ(w.ui.progress, progress);
    ASSERT_EQ(w.ui.shown.size(), 1u);
    EXPECT_EQ(w.ui.shown[0].display, Display::TerrainMap);
    EXPECT_TRUE(w.ui.shown[0].valid);
}

TEST(TerrainMapGuards, MissingOrMismatchedInputsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(Workspace&)> spoil;
        const char* title;
    };
    // Most cases also spoil the input that is checked next. The title expected is that of the
    // earlier one, which fixes the order of the checks: land, terrain input, height, province.
    const Case cases[] = {
        {"no land map", [](Workspace& w) { w.LandMapValid = false; w.TerrainInputValid = false; }, "Land Map Error"},
        {"no terrain input", [](Workspace& w) { w.TerrainInputValid = false; w.HeightMapValid = false; },
         "Terrain Map Error"},
        {"no height map", [](Workspace& w) { w.HeightMapValid = false; w.ProvinceMapValid = false; },
         "Height Map Error"},
        {"no province map", [](Workspace& w) { w.ProvinceMapValid = false; }, "Province Map Error"},
        {"terrain input of another size",
         [](Workspace& w) {
             w.TerrainInput = cv::Mat(32, 64, CV_8UC3, S(colour::Plains));
             w.HeightMap = cv::Mat(32, 64, CV_8UC1, cv::Scalar(0));
         },
         "Terrain Map Error"},
        {"height map of another size",
         [](Workspace& w) {
             w.HeightMap = cv::Mat(32, 64, CV_8UC1, cv::Scalar(0));
             w.ProvinceMap = cv::Mat(32, 64, CV_8UC3, cv::Scalar(0));
         },
         "Height Map Error"},
        {"province map of another size", [](Workspace& w) { w.ProvinceMap = cv::Mat(64, 32, CV_8UC3, cv::Scalar(0)); },
         "Province Map Error"},
    };
    const cv::Mat before(64, 64, CV_8UC3, cv::Scalar(1, 2, 3));
    for (const Case& c : cases) {
        World w(64, 64);
        // A clone, so that a write into the workspace's map could not change the copy it is
        // compared with.
        w.ws.TerrainMap = before.clone();
        w.ws.TerrainMapValid = false;
        c.spoil(w.ws);
        ButtonGenerateTerrain_Pressed(w.ws);
        // Exactly one message, even where two inputs are spoiled: the first failed check ends the
        // run.
        ASSERT_EQ(w.ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(w.ui.messages[0].title, c.title) << c.name;
        EXPECT_FALSE(w.ws.TerrainMapValid) << c.name;
        EXPECT_TRUE(SameMat(w.ws.TerrainMap, before)) << c.name;
        EXPECT_TRUE(w.ui.progress.empty()) << c.name;
        // A refused run still shows the terrain map display once, marked as not valid.
        ASSERT_EQ(w.ui.shown.size(), 1u) << c.name;
        EXPECT_EQ(w.ui.shown[0].display, Display::TerrainMap) << c.name;
        EXPECT_FALSE(w.ui.shown[0].valid) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The generator against its plain form, byte for byte, map and random state.

void GeneratedWorld(Workspace& ws, int cols, int rows, int variant)
{
    // The district's size follows the map: at 64 x 64 it has centre (25, 32) and radius 5. It is
    // painted into the terrain before the world is handed to the workspace, so that the later
    // steps see it.
    test::SmallWorld world = test::MakeSmallWorld(cols, rows, variant);
    // An urban district and a large desert so that every stage has work.
    cv::circle(world.terrain, cv::Point(cols * 2 / 5, rows / 2), std::max(2, rows / 12), S(colour::Urban), cv::FILLED);
    test::UseWorld(ws, world);
    ProvSizeMerc_Pressed(ws);
    GenerateProvinces_Pressed(ws);
    HeightMapGenerate_Pressed(ws);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(ws.ProvinceMapValid && ws.HeightMapValid);
    // Make some more provinces urban, in the way a loaded definitions file can.
    for (std::size_t i = 0; i < ws.LandProvinces.size(); i += 5)
        ws.LandProvinces[i].TerrainColour = colour::Urban;
}

void ExpectSameAsReference(int cols, int rows, int variant)
{
    FakeUserInterface ui;
    Workspace ws(ui);
    GeneratedWorld(ws, cols, rows, variant);
    FakeUserInterface referenceUi;
    Workspace reference(referenceUi);
    reference.LandMap = ws.LandMap;
    reference.TerrainInput = ws.TerrainInput;
    reference.HeightMap = ws.HeightMap;
    reference.ProvinceMap = ws.ProvinceMap;
    reference.LandProvinces = ws.LandProvinces;
    // Generating the world has used the random state, so it must be copied after that and before
    // either run; otherwise the two would start from different draws.
    reference.random = ws.random;

    const cv::Mat expected = test::ReferenceGenerateTerrainMap(reference);
    ButtonGenerateTerrain_Pressed(ws);
    const std::string name = std::to_string(cols) + "x" + std::to_string(rows) + " variant " + std::to_string(variant);
    ASSERT_TRUE(ws.TerrainMapValid) << name;
    EXPECT_TRUE(SameMat(ws.TerrainMap, expected)) << name;
    EXPECT_GT(CountOf(ws.TerrainMap, T13), 0) << name;
    // Only colours the indexed writer knows.
    long known = 0;
    // The counts add up to the number of pixels only if no pixel has a colour outside the table,
    // provided the table lists no colour twice.
    for (const IndexedColour& c : TerrainMapColours)
        known += CountOf(ws.TerrainMap, c.colour);
    EXPECT_EQ(known, static_cast<long>(ws.TerrainMap.total())) << name;
    // Three draws instead of one make it less likely that different random states agree by chance.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ws.Draw(), reference.Draw()) << name;
    EXPECT_EQ(ui.messages.size(), referenceUi.messages.size()) << name;
}

TEST(TerrainMapGenerator, MatchesThePlainFormOnSmallWorlds)
{
    struct Case {
        int cols, rows, variant;
    };
    // The sizes include wide, square and tall maps, and 100 columns is the one width that is not a
    // multiple of 64.
    const Case cases[] = {{64, 64, 0}, {128, 64, 1}, {192, 128, 2}, {100, 150, 3}};
    for (const Case& c : cases)
        ExpectSameAsReference(c.cols, c.rows, c.variant);
}

TEST(TerrainMapGenerator, MatchesThePlainFormAtMediumSize)
{
    // At 294912 pixels this has twelve times the area of the largest small world.
    ExpectSameAsReference(768, 384, 4);
}

} // namespace
} // namespace vm
