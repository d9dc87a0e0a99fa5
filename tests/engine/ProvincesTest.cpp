/*
 * Exercises province generation, colour picking, nearest-record search, coast flags and the
 * loading and saving of province files against small hand-built maps. setUpWorld paints a
 * consistent set of input maps and form values into a Workspace, after which a test runs either
 * generateTypes, for the bare per-type generation, or GenerateProvinces_Pressed, for the whole run
 * with its messages and progress. Faster searches are checked against plain reference versions,
 * including their tie-breaking and the number of random draws they consume. User interaction goes
 * through a fake interface that records dialogs, messages and displays, and takes its file choices
 * from a list the test fills beforehand. Files go to one shared temporary folder.
 */
#include "core/Workspace.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/Coast.h"
#include "provinces/Definitions.h"
#include "provinces/GenValidColour.h"
#include "provinces/Generator.h"
#include "provinces/NearestPosition.h"
#include "provinces/Provinces.h"
#include "support/FakeUserInterface.h"
#include "support/ProvinceReference.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

// The folder is created on each call but never emptied, so files from earlier tests and runs are
// still there. A test that checks for a missing file has to remove it first or use a name that no
// test writes.
std::string tempPath(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / "vellmark_provinces_test";
    fs::create_directories(dir);
    return (dir / name).string();
}

// Size and type are compared first because the element-wise comparison needs matching matrices.
// The comparison of two colour images yields a three-channel mask, and countNonZero accepts one
// channel, so reshape(1) lays the channels side by side before counting.
bool sameImage(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(cv::Mat(a != b).reshape(1)) == 0;
}

// A small world: a continent with a lake, a second landmass, a three-pixel
// island, sea around; a forest patch and a few urban pixels.
struct WorldOptions {
    int cols = 128;
    int rows = 64;
    bool lakes = true;
    bool boundary = false;
    bool river = false;
    int urbanEvery = 0; // also mark every n-th pixel urban
    bool seamBand = false; // a land band from the left edge to the right one
    // Order is land minimum, land maximum, sea minimum, sea maximum, lake minimum, lake maximum,
    // matching the names array in setUpWorld.
    int sizes[6] = {10, 30, 20, 40, 50, 50};
};

// Row 60 lies below both landmasses, whose lowest rows are 52 and 50, so the island is cut off by
// sea. With seamBand set it is not: the band covers rows 54 to 59 and touches the island from
// above.
const cv::Point kIsland[3] = {{70, 60}, {71, 60}, {72, 60}};
// Runs through the second landmass, which spans columns 84 to 120, so the line splits real land
// and not just sea.
constexpr int kBoundaryColumn = 100;

// Shapes have fixed pixel coordinates whatever the map size. The map must be at least 121 columns
// by 61 rows, because the island and urban pixels are written with unchecked at<> and the second
// landmass ends at column 120. Larger maps just gain more sea to the right and below.
void setUpWorld(Workspace& ws, const WorldOptions& o)
{
    const int cols = o.cols;
    const int rows = o.rows;
    cv::Mat land(rows, cols, CV_8UC3, cv::Scalar(colour::Sea));
    cv::ellipse(land, cv::Point(36, 32), cv::Size(28, 20), 0, 0, 360, cv::Scalar(colour::Land), cv::FILLED);
    cv::rectangle(land, cv::Rect(84, 6, 37, 45), cv::Scalar(colour::Land), cv::FILLED);
    for (const cv::Point& p : kIsland)
        land.at<cv::Vec3b>(p) = colour::Land;
    if (o.seamBand)
        cv::rectangle(land, cv::Rect(0, 54, cols, 6), cv::Scalar(colour::Land), cv::FILLED);
    // Lakes are painted after all land, since they overwrite it. Drawn earlier, they would be
    // covered by the landmasses.
    if (o.lakes) {
        cv::ellipse(land, cv::Point(36, 32), cv::Size(7, 4), 0, 0, 360, cv::Scalar(colour::Lake), cv::FILLED);
        cv::rectangle(land, cv::Rect(104, 20, 3, 3), cv::Scalar(colour::Lake), cv::FILLED);
    }
    ws.LandMap = land;
    ws.LandMapValid = true;

    cv::Mat terrain(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b l = land.at<cv::Vec3b>(y, x);
            terrain.at<cv::Vec3b>(y, x) =
                l == colour::Land ? colour::Plains : l == colour::Sea ? colour::Ocean : colour::Lakes;
        }
    // Columns 88 to 99 and rows 30 to 44 lie wholly inside the second landmass, ending just left
    // of kBoundaryColumn.
    for (int y = 30; y < 45; ++y)
        for (int x = 88; x < 100; ++x)
            terrain.at<cv::Vec3b>(y, x) = colour::Forest;
    // Three of these lie on land, and (5, 5) lies in the sea. Urban is written last so that it
    // replaces the terrain derived from the land map.
    for (const cv::Point p : {cv::Point(40, 24), cv::Point(41, 24), cv::Point(95, 10), cv::Point(5, 5)})
        terrain.at<cv::Vec3b>(p) = colour::Urban;
    // Counts pixels in row order across the whole map, so urban marks fall on sea and lakes as
    // well as on land.
    if (o.urbanEvery > 0)
        for (int i = 0; i < rows * cols; i += o.urbanEvery)
            terrain.at<cv::Vec3b>(i / cols, i % cols) = colour::Urban;
    ws.TerrainInput = terrain;
    ws.TerrainInputValid = true;

    // Mercator size map.
    cv::Mat size(rows, cols, CV_8UC3);
    // The grey value is 0 on the middle row and rises to 255 at the top. With 64 rows, row 32
    // gives cos 0 and so 255 - 255 = 0, row 16 gives 255 * 0.707 = 180 and so 75, and row 0 gives
    // 255. The clamp keeps rounding near the edges inside the byte range.
    for (int y = 0; y < rows; ++y) {
        const double c = 255.0 * std::cos(3.14159265 * (y - rows / 2) / rows);
        const int g = 255 - std::min(255, std::max(0, static_cast<int>(c)));
        for (int x = 0; x < cols; ++x)
            size.at<cv::Vec3b>(y, x) = land.at<cv::Vec3b>(y, x) == colour::Land
                                           ? cv::Vec3b(static_cast<uchar>(g), static_cast<uchar>(g), static_cast<uchar>(g))
                                           : colour::Ocean;
    }
    ws.ProvSizeMap = size;
    ws.ProvSizeValid = true;

    // Open pixels are 255. The two lines use different values, 0 and 5, so that a line is not tied
    // to one particular value.
    if (o.boundary) {
        cv::Mat b(rows, cols, CV_8UC1, cv::Scalar(255));
        cv::line(b, cv::Point(kBoundaryColumn, 0), cv::Point(kBoundaryColumn, rows - 1), cv::Scalar(0));
        cv::line(b, cv::Point(0, 32), cv::Point(60, 32), cv::Scalar(5));
        ws.BoundaryMap = b;
        ws.BoundaryValid = true;
    }
    if (o.river) {
        // Starts white for land, is greyed over everything that is not land, and gets the river
        // last. The river runs from column 84 to column 120, the full width of the second
        // landmass, and crosses kBoundaryColumn on the way.
        cv::Mat r(rows, cols, CV_8UC3, cv::Scalar(255, 255, 255));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (land.at<cv::Vec3b>(y, x) != colour::Land)
                    r.at<cv::Vec3b>(y, x) = cv::Vec3b(122, 122, 122);
        cv::line(r, cv::Point(84, 20), cv::Point(120, 40), cv::Scalar(255, 0, 0));
        ws.RiverMap = r;
        ws.RiverMapValid = true;
        // The option is set both enabled and checked, as a user would see it once a river map is
        // loaded.
        ws.form.setEnabled("ProvRiverCross", true);
        ws.form.setChecked("ProvRiverCross", true);
    }
    const char* names[6] = {"LandMinSize", "LandMaxSize", "SeaMinSize", "SeaMaxSize", "LakeMinSize", "LakeMaxSize"};
    for (int i = 0; i < 6; ++i)
        ws.form.setValue(names[i], o.sizes[i]);
}

