/*
 * Draws an artificial world in memory and loads it, or the sample images, into a Workspace. Draw
 * cuts fractal noise at a threshold into a one-byte class map of sea, land and lake, cleans and
 * counts its areas, then derives the coloured land map, the country borders and the terrain from
 * it. One Draws object feeds these steps in turn, so an added or moved draw changes what comes
 * after it. RealisticWorld keeps one result per size, and LoadBenchWorld hands out copies of it.
 */
#include "support/RealisticWorld.h"

#include "core/Random.h"
#include "core/Reference.h"
#include "imaging/Palettes.h"
#include "inputs/Inputs.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vm::test {

namespace {

enum : uchar { Sea = 0, Land = 1, Lake = 2 };

class Draws {
public:
    // Joins two draws, one weighted by 32768, so that n can exceed the range of a single draw;
    // with draws below 32768 the sum stays under 2^30 and fits an int. An n of 0 or less gives 0
    // and uses up no draw.
    int below(int n) { return n > 0 ? (rng_.next() * 32768 + rng_.next()) % n : 0; }

private:
    RandomSource rng_;
};

// Value noise summed over octaves: random values on coarse grids, bilinear
// in integers between them. steps: grid spacing per octave; weights: its share.
cv::Mat FractalNoise(Draws& draws, int cols, int rows, const std::vector<std::pair<int, int>>& octaves)
{
    cv::Mat sum(rows, cols, CV_32SC1, cv::Scalar(0));
    for (const auto& [step, weight] : octaves) {
        // Two points more than whole steps, because a pixel also reads the grid point after its
        // own: with cols 10 and step 4, x = 9 reads points 2 and 3 of 4.
        const int gx = cols / step + 2;
        const int gy = rows / step + 2;
        std::vector<int> grid(static_cast<std::size_t>(gx) * gy);
        for (int& v : grid)
            v = draws.below(256);
        for (int y = 0; y < rows; ++y) {
            const int cy = y / step;
            const int fy = y % step;
            int* out = sum.ptr<int>(y);
            const int* g0 = &grid[static_cast<std::size_t>(cy) * gx];
            const int* g1 = g0 + gx;
            for (int x = 0; x < cols; ++x) {
                const int cx = x / step;
                const int fx = x % step;
                const int top = g0[cx] * (step - fx) + g0[cx + 1] * fx;
                const int bottom = g1[cx] * (step - fx) + g1[cx + 1] * fx;
                // Both blends carry a factor of step, hence the division by its square. With step
                // 4, fx 1, fy 0 and corners 100 and 200, top is 500 and the value 500 * 4 / 16 =
                // 125. At step 900 the undivided sum reaches at most 206550000, which fits an int.
                out[x] += (top * (step - fy) + bottom * fy) / (step * step) * weight;
            }
        }
    }
    return sum;
}

// The value that share (in thousandths) of the pixels lie above.
int ValueAbove(const cv::Mat& noise, int share)
{
    double lo, hi;
    cv::minMaxLoc(noise, &lo, &hi);
    // One counter per value from 0 to the maximum, so the noise must not be negative.
    std::vector<long> count(static_cast<std::size_t>(hi) + 1, 0);
    for (int y = 0; y < noise.rows; ++y) {
        const int* p = noise.ptr<int>(y);
        for (int x = 0; x < noise.cols; ++x)
            ++count[static_cast<std::size_t>(p[x])];
    }
    const long wanted = static_cast<long>(noise.total()) * share / 1000;
    long above = 0;
    // Walks down from the highest value until the pixels at v or above reach the wanted number. Of
    // ten pixels with two 3s, five 2s and three 1s, a share of 300 wants 3 and returns 2.
    for (int v = static_cast<int>(hi); v > 0; --v) {
        above += count[static_cast<std::size_t>(v)];
        if (above >= wanted)
            return v;
    }
    return 0;
}

// Repaints every 4-connected area of at most 8 pixels with the class of a
// neighbour, until none is left.
void RemoveTinyAreas(cv::Mat& cls)
{
    // A tiny area may be painted into another tiny one whose class was already handled, which only
    // the next round can see. It stops when a round changes nothing, and after eight rounds at the
    // latest.
    for (int round = 0; round < 8; ++round) {
        bool changed = false;
        for (uchar c : {Land, Sea, Lake}) {
            const cv::Mat mask = cls == c;
            cv::Mat labels, stats, centroids;
            const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4, CV_32S);
            // Label 0 is the background, so areas start at 1. An area of 8 pixels is repainted,
            // one of 9 stays.
            for (int l = 1; l < n; ++l) {
                if (stats.at<int>(l, cv::CC_STAT_AREA) > 8)
                    continue;
                const int x0 = stats.at<int>(l, cv::CC_STAT_LEFT), y0 = stats.at<int>(l, cv::CC_STAT_TOP);
                const int w = stats.at<int>(l, cv::CC_STAT_WIDTH), h = stats.at<int>(l, cv::CC_STAT_HEIGHT);
                int into = -1;
                for (int y = y0; y < y0 + h && into < 0; ++y)
                    for (int x = x0; x < x0 + w && into < 0; ++x) {
                        if (labels.at<int>(y, x) != l)
                            continue;
                        const cv::Point next[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                        for (const cv::Point& p : next)
                            if (p.x >= 0 && p.y >= 0 && p.x < cls.cols && p.y < cls.rows && cls.at<uchar>(p) != c) {
                                into = cls.at<uchar>(p);
                                break;
                            }
                    }
                // Happens only if the area covers the whole map, since any other area borders on
                // another class.
                if (into < 0)
                    continue;
                for (int y = y0; y < y0 + h; ++y)
                    for (int x = x0; x < x0 + w; ++x)
                        if (labels.at<int>(y, x) == l)
                            cls.at<uchar>(y, x) = static_cast<uchar>(into);
                changed = true;
            }
        }
        if (!changed)
            return;
    }
}

// Number of 4-connected areas of class c, and of them those under 100 pixels
// and those of at least `big` pixels.
struct AreaCount {
    int all = 0, small = 0, big = 0;
};
AreaCount CountAreas(const cv::Mat& cls, uchar c, int big)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(cls == c, labels, stats, centroids, 4, CV_32S);
    AreaCount count;
    for (int l = 1; l < n; ++l) {
        const int area = stats.at<int>(l, cv::CC_STAT_AREA);
        ++count.all;
        count.small += area < 100;
        count.big += area >= big;
    }
    return count;
}

