/*
 * Reduces map pixels to coarser grids of cells, once to pick tree indices and once to place light
 * around urban land. Both paths share cellStarts and cellOf, which settle the one cell that a
 * pixel feeds. TreeMap tallies terrain per cell, and WriteTreeBmp puts the result behind a patched
 * template header. CityLights marks lit texels, spreads distances from them and turns these into
 * brightness, which ColourMapWithLights stores as alpha. Terrain that fails usable gives blank
 * results rather than an error.
 */
#include "gamefiles/Scenery.h"

#include "core/Reference.h"
#include "imaging/Palettes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace vm {

namespace {

// First map pixel of each of n cells stretched over side pixels, and one past the last.
std::vector<int> cellStarts(int side, int n)
{
    // n must be above zero, which both callers check first. Rounding down spreads the remainder:
    // 10 pixels over 3 cells give starts 0, 3, 6, 10, so widths differ by at most one.
    std::vector<int> start(n + 1);
    for (int i = 0; i <= n; ++i)
        start[i] = static_cast<int>(static_cast<long long>(i) * side / n);
    return start;
}

// The cell of each map pixel for those starts.
std::vector<int> cellOf(const std::vector<int>& start, int side)
{
    std::vector<int> of(side);
    int c = 0;
    for (int p = 0; p < side; ++p) {
        // A loop, not a single step, because some cells are empty when they outnumber the pixels:
        // 2 pixels over 4 cells have starts 0, 0, 1, 1, 2 and land in cells 1 and 3. The last
        // start equals side, which keeps c below the cell count.
        while (p >= start[c + 1])
            ++c;
        of[p] = c;
    }
    return of;
}

bool usable(const cv::Mat& m, const Workspace& ws)
{
    return !m.empty() && m.type() == CV_8UC3 && m.size() == ws.LandMap.size();
}

// 1 where a pixel lies within 2 pixels (in both directions) of water; the map
// wraps left to right.
cv::Mat nearWater(const Workspace& ws)
{
    const int cols = ws.LandMap.cols, rows = ws.LandMap.rows;
    cv::Mat rowNear(rows, cols, CV_8UC1);
    // Without a usable land map the terrain's ocean and lake colours decide what is water. The
    // terrain rows are fetched either way, so the caller must have passed the terrain through
    // usable.
    const bool land = usable(ws.LandMap, ws);
    // One row of water flags with two wrapped columns on each side.
    std::vector<uchar> water(static_cast<std::size_t>(cols) + 4);
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* l = land ? ws.LandMap.ptr<cv::Vec3b>(y) : nullptr;
        const cv::Vec3b* t = ws.TerrainInput.ptr<cv::Vec3b>(y);
        for (int x = 0; x < cols; ++x)
            water[x + 2] = l ? l[x] != colour::Land : (t[x] == colour::Ocean || t[x] == colour::Lakes);
        // With 100 columns, flags 0 and 1 repeat map columns 98 and 99, and flags 102 and 103
        // repeat columns 0 and 1. The buffer is reused, so this is redone for each row.
        for (int k = 0; k < 2; ++k) {
            water[k] = water[static_cast<std::size_t>(cols) + k];
            water[static_cast<std::size_t>(cols) + 2 + k] = water[2 + k];
        }
        uchar* o = rowNear.ptr<uchar>(y);
        const uchar* w = water.data();
        for (int x = 0; x < cols; ++x)
            o[x] = w[x] | w[x + 1] | w[x + 2] | w[x + 3] | w[x + 4];
    }
    // The second pass joins up to five row results, completing a 5 x 5 square around each pixel.
    // Rows beyond the top and bottom are cut off, not wrapped.
    cv::Mat near(rows, cols, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < rows; ++y) {
        uchar* o = near.ptr<uchar>(y);
        for (int dy = std::max(0, y - 2); dy <= std::min(rows - 1, y + 2); ++dy) {
            const uchar* r = rowNear.ptr<uchar>(dy);
            for (int x = 0; x < cols; ++x)
                o[x] |= r[x];
        }
    }
    return near;
}

// Lowest byte first whatever the machine's own byte order, as bitmap header fields need.
void put32(std::vector<char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

} // namespace