// Compares record by record, so the order of the lists matters as well as their contents. The size
// assertion guards the indexing into b. When it fails it leaves this helper only, and the calling
// test carries on.
void expectSameLists(const ProvList& a, const ProvList& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Position, b[i].Position) << what << " " << i;
        EXPECT_EQ(a[i].Colour, b[i].Colour) << what << " " << i;
        EXPECT_EQ(a[i].Size, b[i].Size) << what << " " << i;
        EXPECT_EQ(a[i].Coastal, b[i].Coastal) << what << " " << i;
        EXPECT_EQ(a[i].TerrainColour, b[i].TerrainColour) << what << " " << i;
    }
}

// The three types' provinces on ws, without coast flags or crossing removal.
void generateTypes(Workspace& ws)
{
    // GenerateProvinces reads and fills these maps, so they have to exist at the land map's size
    // before the first call. The clone gives ExpandMask its own pixels, so nothing written to it
    // can reach BoundaryMap.
    ws.ExpandMask = ws.BoundaryValid ? ws.BoundaryMap.clone()
                                     : cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(255));
    ws.ProvinceMap = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    // The two numbers bound the sum of a colour's channels, both ends excluded: land gets 501 to
    // 764, sea 2 to 99 and lakes 101 to 149. The ranges do not overlap, so no colour can stand for
    // two types.
    GenerateProvinces(ws, ws.ProvinceMap, ws.ProvSizeMap, colour::Land, 500, 765, ws.form.value("LandMinSize"),
                      ws.form.value("LandMaxSize"), ws.LandProvinces);
    // Sea and lakes share this contour image in the place where land uses the size map. It is
    // widened to three channels because the size map has three as well.
    cv::Mat distance3;
    cv::cvtColor(ContourFromMask(MaskFromColour(ws.LandMap, {colour::Sea, colour::Lake})), distance3,
                 cv::COLOR_GRAY2BGR);
    GenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Sea, 1, 100, ws.form.value("SeaMinSize"),
                      ws.form.value("SeaMaxSize"), ws.SeaProvinces);
    GenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Lake, 100, 150, ws.form.value("LakeMinSize"),
                      ws.form.value("LakeMaxSize"), ws.LakeProvinces);
}

// Packs the channels into one integer, giving each colour a distinct value that can be ordered,
// which std::map needs and cv::Vec3b does not offer. For example (10, 200, 100) becomes 655360 +
// 51200 + 100 = 706660.
int key(const cv::Vec3b& c)
{
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

TEST(ProvinceSizes, SeedRadiusAndPruneMinimum)
{
    struct RadiusCase {
        int minSize, maxSize, v, radius;
    };
    // The expected values follow minSize + (maxSize - minSize) * v / 255 with the fraction
    // dropped: 5 + 495 * 128 / 255 = 253.47 gives 253. A minimum above the maximum is legal and
    // interpolates downwards, so {40, 30} at 255 gives 30.
    const RadiusCase radii[] = {
        {10, 30, 0, 10}, {10, 30, 255, 30}, {20, 40, 1, 20}, {5, 500, 128, 253}, {10, 30, 128, 20},
        {50, 50, 77, 50}, {40, 30, 255, 30},
    };
    for (const RadiusCase& c : radii)
        EXPECT_EQ(SeedRadius(c.minSize, c.maxSize, c.v), c.radius) << c.minSize << " " << c.maxSize << " " << c.v;

    // The expected minimum is a tenth of the area of a circle with that radius, fraction dropped,
    // but at least 9. Radius 30 gives 282.7 and so 282, radius 6 gives 11.3 and so 11, while
    // radius 5 gives 7.85 and is raised to 9.
    const std::pair<int, int> minima[] = {{5, 9}, {30, 282}, {1, 9}, {6, 11}, {10, 31}, {500, 78539}};
    for (const auto& [radius, minimum] : minima)
        EXPECT_EQ(PruneMinimum(radius), minimum) << radius;
}

// Works on generateTypes because the crossing removal of the full run may recolour pixels
// afterwards, which would blur what each generation step guarantees by itself.
TEST(GenerateProvinces, EveryPixelInOneProvinceOfItsTypeBeforeCrossingRemoval)
{
    WorldOptions small;
    small.sizes[0] = 5, small.sizes[1] = 12, small.sizes[2] = 5, small.sizes[3] = 15, small.sizes[4] = 5,
    small.sizes[5] = 8;
    WorldOptions bounded;
    bounded.boundary = true;
    for (const WorldOptions& o : {WorldOptions(), small, bounded}) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        setUpWorld(ws, o);
        generateTypes(ws);

        struct Band {
            const ProvList* list;
            cv::Vec3b type;
            int minB, maxB;
        };
        const Band bands[] = {{&ws.LandProvinces, colour::Land, 500, 765},
                              {&ws.SeaProvinces, colour::Sea, 1, 100},
                              {&ws.LakeProvinces, colour::Lake, 100, 150}};
        std::map<int, cv::Vec3b> typeOfColour;
        for (const Band& b : bands) {
            ASSERT_FALSE(b.list->empty());
            for (const Prov& p : *b.list) {
                // The sum is taken in int, since uchar operands are promoted. Both bounds are
                // strict, as the band ends themselves are excluded.
                const int brightness = p.Colour[0] + p.Colour[1] + p.Colour[2];
                EXPECT_GT(brightness, b.minB);
                EXPECT_LT(brightness, b.maxB);
                EXPECT_LT(std::max({p.Colour[0], p.Colour[1], p.Colour[2]}), 255);
                // One map collects the colours of all three lists, so emplace fails on a repeat
                // within a type as well as between types.
                EXPECT_TRUE(typeOfColour.emplace(key(p.Colour), b.type).second) << "colour used twice";
                // A record's position must still lie inside its own province, on a pixel of its
                // own type, once growth and pruning are done.
                EXPECT_EQ(ws.ProvinceMap.at<cv::Vec3b>(p.Position), p.Colour);
                EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(p.Position), b.type);
            }
        }
        // Black is in no colour band and so has no entry here, which makes this lookup also prove
        // that no pixel was left unassigned. ASSERT stops at the first bad pixel instead of
        // reporting thousands.
        for (int y = 0; y < ws.LandMap.rows; ++y)
            for (int x = 0; x < ws.LandMap.cols; ++x) {
                const auto it = typeOfColour.find(key(ws.ProvinceMap.at<cv::Vec3b>(y, x)));
                ASSERT_NE(it, typeOfColour.end()) << x << "," << y;
                ASSERT_EQ(it->second, ws.LandMap.at<cv::Vec3b>(y, x)) << x << "," << y;
            }

        // The three-pixel island is a province of its own.
        const cv::Vec3b island = ws.ProvinceMap.at<cv::Vec3b>(kIsland[0]);
        EXPECT_EQ(ws.ProvinceMap.at<cv::Vec3b>(kIsland[1]), island);
        EXPECT_EQ(ws.ProvinceMap.at<cv::Vec3b>(kIsland[2]), island);
        // Exactly three pixels means that the island's colour appears nowhere else, so the island
        // was not joined to land across the water.
        EXPECT_EQ(cv::countNonZero(MaskFromColour(ws.ProvinceMap, {island})), 3);
    }
}

