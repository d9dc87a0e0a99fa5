// Draws the sample world shipped in Reference/Samples: a 5632 x 2048 land map
// (continents with bays and peninsulas, island chains, lakes) and a matching
// terrain input map. Deterministic: it draws from the program's own random
// source, so the files can be made again byte for byte.
//
//   make_sample_world OUTDIR [width height]
#include "core/Random.h"
#include "imaging/Palettes.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

vm::RandomSource rng;

float uniform()
{
    return static_cast<float>(rng.next()) / 32767.0f;
}

// Fractal noise: random grids of growing resolution, scaled up smoothly and
// summed with halving weights. Result roughly in [-1, 1].
cv::Mat fractal(cv::Size size, int baseCells, int octaves, float persistence = 0.5f)
{
    cv::Mat sum = cv::Mat::zeros(size, CV_32F);
    float amplitude = 1.0f;
    float total = 0.0f;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        const int gw = std::max(2, cells * size.width / size.height);
        const int gh = std::max(2, cells);
        cv::Mat grid(gh, gw, CV_32F);
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x)
                grid.at<float>(y, x) = uniform() * 2.0f - 1.0f;
        cv::Mat up;
        cv::resize(grid, up, size, 0, 0, cv::INTER_CUBIC);
        sum += up * amplitude;
        total += amplitude;
        amplitude *= persistence;
        cells *= 2;
    }
    return sum / total;
}

// The threshold that leaves the wanted share of values above it.
float quantile(const cv::Mat& values, float shareAbove)
{
    cv::Mat flat = values.reshape(1, 1).clone();
    cv::Mat sorted;
    cv::sort(flat, sorted, cv::SORT_ASCENDING);
    const int index = static_cast<int>((1.0f - shareAbove) * static_cast<float>(sorted.cols - 1));
    return sorted.at<float>(0, index);
}

