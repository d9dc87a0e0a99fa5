/*
 * Picks seeds that lie far apart, then grows one connected group around each seed over a neighbour
 * graph. Both steps measure with the same squared distance on a map that wraps at x, and both
 * settle ties by a fixed rule, so that results can be compared exactly with another
 * implementation.
 */
#include "support/GameMapReference.h"

#include <algorithm>
#include <cmath>

namespace vm::test {

namespace {

double distance2(const cv::Point2d& a, const cv::Point2d& b, int cols)
{
    // The shorter way round: with cols 100, x 5 and x 95 are 90 apart directly, 180 > 100, so dx
    // becomes 10.
    double dx = std::fabs(a.x - b.x);
    if (dx * 2 > cols)
        dx = cols - dx;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

std::vector<int> ReferenceFarthestSeeds(const std::vector<cv::Point2d>& points, int first, int k, int cols)
{
    std::vector<int> seeds{first};
    while (static_cast<int>(seeds.size()) < k) {
        int best = 0;
        double bestD = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            double d = -1;
            for (int s : seeds) {
                const double e = distance2(points[i], points[s], cols);
                if (d < 0 || e < d)
                    d = e;
            }
            // Strictly greater, so of equally far points the lowest index wins.
            if (d > bestD) {
                bestD = d;
                best = static_cast<int>(i);
            }
        }
        // Zero means every point coincides with a seed; fewer than k seeds are then returned.
        if (bestD <= 0)
            break;
        seeds.push_back(best);
    }
    return seeds;
}

void ReferenceGrowGroups(const std::vector<int>& members, const gamemap::Graph& graph,
                         const std::vector<cv::Point2d>& centre, const std::vector<int>& seeds, int cols,
                         std::vector<int>& groupOf)
{
    const int n = static_cast<int>(members.size());
    const int groups = static_cast<int>(seeds.size());
    // Only members are reset. Growth takes any neighbour holding -1, so other nodes must come in
    // with a different value.
    for (int v : members)
        groupOf[v] = -1;
    std::vector<int> size(groups, 1);
    std::vector<std::vector<int>> frontier(groups);
    // All seeds are marked before any frontier is built, so no seed can land in another group's
    // frontier.
    for (int g = 0; g < groups; ++g)
        groupOf[seeds[g]] = g;
    for (int g = 0; g < groups; ++g)
        for (const gamemap::Neighbour& nb : graph[seeds[g]])
            if (groupOf[nb.id] == -1)
                frontier[g].push_back(nb.id);
    for (int assigned = groups; assigned < n; ++assigned) {
        int chosen = -1;
        for (int g = 0; g < groups; ++g) {
            std::vector<int>& f = frontier[g];
            // A node can wait in several frontiers, or twice in one, until some group takes it.
            f.erase(std::remove_if(f.begin(), f.end(), [&](int v) { return groupOf[v] != -1; }), f.end());
            // The smallest group that can still grow goes next, the lower index on a tie: sizes 3,
            // 2, 2 choose group 1.
            if (!f.empty() && (chosen < 0 || size[g] < size[chosen]))
                chosen = g;
        }
        // Members no group can reach keep -1.
        if (chosen < 0)
            break;
        int best = -1;
        double bestD = 0;
        for (int v : frontier[chosen]) {
            const double d = distance2(centre[v], centre[seeds[chosen]], cols);
            if (best < 0 || d < bestD || (d == bestD && v < best)) {
                best = v;
                bestD = d;
            }
        }
        groupOf[best] = chosen;
        ++size[chosen];
        for (const gamemap::Neighbour& nb : graph[best])
            if (groupOf[nb.id] == -1)
                frontier[chosen].push_back(nb.id);
    }
}

} // namespace vm::test