TEST(GenerateProvinces, TerrainAndUrbanMarks)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    setUpWorld(ws, WorldOptions());
    generateTypes(ws);
    int urban = 0;
    // Urban marks replace the terrain found under the seed, so marked provinces are just counted.
    // The others must show the terrain at their own position.
    for (const Prov& p : ws.LandProvinces) {
        const cv::Vec3b under = ws.TerrainInput.at<cv::Vec3b>(p.Position);
        if (p.TerrainColour == colour::Urban) {
            ++urban;
            continue;
        }
        EXPECT_EQ(p.TerrainColour, under == colour::Ocean ? colour::Plains : under);
    }
    // Four urban pixels, two of them side by side: at most four, at least one province.
    EXPECT_GE(urban, 1);
    // The urban pixel at sea is included in this bound, because marks are given to the nearest
    // land province wherever the urban pixel lies.
    EXPECT_LE(urban, 4);
    for (const Prov& p : ws.SeaProvinces)
        EXPECT_EQ(p.TerrainColour, ws.TerrainInput.at<cv::Vec3b>(p.Position));

    // The urban pixel at (95, 10) marks the province whose seed is nearest.
    float best = 1e8f;
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < ws.LandProvinces.size(); ++i) {
        const float dx = static_cast<float>(95 - ws.LandProvinces[i].Position.x);
        const float dy = static_cast<float>(10 - ws.LandProvinces[i].Position.y);
        // The strict comparison keeps the earliest record when two are equally near, the same rule
        // the search tests below rely on.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = i;
        }
    }
    EXPECT_EQ(ws.LandProvinces[nearest].TerrainColour, colour::Urban);
}

TEST(TakenColours, DrawsWhatTheListSearchDraws)
{
    // Both forms over the same list, with records removed now and then as the
    // pruning does; a narrow band makes taken colours come up often.
    RandomSource listRandom, setRandom;
    ProvList list;
    // Starts from an empty list and is kept in step by hand: drawing through it records the new
    // colour, and remove gives one back. The plain list needs the push_back and erase below for
    // the same effect.
    TakenColours taken(list, 100, 112);
    for (int i = 0; i < 600; ++i) {
        const cv::Vec3b a = GenValidColour(list, 100, 112, listRandom);
        const cv::Vec3b b = GenValidColour(taken, setRandom);
        ASSERT_EQ(a, b) << i;
        Prov p;
        p.Colour = a;
        list.push_back(p);
        // Runs at i = 3, 10, 17 and so on. The colour has to be released before the erase, because
        // afterwards the index gone refers to the following record or to the end of the list.
        if (i % 7 == 3) {
            const std::size_t gone = static_cast<std::size_t>(i) % list.size();
            taken.remove(list[gone].Colour);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(gone));
        }
    }
    // Equal next values show that both sources were advanced equally often, so rejected colours
    // used up the same number of draws in both forms.
    EXPECT_EQ(listRandom.next(), setRandom.next());

    ProvList none;
    // The sum must lie strictly between 0 and 2, so it is 1, which leaves three colours with a
    // single channel at 1. Three draws use them all and the fourth must throw instead of searching
    // forever.
    TakenColours full(none, 0, 2);
    for (int i = 0; i < 3; ++i)
        GenValidColour(full, setRandom);
    EXPECT_THROW(GenValidColour(full, setRandom), ColourBandExhausted);
}

TEST(NearestPosition, AgreesWithTheLinearSearchInSinglePrecision)
{
    // Lattice positions (many equal distances), repeated positions, and maps
    // wide enough for squared distances beyond float's exact integers.
    struct Case {
        int cols, rows, records, step;
    };
    // On the 12000 by 9000 map a squared distance can reach about 225 million, well past 2^24 =
    // 16777216, above which a float can no longer hold every integer. Three records on that map
    // leave large areas with no record nearby.
    const Case cases[] = {{256, 128, 300, 4}, {12000, 9000, 40, 500}, {12000, 9000, 3, 1}, {5632, 2048, 2000, 8}};
    RandomSource random;
    for (const Case& c : cases) {
        ProvList list;
        for (int i = 0; i < c.records; ++i) {
            Prov p;
            // Dividing and multiplying by step snaps each coordinate down to the lattice: with
            // step 500, 1234 becomes 1000. The operators run left to right, so the remainder by
            // the map size is taken first.
            p.Position = cv::Point(random.next() * 7 % c.cols / c.step * c.step, random.next() * 5 % c.rows / c.step * c.step);
            list.push_back(p);
            if (i % 10 == 3)
                list.push_back(p);
        }
        const NearestPosition index(list, c.cols, c.rows);
        for (int q = 0; q < 3000; ++q) {
            // The first four queries are the map's corners, (0, 0), (cols - 1, 0), (0, rows - 1)
            // and (cols - 1, rows - 1), where a search over cells most easily runs off the edge.
            // The remaining ones are pseudo-random.
            const int x = q < 4 ? (q % 2) * (c.cols - 1) : random.next() * 3 % c.cols;
            const int y = q < 4 ? (q / 2) * (c.rows - 1) : random.next() * 11 % c.rows;
            ASSERT_EQ(index.nearest(x, y), test::ReferenceNearestProvince(list, x, y)) << c.cols << " " << x << "," << y;
        }
    }
}

