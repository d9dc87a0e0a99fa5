/*
 * Derives coast data from the province colour map and writes two text files from it. BuildCoast
 * numbers the provinces by colour, places the port points, then scans the map once, gathering land
 * pixels that touch sea and grid points in open sea. Coast pixels sorted by sea and land province
 * are compared pairwise to find short crossings between separate land masses. The results go into
 * the GameMap as port fields, openSea and straits, so BuildCoast has to run before AdjacenciesFile
 * and AmbientObjectFile can write them. The x axis wraps round the map throughout, while y stops
 * at the top and bottom edges.
 */
#include "gamemap/Internal.h"

#include "core/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace vm::gamemap {

using namespace detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Packs the three bytes into the low 24 bits, so a key never exceeds 0xFFFFFF. The row labelling
// in BuildCoast relies on that for its start value.
std::uint32_t colourKey(const cv::Vec3b& c)
{
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

// A land pixel beside a pixel of a sea province.
struct CoastPixel {
    int sea, land, x, y;
};

// The second addition is needed because % keeps the sign of a negative x: with 100 columns, -3
// gives -3, then 97.
int wrapX(int x, int cols)
{
    return ((x % cols) + cols) % cols;
}

} // namespace

// The arctangent of y / x covers only the right half plane, so a negative x shifts the result by
// pi towards the sign of y. For y = 1, x = -1 it is -pi/4 + pi = 3pi/4. Zero x is handled apart to
// avoid the division, and (0, 0) gives 0.
double PortableAtan2(double y, double x)
{
    if (x > 0)
        return PortableAtan(y / x);
    if (x < 0)
        return y >= 0 ? PortableAtan(y / x) + kPi : PortableAtan(y / x) - kPi;
    if (y > 0)
        return kPi / 2;
    if (y < 0)
        return -kPi / 2;
    return 0;
}

// Scales with the map width and never drops below 4 pixels: 5632 columns give 16, 2816 give 8, and
// 1408 or fewer give 4.
int StraitDistance(int cols)
{
    return std::max(4, static_cast<int>(static_cast<long long>(cols) * 16 / 5632));
}

