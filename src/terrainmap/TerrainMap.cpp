#include "terrainmap/TerrainMap.h"

#include "core/Handlers.h"
#include "core/PortableMath.h"
#include "imaging/Palettes.h"
#include "relief/RowBands.h"
#include "terrainmap/BitMask.h"

#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vm {

namespace {

// The map is built as one written index per pixel and turned into colours at
// the end: a third of the memory traffic of the colour image, same result.
enum : uchar {
    Grass = 0,
    DenseForest = 1,
    InnerHills = 2,
    Desert = 3,
    Forest = 4,
    Farmland = 5,
    DesertSpeckle = 7,
    Marsh = 9,
    MountainMid = 11,
    Boundary = 12,
    Urban = 13,
    Ocean = 15,
    MountainHigh = 16,
    Hills = 17,
    MountainLow = 20,
    Jungle = 21,
};

constexpr int BandRows = 64;

// The mark TerrainFloodFill leaves on filled pixels (#9644C0).
const cv::Vec3b FillMark{192, 68, 150};

// The flood fill itself over a map given by colourAt(p), marking filled
// pixels with mark(p) and painting them with paint(p); level by level,
// neighbours in the order (x, y + 1), (x, y - 1), (x + 1, y), (x - 1, y).
template <class ColourAt, class Mark, class Paint>
void FloodRegion(int rows, int cols, cv::Point pos, ColourAt colourAt, Mark mark, Paint paint)
{
    if (pos.x < 0 || pos.y < 0 || pos.x >= cols || pos.y >= rows)
        return;
    const cv::Vec3b target = colourAt(pos);
    // A region that already has the mark colour cannot be told apart from
    // its filled pixels by colour: keep a record of them instead.
    BitMask visited;
    if (target == FillMark)
        visited = BitMask(rows, cols);
    std::vector<cv::Point> current{pos}, next;
    while (!current.empty()) {
        next.clear();
        for (const cv::Point& p : current) {
            if (colourAt(p) != target)
                continue;
            if (!visited.bits.empty()) {
                if (visited.get(p.x, p.y))
                    continue;
                visited.set(p.x, p.y);
            }
            mark(p);
            paint(p);
            if (p.y + 1 < rows)
                next.emplace_back(p.x, p.y + 1);
            if (p.y > 0)
                next.emplace_back(p.x, p.y - 1);
            if (p.x + 1 < cols)
                next.emplace_back(p.x + 1, p.y);
            if (p.x > 0)
                next.emplace_back(p.x - 1, p.y);
        }
        std::swap(current, next);
    }
}

uchar BaseTerrain(const cv::Vec3b& t, uchar height)
{
    if (t == colour::Desert)
        return Desert;
    if (t == colour::Jungle || t == colour::Forest)
        return Forest;
    if (t == colour::Hills)
        return Hills;
    if (t == colour::Marsh)
        return Marsh;
    if (t == colour::Mountain)
        return height < 130 ? MountainLow : (height < 170 ? MountainMid : MountainHigh);
    return Grass;
}

// Random pixels: a random row is a draw % rows, a random column a draw %
// columns, a pixel a row followed by a column.
class Picker {
public:
    Picker(RandomSource& rng, int rows, int cols) : rng_(rng), rowOf_(32768), colOf_(32768)
    {
        for (int d = 0; d < 32768; ++d) {
            rowOf_[d] = static_cast<std::uint16_t>(d % rows);
            colOf_[d] = static_cast<std::uint16_t>(d % cols);
        }
    }

    int row() { return rowOf_[rng_.next()]; }
    int col() { return colOf_[rng_.next()]; }
    cv::Point pixel()
    {
        const int y = row();
        return cv::Point(col(), y);
    }