TEST(NearestPosition, FarTiesFollowSinglePrecision)
{
    // From (0, 0): 3015^2 + 2924^2 is one more than 4200^2, but both round
    // to the same float, so the earlier record wins.
    ProvList list(2);
    list[0].Position = cv::Point(3015, 2924);
    list[1].Position = cv::Point(4200, 0);
    // The sums are 17640001 and 17640000. Floats of this size are two apart, so the first rounds
    // to 17640000 and ties. Exact integers would pick record 1 here, so this line pins the
    // single-precision result.
    EXPECT_EQ(NearestPosition(list, 5000, 3000).nearest(0, 0), 0u);
    // After the swap the exactly nearer record comes first, and index 0 must win again. Together
    // the two checks show that the order of the list decides, not the position.
    std::swap(list[0], list[1]);
    EXPECT_EQ(NearestPosition(list, 5000, 3000).nearest(0, 0), 0u);
}

TEST(MarkUrbanNearest, AgreesWithTheLinearSearchOverEveryUrbanPixel)
{
    struct Case {
        const char* what;
        int cols, rows, records, step, urbanEvery;
    };
    // The cases pair many urban pixels with many records, with few, and with widely spread ones.
    // In the last, squared distances can reach about 45 million, where single-precision rounding
    // creates ties.
    const Case cases[] = {
        {"all urban, dense lattice", 256, 128, 300, 4, 1},
        {"all urban, few records far apart", 1024, 640, 5, 64, 1},
        {"scattered towns", 640, 384, 200, 1, 37},
        {"distances beyond float's exact integers", 6000, 3000, 4, 1000, 97},
    };
    RandomSource random;
    for (const Case& c : cases) {
        ProvList list;
        for (int i = 0; i < c.records; ++i) {
            Prov p;
            p.Position = cv::Point(random.next() * 7 % c.cols / c.step * c.step, random.next() * 5 % c.rows / c.step * c.step);
            // Every fifth record starts out urban, so the test also notices if marking clears a
            // mark that was already there.
            p.TerrainColour = i % 5 == 0 ? colour::Urban : colour::Plains;
            list.push_back(p);
            // The copy sits directly after its original and is equally far from every pixel. As
            // the earlier record wins ties, the copy must keep its Plains terrain.
            if (i % 10 == 3)
                list.push_back(p);
        }
        cv::Mat terrain(c.rows, c.cols, CV_8UC3, cv::Scalar(0, 0, 0));
        for (int i = 0; i < c.rows * c.cols; i += c.urbanEvery)
            terrain.at<cv::Vec3b>(i / c.cols, i % c.cols) = colour::Urban;

        // Copied before MarkUrbanNearest runs, so both results start from the same records. The
        // reference then handles one urban pixel at a time. Marking changes terrain but not
        // positions, so marking during the scan does not move later pixels to another record.
        ProvList expected = list;
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.cols; ++x) {
                if (terrain.at<cv::Vec3b>(y, x) != colour::Urban)
                    continue;
                expected[test::ReferenceNearestProvince(expected, x, y)].TerrainColour = colour::Urban;
            }
        MarkUrbanNearest(list, terrain);
        for (std::size_t i = 0; i < list.size(); ++i)
            ASSERT_EQ(list[i].TerrainColour, expected[i].TerrainColour) << c.what << ", record " << i;
    }

    // The far tie of single precision, from an urban pixel at (0, 0).
    ProvList far(2);
    far[0].Position = cv::Point(3015, 2924);
    far[1].Position = cv::Point(4200, 0);
    // Rows come first in the Mat constructor: 3000 rows by 5000 columns, just enough to hold both
    // positions.
    cv::Mat corner(3000, 5000, CV_8UC3, cv::Scalar(0, 0, 0));
    corner.at<cv::Vec3b>(0, 0) = colour::Urban;
    MarkUrbanNearest(far, corner);
    EXPECT_EQ(far[0].TerrainColour, colour::Urban);
    EXPECT_NE(far[1].TerrainColour, colour::Urban);
}

TEST(GenerateProvinces, ThrowsWhenTheColourBandRunsOut)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    setUpWorld(ws, WorldOptions());
    // GenerateProvinces is called directly here, so the test prepares the masks that generateTypes
    // would otherwise set up. Open growth everywhere and an all-zero distance image leave nothing
    // but the colours to limit the run.
    ws.ExpandMask = cv::Mat(ws.LandMap.size(), CV_8UC1, cv::Scalar(255));
    ws.ProvinceMap = cv::Mat(ws.LandMap.size(), CV_8UC3, cv::Scalar(0, 0, 0));
    cv::Mat distance(ws.LandMap.size(), CV_8UC3, cv::Scalar(0, 0, 0));
    // Brightness 2 or 3: sixteen colours for far more sea provinces.
    EXPECT_EQ(ColourBandSize(1, 4), 16);
    EXPECT_THROW(GenerateProvinces(ws, ws.ProvinceMap, distance, colour::Sea, 1, 4, 5, 5, ws.SeaProvinces),
                 ColourBandExhausted);
    // The list keeps one record for each colour that could be drawn, and the draw that fails adds
    // none.
    EXPECT_EQ(ws.SeaProvinces.size(), 16u);
}

class GenerateProvincesPressed : public ::testing::Test {
protected:
    // The interface is declared before the Workspace that is built on it. Members are constructed
    // in this order and destroyed in reverse, so ui outlives ws.
    test::FakeUserInterface ui;
    Workspace ws{ui};
};

TEST_F(GenerateProvincesPressed, FinishesWithoutBlackPixelsOrCrossings)
{
    setUpWorld(ws, WorldOptions());
    GenerateProvinces_Pressed(ws);
    ASSERT_TRUE(ws.ProvinceMapValid);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(cv::countNonZero(MaskFromColour(ws.ProvinceMap, {cv::Vec3b(0, 0, 0)})), 0);
    // FixXCrossings alters the image it is given, so it runs on a copy. A result of 0 means the
    // finished map had no crossing left to fix.
    cv::Mat copy = ws.ProvinceMap.clone();
    RandomSource other;
    EXPECT_EQ(FixXCrossings(copy, other), 0);
    // The bar moves forward through every stage, each with its line.
    ASSERT_GE(ui.progress.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(ui.progress.begin(), ui.progress.begin() + 3),
              (std::vector<std::string>{"set 0 0", "show 0", "set 0 10"}));
    EXPECT_EQ(ui.progress.back(), "hide 0");
    int last = 0;
    // Skips the opening "set 0 0" and "show 0" and the closing "hide 0". Each entry in between
    // must be of the form "set 0 n", whose number starts at character 6. Any other entry makes
    // stoi throw and fails the test.
    for (std::size_t i = 2; i + 1 < ui.progress.size(); ++i) {
        const int value = std::stoi(ui.progress[i].substr(6));
        EXPECT_GE(value, last) << ui.progress[i];
        last = value;
    }
    EXPECT_EQ(last, 100);
    for (const char* stage : {"set 0 40", "set 0 60", "set 0 95"})
        EXPECT_NE(std::find(ui.progress.begin(), ui.progress.end(), stage), ui.progress.end()) << stage;
    EXPECT_GE(ui.statuses.size(), 4u);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().display, Display::ProvinceMap);
    EXPECT_TRUE(ui.shown.back().valid);
    // Coast flags: some land and sea provinces touch, no lake is flagged.
    EXPECT_TRUE(std::any_of(ws.LandProvinces.begin(), ws.LandProvinces.end(), [](const Prov& p) { return p.Coastal; }));
    EXPECT_TRUE(std::any_of(ws.SeaProvinces.begin(), ws.SeaProvinces.end(), [](const Prov& p) { return p.Coastal; }));
    for (const Prov& p : ws.LakeProvinces)
        EXPECT_FALSE(p.Coastal);
}