// Does nothing when the map is empty, is not 8-bit three-channel, or differs in size from the
// model. Points and straits are appended without clearing, so gm.openSea and gm.straits should be
// empty on entry.
void BuildCoast(GameMap& gm, const Workspace& ws)
{
    Model& m = gm.model;
    const cv::Mat& map = ws.ProvinceMap;
    const int total = m.land + m.sea + m.lake;
    if (map.empty() || map.type() != CV_8UC3 || map.cols != m.cols || map.rows != m.rows || total == 0)
        return;
    const int cols = m.cols, rows = m.rows;
    // Ids run from 1 through land, then sea, then lake, which must be the order of m.prov; the
    // tests against m.land depend on it. Slot 0 stands for no province. The three lists together
    // may hold no more than total entries.
    std::vector<cv::Vec3b> colourOf(total + 1);
    std::unordered_map<std::uint32_t, int> idOf;
    idOf.reserve(static_cast<std::size_t>(total) * 2 + 1);
    {
        int id = 0;
        for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces})
            for (const Prov& p : *list) {
                colourOf[++id] = p.Colour;
                // emplace keeps the first id when two provinces share a colour.
                idOf.emplace(colourKey(p.Colour), id);
            }
    }
    std::vector<ProvType> typeOf(total + 1, ProvType::None);
    for (int id = 1; id <= total; ++id)
        typeOf[id] = m.prov[id].type;
    auto type = [&](int id) { return typeOf[id]; };

    // Ports: where the sea around the port lies, the farthest pixel of the
    // port's sea within 8 pixels that way, and land of the province behind the port.
    for (int id = 1; id <= m.land; ++id) {
        ProvinceInfo& p = m.prov[id];
        if (p.portSea == 0)
            continue;
        const cv::Vec3b sea = colourOf[p.portSea], land = colourOf[id];
        // Summing the offsets of the port's sea pixels within 6 pixels gives a vector that points
        // to where most of that sea lies.
        long long sx = 0, sy = 0;
        for (int dy = -6; dy <= 6; ++dy) {
            const int y = p.port.y + dy;
            if (y < 0 || y >= rows)
                continue;
            const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
            for (int dx = -6; dx <= 6; ++dx)
                if (dx * dx + dy * dy <= 36 && row[wrapX(p.port.x + dx, cols)] == sea) {
                    sx += dx;
                    sy += dy;
                }
        }
        // With the x sum passed first, the angle is measured from straight down the image: sea
        // below gives 0, sea to the right gives pi/2.
        p.facing = PortableAtan2(static_cast<double>(sx), static_cast<double>(sy));
        const double len = std::sqrt(static_cast<double>(sx * sx + sy * sy));
        // The unit vector falls back to straight down when the sums cancel or no sea was found,
        // which agrees with the facing of 0 in that case.
        const double ux = len > 0 ? sx / len : 0, uy = len > 0 ? sy / len : 1;
        double best = -1e9;
        for (int dy = -8; dy <= 8; ++dy) {
            const int y = p.port.y + dy;
            if (y < 0 || y >= rows)
                continue;
            const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
            for (int dx = -8; dx <= 8; ++dx) {
                if (dx * dx + dy * dy > 64 || row[wrapX(p.port.x + dx, cols)] != sea)
                    continue;
                // The projection on the sea direction measures how far out a pixel lies. Only a
                // strictly larger value replaces the best, so the first in row order wins a tie.
                // With no sea pixel in range, offshore keeps its earlier value.
                const double along = dx * ux + dy * uy;
                if (along > best) {
                    best = along;
                    p.offshore = cv::Point(wrapX(p.port.x + dx, cols), y);
                }
            }
        }
        // Steps away from the sea and returns the port itself if that lands off the map or outside
        // the province. With the sea due right, 4 steps means 4 columns to the left.
        auto inland = [&](int steps) {
            const int x = wrapX(p.port.x - static_cast<int>(std::llround(ux * steps)), cols);
            const int y = p.port.y - static_cast<int>(std::llround(uy * steps));
            if (y >= 0 && y < rows && map.at<cv::Vec3b>(y, x) == land)
                return cv::Point(x, y);
            return p.port;
        };
        p.headquarters = inland(2);
        p.supplyHub = inland(4);
    }

    // One scan: land pixels beside sea provinces, and grid points in open sea.
    const int spacing = std::max(64, static_cast<int>(static_cast<long long>(cols) * 512 / 5632));
    std::vector<CoastPixel> coast;
    std::vector<int> above(cols, 0), here(cols, 0), below(cols, 0);
    auto label = [&](int y, std::vector<int>& ids) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        // No packed colour can equal this value, so the first pixel is always looked up. After
        // that a lookup happens only where the colour changes along the row; unknown colours
        // become 0.
        std::uint32_t lastKey = 0xFFFFFFFFu;
        int last = 0;
        for (int x = 0; x < cols; ++x) {
            const std::uint32_t k = colourKey(row[x]);
            if (k != lastKey) {
                lastKey = k;
                const auto it = idOf.find(k);
                last = it == idOf.end() ? 0 : it->second;
            }
            ids[x] = last;
        }
    };
    label(0, here);
    for (int y = 0; y < rows; ++y) {
        // Three labelled rows roll down the map. On the last row below still holds old labels,
        // hence the y + 1 == rows guards before it is read.
        if (y + 1 < rows)
            label(y + 1, below);
        for (int x = 0; x < cols; ++x) {
            const int a = here[x];
            // Inside a province: nothing to look at.
            if (type(a) != ProvType::Land ||
                (x > 0 && x + 1 < cols && here[x - 1] == a && here[x + 1] == a && (y == 0 || above[x] == a) &&
                 (y + 1 == rows || below[x] == a)))
                continue;
            // The first and last columns always get this far, as their side neighbours lie across
            // the seam. Beyond the top and bottom the neighbour is 0, which has type None.
            const int around[4] = {here[wrapX(x - 1, cols)], here[wrapX(x + 1, cols)], y > 0 ? above[x] : 0,
                                   y + 1 < rows ? below[x] : 0};
            for (int k = 0; k < 4; ++k) {
                const int b = around[k];
                if (type(b) != ProvType::Sea)
                    continue;
                // A pixel is recorded once per distinct sea, so one with the same sea on two sides
                // gives one entry and one between two seas gives two.
                bool seen = false;
                for (int j = 0; j < k; ++j)
                    seen |= around[j] == b;
                if (!seen)
                    coast.push_back({b, a, x, y});
            }
        }
        if (y % spacing == spacing / 2)
            for (int x = spacing / 2; x < cols; x += spacing)
                if (type(here[x]) == ProvType::Sea && m.height.at<uchar>(y, x) < 95)
                    gm.openSea.push_back({x, y});
        std::swap(above, here);
        std::swap(here, below);
    }

    // Land masses: land provinces joined by land borders.
    std::vector<int> mass(m.land + 1);
    // A union-find forest over land ids, in which each root is the smallest id of its mass.
    // Joining 3 and 7 sets mass[7] = 3.
    std::iota(mass.begin(), mass.end(), 0);
    // Shortens the path while climbing, so lookups change mass but never which root an id belongs
    // to.
    auto find = [&](int v) {
        while (mass[v] != v)
            v = mass[v] = mass[mass[v]];
        return v;
    };
    for (int a = 1; a <= m.land; ++a)
        for (const Neighbour& nb : m.adj[a])
            if (nb.id <= m.land)
                mass[std::max(find(a), find(nb.id))] = std::min(find(a), find(nb.id));

    // Per sea province, the nearest coast pixels of each two land provinces of
    // different land masses on it.
    std::sort(coast.begin(), coast.end(), [](const CoastPixel& l, const CoastPixel& r) {
        // Sorting by sea, then land, makes each province's shore on one sea a contiguous range,
        // which the groups below index by begin and end.
        return std::tie(l.sea, l.land, l.y, l.x) < std::tie(r.sea, r.land, r.y, r.x);
    });
    const int reach = StraitDistance(cols);
    const int reach2 = reach * reach;
    struct Group {
        int land, begin, end, x0, x1, y0, y1;
    };
    std::vector<Strait> found;
    for (std::size_t i = 0; i < coast.size();) {
        const int sea = coast[i].sea;
        std::vector<Group> groups;
        while (i < coast.size() && coast[i].sea == sea) {
            Group g{coast[i].land, static_cast<int>(i), 0, cols, -1, rows, -1};
            while (i < coast.size() && coast[i].sea == sea && coast[i].land == g.land) {
                g.x0 = std::min(g.x0, coast[i].x);
                g.x1 = std::max(g.x1, coast[i].x);
                g.y0 = std::min(g.y0, coast[i].y);
                g.y1 = std::max(g.y1, coast[i].y);
                ++i;
            }
            g.end = static_cast<int>(i);
            groups.push_back(g);
        }
        for (std::size_t a = 0; a < groups.size(); ++a)
            for (std::size_t b = a + 1; b < groups.size(); ++b) {
                const Group& ga = groups[a];
                const Group& gb = groups[b];
                if (find(ga.land) == find(gb.land))
                    continue;
                // The gap between two bounding boxes can't exceed the distance between their
                // pixels, so skipping on it loses no crossing.
                const int gapY = std::max({0, ga.y0 - gb.y1, gb.y0 - ga.y1});
                // Boxes wider than half the map may meet across the seam: no quick test then.
                const bool narrow = (ga.x1 - ga.x0) * 2 < cols && (gb.x1 - gb.x0) * 2 < cols;
                int gapX = 0;
                if (narrow) {
                    // Trying the second box one map width to either side catches neighbours across
                    // the seam: with 5632 columns, boxes 5620..5630 and 2..10 are 4 apart.
                    gapX = cols;
                    for (int shift : {-cols, 0, cols})
                        gapX = std::min(gapX, std::max({0, ga.x0 - (gb.x1 + shift), gb.x0 + shift - ga.x1}));
                }
                if (gapX > reach || gapY > reach)
                    continue;
                // Starting one above the limit lets the row test drop pairs that are too far apart
                // before dx is worked out.
                int best = reach2 + 1;
                for (int p = ga.begin; p < ga.end; ++p)
                    for (int q = gb.begin; q < gb.end; ++q) {
                        const int dy = coast[p].y - coast[q].y;
                        if (dy * dy >= best)
                            continue;
                        // Takes the shorter way round the map.
                        int dx = std::abs(coast[p].x - coast[q].x);
                        if (dx * 2 > cols)
                            dx = cols - dx;
                        best = std::min(best, dx * dx + dy * dy);
                    }
                if (best <= reach2)
                    found.push_back({std::min(ga.land, gb.land), std::max(ga.land, gb.land), sea, best});
            }
    }
    // The closest crossing first, one per pair of land masses.
    std::sort(found.begin(), found.end(), [](const Strait& l, const Strait& r) {
        return std::tie(l.distance2, l.from, l.to, l.through) < std::tie(r.distance2, r.from, r.to, r.through);
    });
    if (gm.fitGame) {
        // Like the base game's: crossings of at least two pixels of water that
        // join islands of some size to their neighbours, each island once (a
        // crossing between masses already joined through others is left out).
        std::vector<long long> massPixels(m.land + 1, 0);
        // Masses are recorded before any crossing joins them, so the size test below always judges
        // the original island and not the chain it has become part of.
        std::vector<int> massOf(m.land + 1, 0);
        for (int id = 1; id <= m.land; ++id) {
            massOf[id] = find(id);
            massPixels[massOf[id]] += m.prov[id].pixels;
        }
        // 100 pixels on a 5632 by 2048 map, scaled by area, and at least 8.
        const long long minMass = std::max<long long>(8, 100LL * cols * rows / (5632LL * 2048));
        for (const Strait& s : found) {
            const int a = find(s.from), b = find(s.to);
            // Distances are between pixel centres: 3 columns apart gives 9 and leaves two water
            // pixels, while 2 apart gives 4 and is refused.
            if (a == b || s.distance2 <= 4 || massPixels[massOf[s.from]] < minMass ||
                massPixels[massOf[s.to]] < minMass)
                continue;
            // Merging here makes later crossings see the joined masses: once A-B and B-C are in,
            // A-C is dropped.
            mass[std::max(a, b)] = std::min(a, b);
            gm.straits.push_back(s);
        }
        return;
    }
    // Here mass isn't merged, so A-C is kept beside A-B and B-C. As found is sorted by distance,
    // the first entry for a pair is its shortest.
    std::map<std::pair<int, int>, bool> joined;
    for (const Strait& s : found) {
        const std::pair<int, int> key = std::minmax(find(s.from), find(s.to)); // copied: find gives temporaries
        if (joined.emplace(key, true).second)
            gm.straits.push_back(s);
    }
}