// Areas of one colour (4-connected) of at most maxSize pixels take the colour
// around them, so the sample passes the small-island check at any setting up
// to maxSize.
void removeSmallAreas(cv::Mat& land, int maxSize)
{
    const std::vector<cv::Vec3b> colours{vm::colour::Land, vm::colour::Sea, vm::colour::Lake};
    for (bool changed = true; changed;) {
        changed = false;
        for (const cv::Vec3b& c : colours) {
            cv::Mat mask;
            cv::inRange(land, cv::Scalar(c[0], c[1], c[2]), cv::Scalar(c[0], c[1], c[2]), mask);
            cv::Mat labels, stats, centroids;
            const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4, CV_32S);
            std::vector<char> small(n, 0);
            for (int i = 1; i < n; ++i)
                small[i] = stats.at<int>(i, cv::CC_STAT_AREA) <= maxSize;
            for (int y = 0; y < land.rows; ++y) {
                const int* l = labels.ptr<int>(y);
                for (int x = 0; x < land.cols; ++x) {
                    if (!small[l[x]])
                        continue;
                    // The first neighbour of another colour gives the new colour.
                    const cv::Point around[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                    for (const cv::Point& p : around) {
                        if (p.x < 0 || p.y < 0 || p.x >= land.cols || p.y >= land.rows)
                            continue;
                        if (land.at<cv::Vec3b>(p) != c) {
                            land.at<cv::Vec3b>(y, x) = land.at<cv::Vec3b>(p);
                            changed = true;
                            break;
                        }
                    }
                }
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sample_world OUTDIR [width height]\n");
        return 1;
    }
    const std::string out = argv[1];
    const int width = argc >= 4 ? std::atoi(argv[2]) : 5632;
    const int height = argc >= 4 ? std::atoi(argv[3]) : 2048;
    const cv::Size size(width, height);

    // Elevation: broad continents plus detail for ragged coasts, pushed down
    // towards the poles and the left/right edges so the world reads as a map.
    cv::Mat elevation = fractal(size, 3, 8, 0.55f);
    for (int y = 0; y < height; ++y) {
        const float lat = std::fabs((static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f);
        float* row = elevation.ptr<float>(y);
        for (int x = 0; x < width; ++x) {
            const float edge = std::min(x, width - 1 - x) / static_cast<float>(width) * 2.0f;
            row[x] -= 0.25f * std::pow(lat, 4.0f) + 0.12f * std::max(0.0f, 0.15f - edge) / 0.15f;
        }
    }
    const float sea = quantile(elevation, 0.31f);

    // Island chains: small-scale noise peaks in shallow water.
    cv::Mat islandNoise = fractal(size, 48, 4, 0.6f);
    const float islandLevel = quantile(islandNoise, 0.03f);

    // Lakes: pockets of a second noise field well inside the land.
    cv::Mat lakeNoise = fractal(size, 24, 4, 0.5f);
    const float lakeLevel = quantile(lakeNoise, 0.004f);

    cv::Mat land(size, CV_8UC3);
    cv::Mat isLand(size, CV_8U);
    for (int y = 0; y < height; ++y) {
        const float* e = elevation.ptr<float>(y);
        const float* i = islandNoise.ptr<float>(y);
        const float* l = lakeNoise.ptr<float>(y);
        cv::Vec3b* out3 = land.ptr<cv::Vec3b>(y);
        uchar* m = isLand.ptr<uchar>(y);
        for (int x = 0; x < width; ++x) {
            bool onLand = e[x] > sea;
            if (!onLand && e[x] > sea - 0.12f && i[x] > islandLevel)
                onLand = true;
            const bool lake = onLand && e[x] > sea + 0.04f && l[x] > lakeLevel;
            out3[x] = lake ? vm::colour::Lake : (onLand ? vm::colour::Land : vm::colour::Sea);
            m[x] = onLand && !lake ? 255 : 0;
        }
    }

    removeSmallAreas(land, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            isLand.at<uchar>(y, x) = land.at<cv::Vec3b>(y, x) == vm::colour::Land ? 255 : 0;

    // Terrain: mountains on ridges of a third field, hills around them,
    // deserts in the dry belts, jungle near the equator, forests where wet,
    // marsh in low wet ground, a scatter of cities.
    cv::Mat ridge = fractal(size, 5, 5, 0.45f);
    cv::Mat moisture = fractal(size, 6, 6, 0.5f);
    cv::Mat marshNoise = fractal(size, 40, 3, 0.5f);
    cv::Mat ridged = 1.0f - cv::abs(ridge);
    const float mountainLevel = quantile(ridged, 0.08f);
    const float hillLevel = quantile(ridged, 0.20f);
    cv::Mat terrain(size, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        const float lat = std::fabs((static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f);
        const cv::Vec3b* l3 = land.ptr<cv::Vec3b>(y);
        const float* r = ridged.ptr<float>(y);
        const float* mo = moisture.ptr<float>(y);
        const float* ma = marshNoise.ptr<float>(y);
        const float* e = elevation.ptr<float>(y);
        cv::Vec3b* t = terrain.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            if (l3[x] == vm::colour::Sea) {
                t[x] = vm::colour::Ocean;
                continue;
            }
            if (l3[x] == vm::colour::Lake) {
                t[x] = vm::colour::Lakes;
                continue;
            }
            const float dryBelt = std::exp(-std::pow((lat - 0.38f) / 0.12f, 2.0f));
            const float wet = mo[x] - 0.6f * dryBelt + 0.1f;
            if (r[x] > mountainLevel)
                t[x] = vm::colour::Mountain;
            else if (r[x] > hillLevel)
                t[x] = vm::colour::Hills;
            else if (wet < -0.38f)
                t[x] = vm::colour::Desert;
            else if (lat < 0.2f + 0.15f * ma[x] && wet > 0.05f)
                t[x] = vm::colour::Jungle;
            else if (e[x] < sea + 0.02f && ma[x] > 0.35f)
                t[x] = vm::colour::Marsh;
            else if (wet > 0.0f && lat < 0.85f)
                t[x] = vm::colour::Forest;
            else
                t[x] = vm::colour::Plains;
        }
    }
    // Cities: small squares on plains and hills.
    for (int n = 0; n < 400; ++n) {
        const int x = rng.next() % width;
        const int y = rng.next() % height;
        const cv::Vec3b c = terrain.at<cv::Vec3b>(y, x);
        if (c == vm::colour::Plains || c == vm::colour::Hills) {
            const int s = 2 + rng.next() % 4;
            for (int yy = y; yy < std::min(height, y + s); ++yy)
                for (int xx = x; xx < std::min(width, x + s); ++xx)
                    if (isLand.at<uchar>(yy, xx))
                        terrain.at<cv::Vec3b>(yy, xx) = vm::colour::Urban;
        }
    }

    const bool ok = cv::imwrite(out + "/land.png", land) && cv::imwrite(out + "/terrain_input.png", terrain);
    if (!ok) {
        std::fprintf(stderr, "cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