// A land map without a lake pixel is valid input: the run must complete with an empty lake list
// instead of stopping at the type that has nothing to place.
TEST_F(GenerateProvincesPressed, WithoutLakesLeavesLakeListEmpty)
{
    WorldOptions o;
    o.lakes = false;
    setUpWorld(ws, o);
    GenerateProvinces_Pressed(ws);
    ASSERT_TRUE(ws.ProvinceMapValid);
    EXPECT_TRUE(ws.LakeProvinces.empty());
    EXPECT_FALSE(ws.SeaProvinces.empty());
}

TEST(ProvinceExpand, NoProvinceCrossesABoundaryLine)
{
    // Open land with a vertical line at x = 20 and a horizontal one at y = 12
    // (left half only); seeds on every side, one of them on the line.
    const int cols = 40, rows = 24;
    cv::Mat src(rows, cols, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(255));
    cv::Mat expand(rows, cols, CV_8UC1, cv::Scalar(255));
    // Here too the lines have two different values, 9 and 0, both distinct from the open 255.
    expand.col(20).setTo(cv::Scalar(9));
    expand(cv::Rect(0, 12, 20, 1)).setTo(cv::Scalar(0));
    ProvList list;
    const cv::Point seeds[] = {{3, 3}, {15, 8}, {5, 18}, {14, 20}, {30, 4}, {25, 19}, {36, 12}, {20, 5}};
    for (int i = 0; i < 8; ++i) {
        Prov p;
        p.Position = seeds[i];
        p.Colour = cv::Vec3b(static_cast<uchar>(10 + i), 100, 100);
        // Each seed exists twice, as a painted pixel in src and as a record in the list, and the
        // shared colour is what ties them together. The first channel, 10 to 17, keeps the eight
        // colours distinct.
        src.at<cv::Vec3b>(seeds[i]) = p.Colour;
        list.push_back(p);
    }
    RandomSource random;
    ProvinceExpand(src, mask, list, true, expand, random);
    EXPECT_EQ(list[7].Size, 0); // the seed on the line grows no further

    // Region of a pixel: 0 upper left, 1 lower left, 2 right; line pixels
    // belong to the side they were reached from (left or above).
    auto region = [](int x, int y) { return x > 20 ? 2 : (y > 12 ? 1 : 0); };
    std::map<int, int> home;
    for (int i = 0; i < 7; ++i)
        home[key(list[i].Colour)] = region(seeds[i].x, seeds[i].y);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b c = src.at<cv::Vec3b>(y, x);
            // Pixels that growth did not reach stay black and are skipped. The test proves that no
            // line was crossed, not that the area was filled.
            if (c == cv::Vec3b(0, 0, 0) || c == list[7].Colour)
                continue;
            // at throws for a colour that belongs to none of the seven growing seeds, so a stray
            // colour fails the test as well.
            const int r = home.at(key(c));
            // Column 20 is tested before row 12 and follows its own rule: a line pixel may be
            // taken by the province that reaches it from the left or from above, but it must not
            // be passed through from the other side.
            if (x == 20)
                EXPECT_NE(r, 2) << "line pixel taken from the right at " << y;
            else if (y == 12 && x < 20)
                EXPECT_NE(r, 1) << "line pixel taken from below at " << x;
            else
                EXPECT_EQ(r, region(x, y)) << x << "," << y;
        }
}

TEST_F(GenerateProvincesPressed, MissingOrMismatchedInputsChangeNothing)
{
    struct Case {
        const char* name;
        void (*spoil)(Workspace&);
        const char* title;
    };
    // Each entry spoils one input of an otherwise complete world, so the message title identifies
    // the check that fired. A boundary map is optional, hence that case must set BoundaryValid for
    // its wrong size to count.
    const Case cases[] = {
        {"no land map", [](Workspace& w) { w.LandMapValid = false; }, "Land Map Error"},
        {"no size map", [](Workspace& w) { w.ProvSizeValid = false; }, "Province Size Map Error"},
        {"no terrain input", [](Workspace& w) { w.TerrainInputValid = false; }, "Terrain Map Error"},
        {"size map of another size", [](Workspace& w) { w.ProvSizeMap = cv::Mat(64, 64, CV_8UC3, cv::Scalar(0)); },
         "Province Size Map Error"},
        {"terrain input of another size",
         [](Workspace& w) { w.TerrainInput = cv::Mat(32, 128, CV_8UC3, cv::Scalar(0)); }, "Terrain Map Error"},
        {"boundary of another size",
         [](Workspace& w) {
             w.BoundaryMap = cv::Mat(64, 64, CV_8UC1, cv::Scalar(255));
             w.BoundaryValid = true;
         },
         "Boundary Map Error"},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface fake;
        Workspace w(fake);
        setUpWorld(w, WorldOptions());
        // Stands for the result of an earlier run. A refused run must leave both the valid flag
        // and the record in place.
        w.ProvinceMapValid = true;
        w.LandProvinces.push_back(Prov());
        c.spoil(w);
        GenerateProvinces_Pressed(w);
        ASSERT_EQ(fake.messages.size(), 1u) << c.name;
        EXPECT_EQ(fake.messages[0].title, c.title) << c.name;
        EXPECT_TRUE(w.ProvinceMapValid) << c.name;
        EXPECT_EQ(w.LandProvinces.size(), 1u) << c.name;
        ASSERT_EQ(fake.shown.size(), 1u) << c.name;
        EXPECT_EQ(fake.shown[0].display, Display::ProvinceMap) << c.name;
        // An untouched progress bar shows that the inputs are checked before any work starts.
        EXPECT_TRUE(fake.progress.empty()) << c.name;
    }
}