    // Draws random pixels until one is set in `in`. Each try takes two
    // draws, so after 2^31 tries the generator is back where it started and
    // would repeat the same pixels for ever: false then.
    bool pixelIn(const BitMask& in, cv::Point& p)
    {
        const std::uint64_t* bits = in.bits.data();
        const std::size_t words = static_cast<std::size_t>(in.words);
        RandomSource rng = rng_;
        for (std::uint32_t n = 0; n < 0x80000000u; ++n) {
            const int y = rowOf_[rng.next()];
            const int x = colOf_[rng.next()];
            if ((bits[y * words + (x >> 6)] >> (x & 63)) & 1u) {
                rng_ = rng;
                p = cv::Point(x, y);
                return true;
            }
        }
        rng_ = rng;
        return false;
    }

private:
    RandomSource& rng_;
    std::vector<std::uint16_t> rowOf_, colOf_;
};

// Displacements by angle (0..359 degrees) and length (0..32).
class Displacements {
public:
    Displacements()
    {
        for (int a = 0; a < 360; ++a) {
            const cv::Matx22d r = RotMat(a, 0);
            for (int len = 0; len <= MaxLen; ++len)
                table_[a][len] = Mat2Point(r * Point2Mat(cv::Point(0, len)));
        }
    }
    cv::Point operator()(int angle, int len) const { return table_[angle][len]; }

private:
    static constexpr int MaxLen = 32;
    std::array<std::array<cv::Point, MaxLen + 1>, 360> table_;
};

// Paints a disc of index v; where `track` is given, sets (or clears) the
// disc's pixels in it too, so that it keeps showing one index.
void PaintDisc(cv::Mat& idx, cv::Point c, int radius, uchar v, BitMask* track = nullptr, bool set = true)
{
    ForDiscSpans(c.x, c.y, radius, idx.rows, idx.cols, [&](int y, int x0, int x1) {
        std::memset(idx.ptr<uchar>(y) + x0, v, x1 - x0 + 1);
        if (track)
            track->fill(y, x0, x1, set);
    });
}

bool Inside(const cv::Mat& m, cv::Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < m.cols && p.y < m.rows;
}

long Count(const BitMask& m)
{
    long n = 0;
    for (std::uint64_t w : m.bits)
        n += static_cast<long>(std::bitset<64>(w).count());
    return n;
}

// Overwrites m (of idx's size) with the pixels whose index passes `in`.
template <class Test>
void MaskOf(BitMask& m, const cv::Mat& idx, Test in)
{
    ForRowBands(idx.rows, BandRows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* r = idx.ptr<uchar>(y);
            std::uint64_t* w = m.row(y);
            for (int j = 0; j < m.words; ++j) {
                const int x0 = j * 64, n = std::min(64, idx.cols - x0);
                std::uint64_t bits = 0;
                for (int b = 0; b < n; ++b)
                    bits |= std::uint64_t(in(r[x0 + b])) << b;
                w[j] = bits;
            }
        }
    });
}

void MaskOfIndex(BitMask& m, const cv::Mat& idx, uchar v)
{
    MaskOf(m, idx, [v](uchar u) { return u == v; });
}

int LowestBit(std::uint64_t v)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(v);
#else
    int n = 0;
    for (; !(v & 1u); v >>= 1)
        ++n;
    return n;
#endif
}

// Calls f(x, y) for every set pixel of m, spread over the cores by rows.
template <class F>
void ForSetPixels(const BitMask& m, F f)
{
    ForRowBands(m.rows, BandRows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint64_t* w = m.row(y);
            for (int j = 0; j < m.words; ++j)
                for (std::uint64_t bits = w[j]; bits; bits &= bits - 1)
                    f(j * 64 + LowestBit(bits), y);
        }
    });
}

// The dilation that paints a disc of the given radius around every set pixel.
std::vector<KernelRun> DiscSpread(int radius)
{
    std::vector<KernelRun> runs;
    for (const DiscRow& r : DiscRows(radius))
        runs.push_back({-r.dy, -r.x1, -r.x0});
    return runs;
}

