/*
 * Splits graphs of map nodes into connected groups of roughly equal size. Raw edge lists become a
 * Graph in collapse, components finds its connected parts, and partition divides one such part by
 * taking spread-out seeds from FarthestSeeds, letting GrowGroups spread from them and merging
 * groups that stay too small. Node ids index the graph, centres, weights and groupOf alike, and
 * groupOf is the state that growing and merging share. Ties are settled by position or lowest
 * number, so equal input gives equal groups.
 */
#include "gamemap/Internal.h"

#include <algorithm>
#include <map>
#include <set>

namespace vm::gamemap {

using namespace detail;

// Returns indices into points, not node ids. Each round adds the point farthest from its nearest
// seed: for points at 0, 4 and 10 on a wide map, starting at 0, it picks 10 and then 4. The start
// must be a valid index.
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
        // A best distance of zero means every point lies on a seed, so fewer than k seeds come
        // back rather than the same one twice.
        if (best < 0 || bestD <= 0)
            break;
        seeds.push_back(best);
        // Only the new seed can shorten a distance, so one pass per round is enough.
        for (std::size_t i = 0; i < points.size(); ++i)
            nearest[i] = std::min(nearest[i], distance2(points[i], points[best], cols));
    }
    return seeds;
}

// A neighbour counts as free when its groupOf is -1, so nodes outside members that border them
// must hold another value or they would be drawn in. Seeds must be distinct members.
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
    // Runs after all seeds are marked, so that no seed lands in another group's frontier.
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
            // A node may be listed several times, once for each grown node it borders; this
            // removes all its copies once it is taken.
            f.erase(std::remove_if(f.begin(), f.end(), [&](int v) { return groupOf[v] != -1; }), f.end());
            if (!f.empty()) {
                chosen = g;
                break;
            }
            growing.erase(growing.begin());
        }
        // No group can grow, so the members still at -1 cannot be reached from any seed and are
        // left to the caller.
        if (chosen < 0)
            break;
        // Distance is measured to the fixed seed, not to the group's shifting centre, which keeps
        // the group compact around its start.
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
        // The chosen group is the first entry. Its size is part of the key, so it has to be taken
        // out and put back with the new size to keep the order right.
        growing.erase(growing.begin());
        growing.insert({++size[chosen], chosen});
        ++assigned;
        for (const Neighbour& nb : graph[best])
            if (groupOf[nb.id] == -1)
                frontier[chosen].push_back(nb.id);
    }
}

namespace detail {

// The target must be above zero. After merging, the numbers in groupOf can differ from positions
// in the returned list, because emptied groups are dropped, and with a single group groupOf is not
// written at all.
std::vector<std::vector<int>> partition(const std::vector<int>& members, const Graph& graph,
                                        const std::vector<cv::Point2d>& centre, const std::vector<double>& weight,
                                        int target, int minSize, int cols, std::vector<int>& groupOf)
{
    const int n = static_cast<int>(members.size());
    // Rounds to the nearest count: with a target of 10, 25 members make 3 groups and 14 make 1.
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
        // The first seed is the member farthest from the weighted centre, so growth starts at the
        // rim.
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
    // Every pass either empties a small group or marks it alone, so the loop ends. The smallest
    // goes first: with sizes 2, 3 and 8 and a minimum of 4, if the 2 joins the 3, the resulting 5
    // needs no further merge.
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
        // The map is ordered and the test is strict, so equal borders go to the lowest group
        // number.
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
        // The group is emptied but keeps its place, since removing it would shift the numbers
        // stored in groupOf.
        result[small].clear();
    }
    std::vector<std::vector<int>> kept;
    for (std::vector<int>& g : result)
        if (!g.empty()) {
            // Merging appends members at the end, so the ascending order has to be restored.
            std::sort(g.begin(), g.end());
            kept.push_back(std::move(g));
        }
    return kept;
}

// The breadth-first queue is also the part's member list. Edges must be present in both
// directions, or a part could be split depending on where the search starts.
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
        // Goes by index because push_back may move the queue's storage while it is being walked.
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

// Sorting brings repeats together, so comparing with the last edge is enough: (5, 2), (3, 1), (5,
// 4) become 3 with border 1 and 5 with border 6. Reverse edges are not added; raw must list both
// directions.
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

} // namespace detail
} // namespace vm::gamemap