TEST_F(GenerateProvincesPressed, RiverOptionIgnoredForRiverlessOrMismatchedMaps)
{
    // Baseline run without a river map. Every new Workspace starts the same random sequence, so a
    // run that ignores its river map must give this very image.
    test::FakeUserInterface plainUi;
    Workspace plain(plainUi);
    setUpWorld(plain, WorldOptions());
    GenerateProvinces_Pressed(plain);

    struct Case {
        const char* name;
        cv::Mat river;
        bool valid;
    };
    cv::Mat greyWhite(64, 128, CV_8UC3, cv::Scalar(255, 255, 255));
    // Correct size and marked valid, but without a single river pixel. The next two maps are river
    // all over, one with the wrong size and one without its valid flag.
    greyWhite(cv::Rect(0, 0, 50, 64)).setTo(cv::Scalar(122, 122, 122));
    cv::Mat smaller(32, 64, CV_8UC3, cv::Scalar(255, 0, 0));
    cv::Mat invalid(64, 128, CV_8UC3, cv::Scalar(255, 0, 0));
    const Case cases[] = {{"grey and white only", greyWhite, true},
                          {"another size", smaller, true},
                          {"not valid", invalid, false}};
    for (const Case& c : cases) {
        test::FakeUserInterface fake;
        Workspace w(fake);
        setUpWorld(w, WorldOptions());
        w.RiverMap = c.river;
        w.RiverMapValid = c.valid;
        w.form.setEnabled("ProvRiverCross", true);
        w.form.setChecked("ProvRiverCross", true);
        GenerateProvinces_Pressed(w);
        ASSERT_TRUE(w.ProvinceMapValid) << c.name;
        EXPECT_TRUE(sameImage(w.ProvinceMap, plain.ProvinceMap)) << c.name;
        EXPECT_EQ(w.LandProvinces.size(), plain.LandProvinces.size()) << c.name;
    }
}

TEST(ProvinceGenerator, MatchesTheStraightforwardGenerator)
{
    struct Case {
        const char* name;
        WorldOptions options;
    };
    std::vector<Case> cases;
    cases.push_back({"defaults", WorldOptions()});
    WorldOptions small;
    small.sizes[0] = 5, small.sizes[1] = 9, small.sizes[2] = 5, small.sizes[3] = 11, small.sizes[4] = 5,
    small.sizes[5] = 7;
    cases.push_back({"small sizes", small});
    WorldOptions bounded = small;
    bounded.boundary = true;
    cases.push_back({"boundary", bounded});
    WorldOptions rivers;
    rivers.river = true;
    rivers.boundary = true;
    cases.push_back({"rivers and boundary", rivers});
    WorldOptions wide;
    wide.cols = 192;
    wide.rows = 128;
    wide.lakes = false;
    wide.sizes[1] = 60;
    cases.push_back({"larger map without lakes", wide});
    // The minimum above the maximum is passed on as entered, and the generator must treat it as
    // the reference does.
    WorldOptions inverted;
    inverted.sizes[0] = 40;
    inverted.sizes[1] = 12;
    cases.push_back({"minimum above maximum", inverted});
    WorldOptions towns = small;
    towns.cols = 320;
    towns.rows = 192;
    // On 320 by 192 pixels every seventh gives 8778 urban marks, many of which compete for the
    // same provinces.
    towns.urbanEvery = 7;
    cases.push_back({"many urban pixels", towns});
    WorldOptions seam;
    // The band makes land reach both the first and the last column, so any special treatment of
    // the left and right edges has to match the reference.
    seam.seamBand = true;
    seam.sizes[0] = 5;
    seam.sizes[1] = 6;
    cases.push_back({"land across the seam", seam});

    for (const Case& c : cases) {
        // Two separate workspaces get identical inputs, so neither run can influence the maps or
        // the random state of the other.
        test::FakeUserInterface uiA, uiB;
        Workspace a(uiA), b(uiB);
        setUpWorld(a, c.options);
        setUpWorld(b, c.options);
        a.form.setChecked("CheckBoxFitGame", false); // the generator as it stands, without the game's limits
        GenerateProvinces_Pressed(a);
        test::ReferenceGenerateAll(b);
        ASSERT_TRUE(a.ProvinceMapValid) << c.name;
        EXPECT_TRUE(sameImage(a.ProvinceMap, b.ProvinceMap)) << c.name;
        expectSameLists(a.LandProvinces, b.LandProvinces, c.name);
        expectSameLists(a.SeaProvinces, b.SeaProvinces, c.name);
        expectSameLists(a.LakeProvinces, b.LakeProvinces, c.name);
        // Equal outputs could still hide an extra or a missing draw at the end of a run. Comparing
        // the next value from each workspace reveals it.
        EXPECT_EQ(a.Draw(), b.Draw()) << c.name << ": the random sequence drifted";
    }
}

TEST(ProvinceGenerator, SameInputsGiveIdenticalFiles)
{
    std::string bitmaps[2], tables[2];
    for (int run = 0; run < 2; ++run) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        WorldOptions o;
        o.boundary = true;
        setUpWorld(ws, o);
        GenerateProvinces_Pressed(ws);
        ASSERT_TRUE(ws.ProvinceMapValid);
        const std::string bmp = tempPath("same" + std::to_string(run) + ".bmp");
        const std::string csv = tempPath("same" + std::to_string(run) + ".csv");
        // The fake dialogs hand these out in order, and saving asks for the bitmap first and the
        // definitions second. The run number in the names keeps the second save from overwriting
        // the first.
        ui.paths = {bmp, csv};
        ProvinceSave_Pressed(ws);
        EXPECT_TRUE(ui.messages.empty());
        bitmaps[run] = test::ReadFile(bmp);
        tables[run] = test::ReadFile(csv);
    }
    // Without this check, two failed reads would compare as equal empty strings and the test would
    // pass for nothing.
    EXPECT_FALSE(bitmaps[0].empty());
    EXPECT_EQ(bitmaps[0], bitmaps[1]);
    EXPECT_EQ(tables[0], tables[1]);
}

TEST(CoastDetect, FlagsLandAndSeaThatTouchDirectly)
{
    // Province colours: L1, L2 land; S1, S2 sea; K lake. Land map follows.
    const cv::Vec3b L1(200, 200, 200), L2(201, 200, 200), S1(10, 10, 10), S2(11, 10, 10), K(40, 40, 40);
    struct Case {
        const char* name;
        std::vector<std::vector<cv::Vec3b>> provinces;
        bool l1, l2, s1, s2;
    };
    // The flags follow shared edges between land and sea. In the first case L1 touches sea on both
    // sides, yet S1 alone is flagged, so one contact per land pixel is used and the left one comes
    // first. Provinces absent from a case's map must stay unflagged.
    const Case cases[] = {
        {"sea on both sides: the left one is flagged", {{S1, L1, S2}}, true, false, true, false},
        {"sea above only", {{S2, K}, {L2, K}}, false, true, false, true},
        {"land touching only a lake", {{L1, K, L2}}, false, false, false, false},
        {"diagonal contact only", {{L1, K}, {K, S1}}, false, false, false, false},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        const int rows = static_cast<int>(c.provinces.size());
        const int cols = static_cast<int>(c.provinces[0].size());
        ws.ProvinceMap = cv::Mat(rows, cols, CV_8UC3);
        ws.LandMap = cv::Mat(rows, cols, CV_8UC3);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) {
                const cv::Vec3b p = c.provinces[y][x];
                ws.ProvinceMap.at<cv::Vec3b>(y, x) = p;
                ws.LandMap.at<cv::Vec3b>(y, x) = (p == L1 || p == L2) ? colour::Land
                                                 : (p == K)           ? colour::Lake
                                                                      : colour::Sea;
            }
        Prov l1, l2, s1, s2, k;
        // Colour is the one field filled in, so it is what links a record to its pixels in the
        // province map.
        l1.Colour = L1, l2.Colour = L2, s1.Colour = S1, s2.Colour = S2, k.Colour = K;
        ws.LandProvinces = {l1, l2};
        ws.SeaProvinces = {s1, s2};
        ws.LakeProvinces = {k};
        CoastDetect(ws);
        EXPECT_EQ(ws.LandProvinces[0].Coastal, c.l1) << c.name;
        EXPECT_EQ(ws.LandProvinces[1].Coastal, c.l2) << c.name;
        EXPECT_EQ(ws.SeaProvinces[0].Coastal, c.s1) << c.name;
        EXPECT_EQ(ws.SeaProvinces[1].Coastal, c.s2) << c.name;
        EXPECT_FALSE(ws.LakeProvinces[0].Coastal) << c.name;
    }
}