// Turns the indices in the first third of map's buffer into the colours
// they are written for. Pixel i's colour goes to bytes 3i..3i+2, which hold
// only indices of pixels after i: the pixels from (hi + 2) / 3 to hi write
// beyond index hi, so they can go in parallel once every later pixel is done.
void ColourInPlace(cv::Mat& map)
{
    std::array<cv::Vec3b, 256> colourOf{};
    for (const IndexedColour& c : TerrainMapColours)
        colourOf[c.index] = c.colour;
    uchar* data = map.data;
    auto convert = [&](std::size_t i) {
        const cv::Vec3b c = colourOf[data[i]];
        data[3 * i] = c[0];
        data[3 * i + 1] = c[1];
        data[3 * i + 2] = c[2];
    };
    constexpr std::size_t Chunk = 1 << 16;
    std::size_t hi = map.total();
    while (hi > 0) {
        const std::size_t lo = (hi + 2) / 3;
        if (lo >= hi) {
            for (std::size_t i = hi; i-- > 0;)
                convert(i);
            break;
        }
        const int chunks = static_cast<int>((hi - lo + Chunk - 1) / Chunk);
        ForRowBands(chunks, 1, [&](int c0, int c1) {
            const std::size_t end = std::min(hi, lo + static_cast<std::size_t>(c1) * Chunk);
            for (std::size_t i = lo + static_cast<std::size_t>(c0) * Chunk; i < end; ++i)
                convert(i);
        });
        hi = lo;
    }
}

void Stage(Workspace& ws, const char* label, int progress)
{
    ws.ui.status(label);
    ws.ui.setProgress(ProgressBar::TerrainMap, progress);
}

void WarnUnreachable(Workspace& ws, const std::string& stage)
{
    ws.ui.information(terrainmap::WarningTitle,
                      "The " + stage +
                          " step stopped early: the random pixels it draws never reached a pixel of "
                          "the terrain it works on. The rest of the terrain map was generated as usual.");
}

} // namespace

namespace terrainmap {
std::string BoundaryWarningText(long placed, long planned)
{
    return "The desert borders could not be spread into the grassland around them: " +
           std::to_string(BoundaryFailureLimit) + " tries found no grass within reach, so only " +
           std::to_string(placed) + " of " + std::to_string(planned) +
           " border patches were placed. The rest of the terrain map was generated as usual.";
}
} // namespace terrainmap

cv::Matx22d RotMat(double angle, int Units)
{
    const double t = Units == 0 ? angle * 3.14159265 / 180 : angle;
    const double c = PortableCos(t);
    const double s = PortableSin(t);
    return cv::Matx22d(c, -s, s, c);
}

cv::Matx21d Point2Mat(cv::Point p)
{
    return cv::Matx21d(p.x, p.y);
}

cv::Point Mat2Point(cv::Matx21d m)
{
    return cv::Point(static_cast<int>(std::trunc(m(0))), static_cast<int>(std::trunc(m(1))));
}

void TerrainFloodFill(cv::Mat& Map1, cv::Mat& Map2, cv::Point pos, cv::Vec3b FillColour)
{
    FloodRegion(
        Map1.rows, Map1.cols, pos, [&](cv::Point p) { return Map1.at<cv::Vec3b>(p); },
        [&](cv::Point p) { Map1.at<cv::Vec3b>(p) = FillMark; }, [&](cv::Point p) { Map2.at<cv::Vec3b>(p) = FillColour; });
}