RealisticWorldMaps Draw(int cols, int rows)
{
    Draws draws;
    // Sizes and counts are stated for a width of 5632 and shrink with the width alone: scaled(10)
    // at 1408 columns is 2. The minimum of 1 matters for noise steps, because FractalNoise divides
    // by them.
    const auto scaled = [&](int n) { return std::max(1, static_cast<int>(1LL * n * cols / 5632)); };

    // Land: fractal noise over a threshold, big octaves for the continents,
    // small ones for ragged coasts and offshore islets.
    const cv::Mat height = FractalNoise(draws, cols, rows,
                                        {{scaled(900), 90}, {scaled(300), 45}, {scaled(100), 22},
                                         {scaled(32), 11}, {scaled(10), 6}, {4, 3}});
    const int coast = ValueAbove(height, 285);
    cv::Mat cls(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        const int* h = height.ptr<int>(y);
        uchar* c = cls.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x)
            c[x] = h[x] > coast ? Land : Sea;
    }
    // Archipelagos of small islands in the sea, lakes of all sizes on land.
    const int groups = scaled(160);
    for (int g = 0; g < groups; ++g) {
        const cv::Point centre(draws.below(cols), draws.below(rows));
        const int spread = 40 + draws.below(160);
        for (int i = 0; i < 22; ++i) {
            const cv::Point p(centre.x + draws.below(2 * spread + 1) - spread,
                              centre.y + draws.below(2 * spread + 1) - spread);
            if (p.x < 0 || p.y < 0 || p.x >= cols || p.y >= rows || cls.at<uchar>(p) != Sea)
                continue;
            // The inner draw picks a limit of 1 to 8 and the outer one a value below it, so radii
            // run from 2 to 9 and small ones are more frequent.
            cv::circle(cls, p, 2 + draws.below(draws.below(8) + 1), cv::Scalar(Land), cv::FILLED);
        }
    }
    const int lakes = scaled(6000);
    // Lakes gather in a mask of their own, so each centre is tested against land without lakes and
    // lakes may overlap. Parts that reach over the sea are cut off when the mask is applied.
    cv::Mat lakeMask(rows, cols, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < lakes; ++i) {
        const cv::Point p(draws.below(cols), draws.below(rows));
        if (cls.at<uchar>(p) != Land)
            continue;
        const int r = 2 + draws.below(draws.below(12) + 1);
        cv::ellipse(lakeMask, p, cv::Size(r + draws.below(r + 1), r), draws.below(180), 0, 360, cv::Scalar(255),
                    cv::FILLED);
    }
    cls.setTo(cv::Scalar(Lake), lakeMask & (cls == Land)); // lakes stay inland
    // Comes before the counts and the derived maps, so that they all describe the same final
    // classes.
    RemoveTinyAreas(cls);

    RealisticWorldMaps w;
    // Land areas of 200000 pixels or more count as continents, not islands; this limit does not
    // scale with the map.
    const AreaCount land = CountAreas(cls, Land, 200000);
    w.islands = land.all - land.big;
    w.smallIslands = land.small;
    const AreaCount lake = CountAreas(cls, Lake, 1 << 30);
    w.lakes = lake.all;
    w.smallLakes = lake.small;
    w.landShare = static_cast<double>(cv::countNonZero(cls != Sea)) / static_cast<double>(cls.total());

    w.land = cv::Mat(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        const uchar* c = cls.ptr<uchar>(y);
        cv::Vec3b* out = w.land.ptr<cv::Vec3b>(y);
        for (int x = 0; x < cols; ++x)
            out[x] = c[x] == Sea ? colour::Sea : c[x] == Lake ? colour::Lake : colour::Land;
    }

    // Countries: nearest seed of a jittered grid, the distance taken on
    // noise-warped coordinates so the borders wander.
    const int gx = 36, gy = 14;
    // Rounded up so that the cells cover the map: 5632 columns give cells of 157, and 36 * 157 =
    // 5652.
    const int cw = (cols + gx - 1) / gx, ch = (rows + gy - 1) / gy;
    std::vector<cv::Point> seeds(static_cast<std::size_t>(gx) * gy);
    for (int cy = 0; cy < gy; ++cy)
        for (int cx = 0; cx < gx; ++cx)
            seeds[static_cast<std::size_t>(cy) * gx + cx] =
                cv::Point(cx * cw + draws.below(cw), cy * ch + draws.below(ch));
    const cv::Mat warpX = FractalNoise(draws, cols, rows, {{scaled(200), 3}, {scaled(40), 2}, {8, 1}});
    const cv::Mat warpY = FractalNoise(draws, cols, rows, {{scaled(200), 3}, {scaled(40), 2}, {8, 1}});
    cv::Mat region(rows, cols, CV_32SC1);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // The weights add up to 6, so the noise lies in 0..1530 with 768 near the middle. The
            // shift is about a quarter of a cell either way: with cw 157, from -39 to 38 pixels.
            const int wx = x + (warpX.at<int>(y, x) - 768) * cw / 3072;
            const int wy = y + (warpY.at<int>(y, x) - 768) * ch / 3072;
            // Warped points can leave the map, hence the clamp. Only this cell and those around it
            // are searched, at most nine seeds instead of 504 per pixel.
            const int ox = std::clamp(wx / cw, 0, gx - 1), oy = std::clamp(wy / ch, 0, gy - 1);
            int best = 0;
            long long bestD = -1;
            for (int cy = std::max(0, oy - 1); cy <= std::min(gy - 1, oy + 1); ++cy)
                for (int cx = std::max(0, ox - 1); cx <= std::min(gx - 1, ox + 1); ++cx) {
                    const cv::Point s = seeds[static_cast<std::size_t>(cy) * gx + cx];
                    const long long d = 1LL * (s.x - wx) * (s.x - wx) + 1LL * (s.y - wy) * (s.y - wy);
                    if (bestD < 0 || d < bestD) {
                        best = cy * gx + cx;
                        bestD = d;
                    }
                }
            region.at<int>(y, x) = best;
        }
    }
    w.boundary = cv::Mat(rows, cols, CV_8UC3, cv::Scalar(255, 255, 255));
    std::vector<int> landPixels(seeds.size(), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (cls.at<uchar>(y, x) == Sea)
                continue;
            const int r = region.at<int>(y, x);
            ++landPixels[static_cast<std::size_t>(r)];
            // Looks only right and down, so just one side of a border is painted and the line
            // stays one pixel wide.
            const bool border = (x + 1 < cols && region.at<int>(y, x + 1) != r) ||
                                (y + 1 < rows && region.at<int>(y + 1, x) != r);
            if (border)
                w.boundary.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 0, 0);
        }
    w.regions = static_cast<int>(std::count_if(landPixels.begin(), landPixels.end(), [](int n) { return n >= 2000; }));

    // Terrain input: bands by latitude and a second noise, mountain chains
    // where it is high, marshes where it is low, cities as small spots.
    const cv::Mat relief = FractalNoise(draws, cols, rows, {{scaled(400), 8}, {scaled(120), 5}, {scaled(30), 3}, {6, 1}});
    // The shares are of the whole map, sea included: about 6 percent of the pixels lie above
    // mountain, 16 percent above hills and 5 percent below marsh.
    const int mountain = ValueAbove(relief, 60), hills = ValueAbove(relief, 160), marsh = ValueAbove(relief, 950);
    const cv::Mat climate = FractalNoise(draws, cols, rows, {{scaled(500), 6}, {scaled(80), 3}, {12, 1}});
    const int dry = ValueAbove(climate, 450), wet = ValueAbove(climate, 250), damp = ValueAbove(climate, 700);
    w.terrain = cv::Mat(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        const int lat = std::abs(2 * y - rows) * 1000 / rows; // 0 at the equator, 1000 at the poles
        for (int x = 0; x < cols; ++x) {
            const uchar c = cls.at<uchar>(y, x);
            const int r = relief.at<int>(y, x), m = climate.at<int>(y, x);
            cv::Vec3b t;
            // The first match wins, so relief outranks climate. On middling relief, lat 100 with m
            // above wet gives jungle, lat 300 with m above dry gives desert, and lat 800 gives
            // forest whatever m is.
            if (c == Sea)
                t = colour::Ocean;
            else if (c == Lake)
                t = colour::Lakes;
            else if (r > mountain)
                t = colour::Mountain;
            else if (r > hills)
                t = colour::Hills;
            else if (r < marsh)
                t = colour::Marsh;
            else if (lat < 200 && m > wet)
                t = colour::Jungle;
            else if (lat >= 200 && lat < 500 && m > dry)
                t = colour::Desert;
            else if (m < damp || lat > 700)
                t = colour::Forest;
            else
                t = colour::Plains;
            w.terrain.at<cv::Vec3b>(y, x) = t;
        }
    }
    const int cities = scaled(500);
    for (int i = 0; i < cities; ++i) {
        const cv::Point p(draws.below(cols), draws.below(rows));
        if (cls.at<uchar>(p) == Land)
            cv::circle(w.terrain, p, 1 + draws.below(5), cv::Scalar(colour::Urban), cv::FILLED);
    }
    return w;
}

} // namespace