// A hand-made pair: land A (forest), sea B, lake C, and D listed as sea with
// plains terrain, which the rebuilt land map shows as land. One black pixel.
class LoadProvinces : public ::testing::Test {
protected:
    // Channels are stored blue, green, red as OpenCV does, while the definitions list red, green,
    // blue. A is therefore written as 100;200;10 and D as 70;7;7.
    const cv::Vec3b A{10, 200, 100}, B{5, 30, 20}, C{40, 30, 50}, D{7, 7, 70};
    test::FakeUserInterface ui;
    Workspace ws{ui};
    std::string bmp = tempPath("pair.bmp");
    std::string csv = tempPath("pair.csv");

    // Rewrites both files before each test, so a test may overwrite them without affecting the
    // next one. BMP is lossless, which matters because provinces are recognised by their exact
    // colour.
    void SetUp() override
    {
        const cv::Vec3b O(0, 0, 0);
        const std::vector<std::vector<cv::Vec3b>> rows = {
            {A, A, B, B, B, B, C, C}, {A, A, B, B, B, B, C, C}, {A, O, B, B, D, D, D, D}, {A, A, B, B, D, D, D, D}};
        cv::Mat map(4, 8, CV_8UC3);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                map.at<cv::Vec3b>(y, x) = rows[y][x];
        cv::imwrite(bmp, map);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test loads it.
        std::ofstream(csv) << "0;0;0;0;land;false;unknown;0\n"
                              "1;100;200;10;land;true;forest;1\n"
                              "2;20;30;5;sea;true;ocean;0\n"
                              "3;50;30;40;lake;false;lakes;0\n"
                              "4;70;7;7;sea;false;plains;0\n";
    }
};

// Type and terrain are rebuilt pixel by pixel from the definitions. Terrain has the last word for
// D, which stays in the sea list although its pixels become land. The black pixel has no province
// and stays black in both rebuilt maps.
TEST_F(LoadProvinces, PairRebuildsLandAndTerrainInputMaps)
{
    LoadProvinces_Pressed(ws, csv, bmp);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(ws.ProvinceMapValid);
    EXPECT_TRUE(ws.LandMapValid);
    EXPECT_TRUE(ws.TerrainInputValid);
    const cv::Vec3b O(0, 0, 0);
    const cv::Vec3b land[4][8] = {
        {colour::Land, colour::Land, colour::Sea, colour::Sea, colour::Sea, colour::Sea, colour::Lake, colour::Lake},
        {colour::Land, colour::Land, colour::Sea, colour::Sea, colour::Sea, colour::Sea, colour::Lake, colour::Lake},
        {colour::Land, O, colour::Sea, colour::Sea, colour::Land, colour::Land, colour::Land, colour::Land},
        {colour::Land, colour::Land, colour::Sea, colour::Sea, colour::Land, colour::Land, colour::Land, colour::Land}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(y, x), land[y][x]) << x << "," << y;
            const cv::Vec3b p = ws.ProvinceMap.at<cv::Vec3b>(y, x);
            const cv::Vec3b t = p == A ? colour::Forest : p == B ? colour::Ocean : p == C ? colour::Lakes
                                : p == D ? colour::Plains : O;
            EXPECT_EQ(ws.TerrainInput.at<cv::Vec3b>(y, x), t) << x << "," << y;
        }
    // A loaded record's position is its first pixel in row order, so D, which fills columns 4 to 7
    // from row 2 on, gets (4, 2).
    EXPECT_EQ(ws.LandProvinces[0].Position, cv::Point(0, 0));
    EXPECT_EQ(ws.SeaProvinces[0].Position, cv::Point(2, 0));
    EXPECT_EQ(ws.LakeProvinces[0].Position, cv::Point(6, 0));
    EXPECT_EQ(ws.SeaProvinces[1].Position, cv::Point(4, 2));
    EXPECT_TRUE(ws.LandProvinces[0].Coastal);
    EXPECT_EQ(ws.GlobalPath, fs::path(csv).parent_path().string() + "/");

    // Five displays are refreshed in a fixed order. The size and boundary maps cannot be derived
    // from the pair of files, so they are shown as not valid.
    ASSERT_EQ(ui.shown.size(), 5u);
    EXPECT_EQ(ui.shown[0].display, Display::TerrainInput);
    EXPECT_TRUE(ui.shown[0].valid);
    EXPECT_EQ(ui.shown[1].display, Display::LandInput);
    EXPECT_TRUE(ui.shown[1].valid);
    EXPECT_EQ(ui.shown[2].display, Display::ProvSizeInput);
    EXPECT_FALSE(ui.shown[2].valid);
    EXPECT_EQ(ui.shown[3].display, Display::BoundaryInput);
    EXPECT_FALSE(ui.shown[3].valid);
    EXPECT_EQ(ui.shown[4].display, Display::ProvinceMap);
    EXPECT_TRUE(ui.shown[4].valid);
}

TEST_F(LoadProvinces, RepeatedColourUsesTheFirstRecordInLandSeaLakeOrder)
{
    std::ofstream(csv) << "0;0;0;0;land;false;unknown;0\n"
                          "1;100;200;10;land;true;forest;1\n"
                          "2;20;30;5;sea;true;ocean;0\n"
                          "3;50;30;40;lake;false;lakes;0\n"
                          "4;70;7;7;lake;false;lakes;0\n"
                          "5;70;7;7;sea;false;plains;0\n"
                          "6;100;200;10;sea;false;ocean;0\n";
    LoadProvinces_Pressed(ws, csv, bmp);
    ASSERT_TRUE(ws.ProvinceMapValid);
    // D is taken from the sea list (before lakes) and A from the land list.
    EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(2, 5), colour::Land);
    EXPECT_EQ(ws.TerrainInput.at<cv::Vec3b>(2, 5), colour::Plains);
    EXPECT_EQ(ws.LandMap.at<cv::Vec3b>(0, 0), colour::Land);
    EXPECT_EQ(ws.SeaProvinces[1].Position, cv::Point(4, 2));
    // Records that lose out are kept in their lists but match no pixel, so their position stays at
    // (0, 0).
    EXPECT_EQ(ws.LakeProvinces[1].Position, cv::Point(0, 0));
    EXPECT_EQ(ws.SeaProvinces[2].Position, cv::Point(0, 0));
}

