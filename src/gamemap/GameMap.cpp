#include "gamemap/GameMap.h"

#include "imaging/Palettes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace vm::gamemap {

namespace {

// Land regions hold about 8 to 12 states, sea regions about 20 to 40 sea provinces.
constexpr int kStatesPerRegion = 10;
constexpr int kMinStatesPerRegion = 4;
constexpr int kSeaPerRegion = 30;
constexpr int kMinSeaPerRegion = 10;

std::uint32_t colourKey(const cv::Vec3b& c)
{
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

// Horizontal distance on a map that wraps left to right.
double wrapDx(double a, double b, int cols)
{
    double dx = std::fabs(a - b);
    if (dx * 2 > cols)
        dx = cols - dx;
    return dx;
}

double distance2(const cv::Point2d& a, const cv::Point2d& b, int cols)
{
    const double dx = wrapDx(a.x, b.x, cols);
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Pixel-weighted centre of several centres on a wrapping map.
struct CentreSum {
    bool any = false;
    double ref = 0, dx = 0, y = 0, weight = 0;
    void add(double cx, double cy, double w, int cols)
    {
        if (!any) {
            any = true;
            ref = cx;
        }
        double d = cx - ref;
        if (d * 2 > cols)
            d -= cols;
        else if (d * 2 < -cols)
            d += cols;
        dx += d * w;
        y += cy * w;
        weight += w;
    }
    cv::Point2d centre(int cols) const
    {
        if (weight <= 0)
            return {ref, 0};
        double x = ref + dx / weight;
        if (x < 0)
            x += cols;
        if (x >= cols)
            x -= cols;
        return {x, y / weight};
    }
};

struct Accumulator {
    long long sumX = 0, sumX2 = 0, sumXs = 0, sumXs2 = 0, sumY = 0;
};

} // namespace

std::vector<int> FarthestSeeds(const std::vector<cv::Point2d>& points, int first, int k, int cols)
{
    std::vector<int> seeds{first};
    std::vector<double> nearest(points.size()); // distance to the nearest seed so far
    for (std::size_t i = 0; i < points.size(); ++i)
        nearest[i] = distance2(points[i], points[first], cols);
    while (static_cast<int>(seeds.size()) < k) {
        int best = -1;
        double bestD = -1;
        for (int i = 0; i < static_cast<int>(points.size()); ++i)
            if (nearest[i] > bestD) {
                bestD = nearest[i];
                best = i;
            }
        if (best < 0 || bestD <= 0)
            break;
        seeds.push_back(best);
        for (std::size_t i = 0; i < points.size(); ++i)
            nearest[i] = std::min(nearest[i], distance2(points[i], points[best], cols));
    }
    return seeds;
}

void GrowGroups(const std::vector<int>& members, const Graph& graph, const std::vector<cv::Point2d>& centre,
                const std::vector<int>& seeds, int cols, std::vector<int>& groupOf)
{
    const int n = static_cast<int>(members.size());
    const int groups = static_cast<int>(seeds.size());
    for (int v : members)
        groupOf[v] = -1;
    std::vector<int> size(groups, 1);
    std::vector<std::vector<int>> frontier(groups);
    for (int g = 0; g < groups; ++g)
        groupOf[seeds[g]] = g;
    for (int g = 0; g < groups; ++g)
        for (const Neighbour& nb : graph[seeds[g]])
            if (groupOf[nb.id] == -1)
                frontier[g].push_back(nb.id);

    // Groups that may still grow, smallest first (then lowest number). A
    // frontier is cleaned of taken nodes only when its group is looked at; a
    // group whose frontier runs empty can never grow again.
    std::set<std::pair<int, int>> growing;
    for (int g = 0; g < groups; ++g)
        if (!frontier[g].empty())
            growing.insert({size[g], g});
    int assigned = groups;
    while (assigned < n) {
        int chosen = -1;
        while (!growing.empty()) {
            const int g = growing.begin()->second;
            std::vector<int>& f = frontier[g];
            f.erase(std::remove_if(f.begin(), f.end(), [&](int v) { return groupOf[v] != -1; }), f.end());
            if (!f.empty()) {
                chosen = g;
                break;
            }
            growing.erase(growing.begin());
        }
        if (chosen < 0)
            break;
        const cv::Point2d& s = centre[seeds[chosen]];
        int best = -1;
        double bestD = 0;
        for (int v : frontier[chosen]) {
            const double d = distance2(centre[v], s, cols);
            if (best < 0 || d < bestD || (d == bestD && v < best)) {
                best = v;
                bestD = d;
            }
        }
        groupOf[best] = chosen;
        growing.erase(growing.begin());
        growing.insert({++size[chosen], chosen});
        ++assigned;
        for (const Neighbour& nb : graph[best])
            if (groupOf[nb.id] == -1)
                frontier[chosen].push_back(nb.id);
    }
}

namespace {

// Splits the connected nodes `members` (ascending) of graph into about
// members / target groups, each connected: seeds far apart, then the smallest
// group that can still grow takes its free neighbour nearest its seed; groups
// smaller than minSize join the neighbouring group they share most border with.
std::vector<std::vector<int>> partition(const std::vector<int>& members, const Graph& graph,
                                        const std::vector<cv::Point2d>& centre, const std::vector<double>& weight,
                                        int target, int minSize, int cols, std::vector<int>& groupOf)
{
    const int n = static_cast<int>(members.size());
    const int k = std::max(1, (n + target / 2) / target);
    if (k == 1)
        return {members};

    CentreSum middle;
    for (int v : members)
        middle.add(centre[v].x, centre[v].y, weight[v], cols);
    const cv::Point2d mid = middle.centre(cols);

    std::vector<cv::Point2d> points(members.size());
    int first = 0;
    double firstD = -1;
    for (int i = 0; i < n; ++i) {
        points[i] = centre[members[i]];
        const double d = distance2(points[i], mid, cols);
        if (d > firstD) {
            firstD = d;
            first = i;
        }
    }
    std::vector<int> seeds;
    for (int i : FarthestSeeds(points, first, k, cols))
        seeds.push_back(members[i]);
    GrowGroups(members, graph, centre, seeds, cols, groupOf);
    const int groups = static_cast<int>(seeds.size());

    std::vector<std::vector<int>> result(groups);
    for (int v : members) {
        if (groupOf[v] == -1) { // not reachable from any seed: a group of its own
            groupOf[v] = static_cast<int>(result.size());
            result.emplace_back();
        }
        result[groupOf[v]].push_back(v);
    }

    // Small groups join the neighbour group they share most border with.
    std::vector<char> alone(result.size(), 0);
    for (;;) {
        int small = -1;
        for (int g = 0; g < static_cast<int>(result.size()); ++g) {
            if (result[g].empty() || alone[g] || static_cast<int>(result[g].size()) >= minSize)
                continue;
            if (small < 0 || result[g].size() < result[small].size())
                small = g;
        }
        if (small < 0)
            break;
        std::map<int, long long> shared;
        for (int v : result[small])
            for (const Neighbour& nb : graph[v])
                if (groupOf[nb.id] != small)
                    shared[groupOf[nb.id]] += nb.border;
        int into = -1;
        long long most = -1;
        for (const auto& [g, border] : shared)
            if (border > most) {
                most = border;
                into = g;
            }
        if (into < 0) {
            alone[small] = 1; // no neighbour group: it stays as it is
            continue;
        }
        for (int v : result[small]) {
            groupOf[v] = into;
            result[into].push_back(v);
        }
        result[small].clear();
    }
    std::vector<std::vector<int>> kept;
    for (std::vector<int>& g : result)
        if (!g.empty()) {
            std::sort(g.begin(), g.end());
            kept.push_back(std::move(g));
        }
    return kept;
}

// Connected parts of graph, each ascending, in order of their smallest node.
std::vector<std::vector<int>> components(const Graph& graph)
{
    std::vector<std::vector<int>> parts;
    std::vector<char> seen(graph.size(), 0);
    std::vector<int> queue;
    for (int start = 0; start < static_cast<int>(graph.size()); ++start) {
        if (seen[start])
            continue;
        queue.assign(1, start);
        seen[start] = 1;
        for (std::size_t i = 0; i < queue.size(); ++i)
            for (const Neighbour& nb : graph[queue[i]])
                if (!seen[nb.id]) {
                    seen[nb.id] = 1;
                    queue.push_back(nb.id);
                }
        std::sort(queue.begin(), queue.end());
        parts.push_back(queue);
    }
    return parts;
}

Graph collapse(const std::vector<std::vector<std::pair<int, int>>>& raw)
{
    Graph graph(raw.size());
    for (std::size_t v = 0; v < raw.size(); ++v) {
        std::vector<std::pair<int, int>> edges = raw[v];
        std::sort(edges.begin(), edges.end());
        for (const auto& [to, border] : edges) {
            if (!graph[v].empty() && graph[v].back().id == to)
                graph[v].back().border += border;
            else
                graph[v].push_back({to, border});
        }
    }
    return graph;
}

void buildRegions(GameMap& gm)
{
    const Model& m = gm.model;
    const int total = m.land + m.sea + m.lake;
    gm.regionOf.assign(total + 1, -1);
    std::vector<std::vector<int>> landRegions, seaRegions;

    // Land: whole states (and any land province without a state) as units.
    std::vector<int> unitOf(m.land + 1, -1);
    std::vector<std::vector<int>> units;
    for (const std::vector<int>& s : m.states)
        if (!s.empty()) {
            for (int id : s)
                unitOf[id] = static_cast<int>(units.size());
            units.push_back(s);
        }
    for (int id = 1; id <= m.land; ++id)
        if (unitOf[id] < 0) {
            unitOf[id] = static_cast<int>(units.size());
            units.push_back({id});
        }
    const int unitCount = static_cast<int>(units.size());
    std::vector<cv::Point2d> unitCentre(unitCount);
    std::vector<double> unitWeight(unitCount);
    std::vector<std::vector<std::pair<int, int>>> rawUnits(unitCount);
    for (int u = 0; u < unitCount; ++u) {
        CentreSum c;
        for (int id : units[u]) {
            c.add(m.prov[id].cx, m.prov[id].cy, static_cast<double>(m.prov[id].pixels), m.cols);
            for (const Neighbour& nb : m.adj[id])
                if (nb.id <= m.land && unitOf[nb.id] != u)
                    rawUnits[u].push_back({unitOf[nb.id], nb.border});
        }
        unitCentre[u] = c.centre(m.cols);
        unitWeight[u] = c.weight;
    }
    const Graph unitGraph = collapse(rawUnits);
    std::vector<int> scratch(std::max(unitCount, m.sea), -1);

    std::vector<std::vector<int>> landParts = components(unitGraph);
    std::vector<char> big(landParts.size(), 0);
    int largest = -1;
    for (int p = 0; p < static_cast<int>(landParts.size()); ++p) {
        big[p] = static_cast<int>(landParts[p].size()) >= kMinStatesPerRegion;
        if (largest < 0 || landParts[p].size() > landParts[largest].size())
            largest = p;
    }
    if (largest >= 0 && std::find(big.begin(), big.end(), 1) == big.end())
        big[largest] = 1;
    std::vector<int> unitRegion(unitCount, -1);
    for (int p = 0; p < static_cast<int>(landParts.size()); ++p) {
        if (!big[p])
            continue;
        for (const std::vector<int>& group : partition(landParts[p], unitGraph, unitCentre, unitWeight,
                                                       kStatesPerRegion, kMinStatesPerRegion, m.cols, scratch)) {
            for (int u : group)
                unitRegion[u] = static_cast<int>(landRegions.size());
            landRegions.emplace_back(group);
        }
    }
    // Islands too small for a region of their own join the nearest land
    // region, unless they lie closer to each other than to any such region and
    // together hold enough states for regions of their own (an archipelago).
    std::vector<int> small;
    for (int p = 0; p < static_cast<int>(landParts.size()); ++p)
        if (!big[p])
            small.push_back(p);
    const int smallCount = static_cast<int>(small.size());
    std::vector<double> toRegion(smallCount, 0);
    std::vector<int> nearestRegion(smallCount, -1);
    for (int i = 0; i < smallCount; ++i)
        for (int u : landParts[small[i]])
            for (int v = 0; v < unitCount; ++v) {
                if (unitRegion[v] < 0)
                    continue;
                const double d = distance2(unitCentre[u], unitCentre[v], m.cols);
                if (nearestRegion[i] < 0 || d < toRegion[i]) {
                    toRegion[i] = d;
                    nearestRegion[i] = unitRegion[v];
                }
            }
    std::vector<int> cluster(smallCount);
    std::iota(cluster.begin(), cluster.end(), 0);
    auto clusterOf = [&](int i) {
        while (cluster[i] != i)
            i = cluster[i] = cluster[cluster[i]];
        return i;
    };
    for (int i = 0; i < smallCount; ++i)
        for (int j = i + 1; j < smallCount; ++j) {
            double d = -1;
            for (int u : landParts[small[i]])
                for (int v : landParts[small[j]]) {
                    const double e = distance2(unitCentre[u], unitCentre[v], m.cols);
                    if (d < 0 || e < d)
                        d = e;
                }
            if (d < std::min(toRegion[i], toRegion[j])) {
                const int ri = clusterOf(i), rj = clusterOf(j);
                cluster[std::max(ri, rj)] = std::min(ri, rj);
            }
        }
    for (int c = 0; c < smallCount; ++c) {
        if (clusterOf(c) != c)
            continue;
        std::vector<int> members; // small parts of this cluster
        int states = 0;
        for (int i = c; i < smallCount; ++i)
            if (clusterOf(i) == c) {
                members.push_back(i);
                states += static_cast<int>(landParts[small[i]].size());
            }
        if (states < 2 * kMinStatesPerRegion) {
            for (int i : members)
                for (int u : landParts[small[i]])
                    landRegions[nearestRegion[i]].push_back(u);
            continue;
        }
        // Regions of the archipelago: parts go to the nearest of seeds far apart.
        const int k = std::max(1, (states + kStatesPerRegion / 2) / kStatesPerRegion);
        std::vector<cv::Point2d> centre(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            CentreSum sum;
            for (int u : landParts[small[members[i]]])
                sum.add(unitCentre[u].x, unitCentre[u].y, unitWeight[u], m.cols);
            centre[i] = sum.centre(m.cols);
        }
        const std::vector<int> seeds = FarthestSeeds(centre, 0, k, m.cols);
        const std::size_t first = landRegions.size();
        landRegions.resize(first + seeds.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            std::size_t nearest = 0;
            for (std::size_t s = 1; s < seeds.size(); ++s)
                if (distance2(centre[i], centre[seeds[s]], m.cols) < distance2(centre[i], centre[seeds[nearest]], m.cols))
                    nearest = s;
            for (int u : landParts[small[members[i]]])
                landRegions[first + nearest].push_back(u);
        }
        landRegions.erase(std::remove_if(landRegions.begin() + static_cast<long>(first), landRegions.end(),
                                         [](const std::vector<int>& r) { return r.empty(); }),
                          landRegions.end());
    }
    // Units to provinces.
    for (std::vector<int>& region : landRegions) {
        std::vector<int> ids;
        for (int u : region)
            ids.insert(ids.end(), units[u].begin(), units[u].end());
        region = std::move(ids);
    }

    // Sea: connected groups of sea provinces.
    if (m.sea > 0) {
        std::vector<std::vector<std::pair<int, int>>> rawSea(m.sea);
        std::vector<cv::Point2d> seaCentre(m.sea);
        std::vector<double> seaWeight(m.sea);
        for (int i = 0; i < m.sea; ++i) {
            const int id = m.land + 1 + i;
            seaCentre[i] = {m.prov[id].cx, m.prov[id].cy};
            seaWeight[i] = static_cast<double>(m.prov[id].pixels);
            for (const Neighbour& nb : m.adj[id])
                if (nb.id > m.land && nb.id <= m.land + m.sea)
                    rawSea[i].push_back({nb.id - m.land - 1, nb.border});
        }
        const Graph seaGraph = collapse(rawSea);
        for (const std::vector<int>& part : components(seaGraph))
            for (std::vector<int>& group : partition(part, seaGraph, seaCentre, seaWeight, kSeaPerRegion,
                                                     kMinSeaPerRegion, m.cols, scratch)) {
                for (int& i : group)
                    i += m.land + 1;
                seaRegions.push_back(std::move(group));
            }
    }

    // Region order: land regions, then sea regions, each by their smallest province.
    for (std::vector<int>& r : landRegions)
        std::sort(r.begin(), r.end());
    std::sort(landRegions.begin(), landRegions.end());
    std::sort(seaRegions.begin(), seaRegions.end());
    for (const std::vector<int>& r : landRegions) {
        Region region;
        region.provinces = r;
        gm.regions.push_back(region);
    }
    for (const std::vector<int>& r : seaRegions) {
        Region region;
        region.naval = true;
        region.provinces = r;
        gm.regions.push_back(region);
    }
    for (int g = 0; g < static_cast<int>(gm.regions.size()); ++g)
        for (int id : gm.regions[g].provinces)
            gm.regionOf[id] = g;

    // Lakes join the region of the land province they share most border with;
    // failing that, of a neighbouring lake, the nearest land province, a sea
    // neighbour, or else one region of their own.
    const int firstLake = m.land + m.sea + 1;
    auto byBorder = [&](int id, auto accept) {
        int best = -1, most = 0;
        for (const Neighbour& nb : m.adj[id])
            if (accept(nb.id) && gm.regionOf[nb.id] >= 0 && nb.border > most) {
                most = nb.border;
                best = gm.regionOf[nb.id];
            }
        return best;
    };
    for (int id = firstLake; id <= total; ++id)
        gm.regionOf[id] = byBorder(id, [&](int n) { return n <= m.land; });
    for (bool changed = true; changed;) {
        changed = false;
        for (int id = firstLake; id <= total; ++id)
            if (gm.regionOf[id] < 0) {
                gm.regionOf[id] = byBorder(id, [&](int n) { return n >= firstLake; });
                changed = changed || gm.regionOf[id] >= 0;
            }
    }
    for (int id = firstLake; id <= total; ++id) {
        if (gm.regionOf[id] >= 0)
            continue;
        int best = -1;
        double bestD = 0;
        const cv::Point2d c(m.prov[id].cx, m.prov[id].cy);
        for (int l = 1; l <= m.land; ++l) {
            const double d = distance2(c, {m.prov[l].cx, m.prov[l].cy}, m.cols);
            if (gm.regionOf[l] >= 0 && (best < 0 || d < bestD)) {
                bestD = d;
                best = l;
            }
        }
        gm.regionOf[id] = best >= 0 ? gm.regionOf[best] : byBorder(id, [&](int n) { return n > m.land && n < firstLake; });
    }
    int lakeRegion = -1;
    for (int id = firstLake; id <= total; ++id) {
        if (gm.regionOf[id] < 0) {
            if (lakeRegion < 0) {
                lakeRegion = static_cast<int>(gm.regions.size());
                gm.regions.emplace_back();
            }
            gm.regionOf[id] = lakeRegion;
        }
        gm.regions[gm.regionOf[id]].provinces.push_back(id);
    }
    for (Region& r : gm.regions)
        std::sort(r.provinces.begin(), r.provinces.end());
}

// One supply node per state on its largest province, and level-1 railways:
// each province of a state joins the node it is fewest steps from, and the
// cheapest link between each two touching node areas forms a spanning tree.
void buildSupply(GameMap& gm)
{
    const Model& m = gm.model;
    gm.supplyNodes.assign(m.states.size(), 0);
    std::vector<int> owner(m.land + 1, -1), dist(m.land + 1, -1), parent(m.land + 1, 0);
    std::vector<int> queue;
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        int node = 0;
        for (int id : m.states[s])
            if (node == 0 || m.prov[id].pixels > m.prov[node].pixels || (m.prov[id].pixels == m.prov[node].pixels && id < node))
                node = id;
        gm.supplyNodes[s] = node;
        if (node != 0) {
            owner[node] = static_cast<int>(s);
            dist[node] = 0;
            parent[node] = node;
            queue.push_back(node);
        }
    }
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const int v = queue[i];
        for (const Neighbour& nb : m.adj[v]) {
            const int w = nb.id;
            if (w > m.land || m.prov[w].state < 0 || dist[w] >= 0)
                continue;
            dist[w] = dist[v] + 1;
            owner[w] = owner[v];
            parent[w] = v;
            queue.push_back(w);
        }
    }
    struct Link {
        int weight, a, b;
    };
    std::map<std::pair<int, int>, Link> links;
    for (int a = 1; a <= m.land; ++a) {
        if (owner[a] < 0)
            continue;
        for (const Neighbour& nb : m.adj[a]) {
            const int b = nb.id;
            if (b <= a || b > m.land || owner[b] < 0 || owner[b] == owner[a])
                continue;
            const Link link{dist[a] + dist[b] + 1, a, b};
            const auto key = std::minmax(owner[a], owner[b]);
            auto it = links.find(key);
            if (it == links.end())
                links.emplace(key, link);
            else if (link.weight < it->second.weight)
                it->second = link;
        }
    }
    std::vector<std::pair<std::pair<int, int>, Link>> sorted(links.begin(), links.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.second.weight < y.second.weight; });
    std::vector<int> root(m.states.size());
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](int s) {
        while (root[s] != s)
            s = root[s] = root[root[s]];
        return s;
    };
    for (const auto& [key, link] : sorted) {
        const int ra = find(key.first), rb = find(key.second);
        if (ra == rb)
            continue;
        root[std::max(ra, rb)] = std::min(ra, rb);
        std::vector<int> chain;
        for (int v = link.a;; v = parent[v]) {
            chain.push_back(v);
            if (parent[v] == v)
                break;
        }
        std::reverse(chain.begin(), chain.end());
        for (int v = link.b;; v = parent[v]) {
            chain.push_back(v);
            if (parent[v] == v)
                break;
        }
        if (owner[link.a] > owner[link.b])
            std::reverse(chain.begin(), chain.end());
        gm.railways.push_back({chain});
    }
}