cv::Mat TreeMap(const Workspace& ws)
{
    const int cols = ws.LandMap.cols, rows = ws.LandMap.rows;
    const int tw = TreeMapSide(cols), th = TreeMapSide(rows);
    // 75/256 of a side below 4 pixels rounds to 0. WriteTreeBmp reports this empty result as a map
    // too small, whereas unusable terrain gives a full-size map of zeros.
    if (tw <= 0 || th <= 0)
        return cv::Mat();
    cv::Mat trees(th, tw, CV_8UC1, cv::Scalar(0));
    if (!usable(ws.TerrainInput, ws))
        return trees;
    const std::vector<int> xs = cellStarts(cols, tw), ys = cellStarts(rows, th);
    const std::vector<int> cx = cellOf(xs, cols);
    const cv::Mat near = nearWater(ws);
    std::vector<int> forest(tw), jungle(tw), blocked(tw);
    for (int ty = 0; ty < th; ++ty) {
        std::fill(forest.begin(), forest.end(), 0);
        std::fill(jungle.begin(), jungle.end(), 0);
        std::fill(blocked.begin(), blocked.end(), 0);
        for (int y = ys[ty]; y < ys[ty + 1]; ++y) {
            const cv::Vec3b* t = ws.TerrainInput.ptr<cv::Vec3b>(y);
            const uchar* n = near.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x) {
                const int c = cx[x];
                blocked[c] |= n[x];
                forest[c] += t[x] == colour::Forest;
                jungle[c] += t[x] == colour::Jungle;
            }
        }
        uchar* out = trees.ptr<uchar>(ty);
        const int height = ys[ty + 1] - ys[ty];
        for (int tx = 0; tx < tw; ++tx) {
            if (blocked[tx])
                continue;
            // Cells differ in size, so shares are taken of each cell's own area. In a 4 x 3 cell,
            // 6 forest pixels of 12 give dense, 3 sparse and 2 nothing.
            const int area = (xs[tx + 1] - xs[tx]) * height;
            // Only the larger kind counts, and a tie goes to forest. With 2 forest and 2 jungle
            // pixels of 12 the two are not added up, so the cell stays bare.
            const bool isForest = forest[tx] >= jungle[tx];
            const int covered = isForest ? forest[tx] : jungle[tx];
            if (covered * 2 >= area)
                out[tx] = isForest ? TreeDenseForest : TreeDenseJungle;
            else if (covered * 4 >= area && covered > 0)
                out[tx] = isForest ? TreeSparseForest : TreeSparseJungle;
        }
    }
    return trees;
}

BitmapProblem WriteTreeBmp(const Workspace& ws, const std::string& path)
{
    const cv::Mat trees = TreeMap(ws);
    if (trees.empty())
        return {"Tree Map Error", "The map is too small for a tree map. Nothing was written to:\n" + path};
    const std::string templatePath = ReferencePath(TreeTemplate.file);
    std::vector<char> header(TreeTemplate.headerLength);
    {
        std::ifstream in(templatePath, std::ios::binary);
        if (in)
            in.read(header.data(), static_cast<std::streamsize>(header.size()));
        if (!in || static_cast<std::size_t>(in.gcount()) != header.size())
            return {"Template Error", "The bitmap template is missing or damaged:\n" + templatePath +
                                          "\nNothing was written to:\n" + path};
    }
    // The game's colours for the tree indices it paints (blue, green, red).
    static const struct {
        int index;
        unsigned char b, g, r;
    } colours[] = {{2, 109, 139, 30}, {3, 78, 100, 18},  {5, 51, 156, 76},  {6, 24, 120, 47},
                   {11, 0, 255, 255}, {28, 255, 0, 150}, {29, 138, 0, 88}};
    for (const auto& c : colours) {
        // Palette entries take 4 bytes each after the 14-byte file header and the 40-byte info
        // header, so index 2 starts at byte 62. Index 29 reaches byte 172, so the template header
        // must be longer than that.
        header[54 + 4 * c.index] = static_cast<char>(c.b);
        header[55 + 4 * c.index] = static_cast<char>(c.g);
        header[56 + 4 * c.index] = static_cast<char>(c.r);
    }
    const std::size_t stride = (static_cast<std::size_t>(trees.cols) + 3) / 4 * 4;
    const std::size_t data = stride * static_cast<std::size_t>(trees.rows);
    // File size, width, height and image size sit at these offsets. A positive height means that
    // rows run from bottom to top, which the copy below follows.
    put32(header, 2, static_cast<std::uint32_t>(header.size() + data));
    put32(header, 18, static_cast<std::uint32_t>(trees.cols));
    put32(header, 22, static_cast<std::uint32_t>(trees.rows));
    put32(header, 34, static_cast<std::uint32_t>(data));
    std::vector<char> bytes(data, 0);
    for (int y = 0; y < trees.rows; ++y) {
        const uchar* row = trees.ptr<uchar>(trees.rows - 1 - y); // bottom row first
        std::copy(row, row + trees.cols, bytes.begin() + static_cast<std::ptrdiff_t>(stride * y));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so a write that fails late is seen by the test
        // below and the partial file is removed.
        out.close();
    }
    if (!out || out.fail()) {
        std::remove(path.c_str());
        return {"Save Error", "The file could not be written:\n" + path};
    }
    return {};
}