TEST_F(LoadProvinces, ColourWithoutDefinitionIsReportedOnce)
{
    cv::Mat map = cv::imread(bmp);
    // at takes the row first, so this is x = 3, y = 0, and the message gives x first. The second
    // unknown colour comes later in row order and must not raise another message.
    map.at<cv::Vec3b>(0, 3) = cv::Vec3b(1, 2, 3);
    map.at<cv::Vec3b>(3, 0) = cv::Vec3b(3, 2, 1);
    cv::imwrite(bmp, map);
    // Set beforehand so that the checks below show the flags being cleared, not merely left unset.
    ws.LandMapValid = true;
    ws.TerrainInputValid = true;
    LoadProvinces_Pressed(ws, csv, bmp);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Definition Error");
    EXPECT_EQ(ui.messages[0].text, "Pixel at (3,0) has no definition");
    EXPECT_FALSE(ws.ProvinceMapValid);
    EXPECT_FALSE(ws.LandMapValid);
    EXPECT_FALSE(ws.TerrainInputValid);
    // A failed load replaces the rebuilt map with a small plain grey placeholder instead of
    // leaving a half-filled one behind.
    EXPECT_EQ(ws.TerrainInput.size(), cv::Size(10, 10));
    EXPECT_EQ(ws.TerrainInput.at<cv::Vec3b>(5, 5), cv::Vec3b(240, 240, 240));
    EXPECT_FALSE(ui.shown.back().valid);
}

TEST_F(LoadProvinces, DialogsAndFaults)
{
    // Only the bitmap dropped: the definitions are asked for; cancelling changes nothing.
    ws.ProvinceMapValid = true;
    ws.LandProvinces.push_back(Prov());
    // ui.paths has no entry yet, so the fake dialog acts as if the user cancelled. The earlier
    // map, its records and the remembered folder must all survive.
    LoadProvinces_Pressed(ws, "", bmp);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, "Open Definitions");
    EXPECT_EQ(ui.dialogs[0].filter, "CSV (*.csv)");
    EXPECT_TRUE(ws.ProvinceMapValid);
    EXPECT_EQ(ws.LandProvinces.size(), 1u);
    EXPECT_EQ(ws.GlobalPath, "C://");

    // Only the definitions dropped: the bitmap is asked for first.
    ui.paths = {bmp};
    LoadProvinces_Pressed(ws, csv);
    EXPECT_EQ(ui.dialogs.back().caption, "Open Provinces");
    EXPECT_EQ(ui.dialogs.back().filter, "24-bit Bitmap (*.bmp)");
    EXPECT_TRUE(ws.ProvinceMapValid);

    // Not an image: the file is there, so the message says so.
    LoadProvinces_Pressed(ws, csv, csv);
    EXPECT_EQ(ui.messages.back().title, "Loading Error");
    EXPECT_EQ(ui.messages.back().text,
              "No bitmap file could be found at:\n" + csv +
                  "\nIts contents are not an image this program reads (PNG, BMP, JPEG or TIFF).");
    EXPECT_FALSE(ws.ProvinceMapValid);
    EXPECT_TRUE(ws.LandProvinces.empty());

    // Definitions that cannot be read at all, rather than a pixel without one.
    const std::string folder = tempPath("folder.csv");
    fs::create_directories(folder);
    // A folder can open as a stream on some platforms and fail only when read, so it is tested
    // next to a path that does not exist. No test may create missing.csv, because the temporary
    // folder persists between runs.
    for (const std::string& unreadable : {tempPath("missing.csv"), folder}) {
        LoadProvinces_Pressed(ws, unreadable, bmp);
        EXPECT_EQ(ui.messages.back().title, "Definition Error");
        EXPECT_EQ(ui.messages.back().text, "Definitions file could not be read:\n" + unreadable);
        EXPECT_FALSE(ws.ProvinceMapValid);
    }

    // A faulty third line.
    std::ofstream(csv) << "0;0;0;0;land;false;unknown;0\n1;100;200;10;land;true;forest;1\n2;1;2;3;Sea;false;ocean;0\n";
    LoadProvinces_Pressed(ws, csv, bmp);
    EXPECT_EQ(ui.messages.back().title, "Definition Error");
    EXPECT_EQ(ui.messages.back().text, "Error in definition file on line: 3");
    EXPECT_FALSE(ws.ProvinceMapValid);
}

TEST(ProvinceSave, DialogsWritesAndFailures)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // Without a valid map the save stops at the message, before any dialog opens.
    ProvinceSave_Pressed(ws);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Province Map Error");
    EXPECT_EQ(ui.messages[0].text, "Province map required. Go to the Province Map tab and load/generate a valid file.");
    EXPECT_TRUE(ui.dialogs.empty());

    ws.ProvinceMap = cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    ws.ProvinceMapValid = true;
    Prov p;
    p.Colour = cv::Vec3b(1, 2, 3);
    ws.SeaProvinces.push_back(p);

    // Bitmap chosen, definitions cancelled: nothing written.
    const std::string bmp = tempPath("save.bmp");
    const std::string csv = tempPath("save.csv");
    // Removes what an earlier run may have left, as the checks for absent files below would
    // otherwise fail.
    fs::remove(bmp);
    fs::remove(csv);
    // One path for two dialogs: the second counts as cancelled. Both names must be known before
    // either file is written, so a cancelled save leaves no bitmap without its definitions.
    ui.paths = {bmp};
    ProvinceSave_Pressed(ws);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].caption, "Save Provinces");
    EXPECT_EQ(ui.dialogs[0].filter, "24-bit Bitmap (*.bmp)");
    EXPECT_EQ(ui.dialogs[1].caption, "Save Definitions");
    EXPECT_EQ(ui.dialogs[1].filter, "CSV (*.csv)");
    EXPECT_FALSE(fs::exists(bmp));
    EXPECT_EQ(ws.GlobalPath, "C://");

    ui.paths = {bmp, csv};
    ProvinceSave_Pressed(ws);
    EXPECT_TRUE(fs::exists(bmp));
    // The stored colour (1, 2, 3) comes out as 3;2;1, red first. The 0 record is written ahead of
    // the real provinces, which are numbered from 1.
    EXPECT_EQ(test::ReadFile(csv), "0;0;0;0;land;false;unknown;0\n1;3;2;1;sea;false;ocean;0\n");
    EXPECT_EQ(ws.GlobalPath, fs::path(csv).parent_path().string() + "/");
    EXPECT_EQ(ui.messages.size(), 1u);

    // Unwritable places are reported, one message per file.
    ui.paths = {tempPath("missing/p.bmp"), tempPath("missing/d.csv")};
    ProvinceSave_Pressed(ws);
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[1].title, "Save Error");
    EXPECT_EQ(ui.messages[2].title, "Save Error");
    EXPECT_NE(ui.messages[2].text.find("d.csv"), std::string::npos);
}

} // namespace
} // namespace vm
