#include "provinces/FitGame.h"

#include "imaging/Palettes.h"
#include "imaging/Masks.h"
#include "provinces/Generator.h"
#include "provinces/Provinces.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <cstdio>

namespace vm {

namespace {

std::uint32_t colourKey(const cv::Vec3b& c)
{
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

struct Dsu {
    std::vector<int> parent;
    explicit Dsu(int n) : parent(static_cast<std::size_t>(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int v)
    {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    }
    void join(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

// Every province pixel as its id (land 1..L, sea L+1.., lakes after; 0 for a
// colour without a record), and each id's type.
struct ProvinceIds {
    cv::Mat id; // CV_32S
    std::vector<int> type; // 0 land, 1 sea, 2 lake; by id
    std::vector<const ProvList*> lists;
    std::vector<cv::Vec3b> colour; // by id

    explicit ProvinceIds(const Workspace& ws)
    {
        const cv::Mat& map = ws.ProvinceMap;
        std::unordered_map<std::uint32_t, int> idOf;
        const std::size_t total = ws.LandProvinces.size() + ws.SeaProvinces.size() + ws.LakeProvinces.size();
        idOf.reserve(total * 2 + 1);
        type.assign(total + 1, -1);
        colour.assign(total + 1, cv::Vec3b(0, 0, 0));
        int next = 0;
        int t = 0;
        for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
            for (const Prov& p : *list) {
                ++next;
                idOf.emplace(colourKey(p.Colour), next); // the first of equal colours
                type[next] = t;
                colour[next] = p.Colour;
            }
            ++t;
        }
        id = cv::Mat(map.rows, map.cols, CV_32S);
        for (int y = 0; y < map.rows; ++y) {
            const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
            int* out = id.ptr<int>(y);
            std::uint32_t lastKey = 0xFFFFFFFFu;
            int last = 0;
            for (int x = 0; x < map.cols; ++x) {
                const std::uint32_t k = colourKey(row[x]);
                if (k != lastKey) {
                    const auto it = idOf.find(k);
                    last = it == idOf.end() ? 0 : it->second;
                    lastKey = k;
                }
                out[x] = last;
            }
        }
    }
};

// Runs of equal ids along rows, joined into 4-connected areas (the seam included).
struct Areas {
    struct Run {
        int y, x0, x1, id;
    };
    std::vector<Run> runs;
    std::vector<int> rowStart; // first run of each row, one past the end last
    std::vector<int> area;     // run -> area (its first run's index)

    explicit Areas(const cv::Mat& id)
    {
        const int rows = id.rows, cols = id.cols;
        rowStart.assign(static_cast<std::size_t>(rows) + 1, 0);
        for (int y = 0; y < rows; ++y) {
            rowStart[y] = static_cast<int>(runs.size());
            const int* row = id.ptr<int>(y);
            int x0 = 0;
            for (int x = 1; x <= cols; ++x)
                if (x == cols || row[x] != row[x0]) {
                    runs.push_back({y, x0, x - 1, row[x0]});
                    x0 = x;
                }
        }
        rowStart[rows] = static_cast<int>(runs.size());
        Dsu dsu(static_cast<int>(runs.size()));
        for (int y = 0; y < rows; ++y) {
            const int b = rowStart[y], e = rowStart[y + 1];
            if (e - b > 1 && runs[b].id == runs[e - 1].id)
                dsu.join(b, e - 1); // across the seam
            if (y == 0)
                continue;
            int a = rowStart[y - 1];
            const int ae = b;
            for (int k = b; k < e; ++k) {
                while (a < ae && runs[a].x1 < runs[k].x0)
                    ++a;
                for (int j = a; j < ae && runs[j].x0 <= runs[k].x1; ++j)
                    if (runs[j].id == runs[k].id)
                        dsu.join(j, k);
            }
        }
        area.resize(runs.size());
        for (std::size_t k = 0; k < runs.size(); ++k)
            area[k] = dsu.find(static_cast<int>(k));
    }
};

} // namespace

int EnclosedSeaPixels(int cols, int rows)
{
    return static_cast<int>(std::max<long long>(1, 5000LL * cols * rows / (5632LL * 2048)));
}

namespace {

// Runs of one land map class along rows (0 land, 1 sea, 2 lake, 3 anything
// else), joined into 4-connected areas across rows and the seam. Classes
// may be changed and the areas joined again without going back to the pixels.
struct ClassRuns {
    struct Run {
        int y, x0, x1;
        std::uint8_t cls, was;
    };
    std::vector<Run> runs;
    std::vector<int> rowStart;
    std::vector<int> area;        // run -> the area's first run
    std::vector<long long> pixels; // by area (its first run)
    int cols = 0;

    explicit ClassRuns(const cv::Mat& land) : cols(land.cols)
    {
        rowStart.assign(static_cast<std::size_t>(land.rows) + 1, 0);
        for (int y = 0; y < land.rows; ++y) {
            rowStart[y] = static_cast<int>(runs.size());
            const cv::Vec3b* row = land.ptr<cv::Vec3b>(y);
            int x0 = 0;
            std::uint8_t cls = classOf(row[0]);
            for (int x = 1; x <= land.cols; ++x) {
                const std::uint8_t c = x < land.cols ? classOf(row[x]) : 255;
                if (c != cls) {
                    runs.push_back({y, x0, x - 1, cls, cls});
                    x0 = x;
                    cls = c;
                }
            }
        }
        rowStart[land.rows] = static_cast<int>(runs.size());
        unite();
    }

    static std::uint8_t classOf(const cv::Vec3b& c)
    {
        return c == colour::Land ? 0 : c == colour::Sea ? 1 : c == colour::Lake ? 2 : 3;
    }

    void unite()
    {
        Dsu dsu(static_cast<int>(runs.size()));
        const int rows = static_cast<int>(rowStart.size()) - 1;
        for (int y = 0; y < rows; ++y) {
            const int b = rowStart[y], e = rowStart[y + 1];
            for (int k = b + 1; k < e; ++k)
                if (runs[k].cls == runs[k - 1].cls)
                    dsu.join(k - 1, k);
            if (e - b > 1 && runs[b].cls == runs[e - 1].cls && runs[b].x0 == 0 && runs[e - 1].x1 == cols - 1)
                dsu.join(b, e - 1); // across the seam
            if (y == 0)
                continue;
            int a = rowStart[y - 1];
            for (int k = b; k < e; ++k) {
                while (a < b && runs[a].x1 < runs[k].x0)
                    ++a;
                for (int j = a; j < b && runs[j].x0 <= runs[k].x1; ++j)
                    if (runs[j].cls == runs[k].cls)
                        dsu.join(j, k);
            }
        }
        area.resize(runs.size());
        pixels.assign(runs.size(), 0);
        for (std::size_t k = 0; k < runs.size(); ++k) {
            area[k] = dsu.find(static_cast<int>(k));
            pixels[area[k]] += runs[k].x1 - runs[k].x0 + 1;
        }
    }

    // Every area of class `from` under `limit` pixels becomes `to`; the number of areas changed.
    int reclass(std::uint8_t from, long long limit, std::uint8_t to)
    {
        int changed = 0;
        for (std::size_t k = 0; k < runs.size(); ++k)
            if (runs[k].cls == from && pixels[area[k]] < limit) {
                changed += area[k] == static_cast<int>(k);
                runs[k].cls = to;
            }
        if (changed > 0)
            unite();
        return changed;
    }
};

} // namespace

LandFit FitLandMap(cv::Mat& land)
{
    LandFit fit;
    if (land.empty() || land.type() != CV_8UC3)
        return fit;
    ClassRuns runs(land);
    fit.seasToLakes = runs.reclass(1, EnclosedSeaPixels(land.cols, land.rows), 2);
    fit.lakesFilled = runs.reclass(2, kMinProvincePixels, 0);

    // Islands under the minimum: the water class they touch most, sea on a tie.
    std::vector<long long> sea(runs.runs.size(), 0), lake(runs.runs.size(), 0);
    std::vector<int> tiny;
    for (std::size_t k = 0; k < runs.runs.size(); ++k)
        if (runs.runs[k].cls == 0 && runs.pixels[runs.area[k]] < kMinProvincePixels)
            tiny.push_back(static_cast<int>(k));
    const int rows = static_cast<int>(runs.rowStart.size()) - 1;
    for (int k : tiny) {
        const ClassRuns::Run& r = runs.runs[k];
        const int a = runs.area[k];
        auto count = [&](const ClassRuns::Run& n, long long length) {
            if (n.cls == 1)
                sea[a] += length;
            else if (n.cls == 2)
                lake[a] += length;
        };
        const int b = runs.rowStart[r.y], e = runs.rowStart[r.y + 1];
        count(runs.runs[k > b ? k - 1 : e - 1], 1);
        count(runs.runs[k + 1 < e ? k + 1 : b], 1);
        for (int y : {r.y - 1, r.y + 1}) {
            if (y < 0 || y >= rows)
                continue;
            // The first run of that row reaching r.x0, then those overlapping r.
            int lo = runs.rowStart[y], hi = runs.rowStart[y + 1];
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                (runs.runs[mid].x1 < r.x0 ? lo : hi) = mid + (runs.runs[mid].x1 < r.x0 ? 1 : 0);
            }
            for (int j = lo; j < runs.rowStart[y + 1] && runs.runs[j].x0 <= r.x1; ++j) {
                const ClassRuns::Run& n = runs.runs[j];
                count(n, std::min(n.x1, r.x1) - std::max(n.x0, r.x0) + 1);
            }
        }
    }
    for (int k : tiny) {
        const int a = runs.area[k];
        if (sea[a] + lake[a] == 0)
            continue; // a map of one tiny island and nothing else keeps it
        fit.islandsFilled += a == k;
        runs.runs[k].cls = lake[a] > sea[a] ? 2 : 1;
    }
    if (fit.islandsFilled > 0)
        runs.unite();

    static const cv::Vec3b kColour[3] = {colour::Land, colour::Sea, colour::Lake};
    for (const ClassRuns::Run& r : runs.runs)
        if (r.cls != r.was) {
            cv::Vec3b* row = land.ptr<cv::Vec3b>(r.y);
            for (int x = r.x0; x <= r.x1; ++x)
                row[x] = kColour[r.cls];
        }
    return fit;
}

namespace {

int joinFragments(Workspace& ws, ProvinceIds& ids)
{
    cv::Mat& map = ws.ProvinceMap;
    Areas areas(ids.id);
    const int rows = map.rows, cols = map.cols;
    const std::size_t runCount = areas.runs.size();

    // Pixels per area and per id; each id's largest area.
    std::vector<long long> areaPixels(runCount, 0);
    for (std::size_t k = 0; k < runCount; ++k)
        areaPixels[areas.area[k]] += areas.runs[k].x1 - areas.runs[k].x0 + 1;
    const std::size_t idCount = ids.type.size();
    std::vector<long long> idPixels(idCount, 0);
    std::vector<int> mainArea(idCount, -1);
    for (std::size_t k = 0; k < runCount; ++k) {
        if (areas.area[k] != static_cast<int>(k))
            continue;
        const int id = areas.runs[k].id;
        idPixels[id] += areaPixels[k];
        if (mainArea[id] < 0 || areaPixels[k] > areaPixels[mainArea[id]])
            mainArea[id] = static_cast<int>(k);
    }
    // The runs of each area to join, in order of the area's first run.
    std::vector<int> order;
    for (std::size_t k = 0; k < runCount; ++k) {
        const int id = areas.runs[k].id;
        if (id == 0)
            continue;
        const int a = areas.area[k];
        if (a != mainArea[id] || idPixels[id] < kMinProvincePixels)
            order.push_back(static_cast<int>(k));
    }
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return areas.area[l] < areas.area[r]; });

    int joined = 0;
    std::unordered_map<int, long long> border;
    for (std::size_t i = 0; i < order.size();) {
        const int a = areas.area[order[i]];
        std::size_t j = i;
        while (j < order.size() && areas.area[order[j]] == a)
            ++j;
        const int own = areas.runs[order[i]].id;
        border.clear();
        auto tally = [&](int n) {
            if (n != 0 && n != own && ids.type[n] == ids.type[own])
                ++border[n];
        };
        for (std::size_t q = i; q < j; ++q) {
            const Areas::Run& r = areas.runs[order[q]];
            const int* row = ids.id.ptr<int>(r.y);
            tally(row[r.x0 == 0 ? cols - 1 : r.x0 - 1]);
            tally(row[r.x1 + 1 == cols ? 0 : r.x1 + 1]);
            for (int dy : {-1, 1}) {
                const int y = r.y + dy;
                if (y < 0 || y >= rows)
                    continue;
                const int* other = ids.id.ptr<int>(y);
                for (int x = r.x0; x <= r.x1; ++x)
                    tally(other[x]);
            }
        }
        int best = 0;
        long long most = 0;
        for (const auto& [n, count] : border)
            if (count > most || (count == most && n < best)) {
                best = n;
                most = count;
            }
        if (best != 0) {
            for (std::size_t q = i; q < j; ++q) {
                const Areas::Run& r = areas.runs[order[q]];
                int* row = ids.id.ptr<int>(r.y);
                cv::Vec3b* pixels = map.ptr<cv::Vec3b>(r.y);
                for (int x = r.x0; x <= r.x1; ++x) {
                    row[x] = best;
                    pixels[x] = ids.colour[best];
                }
            }
            ++joined;
        }
        i = j;
    }
    if (joined == 0)
        return 0;

    // Positions that now lie in another province move to the first pixel of their largest part.
    int id = 0;
    for (ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces})
        for (Prov& p : *list) {
            ++id;
            const cv::Point q = p.Position;
            const bool inside = q.x >= 0 && q.y >= 0 && q.x < cols && q.y < rows;
            if ((!inside || ids.id.at<int>(q) != id) && mainArea[id] >= 0) {
                const Areas::Run& r = areas.runs[mainArea[id]];
                if (ids.id.at<int>(r.y, r.x0) == id)
                    p.Position = cv::Point(r.x0, r.y);
            }
        }
    return joined;
}

void coastFromIds(Workspace& ws, const ProvinceIds& ids)
{
    std::vector<char> coastal(ids.type.size(), 0);
    const int rows = ids.id.rows, cols = ids.id.cols;
    auto pair = [&](int a, int b) {
        if (a == 0 || b == 0)
            return;
        const int ta = ids.type[a], tb = ids.type[b];
        if ((ta == 0 && tb == 1) || (ta == 1 && tb == 0))
            coastal[a] = coastal[b] = 1;
    };
    for (int y = 0; y < rows; ++y) {
        const int* r0 = ids.id.ptr<int>(y);
        const int* r1 = y + 1 < rows ? ids.id.ptr<int>(y + 1) : nullptr;
        for (int x = 0; x < cols; ++x) {
            const int a = r0[x];
            const int b = r0[x + 1 == cols ? 0 : x + 1];
            if (a != b)
                pair(a, b);
            if (r1 && r1[x] != a)
                pair(a, r1[x]);
        }
    }
    int id = 0;
    for (ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces})
        for (Prov& p : *list)
            p.Coastal = coastal[++id] != 0;
}

