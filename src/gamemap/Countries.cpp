// Countries from the maps: which states each country holds, tiny states
// merged and giant ones split, the people of every state by how habitable
// its land is, its category and victory points, the capitals in cities, tags,
// colours, armies, politics and the majors. Nothing draws from the random
// source; only integer and basic double arithmetic decide anything.
#include "gamemap/Internal.h"

#include "imaging/Palettes.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <numeric>
#include <set>

namespace vm::gamemap {

using namespace detail;

namespace {

// Tiny states: the game wants provinces (and so states) of 8 pixels or more.
constexpr long long kMinStatePixels = 8;
// People per land pixel on average: a 5632 x 2048 world with about 30% land
// holds about the base game's 2.2 billion. Habitable land holds more.
constexpr long long kPeoplePerPixel = 680;
constexpr long long kMinManpower = 1000;
constexpr int kMaxCountries = 25 * 99;
// States at game scale: the base game's largest hold about 40 provinces.
constexpr int kMaxStateProvinces = 40;
// A giant state splits into pieces of about this many provinces (the base
// game's median is 11).
constexpr int kSplitStateProvinces = 14;
constexpr long long kMaxStateAreaOverMedian = 20;
// A victory point per this many people of the city, up to 30 (capitals up to 50).
constexpr long long kPeoplePerVictoryPoint = 300000;

// A land part is an island too small to be a country below this share of the
// map's area (1/4096: 2,816 pixels at 5632 x 2048, an island of about 53 x 53).
long long islandPixels(const Model& m)
{
    return std::max<long long>(1, static_cast<long long>(m.cols) * m.rows / 4096);
}
// A landmass below 1/65536 of the map (176 pixels at 5632 x 2048) is a tiny island.
long long tinyIslandPixels(const Model& m)
{
    return std::max<long long>(1, static_cast<long long>(m.cols) * m.rows / 65536);
}
// An area drawn inside the boundary lines is a country from 500 pixels at
// 5632 x 2048, in proportion to the map's area.
long long drawnCountryPixels(const Model& m)
{
    return std::max<long long>(1, 500LL * m.cols * m.rows / (5632LL * 2048));
}

bool before(cv::Point a, cv::Point b)
{
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// Nearest of a fixed set of points (province centres), on a grid of buckets;
// the horizontal distance wraps. Ties go to the lower id.
class NearestIndex {
public:
    NearestIndex(int cols, int rows, const std::vector<std::pair<int, cv::Point2d>>& points)
        : cols_(cols), cx_(std::max(1, (cols + kCell - 1) / kCell)), cy_(std::max(1, (rows + kCell - 1) / kCell)),
          cells_(static_cast<std::size_t>(cx_) * cy_)
    {
        for (const auto& [id, p] : points)
            cells_[cell(cellX(p.x), cellY(p.y))].push_back({id, p});
    }

    // The id of the nearest point, -1 when there is none. Rings of cells
    // outward; a cell met twice where a ring wraps round the map is only
    // looked at again.
    int nearest(const cv::Point2d& q, double& bestD) const
    {
        int best = -1;
        bestD = 0;
        const int qx = cellX(q.x), qy = cellY(q.y);
        const int maxRing = std::max(cx_, cy_);
        for (int r = 0; r <= maxRing; ++r) {
            // Points of ring r are at least r - 1 cells away.
            if (best >= 0 && r >= 1) {
                const double reach = static_cast<double>(r - 1) * kCell;
                if (reach * reach > bestD)
                    break;
            }
            for (int dy = -r; dy <= r; ++dy) {
                const int y = qy + dy;
                if (y < 0 || y >= cy_)
                    continue;
                const int step = (dy == -r || dy == r || r == 0) ? 1 : 2 * r;
                for (int dx = -r; dx <= r; dx += step) {
                    const int x = ((qx + dx) % cx_ + cx_) % cx_;
                    for (const auto& [id, p] : cells_[cell(x, y)]) {
                        const double d = distance2(q, p, cols_);
                        if (best < 0 || d < bestD || (d == bestD && id < best)) {
                            best = id;
                            bestD = d;
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    static constexpr int kCell = 64;
    int cellX(double x) const { return std::clamp(static_cast<int>(x) / kCell, 0, cx_ - 1); }
    int cellY(double y) const { return std::clamp(static_cast<int>(y) / kCell, 0, cy_ - 1); }
    std::size_t cell(int x, int y) const { return static_cast<std::size_t>(y) * cx_ + x; }

    int cols_;
    int cx_, cy_;
    std::vector<std::vector<std::pair<int, cv::Point2d>>> cells_;
};

// Drops states without provinces, renumbering prov[].state.
void compactStates(Model& m)
{
    std::vector<std::vector<int>> kept;
    for (std::vector<int>& s : m.states)
        if (!s.empty()) {
            for (int id : s)
                m.prov[id].state = static_cast<int>(kept.size());
            kept.push_back(std::move(s));
        }
    m.states = std::move(kept);
}

// A state across boundary lines becomes one state per area it reaches, in
// the order the areas come in its provinces (a province only on the lines
// stays with the first), so that every drawn area can be a country.
void cutStatesAlongLines(Model& m)
{
    std::vector<std::vector<int>> cut;
    for (const std::vector<int>& ids : m.states) {
        std::vector<std::pair<int, std::vector<int>>> byArea;
        for (int id : ids) {
            const int label = m.prov[id].part >= 0 ? m.prov[id].part : byArea.empty() ? -1 : byArea[0].first;
            auto it = std::find_if(byArea.begin(), byArea.end(), [&](const auto& a) { return a.first == label; });
            if (it == byArea.end()) {
                byArea.push_back({label, {}});
                it = byArea.end() - 1;
            }
            it->second.push_back(id);
        }
        // Provinces before the first labelled one go with it.
        if (byArea.size() > 1 && byArea[0].first < 0) {
            byArea[1].second.insert(byArea[1].second.end(), byArea[0].second.begin(), byArea[0].second.end());
            std::sort(byArea[1].second.begin(), byArea[1].second.end());
            byArea.erase(byArea.begin());
        }
        for (auto& [label, group] : byArea)
            cut.push_back(std::move(group));
    }
    m.states = std::move(cut);
    for (std::size_t s = 0; s < m.states.size(); ++s)
        for (int id : m.states[s])
            m.prov[id].state = static_cast<int>(s);
}

long long statePixels(const Model& m, const std::vector<int>& ids)
{
    long long n = 0;
    for (int id : ids)
        n += m.prov[id].pixels;
    return n;
}

// The state of the province nearest (centre to centre) to any province of
// `from`, among the provinces of `candidates`; -1 when there are none.
int nearestState(const Model& m, const std::vector<int>& from, const std::vector<int>& candidateStates)
{
    int best = -1, bestId = 0;
    double bestD = 0;
    for (int a : from) {
        const cv::Point2d pa(m.prov[a].cx, m.prov[a].cy);
        for (int s : candidateStates)
            for (int b : m.states[s]) {
                const double d = distance2(pa, {m.prov[b].cx, m.prov[b].cy}, m.cols);
                if (best < 0 || d < bestD || (d == bestD && b < bestId)) {
                    best = s;
                    bestD = d;
                    bestId = b;
                }
            }
    }
    return best;
}

const char* category(long long manpower, long long landmass, const Model& m)
{
    if (landmass < tinyIslandPixels(m))
        return "tiny_island";
    if (landmass < islandPixels(m))
        return "small_island";
    if (manpower < 150000)
        return "pastoral";
    if (manpower < 1500000)
        return "rural";
    if (manpower < 3000000)
        return "town";
    if (manpower < 5000000)
        return "large_town";
    if (manpower < 8000000)
        return "city";
    if (manpower < 12000000)
        return "large_city";
    if (manpower < 20000000)
        return "metropolis";
    return "megalopolis";
}

int infrastructure(const std::string& category)
{
    static const std::map<std::string, int> level = {
        {"tiny_island", 1}, {"small_island", 1}, {"pastoral", 1},   {"rural", 2},      {"town", 3},
        {"large_town", 3},  {"city", 4},         {"large_city", 4}, {"metropolis", 5}, {"megalopolis", 5}};
    return level.at(category);
}

// Country colours in the order they are tried: muted map colours far apart,
// none near the sea's blues.
const std::vector<cv::Vec3b>& countryPalette()
{
    // Red, green, blue as written; stored blue, green, red.
    static const int rgb[][3] = {
        {176, 58, 46},   {88, 150, 64},   {214, 170, 52},  {150, 70, 160},  {200, 110, 40},  {180, 160, 130},
        {210, 120, 160}, {40, 160, 80},   {160, 40, 90},   {190, 190, 90},  {80, 40, 40},    {230, 150, 110},
        {110, 120, 50},  {140, 100, 60},  {170, 210, 140}, {220, 100, 200}, {200, 80, 80},   {70, 110, 30},
        {230, 200, 150}, {120, 30, 140},  {240, 220, 100}, {150, 190, 60},  {130, 60, 70},   {240, 110, 60},
        {200, 170, 200}, {170, 90, 110},  {130, 210, 110}, {100, 80, 60},   {220, 60, 120},  {240, 170, 190},
    };
    static const std::vector<cv::Vec3b> palette = [] {
        std::vector<cv::Vec3b> p;
        for (const auto& c : rgb)
            p.push_back(cv::Vec3b(static_cast<uchar>(c[2]), static_cast<uchar>(c[1]), static_cast<uchar>(c[0])));
        return p;
    }();
    return palette;
}

int colourDistance2(const cv::Vec3b& a, const cv::Vec3b& b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

std::uint32_t key(const cv::Vec3b& c)
{
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

// The sea as the political map shows it, deep to shallow (blue, green, red).
const cv::Vec3b kSeaColours[] = {{110, 64, 38}, {150, 104, 64}, {190, 150, 100}};

bool nearSea(const cv::Vec3b& c)
{
    for (const cv::Vec3b& sea : kSeaColours)
        if (colourDistance2(c, sea) < 80 * 80)
            return true;
    return false;
}

// Colours in tag order: the palette colour farthest from the neighbours'
// (anything beyond a clear difference counts the same), then the least used,
// then the first; a colour used before is shifted a little so that no two
// countries share one, and never towards the sea.
void colourCountries(GameMap& gm, const std::vector<std::set<int>>& neighbours)
{
    const std::vector<cv::Vec3b>& palette = countryPalette();
    const int clear = 90 * 90;
    std::vector<int> used(palette.size(), 0);
    std::set<std::uint32_t> taken;
    for (std::size_t c = 0; c < gm.countries.size(); ++c) {
        int best = -1, bestScore = -1;
        for (std::size_t j = 0; j < palette.size(); ++j) {
            int score = clear;
            for (int n : neighbours[c])
                if (n < static_cast<int>(c))
                    score = std::min(score, colourDistance2(palette[j], gm.countries[n].colour));
            if (score > bestScore || (score == bestScore && used[j] < used[best])) {
                best = static_cast<int>(j);
                bestScore = score;
            }
        }
        static const int shift[][3] = {{0, 0, 0},    {18, -12, 6},  {-16, 10, -8}, {8, 16, -14},
                                       {-10, -16, 14}, {22, 4, -18}, {-20, 18, 4},  {4, -20, 20}};
        cv::Vec3b colour;
        for (int k = used[best];; ++k) {
            const int* s = shift[k % 8];
            const int round = k / 8;
            for (int i = 0; i < 3; ++i)
                colour[i] = static_cast<uchar>(std::clamp(palette[best][i] + s[i] + (round * 5) * ((i + round) % 2 ? 1 : -1), 16, 240));
            if ((k >= 4096 || !nearSea(colour)) && taken.insert(key(colour)).second)
                break;
        }
        ++used[best];
        gm.countries[c].colour = colour;
    }
}

// How many people a land province's pixels hold, in thousandths of
// plains-like land: its terrain, then the climate by the latitude the
// weather uses (80 N at the top row, 60 S at the bottom), its height above
// the water plane, and a coast or a river, where people crowd.
long long habitability(const Model& m, int id)
{
    const ProvinceInfo& p = m.prov[id];
    long long w = p.weight;
    // Latitude in tenths of a degree, north or south alike.
    const long long lat = std::llabs(800 - static_cast<long long>(1400 * p.cy / std::max(1, m.rows)));
    long long climate = 1000;
    if (lat > 700)
        climate = 3;
    else if (lat > 600)
        climate = 50 - (lat - 600) * 45 / 100; // 50 down to 5
    else if (lat > 450)
        climate = 1000 - (lat - 450) * 850 / 150; // 1000 down to 150
    w = w * climate / 1000;
    const long long height = p.pixels > 0 ? p.heightSum / p.pixels : 0;
    if (height > 200)
        w = w / 10;
    else if (height > 130)
        w = w * (1000 - (height - 130) * 900 / 70) / 1000;
    if (p.desertPixels * 2 > p.pixels)
        w = w / 2;
    if (m.coastal(id))
        w = w * 3 / 2;
    if (p.riverPixels > 0)
        w = w * 3 / 2;
    return std::max<long long>(1, w);
}

// The pieces of a giant state: compact, connected groups of its provinces
// grown from seeds far apart, about `pieces` of them; a piece under the
// game's smallest state joins the piece it shares most border with.
std::vector<std::vector<int>> splitState(const Model& m, const std::vector<int>& ids, int pieces)
{
    const int n = static_cast<int>(ids.size());
    auto local = [&](int id) {
        const auto it = std::lower_bound(ids.begin(), ids.end(), id);
        return it != ids.end() && *it == id ? static_cast<int>(it - ids.begin()) : -1;
    };
    Graph graph(n);
    std::vector<cv::Point2d> centre(n);
    std::vector<double> weight(n);
    long long total = 0;
    for (int i = 0; i < n; ++i) {
        const ProvinceInfo& p = m.prov[ids[i]];
        centre[i] = {p.cx, p.cy};
        weight[i] = static_cast<double>(p.pixels);
        total += p.pixels;
        for (const Neighbour& nb : m.adj[ids[i]]) {
            const int j = local(nb.id);
            if (j >= 0)
                graph[i].push_back({j, nb.border});
        }
    }
    std::vector<int> groupOf(n, -2);
    std::vector<std::vector<int>> out;
    for (const std::vector<int>& part : components(graph)) {
        long long partPixels = 0;
        for (int i : part)
            partPixels += m.prov[ids[i]].pixels;
        const long long share = total > 0 ? (pieces * partPixels + total / 2) / total : 1;
        const int k = static_cast<int>(std::clamp<long long>(std::max<long long>(share, (static_cast<long long>(part.size()) * pieces + n - 1) / n), 1, static_cast<long long>(part.size())));
        if (k <= 1) {
            out.push_back(part);
            continue;
        }
        const int target = std::max(1, (static_cast<int>(part.size()) + k - 1) / k);
        for (std::vector<int>& g : partition(part, graph, centre, weight, target, std::max(1, target / 3), m.cols, groupOf))
            out.push_back(std::move(g));
    }
    // Pieces too small for the game join their neighbour.
    std::vector<int> pieceOf(n, -1);
    for (std::size_t g = 0; g < out.size(); ++g)
        for (int i : out[g])
            pieceOf[i] = static_cast<int>(g);
    for (std::size_t g = 0; g < out.size(); ++g) {
        long long pixels = 0;
        for (int i : out[g])
            pixels += m.prov[ids[i]].pixels;
        if (out[g].empty() || pixels >= kMinStatePixels)
            continue;
        std::map<int, long long> shared;
        for (int i : out[g])
            for (const Neighbour& nb : graph[i])
                if (pieceOf[nb.id] != static_cast<int>(g))
                    shared[pieceOf[nb.id]] += nb.border;
        int into = -1;
        long long most = -1;
        for (const auto& [h, border] : shared)
            if (border > most) {
                most = border;
                into = h;
            }
        if (into < 0)
            continue;
        for (int i : out[g]) {
            pieceOf[i] = into;
            out[into].push_back(i);
        }
        out[g].clear();
    }
    std::vector<std::vector<int>> result;
    for (std::vector<int>& g : out)
        if (!g.empty()) {
            std::sort(g.begin(), g.end());
            for (int& i : g)
                i = ids[i];
            result.push_back(std::move(g));
        }
    return result;
}

// States at game scale: a state of more than kMaxStateProvinces provinces or
// more than kMaxStateAreaOverMedian times the median state's pixels is split
// into compact states along its provinces, the pieces numbered after it.
// The median is that of the states on land larger than an island (mainland
// true for their provinces): thousands of one-province islets would make it
// a crumb. Again, until no state splits, as the pieces move the median.
void splitGiantStates(Model& m, std::vector<int>& countryOfState, const std::vector<char>& mainland)
{
    for (int round = 0; round < 8; ++round) {
        const std::size_t count = m.states.size();
        if (count == 0)
            return;
        std::vector<long long> area(count), sorted;
        for (std::size_t s = 0; s < count; ++s) {
            area[s] = statePixels(m, m.states[s]);
            if (!m.states[s].empty() && mainland[m.states[s][0]])
                sorted.push_back(area[s]);
        }
        if (sorted.empty())
            sorted = area;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const long long maxArea = std::max<long long>(kMinStatePixels, kMaxStateAreaOverMedian * sorted[sorted.size() / 2]);
        std::vector<std::vector<int>> states;
        std::vector<int> owner;
        bool split = false;
        for (std::size_t s = 0; s < count; ++s) {
            const int provinces = static_cast<int>(m.states[s].size());
            std::vector<std::vector<int>> pieces;
            if (provinces > kMaxStateProvinces || area[s] > maxArea) {
                // Pieces of the game's size, or half the largest area, so that they sit well inside the limits.
                const long long byCount = (provinces + kSplitStateProvinces - 1) / kSplitStateProvinces;
                const long long byArea = (2 * area[s] + maxArea - 1) / maxArea;
                pieces = splitState(m, m.states[s], static_cast<int>(std::max<long long>(2, std::max(byCount, byArea))));
            }
            if (pieces.size() > 1) {
                split = true;
                for (std::vector<int>& piece : pieces) {
                    states.push_back(std::move(piece));
                    owner.push_back(countryOfState[s]);
                }
            } else {
                states.push_back(std::move(m.states[s]));
                owner.push_back(countryOfState[s]);
            }
        }
        m.states = std::move(states);
        countryOfState = std::move(owner);
        for (std::size_t s = 0; s < m.states.size(); ++s)
            for (int id : m.states[s])
                m.prov[id].state = static_cast<int>(s);
        if (!split)
            return;
    }
}

} // namespace

std::string CountryTag(int k)
{
    static const char letters[] = "ABCEFGHIJKLMNOPQRSTUVWXYZ"; // no D: dynamic tags are D01..D75
    if (k < 0 || k >= kMaxCountries)
        return std::string();
    const int n = k % 99 + 1;
    std::string tag(1, letters[k / 99]);
    tag += static_cast<char>('0' + n / 10);
    tag += static_cast<char>('0' + n % 10);
    return tag;
}

double MajorScore(const Country& c)
{
    // People, counted twice in cities. Industry (factories) belongs here too.
    return static_cast<double>(c.manpower) + static_cast<double>(c.urbanPeople);
}

int PeopleWeight(const cv::Vec3b& terrain)
{
    // Towns crowd people together; deserts and mountains hold few.
    if (terrain == colour::Urban)
        return 8000;
    if (terrain == colour::Plains)
        return 1400;
    if (terrain == colour::Forest)
        return 800;
    if (terrain == colour::Hills)
        return 700;
    if (terrain == colour::Jungle)
        return 600;
    if (terrain == colour::Marsh)
        return 400;
    if (terrain == colour::Mountain)
        return 250;
    if (terrain == colour::Desert)
        return 150;
    return 1000;
}

namespace detail {

CountryParts countryParts(const Workspace& ws)
{
    CountryParts out;
    if (!ws.BoundaryValid || ws.BoundaryMap.empty() || ws.BoundaryMap.size() != ws.LandMap.size() ||
        ws.BoundaryMap.type() != CV_8UC1 || ws.LandMap.type() != CV_8UC3)
        return out;
    cv::Mat mask(ws.LandMap.size(), CV_8UC1);
    for (int y = 0; y < mask.rows; ++y) {
        const cv::Vec3b* land = ws.LandMap.ptr<cv::Vec3b>(y);
        const uchar* line = ws.BoundaryMap.ptr<uchar>(y);
        uchar* out = mask.ptr<uchar>(y);
        for (int x = 0; x < mask.cols; ++x)
            out[x] = land[x] == colour::Land ? (line[x] >= BoundaryThreshold ? 255 : 1) : 0;
    }
    cv::Mat inside;
    cv::threshold(mask, inside, 1, 255, cv::THRESH_BINARY);
    cv::Mat& labels = out.labels;
    const int n = cv::connectedComponents(inside, labels, 4, CV_32S);
    const int cols = labels.cols, rows = labels.rows;

    // The map wraps: an area that crosses the left/right edge is one.
    std::vector<int> root(std::max(n, 1));
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](int a) {
        while (root[a] != a)
            a = root[a] = root[root[a]];
        return a;
    };
    bool joined = false;
    for (int y = 0; y < rows; ++y) {
        const int a = find(labels.ptr<int>(y)[0]), b = find(labels.ptr<int>(y)[cols - 1]);
        if (a > 0 && b > 0 && a != b) {
            root[std::max(a, b)] = std::min(a, b);
            joined = true;
        }
    }
    if (joined) {
        for (int& r : root)
            r = find(r);
        for (int y = 0; y < rows; ++y) {
            int* l = labels.ptr<int>(y);
            for (int x = 0; x < cols; ++x)
                l[x] = root[l[x]];
        }
    }

    // Sizes, and which areas a line on land borders (lines over the sea do not count).
    out.pixels.assign(std::max(n, 1), 0);
    out.drawn.assign(std::max(n, 1), 0);
    for (int y = 0; y < rows; ++y) {
        const int* l = labels.ptr<int>(y);
        const uchar* kind = mask.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
            ++out.pixels[l[x]];
            if (kind[x] != 1)
                continue;
            out.drawn[l[x > 0 ? x - 1 : cols - 1]] = 1;
            out.drawn[l[x + 1 < cols ? x + 1 : 0]] = 1;
            if (y > 0)
                out.drawn[labels.ptr<int>(y - 1)[x]] = 1;
            if (y + 1 < rows)
                out.drawn[labels.ptr<int>(y + 1)[x]] = 1;
        }
    }
    out.pixels[0] = 0;
    out.drawn[0] = 0;
    return out;
}

void landmasses(const Model& m, std::vector<int>& landmass, std::vector<long long>& landmassPixels)
{
    landmass.assign(m.land + 1, -1);
    landmassPixels.clear();
    std::vector<int> queue;
    for (int start = 1; start <= m.land; ++start) {
        if (landmass[start] >= 0)
            continue;
        const int l = static_cast<int>(landmassPixels.size());
        landmassPixels.push_back(0);
        landmass[start] = l;
        queue.assign(1, start);
        for (std::size_t i = 0; i < queue.size(); ++i) {
            landmassPixels[l] += m.prov[queue[i]].pixels;
            for (const Neighbour& nb : m.adj[queue[i]])
                if (nb.id <= m.land && landmass[nb.id] < 0) {
                    landmass[nb.id] = l;
                    queue.push_back(nb.id);
                }
        }
    }
}

void fillStates(GameMap& gm)
{
    const Model& m = gm.model;
    const std::vector<double>& people = gm.people;
    std::vector<int> landmass;
    std::vector<long long> landmassPixels;
    landmasses(m, landmass, landmassPixels);
    // People, category and city of every state: the victory point sits on
    // its most populous urban province, else on its most populous province
    // (coasts and rivers crowd, so that is a port or a river town).
    auto morePeople = [&](int a, int b) { return people[a] > people[b] || (people[a] == people[b] && a < b); };
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        StateFill& f = gm.fill[s];
        double sum = 0;
        int city = 0, largest = 0, urban = 0;
        for (int id : m.states[s]) {
            const ProvinceInfo& p = m.prov[id];
            sum += people[id];
            if (largest == 0 || p.pixels > m.prov[largest].pixels)
                largest = id;
            if (city == 0 || morePeople(id, city))
                city = id;
            if (p.urban && (urban == 0 || morePeople(id, urban)))
                urban = id;
        }
        f.manpower = std::max(kMinManpower, static_cast<long long>(sum) / 1000 * 1000);
        f.category = category(f.manpower, landmassPixels[landmass[largest]], m);
        f.infrastructure = infrastructure(f.category);
        f.victoryProvince = urban != 0 ? urban : city;
        f.cityPeople = static_cast<long long>(people[f.victoryProvince]);
        f.victoryPoints = static_cast<int>(std::clamp<long long>(1 + f.cityPeople / kPeoplePerVictoryPoint, 1, 30));
    }
}

void countryTotals(GameMap& gm, const std::vector<int>& chosenCapital)
{
    const Model& m = gm.model;
    const std::vector<double>& people = gm.people;
    for (Country& c : gm.countries) {
        c.states.clear();
        c.manpower = c.pixels = c.urbanPeople = 0;
        c.capital = -1;
        c.divisions.clear();
    }
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        const StateFill& f = gm.fill[s];
        Country& c = gm.countries[f.country];
        c.states.push_back(static_cast<int>(s));
        c.manpower += f.manpower;
        c.pixels += statePixels(m, m.states[s]);
        for (int id : m.states[s])
            if (m.prov[id].urban)
                c.urbanPeople += static_cast<long long>(people[id]);
    }
    for (std::size_t k = 0; k < gm.countries.size(); ++k) {
        Country& c = gm.countries[k];
        if (c.states.empty())
            continue;
        const int chosen = k < chosenCapital.size() ? chosenCapital[k] : -1;
        if (chosen >= 0 && chosen < static_cast<int>(gm.fill.size()) && gm.fill[chosen].country == static_cast<int>(k)) {
            c.capital = chosen;
        } else {
            // The capital: the most populous city, an urban one where there is
            // one, a coast or a river counting half as much again.
            bool anyUrban = false;
            for (int s : c.states)
                anyUrban = anyUrban || m.prov[gm.fill[s].victoryProvince].urban;
            double bestScore = -1;
            int bestCity = 0;
            for (int s : c.states) {
                const int city = gm.fill[s].victoryProvince;
                if (anyUrban && !m.prov[city].urban)
                    continue;
                const bool water = m.coastal(city) || m.prov[city].riverPixels > 0;
                const double score = people[city] * (water ? 3 : 2);
                if (score > bestScore || (score == bestScore && city < bestCity)) {
                    bestScore = score;
                    bestCity = city;
                    c.capital = s;
                }
            }
        }
        int others = 0;
        for (int s : c.states)
            if (s != c.capital)
                others = std::max(others, gm.fill[s].victoryPoints);
        StateFill& capital = gm.fill[c.capital];
        capital.victoryPoints = std::min(50, std::max(capital.victoryPoints + 10, others + 5));

        // A small army: a division in the capital, then in the states of most people.
        std::vector<int> byPeople = c.states;
        std::stable_sort(byPeople.begin(), byPeople.end(),
                         [&](int a, int b) { return gm.fill[a].manpower > gm.fill[b].manpower; });
        const int divisions = std::min(6, 1 + static_cast<int>(c.states.size()) / 3);
        c.divisions.push_back(capital.victoryProvince);
        for (int d = 0; static_cast<int>(c.divisions.size()) < divisions; ++d)
            c.divisions.push_back(gm.fill[byPeople[d % byPeople.size()]].victoryProvince);
    }
}

void setPopularity(Country& c, int k)
{
    // Popularities that sum to 100, the ruling neutral party the largest.
    std::uint64_t h = mix(0xC0FFEEull ^ static_cast<std::uint64_t>(k));
    c.popularity[0] = 5 * static_cast<int>(h % 7);
    c.popularity[1] = 5 * static_cast<int>((h >> 8) % 5);
    c.popularity[2] = 5 * static_cast<int>((h >> 16) % 5);
    c.popularity[3] = 100 - c.popularity[0] - c.popularity[1] - c.popularity[2];
}

void chooseMajors(GameMap& gm)
{
    // The majors of the bookmarks: the largest by MajorScore among the
    // countries with people (at least a quarter of the world's mean per pixel).
    const int countries = static_cast<int>(gm.countries.size());
    std::vector<int> big;
    for (int k = 0; k < countries; ++k)
        if (gm.countries[k].manpower * 4 >= gm.countries[k].pixels * kPeoplePerPixel)
            big.push_back(k);
    if (big.empty())
        for (int k = 0; k < countries; ++k)
            big.push_back(k);
    std::stable_sort(big.begin(), big.end(),
                     [&](int a, int b) { return MajorScore(gm.countries[a]) > MajorScore(gm.countries[b]); });
    big.resize(std::min<std::size_t>(big.size(), 7));
    gm.majors = big;
}

cv::Vec3b newCountryColour(const GameMap& gm, const std::set<int>& neighbours)
{
    // As colourCountries picks: the palette colour farthest from the
    // neighbours', then the least used, shifted until no country has it.
    const std::vector<cv::Vec3b>& palette = countryPalette();
    const int clear = 90 * 90;
    std::vector<int> used(palette.size(), 0);
    std::set<std::uint32_t> taken;
    for (const Country& c : gm.countries) {
        taken.insert(key(c.colour));
        int nearest = 0;
        for (std::size_t j = 1; j < palette.size(); ++j)
            if (colourDistance2(palette[j], c.colour) < colourDistance2(palette[nearest], c.colour))
                nearest = static_cast<int>(j);
        ++used[nearest];
    }
    int best = -1, bestScore = -1;
    for (std::size_t j = 0; j < palette.size(); ++j) {
        int score = clear;
        for (int n : neighbours)
            score = std::min(score, colourDistance2(palette[j], gm.countries[n].colour));
        if (score > bestScore || (score == bestScore && used[j] < used[best])) {
            best = static_cast<int>(j);
            bestScore = score;
        }
    }
    static const int shift[][3] = {{0, 0, 0},    {18, -12, 6},  {-16, 10, -8}, {8, 16, -14},
                                   {-10, -16, 14}, {22, 4, -18}, {-20, 18, 4},  {4, -20, 20}};
    for (int k = 0;; ++k) {
        const int* s = shift[k % 8];
        const int round = k / 8;
        cv::Vec3b colour;
        for (int i = 0; i < 3; ++i)
            colour[i] = static_cast<uchar>(std::clamp(palette[best][i] + s[i] + (round * 5) * ((i + round) % 2 ? 1 : -1), 16, 240));
        if ((k >= 4096 || !nearSea(colour)) && !taken.count(key(colour)))
            return colour;
    }
}

void buildCountries(GameMap& gm, int countrySize, const CountryParts& drawnParts)
{
    Model& m = gm.model;
    compactStates(m);
    bool lines = false;
    for (int id = 1; id <= m.land && !lines; ++id)
        lines = m.prov[id].part >= 0;
    if (lines)
        cutStatesAlongLines(m);
    const int stateCount = static_cast<int>(m.states.size());
    if (stateCount == 0)
        return;
    countrySize = std::max(1, countrySize);

    // People: the world holds kPeoplePerPixel per land pixel, spread by how
    // habitable each province is.
    std::vector<double> people(m.land + 1, 0.0);
    {
        std::vector<long long> raw(m.land + 1, 0);
        long long rawSum = 0, landPixels = 0;
        for (int id = 1; id <= m.land; ++id) {
            if (m.prov[id].pixels == 0)
                continue;
            raw[id] = habitability(m, id) * m.prov[id].pixels;
            rawSum += raw[id];
            landPixels += m.prov[id].pixels;
        }
        const double perRaw = rawSum > 0 ? static_cast<double>(kPeoplePerPixel) * static_cast<double>(landPixels) /
                                               static_cast<double>(rawSum)
                                         : 0.0;
        for (int id = 1; id <= m.land; ++id)
            people[id] = static_cast<double>(raw[id]) * perRaw;
    }

    // States that touch on land, with the border they share.
    std::vector<std::vector<std::pair<int, int>>> raw(stateCount);
    for (int id = 1; id <= m.land; ++id) {
        const int s = m.prov[id].state;
        if (s < 0)
            continue;
        for (const Neighbour& nb : m.adj[id])
            if (nb.id <= m.land && m.prov[nb.id].state >= 0 && m.prov[nb.id].state != s)
                raw[s].push_back({m.prov[nb.id].state, nb.border});
    }
    const Graph stateGraph = collapse(raw);
    std::vector<cv::Point2d> centre(stateCount);
    std::vector<double> weight(stateCount);
    std::vector<long long> pixels(stateCount);
    std::vector<double> statePeople(stateCount, 0.0);
    for (int s = 0; s < stateCount; ++s) {
        CentreSum sum;
        for (int id : m.states[s]) {
            sum.add(m.prov[id].cx, m.prov[id].cy, static_cast<double>(m.prov[id].pixels), m.cols);
            statePeople[s] += people[id];
        }
        centre[s] = sum.centre(m.cols);
        weight[s] = sum.weight;
        pixels[s] = statePixels(m, m.states[s]);
    }

    // Parts: the areas the boundary lines and the water enclose, or, without
    // a boundary map, the landmasses. Each holds whole states.
    std::vector<std::vector<int>> parts;
    std::vector<int> partLabel; // the drawn area of each part, 0 for none
    if (lines) {
        std::map<int, int> partOfLabel;
        for (int s = 0; s < stateCount; ++s) {
            int label = -1;
            for (int id : m.states[s])
                if (m.prov[id].part >= 0) {
                    label = m.prov[id].part;
                    break;
                }
            if (label < 0) {
                parts.push_back({s}); // only line pixels: a part of its own, which will join a neighbour
                partLabel.push_back(0);
                continue;
            }
            const auto [it, added] = partOfLabel.emplace(label, static_cast<int>(parts.size()));
            if (added) {
                parts.emplace_back();
                partLabel.push_back(label);
            }
            parts[it->second].push_back(s);
        }
    } else {
        parts = components(stateGraph);
        partLabel.assign(parts.size(), 0);
    }
    std::vector<long long> partPixels(parts.size(), 0);
    std::vector<double> partPeople(parts.size(), 0.0);
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (int s : parts[p]) {
            partPixels[p] += pixels[s];
            partPeople[p] += statePeople[s];
        }
    auto drawn = [&](std::size_t p) {
        const int label = partLabel[p];
        return label > 0 && static_cast<std::size_t>(label) < drawnParts.drawn.size() && drawnParts.drawn[label];
    };
    // Almost no people (ice, desert): under an eighth of the world's mean per pixel.
    auto empty = [&](std::size_t p) {
        return partPeople[p] * 8 < static_cast<double>(partPixels[p]) * static_cast<double>(kPeoplePerPixel);
    };

    // Parts that are countries, most pixels first: every drawn area of
    // drawnCountryPixels, and every landmass without lines (or, without a
    // boundary map, every group of about countrySize states of it) of an
    // island's size that has people. The largest part at least.
    std::vector<int> order(parts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return partPixels[a] > partPixels[b]; });
    std::vector<int> countryOf(stateCount, -1);
    std::vector<std::vector<int>> members; // states of each country
    std::vector<int> scratch(stateCount, -1);
    const long long island = islandPixels(m);
    const long long drawnMin = drawnCountryPixels(m);
    auto makeCountries = [&](int p) {
        std::vector<std::vector<int>> groups;
        if (lines) {
            groups.push_back(parts[p]);
        } else {
            std::vector<int> sorted = parts[p];
            std::sort(sorted.begin(), sorted.end());
            groups = partition(sorted, stateGraph, centre, weight, countrySize, std::max(1, countrySize / 3), m.cols,
                               scratch);
        }
        for (const std::vector<int>& g : groups) {
            if (static_cast<int>(members.size()) >= kMaxCountries)
                break;
            for (int s : g)
                countryOf[s] = static_cast<int>(members.size());
            members.push_back(g);
        }
    };
    for (int p : order)
        if (drawn(p) ? drawnParts.pixels[partLabel[p]] >= drawnMin : partPixels[p] >= island && !empty(p))
            makeCountries(p);
    if (members.empty())
        makeCountries(order[0]);

    // Small parts: an enclave joins the country it shares most border with,
    // an island the country nearest across the water.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (countryOf[parts[p][0]] >= 0)
                continue;
            std::map<int, long long> shared;
            for (int s : parts[p])
                for (const Neighbour& nb : stateGraph[s])
                    if (countryOf[nb.id] >= 0)
                        shared[countryOf[nb.id]] += nb.border;
            int into = -1;
            long long most = 0;
            for (const auto& [c, border] : shared)
                if (border > most) {
                    most = border;
                    into = c;
                }
            if (into < 0)
                continue;
            for (int s : parts[p]) {
                countryOf[s] = into;
                members[into].push_back(s);
            }
            changed = true;
        }
    }
    {
        // Shore provinces of the states that have a country.
        std::vector<std::pair<int, cv::Point2d>> shore;
        for (int id = 1; id <= m.land; ++id) {
            const int s = m.prov[id].state;
            if (s < 0 || countryOf[s] < 0)
                continue;
            bool atWater = false;
            for (const Neighbour& nb : m.adj[id])
                atWater = atWater || nb.id > m.land;
            if (atWater)
                shore.push_back({id, {m.prov[id].cx, m.prov[id].cy}});
        }
        const NearestIndex index(m.cols, m.rows, shore);
        std::vector<std::pair<int, int>> joins; // part, country
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (countryOf[parts[p][0]] >= 0)
                continue;
            int best = -1;
            double bestD = 0;
            for (int s : parts[p])
                for (int id : m.states[s]) {
                    double d = 0;
                    const int near = index.nearest({m.prov[id].cx, m.prov[id].cy}, d);
                    if (near >= 0 && (best < 0 || d < bestD || (d == bestD && near < best))) {
                        best = near;
                        bestD = d;
                    }
                }
            if (best >= 0)
                joins.push_back({static_cast<int>(p), countryOf[m.prov[best].state]});
        }
        for (const auto& [p, c] : joins)
            for (int s : parts[p]) {
                countryOf[s] = c;
                members[c].push_back(s);
            }
    }

    // Whatever found no country (nothing with a country has a shore) joins the nearest one.
    {
        std::vector<int> assigned;
        for (int s = 0; s < stateCount; ++s)
            if (countryOf[s] >= 0)
                assigned.push_back(s);
        for (int s = 0; s < stateCount; ++s)
            if (countryOf[s] < 0) {
                const int near = nearestState(m, m.states[s], assigned);
                countryOf[s] = near >= 0 ? countryOf[near] : 0;
                members[countryOf[s]].push_back(s);
            }
    }

    // Tiny states join the nearest state of their country.
    for (std::size_t c = 0; c < members.size(); ++c) {
        std::vector<int> targets;
        for (int s : members[c])
            if (pixels[s] >= kMinStatePixels)
                targets.push_back(s);
        std::sort(targets.begin(), targets.end());
        if (targets.empty())
            continue;
        std::vector<int> tiny;
        for (int s : members[c])
            if (pixels[s] < kMinStatePixels)
                tiny.push_back(s);
        std::sort(tiny.begin(), tiny.end());
        for (int s : tiny) {
            const int into = nearestState(m, m.states[s], targets);
            for (int id : m.states[s]) {
                m.prov[id].state = into;
                m.states[into].push_back(id);
            }
            m.states[s].clear();
        }
    }
    for (std::vector<int>& s : m.states)
        std::sort(s.begin(), s.end());
    std::vector<int> countryOfState; // after renumbering
    {
        std::vector<int> old(m.states.size());
        for (std::size_t s = 0; s < m.states.size(); ++s)
            old[s] = countryOf[s];
        std::vector<std::vector<int>> kept;
        for (std::size_t s = 0; s < m.states.size(); ++s)
            if (!m.states[s].empty()) {
                for (int id : m.states[s])
                    m.prov[id].state = static_cast<int>(kept.size());
                kept.push_back(std::move(m.states[s]));
                countryOfState.push_back(old[s]);
            }
        m.states = std::move(kept);
    }
    // Landmasses of provinces, for the island categories.
    std::vector<int> landmass;
    std::vector<long long> landmassPixels;
    landmasses(m, landmass, landmassPixels);
    {
        std::vector<char> mainland(m.land + 1, 0);
        for (int id = 1; id <= m.land; ++id)
            mainland[id] = landmassPixels[landmass[id]] >= islandPixels(m);
        splitGiantStates(m, countryOfState, mainland);
    }


    gm.people = std::move(people);
    const int states = static_cast<int>(m.states.size());
    gm.fill.assign(states, StateFill());
    for (int s = 0; s < states; ++s)
        gm.fill[s].country = countryOfState[s];
    fillStates(gm);

    // Countries in the order of their first pixel.
    const int countries = static_cast<int>(members.size());
    std::vector<cv::Point> first(countries, cv::Point(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
    for (int s = 0; s < states; ++s)
        for (int id : m.states[s])
            if (before(m.prov[id].first, first[gm.fill[s].country]))
                first[gm.fill[s].country] = m.prov[id].first;
    std::vector<int> byFirst(countries);
    std::iota(byFirst.begin(), byFirst.end(), 0);
    std::sort(byFirst.begin(), byFirst.end(), [&](int a, int b) { return before(first[a], first[b]); });
    std::vector<int> rank(countries);
    for (int k = 0; k < countries; ++k)
        rank[byFirst[k]] = k;
    gm.countries.assign(countries, Country());
    for (int s = 0; s < states; ++s)
        gm.fill[s].country = rank[gm.fill[s].country];
    for (int k = 0; k < countries; ++k) {
        Country& c = gm.countries[k];
        c.tag = CountryTag(k);
        c.first = first[byFirst[k]];
        setPopularity(c, k);
    }
    countryTotals(gm, std::vector<int>(countries, -1));

    // Neighbours on land, for the colours.
    std::vector<std::set<int>> neighbours(countries);
    for (int id = 1; id <= m.land; ++id) {
        const int s = m.prov[id].state;
        if (s < 0)
            continue;
        for (const Neighbour& nb : m.adj[id])
            if (nb.id <= m.land && m.prov[nb.id].state >= 0) {
                const int a = gm.fill[s].country, b = gm.fill[m.prov[nb.id].state].country;
                if (a != b)
                    neighbours[a].insert(b);
            }
    }
    colourCountries(gm, neighbours);
    designFlags(gm);

    chooseMajors(gm);
}

} // namespace detail
} // namespace vm::gamemap
