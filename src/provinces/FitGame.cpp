/*
 * Removes areas too small for a province from the land map and the province map where a fitting
 * neighbour exists, counts provinces and borders, and estimates how much larger province sizes
 * must be to meet a target count. Maps are first turned into horizontal runs, and areas,
 * neighbours and borders are worked out on those, with the left and right map edges treated as
 * touching. FitLandMap works on ClassRuns and FitProvincesForGame on ProvinceRuns; both write
 * changed runs back to pixels. CountProvinces and ProvinceSizeFactor only read the workspace.
 */
#include "provinces/FitGame.h"

#include "imaging/Palettes.h"
#include "imaging/Masks.h"
#include "provinces/Generator.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace vm {

namespace {

std::uint32_t colourKey(const cv::Vec3b& c)
{
    // Red goes in the highest of three bytes: Vec3b(1, 2, 3) gives 0x030201. The top byte stays
    // zero, so 0xFFFFFFFF can never be a colour and serves as an end mark below.
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

// Disjoint sets over run indices. The lower root wins in join, so the root of a set is its lowest
// index; the code below depends on this when it takes area[k] == k to mean the first run of an
// area.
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

// The province map as runs of one province along rows: ids 1..L land, then
// sea, then lakes (list order), 0 for a colour without a record.
struct ProvinceRuns {
    struct Run {
        int y, x0, x1, id;
    };
    std::vector<Run> runs;
    std::vector<int> rowStart; // first run of each row, one past the end last
    std::vector<int> type;     // by id: 0 land, 1 sea, 2 lake
    std::vector<cv::Vec3b> colour;
    int cols = 0;

    explicit ProvinceRuns(const Workspace& ws) : cols(ws.ProvinceMap.cols)
    {
        const cv::Mat& map = ws.ProvinceMap;
        std::unordered_map<std::uint32_t, int> idOf;
        const std::size_t total = ws.LandProvinces.size() + ws.SeaProvinces.size() + ws.LakeProvinces.size();
        idOf.reserve(total * 2 + 1);
        type.assign(total + 1, -1);
        colour.assign(total + 1, cv::Vec3b(0, 0, 0));
        int next = 0, t = 0;
        for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
            for (const Prov& p : *list) {
                ++next;
                idOf.emplace(colourKey(p.Colour), next); // the first of equal colours
                type[next] = t;
                colour[next] = p.Colour;
            }
            ++t;
        }
        rowStart.assign(static_cast<std::size_t>(map.rows) + 1, 0);
        std::uint32_t lastKey = 0xFFFFFFFFu;
        int lastId = 0;
        for (int y = 0; y < map.rows; ++y) {
            rowStart[y] = static_cast<int>(runs.size());
            const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
            int x0 = 0;
            std::uint32_t key = colourKey(row[0]);
            // The loop runs one column past the row, where the end mark differs from every colour
            // and closes the last run. A row A A B gives the runs 0..1 and 2..2.
            for (int x = 1; x <= map.cols; ++x) {
                const std::uint32_t k = x < map.cols ? colourKey(row[x]) : 0xFFFFFFFFu;
                if (k == key)
                    continue;
                if (key != lastKey) {
                    const auto it = idOf.find(key);
                    lastId = it == idOf.end() ? 0 : it->second;
                    lastKey = key;
                }
                runs.push_back({y, x0, x - 1, lastId});
                x0 = x;
                key = k;
            }
        }
        rowStart[map.rows] = static_cast<int>(runs.size());
    }

    int rows() const { return static_cast<int>(rowStart.size()) - 1; }
    // The first run of row y that reaches column x.
    int firstReaching(int y, int x) const
    {
        // Runs of a row are sorted and leave no gap, so for a column inside the map the result is
        // the run holding x. With runs ending at 3, 7 and 9, x = 5 finds the one ending at 7.
        int lo = rowStart[y], hi = rowStart[y + 1];
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (runs[mid].x1 < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    int idAt(cv::Point p) const
    {
        if (p.y < 0 || p.y >= rows() || p.x < 0 || p.x >= cols)
            return 0;
        return runs[firstReaching(p.y, p.x)].id;
    }
    // Every pair of different ids that touch (the seam included): f(a, b), repeats possible.
    template <class F> void forTouching(F f) const
    {
        for (int y = 0; y < rows(); ++y) {
            const int b = rowStart[y], e = rowStart[y + 1];
            for (int k = b + 1; k < e; ++k)
                f(runs[k - 1].id, runs[k].id);
            if (e - b > 1)
                f(runs[e - 1].id, runs[b].id); // across the seam
            if (y + 1 == rows())
                continue;
            // Two pointers over neighbouring rows: j only moves forward, while i starts from j
            // again because one lower run may lie under several upper ones. Upper runs 0..3 and
            // 4..9 over lower runs 0..5 and 6..9 overlap in three places. Only the row below is
            // visited, so a vertical contact comes up once.
            int j = e;
            const int je = rowStart[y + 2];
            for (int k = b; k < e; ++k) {
                while (j < je && runs[j].x1 < runs[k].x0)
                    ++j;
                for (int i = j; i < je && runs[i].x0 <= runs[k].x1; ++i)
                    if (runs[i].id != runs[k].id)
                        f(runs[k].id, runs[i].id);
            }
        }
    }
};

// Runs of equal ids joined into 4-connected areas (the seam included).
std::vector<int> areasOf(const ProvinceRuns& pr)
{
    // Expects ids fresh from the ProvinceRuns constructor: there neighbouring runs of a row differ
    // in colour, so only id 0 can repeat side by side, and within a row it is enough to compare
    // across the seam.
    const auto& runs = pr.runs;
    Dsu dsu(static_cast<int>(runs.size()));
    for (int y = 0; y < pr.rows(); ++y) {
        const int b = pr.rowStart[y], e = pr.rowStart[y + 1];
        if (e - b > 1 && runs[b].id == runs[e - 1].id)
            dsu.join(b, e - 1);
        if (y == 0)
            continue;
        int a = pr.rowStart[y - 1];
        for (int k = b; k < e; ++k) {
            while (a < b && runs[a].x1 < runs[k].x0)
                ++a;
            for (int j = a; j < b && runs[j].x0 <= runs[k].x1; ++j)
                if (runs[j].id == runs[k].id)
                    dsu.join(j, k);
        }
    }
    std::vector<int> area(runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k)
        area[k] = dsu.find(static_cast<int>(k));
    return area;
}

// A set of province pairs: open addressing, grown at half full.
class PairSet {
public:
    // last: the caller's memory of the pair it inserted last, to skip repeats cheaply.
    void insert(std::uint64_t key, std::uint64_t& last)
    {
        if (key == last)
            return;
        last = key;
        // Growing comes before placing, so at least half the slots stay free and the probing in
        // place always meets an empty one. The first insertion finds no slots at all and makes the
        // initial table here.
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        if (place(key))
            ++count_;
    }
    std::size_t size() const { return count_; }

private:
    // Key 0 marks an empty slot, so it must never be inserted; coastAndBorders builds its keys
    // from two ids of at least 1.
    bool place(std::uint64_t key)
    {
        const std::size_t mask = slots_.size() - 1;
        // The multiplication spreads the key and the shift keeps its top bits as a start index:
        // with 65536 slots shift_ is 48, leaving 16 bits. The mask needs a table size that is a
        // power of two.
        for (std::size_t i = (key * 0x9E3779B97F4A7C15ull) >> shift_;; i = (i + 1) & mask) {
            if (slots_[i] == key)
                return false;
            if (slots_[i] == 0) {
                slots_[i] = key;
                return true;
            }
        }
    }
    void grow()
    {
        std::vector<std::uint64_t> old(slots_.empty() ? 0 : slots_.size());
        old.swap(slots_);
        slots_.assign(old.empty() ? std::size_t(1) << 16 : old.size() * 2, 0);
        shift_ = 64;
        for (std::size_t n = slots_.size(); n > 1; n >>= 1)
            --shift_;
        for (std::uint64_t k : old)
            if (k != 0)
                place(k);
    }
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
    int shift_ = 64;
};

} // namespace

// The limit grows with the map: 5000 pixels at 5632 x 2048, 1250 at 2816 x 1024. The product needs
// 64 bits, since 5000 * 5632 * 2048 is about 5.8e10.
int EnclosedSeaPixels(int cols, int rows)
{
    return static_cast<int>(std::max<long long>(1, 5000LL * cols * rows / (5632LL * 2048)));
}

namespace {

// Runs of one land map class along rows (0 land, 1 sea, 2 lake, 3 anything
// else), joined into 4-connected areas across rows and the seam. Classes
// may be changed and the areas joined again without going back to the pixels.
struct ClassRuns {
    // The member was keeps the class read from the pixels while cls may change, so FitLandMap can
    // tell which runs to repaint.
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

    // Rebuilds area and pixels from the current classes. A reclassed run may now equal its
    // neighbour in the row, so runs side by side are compared too, which areasOf does not need.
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
        // Sizes stay those from before the call until every run is tested, so the runs of one area
        // are treated alike and the result does not depend on their order. An area is counted
        // once, at its first run; one of exactly limit pixels is kept.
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
    // The order matters: a sea pocket under both limits turns into a lake here and into land in
    // the next step, and islands are measured last, when filled lakes already belong to the land
    // around them.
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
        // Land and unclassed neighbours count for neither side, so the island's own runs, met in
        // the rows above and below, add nothing.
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
                // Length of the overlap: r at 4..9 and n at 7..12 share columns 7 to 9, and
                // min(12, 9) - max(7, 4) + 1 = 3.
                count(n, std::min(n.x1, r.x1) - std::max(n.x0, r.x0) + 1);
            }
        }
    }
    // A second pass, because the sums of an island are complete only after all its runs were
    // visited, and its runs must all get the same class.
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

// Joins areas cut off from the largest part of their province, and whole provinces under the
// minimum, to the neighbouring province of the same type with the longest shared border. Returns
// how many areas were joined, and changes runs and pixels together so that pr still matches the
// map for the caller.
int joinFragments(Workspace& ws, ProvinceRuns& pr)
{
    cv::Mat& map = ws.ProvinceMap;
    const std::vector<int> area = areasOf(pr);
    auto& runs = pr.runs;
    const std::size_t runCount = runs.size();

    // Pixels per area and per id; each id's largest area.
    std::vector<long long> areaPixels(runCount, 0);
    for (std::size_t k = 0; k < runCount; ++k)
        areaPixels[area[k]] += runs[k].x1 - runs[k].x0 + 1;
    const std::size_t idCount = pr.type.size();
    std::vector<long long> idPixels(idCount, 0);
    std::vector<int> mainArea(idCount, -1);
    for (std::size_t k = 0; k < runCount; ++k) {
        if (area[k] != static_cast<int>(k))
            continue;
        const int id = runs[k].id;
        idPixels[id] += areaPixels[k];
        if (mainArea[id] < 0 || areaPixels[k] > areaPixels[mainArea[id]])
            mainArea[id] = static_cast<int>(k);
    }
    // The runs of each area to join, in order of the area's first run.
    std::vector<int> order;
    for (std::size_t k = 0; k < runCount; ++k) {
        const int id = runs[k].id;
        // The second test sends in even the main area when the whole province, all parts together,
        // is under the minimum.
        if (id != 0 && (area[k] != mainArea[id] || idPixels[id] < kMinProvincePixels))
            order.push_back(static_cast<int>(k));
    }
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return area[l] < area[r]; });

    int joined = 0;
    std::unordered_map<int, long long> border;
    for (std::size_t i = 0; i < order.size();) {
        const int a = area[order[i]];
        std::size_t j = i;
        while (j < order.size() && area[order[j]] == a)
            ++j;
        const int own = runs[order[i]].id;
        border.clear();
        // Reads the ids as they are now: a fragment joined earlier in this loop already counts for
        // the province that took it.
        auto tally = [&](int n, long long length) {
            if (n != 0 && n != own && pr.type[n] == pr.type[own])
                border[n] += length;
        };
        for (std::size_t q = i; q < j; ++q) {
            const int k = order[q];
            const ProvinceRuns::Run& r = runs[k];
            const int b = pr.rowStart[r.y], e = pr.rowStart[r.y + 1];
            tally(runs[k > b ? k - 1 : e - 1].id, 1);
            tally(runs[k + 1 < e ? k + 1 : b].id, 1);
            for (int y : {r.y - 1, r.y + 1}) {
                if (y < 0 || y >= pr.rows())
                    continue;
                for (int n = pr.firstReaching(y, r.x0); n < pr.rowStart[y + 1] && runs[n].x0 <= r.x1; ++n)
                    tally(runs[n].id, std::min(runs[n].x1, r.x1) - std::max(runs[n].x0, r.x0) + 1);
            }
        }
        // The hash map's order is unspecified, so a tie goes to the lower id to keep the result
        // repeatable: a length of 4 for both id 7 and id 3 chooses 3. With no neighbour of its
        // type best stays 0 and the area is left as it is.
        int best = 0;
        long long most = 0;
        for (const auto& [n, length] : border)
            if (length > most || (length == most && n < best)) {
                best = n;
                most = length;
            }
        if (best != 0) {
            for (std::size_t q = i; q < j; ++q) {
                ProvinceRuns::Run& r = runs[order[q]];
                r.id = best;
                cv::Vec3b* pixels = map.ptr<cv::Vec3b>(r.y);
                for (int x = r.x0; x <= r.x1; ++x)
                    pixels[x] = pr.colour[best];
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
            // Repeats the numbering of the ProvinceRuns constructor, so the lists must not have
            // changed since pr was built.
            ++id;
            if (pr.idAt(p.Position) == id || mainArea[id] < 0)
                continue;
            const ProvinceRuns::Run& r = runs[mainArea[id]];
            if (r.id == id)
                p.Position = cv::Point(r.x0, r.y);
        }
    return joined;
}

// Coastal flags and the number of borders, from one walk over the touching pairs.
long long coastAndBorders(const ProvinceRuns& pr, Workspace* coastOf)
{
    std::vector<char> coastal(pr.type.size(), 0);
    PairSet pairs;
    std::uint64_t last = 0;
    pr.forTouching([&](int a, int b) {
        // Touching runs can carry equal ids after a join, since joined runs are not merged into
        // one.
        if (a == 0 || b == 0 || a == b)
            return;
        // The smaller id goes in the upper half, so 5 beside 2 and 2 beside 5 give the same key
        // and the border counts once.
        pairs.insert(a < b ? (std::uint64_t(a) << 32 | std::uint32_t(b)) : (std::uint64_t(b) << 32 | std::uint32_t(a)),
                     last);
        // Only land beside sea makes a coast; a lake shore sets no flag.
        const int ta = pr.type[a], tb = pr.type[b];
        if ((ta == 0 && tb == 1) || (ta == 1 && tb == 0))
            coastal[a] = coastal[b] = 1;
    });
    // Given a workspace, overwrites the flag of every record, with false as well; null means
    // counting only.
    if (coastOf) {
        int id = 0;
        for (ProvList* list : {&coastOf->LandProvinces, &coastOf->SeaProvinces, &coastOf->LakeProvinces})
            for (Prov& p : *list)
                p.Coastal = coastal[++id] != 0;
    }
    return static_cast<long long>(pairs.size());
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
    ProvinceRuns pr(ws);
    const bool joined = joinFragments(ws, pr) > 0;
    // Runs before records are removed, because flags are matched to records by ids that come from
    // the full lists.
    counts.borders = coastAndBorders(pr, &ws);
    if (joined) {
        // Records whose provinces were joined away go, the others keep their order.
        std::vector<char> present(pr.type.size(), 0);
        for (const ProvinceRuns::Run& r : pr.runs)
            present[r.id] = 1;
        int id = 0;
        for (ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
            ProvList kept;
            kept.reserve(list->size());
            for (Prov& p : *list)
                if (present[++id])
                    kept.push_back(p);
            list->swap(kept);
        }
    }
    counts.provinces = provinceCount(ws);
    return counts;
}

ProvinceCounts CountProvinces(const Workspace& ws)
{
    ProvinceCounts counts;
    counts.provinces = provinceCount(ws);
    if (!ws.ProvinceMap.empty()) {
        counts.borders = coastAndBorders(ProvinceRuns(ws), nullptr);
    }
    return counts;
}

// Looks for the smallest common factor on the province sizes that brings the estimated count
// within target, up to a cap. The answer is 1 when the estimate already fits or the two maps do
// not match in size.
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
            // The radius is at least 1, so the division below is defined. At r = 10 a pixel
            // carries 2.3 / 314.16, about 0.0073 of a province, so 10,000 pixels hold about 73.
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
            // The distance was measured on the reduced map, so it is multiplied back by 4 and
            // capped to the table: 70 becomes 280 and then 255.
            for (int x = r.x0; x <= r.x1; ++x)
                total += perPixel[r.cls][std::min(255, d[x / kStep] * kStep)];
        }
    }
    std::vector<double> share;
    for (std::size_t k = 0; k < runs.runs.size(); ++k)
        if (runs.area[k] == static_cast<int>(k) && runs.runs[k].cls <= 2)
            share.push_back(sum[k]);
    // Counts fall with the square of the factor, but no area goes below one: at f = 2 a share of 8
    // gives 2 and a share of 3 gives 1, not 0.75.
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
    // The estimate at lo is above target and at hi within it, and each halving keeps this, so hi
    // is the one returned. Forty halvings shrink a span of at most 99 to below 1e-9.
    double lo = 1.0, hi = most;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        (estimate(mid) > target ? lo : hi) = mid;
    }
    return hi;
}

std::string ProvinceCountsText(const ProvinceCounts& counts)
{
    // The game stops drawing borders past about 21,000 provinces or 65,536 borders.
    return std::to_string(counts.provinces) + " provinces (keep under " + std::to_string(kMaxGameProvinces) + "), " +
           std::to_string(counts.borders) + " borders (at most " + std::to_string(kMaxGameBorders) + ")";
}

} // namespace vm