// Made-up names: two or three syllables chosen by a hash of the thing named.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string makeName(std::uint64_t seed)
{
    static const char* const onsets[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v",
                                         "z", "br", "dr", "gr", "kr", "st", "th", "tr", "sh", "vel", "al"};
    static const char* const vowels[] = {"a", "e", "i", "o", "u", "a", "e", "o", "ai", "ea", "ou", "ia"};
    static const char* const codas[] = {"", "", "", "n", "r", "l", "s", "m", "nd", "rk", "th", "st"};
    std::uint64_t h = mix(seed);
    const int syllables = 2 + static_cast<int>(h % 3 == 0);
    h = mix(h);
    std::string name;
    for (int i = 0; i < syllables; ++i) {
        name += onsets[h % (sizeof onsets / sizeof *onsets)];
        h = mix(h);
        name += vowels[h % (sizeof vowels / sizeof *vowels)];
        h = mix(h);
        if (i + 1 == syllables || h % 4 == 0)
            name += codas[(h >> 8) % (sizeof codas / sizeof *codas)];
        h = mix(h);
    }
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

void buildNames(GameMap& gm)
{
    const Model& m = gm.model;
    std::unordered_set<std::string> used;
    auto unique = [&](std::uint64_t seed) {
        for (std::uint64_t salt = 0;; ++salt) {
            std::string name = makeName(seed ^ mix(salt));
            if (used.insert(name).second)
                return name;
        }
    };
    auto provinceSeed = [&](int id) {
        const ProvinceInfo& p = m.prov[id];
        return (std::uint64_t(std::uint32_t(p.first.x)) << 40) ^ (std::uint64_t(std::uint32_t(p.first.y)) << 20) ^
               std::uint64_t(p.pixels);
    };
    for (std::size_t s = 0; s < m.states.size(); ++s)
        gm.stateNames.push_back(unique(mix(1) ^ (m.states[s].empty() ? mix(s) : provinceSeed(m.states[s][0]))));
    for (std::size_t r = 0; r < gm.regions.size(); ++r)
        gm.regionNames.push_back(unique(mix(2) ^ (gm.regions[r].provinces.empty() ? mix(r) : provinceSeed(gm.regions[r].provinces[0]))));
}

} // namespace

