#include "provinces/Generator.h"

#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/GenValidColour.h"
#include "provinces/NearestPosition.h"
#include "relief/RowBands.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>
#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace vm {

namespace {

const cv::Vec3b kBlack(0, 0, 0);

bool isBlack(const cv::Vec3b& c)
{
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

// Growth state of one pixel, on a grid with a one-pixel border of closed cells
// so that neighbours need no bounds tests.
constexpr std::uint8_t kFree = 1;      // black in Src and 255 in the mask: may be painted
constexpr std::uint8_t kOpenSide = 2;  // no barrier: may be entered from the right or below, and grows on

// For each set of open directions (bit d = direction d) and each drawn d,
// the direction taken: the first open one from d on, cyclically.
struct DirectionTable {
    std::uint8_t pick[16][4];
    DirectionTable()
    {
        for (int open = 1; open < 16; ++open)
            for (int d = 0; d < 4; ++d) {
                int k = d;
                while (!((open >> k) & 1))
                    k = (k + 1) % 4;
                pick[open][d] = static_cast<std::uint8_t>(k);
            }
    }
};
const DirectionTable kDirections;

// How many frontier entries ahead the growth fetches memory.
constexpr std::size_t kAhead = 32;

inline void prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 1);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
    (void)p;
#endif
}

void addSeed(cv::Mat& Src, cv::Mat& freeMask, const cv::Mat& ProvScaler, int x, int y, int minSize, int maxSize,
             ProvList& ProvinceList, TakenColours& taken, RandomSource& random)
{
    const int r = SeedRadius(minSize, maxSize, ProvScaler.ptr<cv::Vec3b>(y)[x][0]);
    cv::circle(freeMask, cv::Point(x, y), r, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    const cv::Vec3b c = GenValidColour(taken, random);
    Src.ptr<cv::Vec3b>(y)[x] = c;
    Prov p;
    p.Position = cv::Point(x, y);
    p.Colour = c;
    p.Size = 0;
    p.Coastal = false;
    p.TerrainColour = kBlack;
    ProvinceList.push_back(p);
}

} // namespace

int SeedRadius(int minSize, int maxSize, int v)
{
    // Left to right in double: (maxSize - minSize) * v, then / 255, then + minSize.
    const double scaled = static_cast<double>(maxSize - minSize) * static_cast<double>(v) / 255.0;
    return static_cast<int>(static_cast<double>(minSize) + scaled);
}

int PruneMinimum(int radius)
{
    // r * r * pi / 10 in single precision, at least 9.
    const float area = static_cast<float>(radius) * static_cast<float>(radius) * 3.1415927f * 0.1f;
    const int m = static_cast<int>(area);
    return m < 9 ? 9 : m;
}

void ProvinceExpand(cv::Mat& Src, const cv::Mat& Mask, ProvList& Province, bool BoundaryMode,
                    const cv::Mat& ExpandMask, RandomSource& random)
{
    const int cols = Src.cols;
    const int rows = Src.rows;
    const std::ptrdiff_t stride = cols + 2;
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(stride) * (rows + 2), 0);
    ForRowBands(rows, 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const cv::Vec3b* src = Src.ptr<cv::Vec3b>(y);
            const uchar* mask = Mask.ptr<uchar>(y);
            const uchar* barrier = BoundaryMode ? ExpandMask.ptr<uchar>(y) : nullptr;
            std::uint8_t* out = &cell[static_cast<std::size_t>(y + 1) * stride + 1];
            for (int x = 0; x < cols; ++x) {
                std::uint8_t v = 0;
                if (isBlack(src[x]) && mask[x] == 255)
                    v |= kFree;
                if (!BoundaryMode || barrier[x] > 9)
                    v |= kOpenSide;
                out[x] = v;
            }
        }
    });

    struct Entry {
        int x;
        int y;
        int index;
    };
    std::vector<Entry> frontier;
    std::vector<Entry> next;
    frontier.reserve(Province.size());
    // An entry paints the colour of the pixel it stands on, which is its
    // record's starting pixel's colour: read it once per record.
    std::vector<cv::Vec3b> colours(Province.size());
    for (std::size_t i = 0; i < Province.size(); ++i) {
        frontier.push_back({Province[i].Position.x, Province[i].Position.y, static_cast<int>(i)});
        colours[i] = Src.ptr<cv::Vec3b>(Province[i].Position.y)[Province[i].Position.x];
    }

    // Left and up need kFree and, in boundary mode, kOpenSide; right and down
    // need kFree only.
    const std::uint8_t sideNeed = BoundaryMode ? (kFree | kOpenSide) : kFree;
    const std::ptrdiff_t offset[4] = {-1, 1, -stride, stride};
    static const int dx[4] = {-1, 1, 0, 0};
    static const int dy[4] = {0, 0, -1, 1};
    std::uint8_t* grid = cell.data();
    while (!frontier.empty()) {
        next.clear();
        next.reserve(frontier.size() * 2);
        const std::size_t count = frontier.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Entry& e = frontier[i];
            if (i + kAhead < count) {
                // The frontier is known in advance: fetch the cells a later
                // entry will test and paint while this one is worked on.
                const Entry& f = frontier[i + kAhead];
                const std::uint8_t* g = grid + (f.y + 1) * stride + f.x + 1;
                prefetch(g - stride);
                prefetch(g);
                prefetch(g + stride);
                const uchar* row = Src.ptr<uchar>(f.y) + 3 * f.x;
                prefetch(row);
                if (f.y > 0)
                    prefetch(row - Src.step[0]);
                if (f.y + 1 < rows)
                    prefetch(row + Src.step[0]);
            }
            const std::ptrdiff_t here = (e.y + 1) * stride + e.x + 1;
            if (!(grid[here] & kOpenSide))
                continue; // in boundary mode a barrier pixel grows no further
            const unsigned open = ((grid[here - 1] & sideNeed) == sideNeed ? 1u : 0u) |
                                  ((grid[here + 1] & kFree) ? 2u : 0u) |
                                  ((grid[here - stride] & sideNeed) == sideNeed ? 4u : 0u) |
                                  ((grid[here + stride] & kFree) ? 8u : 0u);
            if (open == 0)
                continue;
            const int d = kDirections.pick[open][random.next() % 4];
            next.push_back(e);
            grid[here + offset[d]] &= static_cast<std::uint8_t>(~kFree);
            const int nx = e.x + dx[d];
            const int ny = e.y + dy[d];
            Src.ptr<cv::Vec3b>(ny)[nx] = colours[static_cast<std::size_t>(e.index)];
            ++Province[static_cast<std::size_t>(e.index)].Size;
            next.push_back({nx, ny, e.index});
        }
        frontier.swap(next);
    }
}