const RealisticWorldMaps& RealisticWorld(int cols, int rows)
{
    // Each size is drawn on first request and then shared, so callers must copy a map before
    // changing it.
    static std::map<std::pair<int, int>, std::unique_ptr<RealisticWorldMaps>> drawn;
    auto& w = drawn[{cols, rows}];
    if (!w)
        w = std::make_unique<RealisticWorldMaps>(Draw(cols, rows));
    return *w;
}

const char* BenchWorldName(BenchWorld world)
{
    return world == BenchWorld::Sample ? "sample" : "realistic";
}

bool LoadBenchWorld(Workspace& ws, BenchWorld world)
{
    if (world == BenchWorld::Sample) {
        ws.LandMap = cv::imread(ReferencePath("Samples/land.png"), cv::IMREAD_COLOR);
        ws.TerrainInput = cv::imread(ReferencePath("Samples/terrain_input.png"), cv::IMREAD_COLOR);
        ws.BoundaryValid = false;
    } else {
        const RealisticWorldMaps& w = RealisticWorld();
        // Cloned so that work on the workspace cannot alter the kept world.
        ws.LandMap = w.land.clone();
        ws.TerrainInput = w.terrain.clone();
        ws.BoundaryMap = BoundaryGrey(w.boundary);
        ws.BoundaryValid = true;
    }
    ws.LandMapValid = !ws.LandMap.empty();
    // Land and terrain are read at the same coordinates later, so a terrain image of another size
    // counts as invalid. An unreadable image arrives here as an empty matrix.
    ws.TerrainInputValid = !ws.TerrainInput.empty() && ws.TerrainInput.size() == ws.LandMap.size();
    if (!ws.LandMapValid || !ws.TerrainInputValid)
        return false;
    ProvSizeMerc_Pressed(ws);
    return ws.ProvSizeValid;
}

} // namespace vm::test