Model BuildModel(const Workspace& ws)
{
    Model m;
    const cv::Mat& map = ws.ProvinceMap;
    m.cols = map.cols;
    m.rows = map.rows;
    m.land = static_cast<int>(ws.LandProvinces.size());
    m.sea = static_cast<int>(ws.SeaProvinces.size());
    m.lake = static_cast<int>(ws.LakeProvinces.size());
    const int total = m.land + m.sea + m.lake;
    m.prov.assign(total + 1, ProvinceInfo());
    m.adj.assign(total + 1, {});

    // Colour to id; with a repeated colour the first record in id order wins.
    std::unordered_map<std::uint32_t, int> idOf;
    idOf.reserve(static_cast<std::size_t>(total) * 2 + 1);
    int id = 0;
    for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
        const ProvType type = list == &ws.LandProvinces ? ProvType::Land
                              : list == &ws.SeaProvinces ? ProvType::Sea
                                                          : ProvType::Lake;
        for (const Prov& p : *list) {
            m.prov[++id].type = type;
            idOf.emplace(colourKey(p.Colour), id);
        }
    }
    if (map.empty() || map.type() != CV_8UC3)
        return m;

    const bool heightUsable = !ws.HeightMap.empty() && ws.HeightMap.size() == map.size() && ws.HeightMap.type() == CV_8UC1;
    m.height = heightUsable ? ws.HeightMap : cv::Mat(map.rows, map.cols, CV_8UC1);
    const bool terrainUsable =
        !ws.TerrainInput.empty() && ws.TerrainInput.size() == map.size() && ws.TerrainInput.type() == CV_8UC3;

    std::vector<std::uint32_t> keyOf(total + 1, 0xFFFFFFFFu);
    for (const auto& [key, i] : idOf)
        keyOf[i] = key;
    const int cols = map.cols;
    // One row of ids; a run usually continues the province above it, so the
    // colour table is asked only when the colour changes there too. The ids
    // are made again row by row in each pass rather than kept for the map.
    auto labelRow = [&](int y, int* ids, const int* above) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        int x = 0;
        while (x < cols) {
            const cv::Vec3b c = row[x];
            int end = x + 1;
            while (end < cols && row[end] == c)
                ++end;
            const std::uint32_t key = colourKey(c);
            int id = above ? above[x] : 0;
            if (keyOf[id] != key) {
                const auto it = idOf.find(key);
                id = it == idOf.end() ? 0 : it->second;
            }
            std::fill(ids + x, ids + end, id);
            x = end;
        }
    };
    std::vector<int> rowBuffer(static_cast<std::size_t>(cols) * 3);
    auto rowIds = [&](int y) { return rowBuffer.data() + static_cast<std::size_t>(y % 3) * cols; };

    // Pass 1, run by run: sizes, sums for the centres, heights, desert.
    std::vector<Accumulator> acc(total + 1);
    const int half = (cols + 1) / 2; // columns left of it count shifted right for a wrapping province
    for (int y = 0; y < map.rows; ++y) {
        int* ids = rowIds(y);
        labelRow(y, ids, y > 0 ? rowIds(y - 1) : nullptr);
        uchar* h = m.height.ptr<uchar>(y);
        const cv::Vec3b* terrain = terrainUsable ? ws.TerrainInput.ptr<cv::Vec3b>(y) : nullptr;
        int x = 0;
        while (x < cols) {
            const int id = ids[x];
            int end = x + 1;
            while (end < cols && ids[end] == id)
                ++end;
            if (!heightUsable)
                std::fill(h + x, h + end, static_cast<uchar>(m.prov[id].type == ProvType::Land ? 120 : 89));
            if (id != 0) {
                ProvinceInfo& p = m.prov[id];
                Accumulator& a = acc[id];
                if (p.pixels == 0)
                    p.first = cv::Point(x, y);
                const long long n = end - x;
                long long heights = 0, desert = 0, sumX = 0, sumX2 = 0, sumXs = 0, sumXs2 = 0;
                for (int i = x; i < end; ++i) {
                    heights += h[i];
                    if (terrain && terrain[i] == colour::Desert)
                        ++desert;
                    const long long xs = i < half ? i + cols : i;
                    sumX += i;
                    sumX2 += static_cast<long long>(i) * i;
                    sumXs += xs;
                    sumXs2 += xs * xs;
                }
                p.pixels += n;
                p.heightSum += heights;
                p.desertPixels += desert;
                a.sumX += sumX;
                a.sumX2 += sumX2;
                a.sumXs += sumXs;
                a.sumXs2 += sumXs2;
                a.sumY += n * y;
            }
            x = end;
        }
    }
    // Centres; a province across the seam is measured with its left part shifted right.
    std::vector<cv::Point> target(static_cast<std::size_t>(total + 1) * 5);
    for (int i = 1; i <= total; ++i) {
        ProvinceInfo& p = m.prov[i];
        if (p.pixels == 0)
            continue;
        const Accumulator& a = acc[i];
        const double n = static_cast<double>(p.pixels);
        const double mx = a.sumX / n, mxs = a.sumXs / n;
        const double varX = a.sumX2 / n - mx * mx, varXs = a.sumXs2 / n - mxs * mxs;
        p.cx = varXs < varX ? (mxs >= cols ? mxs - cols : mxs) : mx;
        p.cy = a.sumY / n;
        const int cx = static_cast<int>(std::llround(p.cx)) % cols, cy = static_cast<int>(std::llround(p.cy));
        const int r = std::max(1, static_cast<int>(std::sqrt(n) / 4));
        cv::Point* t = &target[static_cast<std::size_t>(i) * 5];
        t[0] = {cx, cy};
        t[1] = {cx - r, cy};
        t[2] = {cx + r, cy};
        t[3] = {cx, cy - r};
        t[4] = {cx, cy + r};
    }

    // Pass 2, run by run: borders (across the seam too), ports, and anchors:
    // for each target the nearest inner pixel (its four neighbours the same
    // province), earlier rows and then the left one winning ties.
    std::vector<long long> anchorD(static_cast<std::size_t>(total + 1) * 5, -1);
    std::vector<std::vector<std::pair<int, int>>> border(total + 1);
    auto addBorder = [&](int a, int b) {
        if (a > b)
            std::swap(a, b);
        for (auto& e : border[a])
            if (e.first == b) {
                ++e.second;
                return;
            }
        border[a].push_back({b, 1});
    };
    auto port = [&](int a, int b, int x, int y) {
        if (m.prov[a].type == ProvType::Land && m.prov[b].type == ProvType::Sea && m.prov[a].portSea == 0) {
            m.prov[a].portSea = b;
            m.prov[a].port = cv::Point(x, y);
        }
    };
    if (map.rows > 0)
        labelRow(0, rowIds(0), nullptr);
    for (int y = 0; y < map.rows; ++y) {
        if (y + 1 < map.rows)
            labelRow(y + 1, rowIds(y + 1), rowIds(y));
        const int* ids = rowIds(y);
        const int* up = y > 0 ? rowIds(y - 1) : nullptr;
        const int* down = y + 1 < map.rows ? rowIds(y + 1) : nullptr;
        int x = 0;
        while (x < cols) {
            const int a = ids[x];
            int end = x + 1;
            while (end < cols && ids[end] == a)
                ++end;
            // The right end's neighbour; the last column's is the first column.
            const int xr = end < cols ? end : 0;
            const int right = ids[xr];
            if (a != right && a > 0 && right > 0) {
                addBorder(a, right);
                port(a, right, end - 1, y);
                port(right, a, xr, y);
            }
            if (down)
                for (int i = x; i < end; ++i) {
                    const int below = down[i];
                    if (below != a && a > 0 && below > 0) {
                        addBorder(a, below);
                        port(a, below, i, y);
                        port(below, a, i, y + 1);
                    }
                }
            if (a > 0 && up && down) {
                // Inner pixels of this run lie between its ends (an end counts when
                // the seam joins it to the same province).
                const int first = x > 0 || ids[cols - 1] != a ? x + 1 : x;
                const int last = end < cols || ids[0] != a ? end - 2 : end - 1;
                auto inner = [&](int i) { return up[i] == a && down[i] == a; };
                const cv::Point* t = &target[static_cast<std::size_t>(a) * 5];
                long long* d = &anchorD[static_cast<std::size_t>(a) * 5];
                cv::Point* anchor = m.prov[a].anchor;
                for (int k = 0; k < 5 && first <= last; ++k) {
                    const long long dy = y - t[k].y;
                    if (d[k] >= 0 && dy * dy >= d[k])
                        continue;
                    const int xc = std::clamp(t[k].x, first, last);
                    int found = -1;
                    for (int step = 0; found < 0 && (xc - step >= first || xc + step <= last); ++step) {
                        if (xc - step >= first && inner(xc - step))
                            found = xc - step;
                        else if (step > 0 && xc + step <= last && inner(xc + step))
                            found = xc + step;
                    }
                    if (found < 0)
                        continue;
                    const long long dx = found - t[k].x;
                    const long long dd = dx * dx + dy * dy;
                    if (d[k] < 0 || dd < d[k]) {
                        d[k] = dd;
                        anchor[k] = cv::Point(found, y);
                    }
                }
            }
            x = end;
        }
    }
    for (int i = 1; i <= total; ++i) {
        ProvinceInfo& p = m.prov[i];
        if (anchorD[static_cast<std::size_t>(i) * 5] < 0)
            for (cv::Point& a : p.anchor)
                a = p.first; // too thin for an inner pixel
        for (const auto& [b, count] : border[i]) {
            m.adj[i].push_back({b, count});
            m.adj[b].push_back({i, count});
        }
    }
    for (auto& list : m.adj)
        std::sort(list.begin(), list.end(), [](const Neighbour& x, const Neighbour& y) { return x.id < y.id; });

    // States: land provinces that exist; a province claimed twice stays with the first state.
    m.states.assign(ws.StateList.size(), {});
    for (std::size_t s = 0; s < ws.StateList.size(); ++s)
        for (int index : ws.StateList[s].Provinces) {
            const int pid = index + 1;
            if (index < 0 || pid > m.land || m.prov[pid].pixels == 0 || m.prov[pid].state >= 0)
                continue;
            m.prov[pid].state = static_cast<int>(s);
            m.states[s].push_back(pid);
        }
    return m;
}

GameMap BuildGameMap(const Workspace& ws)
{
    GameMap gm;
    gm.model = BuildModel(ws);
    buildRegions(gm);
    buildSupply(gm);
    BuildWeather(gm);
    buildNames(gm);
    return gm;
}

} // namespace vm::gamemap