int GenerateProvinces(Workspace& ws, cv::Mat& Src, const cv::Mat& ProvScaler, cv::Vec3b Mask, int minBrightness,
                      int maxBrightness, int minSize, int maxSize, ProvList& ProvinceList,
                      const std::function<void(int)>& progress)
{
    auto reached = [&progress](int percent) {
        if (progress)
            progress(percent);
    };
    RandomSource& random = ws.random;
    const int rows = Src.rows;
    const int cols = Src.cols;
    TakenColours taken(ProvinceList, minBrightness, maxBrightness);

    // Type mask and free mask.
    const cv::Mat typeMask = MaskFromColour(ws.LandMap, {Mask});
    cv::Mat freeMask = typeMask.clone();

    // Random seeding: each hit on a free pixel seeds and clears its disc.
    for (int i = 0; i < 100000; ++i) {
        const int y = random.next() % rows;
        const int x = random.next() % cols;
        if (freeMask.ptr<uchar>(y)[x] == 255)
            addSeed(Src, freeMask, ProvScaler, x, y, minSize, maxSize, ProvinceList, taken, random);
    }

    reached(15);
    // Sweep seeding of whatever no disc covers.
    for (int y = 0; y < rows; ++y) {
        const uchar* row = freeMask.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x)
            if (row[x] == 255)
                addSeed(Src, freeMask, ProvScaler, x, y, minSize, maxSize, ProvinceList, taken, random);
    }

    reached(25);
    // Growth with barriers.
    ProvinceExpand(Src, typeMask, ProvinceList, true, ws.ExpandMask, random);
    reached(65);

    // Pruning: provinces that grew too little give their area back. Which
    // records go depends only on each record, so one stable pass removes the
    // same records as removing them one at a time.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ProvinceList.size(); ++i) {
        const Prov& p = ProvinceList[i];
        const int r = SeedRadius(minSize, maxSize, ProvScaler.ptr<cv::Vec3b>(p.Position.y)[p.Position.x][0]);
        if (p.Size < PruneMinimum(r)) {
            FloodFill(Src, p.Position, p.Colour, kBlack);
            taken.remove(p.Colour);
        } else {
            if (kept != i)
                ProvinceList[kept] = p;
            ++kept;
        }
    }
    ProvinceList.resize(kept);

    // Hole frontier: province pixels of this type next to a black one of it.
    cv::Mat hole(rows, cols, CV_8UC1);
    ForRowBands(rows, 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const cv::Vec3b* src = Src.ptr<cv::Vec3b>(y);
            const uchar* type = typeMask.ptr<uchar>(y);
            uchar* out = hole.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x)
                out[x] = (type[x] == 255 && isBlack(src[x])) ? 1 : 0;
        }
    });
    ProvList holes;
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* src = Src.ptr<cv::Vec3b>(y);
        const uchar* type = typeMask.ptr<uchar>(y);
        const uchar* h = hole.ptr<uchar>(y);
        const uchar* above = y > 0 ? hole.ptr<uchar>(y - 1) : nullptr;
        const uchar* below = y + 1 < rows ? hole.ptr<uchar>(y + 1) : nullptr;
        for (int x = 0; x < cols; ++x) {
            if (type[x] != 255 || h[x])
                continue;
            if ((x > 0 && h[x - 1]) || (x + 1 < cols && h[x + 1]) || (above && above[x]) || (below && below[x])) {
                Prov p;
                p.Position = cv::Point(x, y);
                p.Colour = src[x];
                holes.push_back(p);
            }
        }
    }

    reached(75);
    // Growth without barriers into the holes.
    ProvinceExpand(Src, typeMask, holes, false, ws.ExpandMask, random);
    reached(90);

    // Leftover areas become provinces of their own.
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* src = Src.ptr<cv::Vec3b>(y);
        const uchar* type = typeMask.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
            if (type[x] != 255 || !isBlack(src[x]))
                continue;
            const cv::Vec3b c = GenValidColour(taken, random);
            Prov p;
            p.Position = cv::Point(x, y);
            p.Colour = c;
            p.Size = 0;
            p.TerrainColour = kBlack;
            ProvinceList.push_back(p);
            FloodFill(Src, cv::Point(x, y), kBlack, c, typeMask);
        }
    }

    // Terrain from the seed pixel.
    const bool land = Mask == colour::Land;
    for (Prov& p : ProvinceList) {
        p.TerrainColour = ws.TerrainInput.ptr<cv::Vec3b>(p.Position.y)[p.Position.x];
        if (land && p.TerrainColour == colour::Ocean)
            p.TerrainColour = colour::Plains;
    }

    // Urban: each urban pixel marks the province whose position is nearest.
    if (land && !ProvinceList.empty())
        MarkUrbanNearest(ProvinceList, ws.TerrainInput);
    return 0;
}

} // namespace vm