long long bordersOf(const ProvinceIds& ids)
{
    std::vector<std::uint64_t> pairs;
    std::uint64_t last = ~0ull;
    auto link = [&](int a, int b) {
        if (a == 0 || b == 0)
            return;
        const std::uint64_t key = a < b ? (std::uint64_t(a) << 32 | std::uint32_t(b))
                                        : (std::uint64_t(b) << 32 | std::uint32_t(a));
        if (key != last) {
            pairs.push_back(key);
            last = key;
        }
    };
    const int rows = ids.id.rows, cols = ids.id.cols;
    for (int y = 0; y < rows; ++y) {
        const int* r0 = ids.id.ptr<int>(y);
        const int* r1 = y + 1 < rows ? ids.id.ptr<int>(y + 1) : nullptr;
        for (int x = 0; x < cols; ++x) {
            const int a = r0[x];
            const int b = r0[x + 1 == cols ? 0 : x + 1];
            if (a != b)
                link(a, b);
            if (r1 && r1[x] != a)
                link(a, r1[x]);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return std::unique(pairs.begin(), pairs.end()) - pairs.begin();
}

int provinceCount(const Workspace& ws)
{
    return static_cast<int>(ws.LandProvinces.size() + ws.SeaProvinces.size() + ws.LakeProvinces.size());
}

} // namespace

ProvinceCounts FitProvincesForGame(Workspace& ws)
{
    ProvinceCounts counts;
    if (ws.ProvinceMap.empty())
        return counts;
    ProvinceIds ids(ws);
    joinFragments(ws, ids);
    coastFromIds(ws, ids);
    counts.borders = bordersOf(ids);
    RemoveVanishedProvinces(ws);
    counts.provinces = provinceCount(ws);
    return counts;
}

ProvinceCounts CountProvinces(const Workspace& ws)
{
    ProvinceCounts counts;
    counts.provinces = provinceCount(ws);
    if (!ws.ProvinceMap.empty())
        counts.borders = bordersOf(ProvinceIds(ws));
    return counts;
}

double ProvinceSizeFactor(const Workspace& ws, int target)
{
    // Seeds keep at least their radius apart and pruning drops the squeezed
    // ones: a type's area holds about kPacking / (pi r^2) provinces per pixel
    // (measured on the sample and a realistic world), and every island or
    // water body at least one.
    constexpr double kPacking = 2.3;
    const cv::Mat& land = ws.LandMap;
    if (land.empty() || ws.ProvSizeMap.size() != land.size())
        return 1.0;
    // Water sizes follow the shore distance: a quarter-size distance map is near enough here.
    constexpr int kStep = 4;
    // A block is water when at least half of its pixels are (integer counts: the same on every CPU).
    cv::Mat small = cv::Mat::zeros((land.rows + kStep - 1) / kStep, (land.cols + kStep - 1) / kStep, CV_8UC1);
    {
        std::vector<int> count(static_cast<std::size_t>(small.cols));
        for (int by = 0; by < small.rows; ++by) {
            std::fill(count.begin(), count.end(), 0);
            for (int y = by * kStep; y < std::min(land.rows, (by + 1) * kStep); ++y) {
                const cv::Vec3b* row = land.ptr<cv::Vec3b>(y);
                for (int x = 0; x < land.cols; ++x)
                    count[x / kStep] += row[x] == colour::Sea || row[x] == colour::Lake;
            }
            uchar* out = small.ptr<uchar>(by);
            for (int bx = 0; bx < small.cols; ++bx)
                out[bx] = count[bx] * 2 >= kStep * kStep ? 255 : 0;
        }
    }
    cv::Mat distance;
    distance = ContourFromMask(small);

    const char* names[3][2] = {{"LandMinSize", "LandMaxSize"}, {"SeaMinSize", "SeaMaxSize"}, {"LakeMinSize", "LakeMaxSize"}};
    double perPixel[3][256];
    int largestSize = 5;
    for (int t = 0; t < 3; ++t) {
        const int minSize = ws.form.value(names[t][0]), maxSize = ws.form.value(names[t][1]);
        largestSize = std::max({largestSize, minSize, maxSize});
        for (int v = 0; v < 256; ++v) {
            const double r = std::max(1, SeedRadius(minSize, maxSize, v));
            perPixel[t][v] = kPacking / (3.14159265358979 * r * r);
        }
    }
    ClassRuns runs(land);
    std::vector<double> sum(runs.runs.size(), 0.0);
    for (std::size_t k = 0; k < runs.runs.size(); ++k) {
        const ClassRuns::Run& r = runs.runs[k];
        if (r.cls > 2)
            continue;
        double& total = sum[runs.area[k]];
        if (r.cls == 0) {
            const cv::Vec3b* scale = ws.ProvSizeMap.ptr<cv::Vec3b>(r.y);
            for (int x = r.x0; x <= r.x1; ++x)
                total += perPixel[0][scale[x][0]];
        } else {
            const uchar* d = distance.ptr<uchar>(r.y / kStep);
            for (int x = r.x0; x <= r.x1; ++x)
                total += perPixel[r.cls][std::min(255, d[x / kStep] * kStep)];
        }
    }
    std::vector<double> share;
    for (std::size_t k = 0; k < runs.runs.size(); ++k)
        if (runs.area[k] == static_cast<int>(k) && runs.runs[k].cls <= 2)
            share.push_back(sum[k]);
    auto estimate = [&](double f) {
        double n = 0;
        for (double v : share)
            n += std::max(1.0, v / (f * f));
        return n;
    };
    if (estimate(1.0) <= target)
        return 1.0;
    // Sizes stop at the spin boxes' maximum.
    const double most = 500.0 / largestSize;
    if (estimate(most) > target)
        return most;
    double lo = 1.0, hi = most;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (estimate(mid) > target ? lo : hi) = mid;
    }
    return hi;
}

std::string ProvinceCountsText(const ProvinceCounts& counts)
{
    return std::to_string(counts.provinces) + " provinces (the game draws about " +
           std::to_string(kMaxGameProvinces) + "), " + std::to_string(counts.borders) + " borders (at most " +
           std::to_string(kMaxGameBorders) + ")";
}

} // namespace vm