cv::Mat GenerateTerrainMap(Workspace& ws)
{
    const cv::Mat& land = ws.LandMap;
    const cv::Mat& input = ws.TerrainInput;
    const int rows = land.rows, cols = land.cols;
    RandomSource rng = ws.random;
    Picker pick(rng, rows, cols);
    const Displacements displacement;
    Morphology morph;
    BitMask mask(rows, cols); // the stage's working mask

    ws.ui.showProgress(ProgressBar::TerrainMap);
    ws.ui.setProgress(ProgressBar::TerrainMap, 0);
    // The index map lives in the first third of the colour map's own buffer:
    // the run touches no large block of fresh memory besides the map it returns.
    cv::Mat map(rows, cols, CV_8UC3);
    cv::Mat idx(rows, cols, CV_8UC1, map.data);
    idx.setTo(Ocean);

    // Grass on land and in discs of radius 5 around every coast pixel, then
    // the base terrain by biome on all of it.
    Stage(ws, "\t-Grass...", 10);
    BitMask& shore = mask;
    ForRowBands(rows, BandRows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const cv::Vec3b* l = land.ptr<cv::Vec3b>(y);
            const cv::Vec3b* up = y > 0 ? land.ptr<cv::Vec3b>(y - 1) : nullptr;
            const cv::Vec3b* down = y + 1 < rows ? land.ptr<cv::Vec3b>(y + 1) : nullptr;
            for (int x = 0; x < cols; ++x) {
                if (l[x] != colour::Land)
                    continue;
                if ((x > 0 && l[x - 1] != colour::Land) || (x + 1 < cols && l[x + 1] != colour::Land) ||
                    (up && up[x] != colour::Land) || (down && down[x] != colour::Land))
                    shore.set(x, y);
            }
        }
    });
    morph.dilate(shore, DiscSpread(5));

    Stage(ws, "\t-Base Terrain...", 20);
    ForRowBands(rows, BandRows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const cv::Vec3b* t = input.ptr<cv::Vec3b>(y);
            const uchar* h = ws.HeightMap.ptr<uchar>(y);
            const cv::Vec3b* l = land.ptr<cv::Vec3b>(y);
            uchar* r = idx.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x)
                if (l[x] == colour::Land || shore.get(x, y))
                    r[x] = BaseTerrain(t[x], h[x]);
        }
    });

    Stage(ws, "\t-Forests and Jungles...", 30);
    {
        BitMask& interior = mask;
        MaskOfIndex(interior, idx, Forest);
        morph.dilate(interior, EllipseRuns(30));
        morph.erode(interior, EllipseRuns(60));
        ForRowBands(rows, BandRows, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const cv::Vec3b* t = input.ptr<cv::Vec3b>(y);
                uchar* r = idx.ptr<uchar>(y);
                for (int x = 0; x < cols; ++x) {
                    if (t[x] == colour::Jungle)
                        r[x] = Jungle;
                    else if (r[x] == Forest && interior.get(x, y))
                        r[x] = DenseForest;
                }
            }
        });
    }

    Stage(ws, "\t-Hills...", 40);
    {
        BitMask& interior = mask;
        MaskOf(interior, idx, [](uchar v) {
            return v == Hills || v == MountainLow || v == MountainMid || v == MountainHigh;
        });
        morph.dilate(interior, EllipseRuns(30));
        morph.erode(interior, EllipseRuns(60));
        ForSetPixels(interior, [&](int x, int y) {
            uchar& v = idx.ptr<uchar>(y)[x];
            if (v == Hills)
                v = InnerHills;
        });
    }

    // From here on, each stage keeps a mask of the index it picks pixels of
    // up to date with every disc it paints.
    Stage(ws, "\t-Desert Boundary...", 50);
    {
        // Discs only ever replace desert, so rows without desert can be skipped.
        std::vector<char> hasDesert(rows, 0);
        ForRowBands(rows, BandRows, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                hasDesert[y] = std::memchr(idx.ptr<uchar>(y), Desert, cols) != nullptr;
        });
        auto open = [](uchar v) { return v != Desert && v != Boundary; };
        for (int y = 0; y < rows; ++y) {
            if (!hasDesert[y])
                continue;
            uchar* r = idx.ptr<uchar>(y);
            const uchar* up = y > 0 ? idx.ptr<uchar>(y - 1) : nullptr;
            const uchar* down = y + 1 < rows ? idx.ptr<uchar>(y + 1) : nullptr;
            for (int x = 0; x < cols; ++x) {
                if (r[x] != Desert)
                    continue;
                if ((x > 0 && open(r[x - 1])) || (x + 1 < cols && open(r[x + 1])) || (up && open(up[x])) ||
                    (down && open(down[x])))
                    PaintDisc(idx, cv::Point(x, y), rng.next() % 5, Boundary);
            }
        }

        // Widen the boundary into the grass next to it.
        BitMask& boundary = mask;
        MaskOfIndex(boundary, idx, Boundary);
        const long planned = Count(boundary) / 10;
        long placed = 0, failed = 0;
        while (placed < planned) {
            cv::Point p;
            if (!pick.pixelIn(boundary, p)) {
                WarnUnreachable(ws, "desert boundary");
                break;
            }
            const int len = rng.next() % 30 + 3;
            const cv::Point q = p + displacement(rng.next() % 360, len);
            if (Inside(idx, q) && idx.at<uchar>(q) == Grass) {
                PaintDisc(idx, q, rng.next() % 2, Boundary, &boundary);
                ++placed;
            } else if (++failed == terrainmap::BoundaryFailureLimit) {
                ws.ui.information(terrainmap::WarningTitle, terrainmap::BoundaryWarningText(placed, planned));
                break;
            }
        }
    }

    Stage(ws, "\t-Desert Speckling...", 60);
    {
        // A random walk over the desert, a speckle at every step.
        BitMask& desert = mask;
        MaskOfIndex(desert, idx, Desert);
        const long speckles = Count(desert) / 200;
        cv::Point at = pick.pixel();
        for (long k = 0; k < speckles; ++k) {
            if (!desert.get(at.x, at.y) && !pick.pixelIn(desert, at)) {
                WarnUnreachable(ws, "desert speckling");
                break;
            }
            PaintDisc(idx, at, rng.next() % 3 + 2, DesertSpeckle, &desert, false);
            const cv::Point q = at + displacement(rng.next() % 360, 10);
            at = Inside(idx, q) ? q : pick.pixel();
        }

        // Scatter small speckles around them, on desert input only.
        BitMask& speckled = mask;
        MaskOfIndex(speckled, idx, DesertSpeckle);
        const long tries = Count(speckled);
        for (long k = 0; k < tries; ++k) {
            cv::Point p;
            if (!pick.pixelIn(speckled, p)) {
                WarnUnreachable(ws, "desert speckling");
                break;
            }
            const cv::Point q = p + displacement(rng.next() % 360, 10);
            if (Inside(idx, q) && input.at<cv::Vec3b>(q) == colour::Desert)
                PaintDisc(idx, q, rng.next() % 2, DesertSpeckle, &speckled);
        }
    }

    Stage(ws, "\t-Forest Speckling...", 70);
    {
        BitMask& forest = mask;
        MaskOfIndex(forest, idx, Forest);
        const long tries = Count(forest);
        for (long k = 0; k < tries; ++k) {
            cv::Point p;
            if (!pick.pixelIn(forest, p)) {
                WarnUnreachable(ws, "forest speckling");
                break;
            }
            const int len = rng.next() % 30 + 3;
            const cv::Point q = p + displacement(rng.next() % 360, len);
            if (Inside(idx, q) && idx.at<uchar>(q) == DenseForest)
                PaintDisc(idx, q, rng.next() % 2, Forest, &forest);
        }
    }

    Stage(ws, "\t-Urban Provinces...", 80);
    {
        // The fills mark what they fill in their copy of the province map;
        // the marks are kept apart instead of copying the whole map.
        const cv::Mat& provinces = ws.ProvinceMap;
        BitMask marked;
        for (const Prov& p : ws.LandProvinces) {
            if (p.TerrainColour != colour::Urban)
                continue;
            if (marked.bits.empty())
                marked = BitMask(rows, cols);
            FloodRegion(
                rows, cols, p.Position,
                [&](cv::Point q) { return marked.get(q.x, q.y) ? FillMark : provinces.at<cv::Vec3b>(q); },
                [&](cv::Point q) { marked.set(q.x, q.y); }, [&](cv::Point q) { idx.at<uchar>(q) = Urban; });
        }
    }

    Stage(ws, "\t-Farms...", 90);
    {
        BitMask& farms = mask;
        MaskOfIndex(farms, idx, Grass);
        const long grass = Count(farms);
        morph.erode(farms, EllipseRuns(10));
        morph.dilate(farms, EllipseRuns(5));
        for (long k = 0; k < grass / 500; ++k) {
            const int y = pick.row();
            const int x = pick.col();
            farms.clear(x, y);
            ForDiscSpans(x, y, rng.next() % 30 + 10, rows, cols,
                         [&](int yy, int x0, int x1) { farms.fill(yy, x0, x1, false); });
        }
        morph.erode(farms, EllipseRuns(30));
        morph.dilate(farms, EllipseRuns(20));
        ForSetPixels(farms, [&](int x, int y) { idx.ptr<uchar>(y)[x] = Farmland; });
    }

    ColourInPlace(map);
    ws.random = rng;
    ws.ui.hideProgress(ProgressBar::TerrainMap);
    return map;
}

void ButtonGenerateTerrain_Pressed(Workspace& ws)
{
    if (RequireLandTerrainHeightProvinces(ws)) {
        ws.TerrainMap = GenerateTerrainMap(ws);
        ws.TerrainMapValid = true;
    }
    ws.ui.showMap(ws.TerrainMap, Display::TerrainMap, ws.TerrainMapValid);
}


} // namespace vm