cv::Mat CityLights(const Workspace& ws, cv::Size size, const std::vector<cv::Point>& cities)
{
    cv::Mat lights(size, CV_8UC1, cv::Scalar(0));
    const int cols = ws.LandMap.cols, rows = ws.LandMap.rows;
    if (size.width <= 0 || size.height <= 0 || !usable(ws.TerrainInput, ws))
        return lights;
    const std::vector<int> cx = cellOf(cellStarts(cols, size.width), cols);
    const std::vector<int> cy = cellOf(cellStarts(rows, size.height), rows);
    // Distance in texels (steps in any of eight directions) to an urban texel, at most 4.
    cv::Mat d(size, CV_8UC1, cv::Scalar(4));
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* t = ws.TerrainInput.ptr<cv::Vec3b>(y);
        uchar* o = d.ptr<uchar>(cy[y]);
        for (int x = 0; x < cols; ++x)
            if (t[x] == colour::Urban)
                o[cx[x]] = 0;
    }
    for (const cv::Point& p : cities)
        if (p.x >= 0 && p.y >= 0 && p.x < cols && p.y < rows)
            d.ptr<uchar>(cy[p.y])[cx[p.x]] = 0;
    const int w = size.width, h = size.height;
    // One raster pass each way: forward (step 1) takes the texels to the left
    // and above, backward (step -1) those to the right and below.
    auto pass = [&](int step) {
        for (int y = step > 0 ? 0 : h - 1; y >= 0 && y < h; y += step) {
            uchar* o = d.ptr<uchar>(y);
            const int py = y - step;
            const uchar* before = py >= 0 && py < h ? d.ptr<uchar>(py) : nullptr;
            for (int x = step > 0 ? 0 : w - 1; x >= 0 && x < w; x += step) {
                int v = o[x];
                const int px = x - step;
                if (px >= 0 && px < w)
                    v = std::min(v, o[px] + 1);
                if (before) {
                    v = std::min(v, before[x] + 1);
                    if (x > 0)
                        v = std::min(v, before[x - 1] + 1);
                    if (x + 1 < w)
                        v = std::min(v, before[x + 1] + 1);
                }
                o[x] = static_cast<uchar>(v);
            }
        }
    };
    // Both passes are needed. Along one row with a city at texel 5, the first sets texels 6 to 8
    // to 1, 2 and 3, and only the second reaches texels 4, 3 and 2.
    pass(1);
    pass(-1);
    for (int y = 0; y < h; ++y) {
        const uchar* s = d.ptr<uchar>(y);
        uchar* o = lights.ptr<uchar>(y);
        // Distance 4 gives 255 - 256 = -1; without the clamp the cast would turn that into 255,
        // full light.
        for (int x = 0; x < w; ++x)
            o[x] = static_cast<uchar>(std::max(0, 255 - 64 * s[x]));
    }
    return lights;
}

bool HasUrbanTerrain(const Workspace& ws)
{
    if (!usable(ws.TerrainInput, ws))
        return false;
    for (int y = 0; y < ws.TerrainInput.rows; ++y) {
        const cv::Vec3b* t = ws.TerrainInput.ptr<cv::Vec3b>(y);
        for (int x = 0; x < ws.TerrainInput.cols; ++x)
            if (t[x] == colour::Urban)
                return true;
    }
    return false;
}

cv::Mat ColourMapWithLights(const Workspace& ws, const std::vector<cv::Point>& cities)
{
    const cv::Mat& colours = ws.ColourMap;
    // The cv::Mat returned here shares its pixels with ws.ColourMap, so writing to it would change
    // the workspace. The normal path returns a fresh image.
    if (colours.empty() || colours.depth() != CV_8U || (colours.channels() != 3 && colours.channels() != 4))
        return colours;
    const cv::Mat lights = CityLights(ws, colours.size(), cities);
    cv::Mat out(colours.size(), CV_8UC4);
    const int ch = colours.channels();
    for (int y = 0; y < colours.rows; ++y) {
        const uchar* s = colours.ptr<uchar>(y);
        const uchar* a = lights.ptr<uchar>(y);
        uchar* o = out.ptr<uchar>(y);
        for (int x = 0; x < colours.cols; ++x) {
            o[4 * x] = s[ch * x];
            o[4 * x + 1] = s[ch * x + 1];
            o[4 * x + 2] = s[ch * x + 2];
            o[4 * x + 3] = a[x];
        }
    }
    return out;
}

} // namespace vm