// A strait from 3 to 7 through sea 120 becomes "3;7;sea;120;-1;-1;-1;-1;;strait". The closing row
// of -1 is written even when there are no straits.
std::string AdjacenciesFile(const GameMap& map)
{
    std::string s = "From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n";
    for (const Strait& st : map.straits)
        s += std::to_string(st.from) + ";" + std::to_string(st.to) + ";sea;" + std::to_string(st.through) +
             ";-1;-1;-1;-1;;strait\n";
    s += "-1;-1;;-1;-1;-1;-1;-1;-1\n";
    return s;
}

std::string AmbientObjectFile(const GameMap& map)
{
    const Model& m = map.model;
    std::string s;
    auto object = [&](const char* type, double x, double y, double z) {
        s += "object={\n\ttype=\"" + std::string(type) + "\"\n\tposition={ " + Fixed(x, 2) + " " + Fixed(y, 2) + " " +
             Fixed(z, 2) + " }\n\trotation={ 0.00 0.00 0.00 }\n\tscale=1.00\n}\n";
    };
    // The frame above and below the map and the logo above it, placed for its size.
    object("map_frame_top", m.cols / 2.0, 0, m.rows + 142.0);
    object("map_frame_bottom", m.cols / 2.0, 0, -140);
    object("map_logo", m.cols / 2.0, -1, m.rows + 82.0);
    // Water and wind in turn over the open sea.
    for (std::size_t i = 0; i < map.openSea.size(); ++i) {
        const cv::Point p = map.openSea[i];
        // Image rows count downwards but z grows upwards, so y is flipped, and the halves aim at
        // the pixel centre: with 2048 rows, y = 256 gives z = 1791.5.
        object(i % 2 == 0 ? "ambient_water" : "ambient_wind", p.x + 0.5, 9.5, m.rows - p.y - 0.5);
    }
    return s;
}

} // namespace vm::gamemap
