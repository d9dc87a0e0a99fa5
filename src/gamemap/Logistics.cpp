/*
 * Picks one supply node per state, lays railways between the nodes and prints both as text.
 * buildSupply reads the model's states, provinces and adjacency, and the countries' capitals, so
 * capitals count as hubs only when they are set before it runs. Each stage feeds the next: areas
 * grown around the nodes, links between areas, a tree with extra loops, levels, then chains of
 * provinces cut into railways. The two file writers only read the node and railway lists that
 * buildSupply leaves in the GameMap.
 */
#include "gamemap/Internal.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace vm::gamemap {

namespace detail {

// One supply node per state on its largest province, and railways: each
// province of a state joins the node it is fewest steps from; the cheapest
// link between each two touching node areas forms a spanning tree, short
// links close the loops, and the network is cut at its junctions.
void buildSupply(GameMap& gm)
{
    const Model& m = gm.model;
    gm.supplyNodes.assign(m.states.size(), 0);
    // All three are indexed by province id, so slot 0 is spare. dist doubles as the visited mark,
    // with -1 for not reached. parent leads one step back towards the node, and a node is its own
    // parent, which is where the chain walks further down stop.
    std::vector<int> owner(m.land + 1, -1), dist(m.land + 1, -1), parent(m.land + 1, 0);
    std::vector<int> queue;
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        int node = 0;
        // Equal sizes go to the lower id, so the choice does not depend on the order of the
        // state's list. A state without provinces keeps node 0, which means no node.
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
    // All nodes start in one queue, so a province is first reached over the fewest steps. On a tie
    // the node of the lower state index wins, because its provinces stand earlier in the queue.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const int v = queue[i];
        for (const Neighbour& nb : m.adj[v]) {
            const int w = nb.id;
            // Growth stops at water and at land without a state, but not at a state border, so a
            // node's area can take in provinces of another state.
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
            // The weight is the number of steps from node to node over this border: 2 steps to a,
            // 3 steps to b and the crossing itself make 6.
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
    // Links of equal weight keep the map's order by state pair, so the tree comes out the same on
    // each run.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.second.weight < y.second.weight; });
    const int states = static_cast<int>(m.states.size());
    std::vector<int> root(states);
    std::iota(root.begin(), root.end(), 0);
    // Union-find lookup that shortens the path as it climbs. Two states have the same root exactly
    // when chosen links already connect them.
    auto find = [&](int s) {
        while (root[s] != s)
            s = root[s] = root[root[s]];
        return s;
    };
    // A spanning tree of the cheapest links between node areas...
    std::vector<std::vector<std::pair<int, int>>> lines(states); // (state, link index)
    std::vector<int> chosen;
    std::vector<int> tree;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const int ra = find(sorted[k].first.first), rb = find(sorted[k].first.second);
        if (ra == rb)
            continue;
        root[std::max(ra, rb)] = std::min(ra, rb);
        chosen.push_back(static_cast<int>(k));
        tree.push_back(sorted[k].second.weight);
    }
    auto addLine = [&](int k) {
        lines[sorted[k].first.first].push_back({sorted[k].first.second, k});
        lines[sorted[k].first.second].push_back({sorted[k].first.first, k});
    };
    for (int k : chosen)
        addLine(k);
    // ...then the short links that close a loop of four states or more, so
    // that no region hangs on a single line when a second one is short.
    std::vector<int> weights = tree;
    std::sort(weights.begin(), weights.end());
    // The upper median of the tree's weights: 2, 3, 5, 9 gives 5. Without a tree the limit is 0,
    // which no link meets, since a weight is at least 1.
    const int shortLink = weights.empty() ? 0 : weights[weights.size() / 2];
    std::vector<int> hops(states, -1);
    std::vector<int> seen;
    // Tells whether to can be reached from from over at most limit lines. hops is shared between
    // calls and has to be all -1 at the start, so the entries touched are reset through seen
    // before returning.
    auto within = [&](int from, int to, int limit) {
        seen.assign(1, from);
        hops[from] = 0;
        bool reached = false;
        for (std::size_t i = 0; i < seen.size() && !reached; ++i) {
            const int v = seen[i];
            if (hops[v] == limit)
                continue;
            for (const auto& [w, k] : lines[v])
                if (hops[w] < 0) {
                    hops[w] = hops[v] + 1;
                    seen.push_back(w);
                    reached |= w == to;
                }
        }
        for (int v : seen)
            hops[v] = -1;
        return reached;
    };
    std::vector<bool> inTree(sorted.size(), false);
    for (int k : chosen)
        inTree[k] = true;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        if (inTree[k] || sorted[k].second.weight > shortLink)
            continue;
        // With A-B and B-C laid, A-C would only close a triangle and is left out; with A-B, B-C
        // and C-D laid, A-D passes. An accepted line is added at once, so later candidates are
        // measured against it too.
        if (!within(sorted[k].first.first, sorted[k].first.second, 2)) {
            chosen.push_back(static_cast<int>(k));
            addLine(static_cast<int>(k));
        }
    }

    // Levels: trunk lines (3) from each hub to its nearest hub, the country
    // capitals and the largest eighth of the states being hubs; lines between
    // two states on through routes 2; branches to a dead-end state 1.
    std::vector<int> level(sorted.size(), 1);
    std::vector<bool> hub(states, false);
    {
        std::vector<long long> size(states, 0);
        for (int st = 0; st < states; ++st)
            for (int id : m.states[st])
                size[st] += m.prov[id].pixels;
        std::vector<int> order(states);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return size[a] > size[b]; });
        // 40 states give 5 hubs by size and 10 states give 2; the second condition covers maps
        // with fewer than two states.
        for (int i = 0; i < std::max(2, states / 8) && i < states; ++i)
            hub[order[i]] = true;
        for (const Country& c : gm.countries)
            if (c.capital >= 0 && c.capital < states)
                hub[c.capital] = true;
    }
    // This needs the finished lines lists, loops included, as a loop can turn a dead end into a
    // through route.
    for (int k : chosen)
        if (lines[sorted[k].first.first].size() >= 2 && lines[sorted[k].first.second].size() >= 2)
            level[k] = 2;
    std::vector<int> via(states, -1), from(states, -1);
    for (int h = 0; h < states; ++h) {
        if (!hub[h] || gm.supplyNodes[h] == 0)
            continue;
        std::vector<int> queue{h};
        from[h] = h;
        int target = -1;
        // The search counts lines, not provinces. Once a target is found the current list is still
        // finished, and whatever it adds is in the queue, so the reset below reaches it.
        for (std::size_t i = 0; i < queue.size() && target < 0; ++i)
            for (const auto& [w, k] : lines[queue[i]])
                if (from[w] < 0) {
                    from[w] = queue[i];
                    via[w] = k;
                    queue.push_back(w);
                    if (hub[w] && target < 0)
                        target = w;
                }
        // Walks back from the nearest hub and raises each line on the way. With no other hub in
        // reach target stays -1 and nothing is raised.
        for (int v = target; v >= 0 && v != h; v = from[v])
            level[via[v]] = 3;
        for (int v : queue)
            from[v] = via[v] = -1;
    }

    // Every line as its chain of provinces; then the network cut at its
    // junctions, each edge at the highest level of the lines over it.
    std::map<std::pair<int, int>, int> edges;
    for (int k : chosen) {
        const Link& link = sorted[k].second;
        // The first half runs from link.a to its node and is turned round, the second from link.b
        // to its node. With 12-9-7 and 15-20 the chain is 7 9 12 15 20.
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
        // Lines of one node often share their first provinces. Such a step is stored once, and
        // since a new entry starts at 0 the maximum also sets its first level.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            int& l = edges[std::minmax(chain[i], chain[i + 1])];
            l = std::max(l, level[k]);
        }
    }
    std::map<int, std::vector<std::pair<int, int>>> next; // province -> (neighbour, level), ascending
    for (const auto& [e, l] : edges) {
        next[e.first].push_back({e.second, l});
        next[e.second].push_back({e.first, l});
    }
    for (auto& [v, list] : next)
        std::sort(list.begin(), list.end());
    std::vector<bool> isNode(m.land + 1, false);
    // A state without a node writes to slot 0, and the comparison keeps that slot false.
    for (int node : gm.supplyNodes)
        isNode[node] = node != 0;
    // A railway ends at a supply node, a dead end, a fork or a change of level. next[v] would
    // insert a missing key while the loops below iterate over next, so v must be a province that
    // lies on an edge.
    auto junction = [&](int v) {
        const auto& list = next[v];
        return isNode[v] || list.size() != 2 || list[0].second != list[1].second;
    };
    std::map<std::pair<int, int>, bool> used;
    // Follows the track from start through second up to the next junction, or round to start
    // again. A province that is no junction has exactly two neighbours, so the way on is the one
    // that is not prev. Both edges there have the same level, so l holds for the whole railway.
    auto walk = [&](int start, int second, int l) {
        Railway r{{start}, l};
        int prev = start, v = second;
        used[std::minmax(prev, v)] = true;
        r.provinces.push_back(v);
        while (!junction(v) && v != start) {
            const auto& list = next[v];
            const int w = list[0].first == prev ? list[1].first : list[0].first;
            used[std::minmax(v, w)] = true;
            prev = v;
            v = w;
            r.provinces.push_back(v);
        }
        gm.railways.push_back(r);
    };
    // An edge already walked from its far end is marked in used under the same ordered pair, so it
    // is not laid twice.
    for (const auto& [v, list] : next)
        if (junction(v))
            for (const auto& [w, l] : list)
                if (!used[std::minmax(v, w)])
                    walk(v, w, l);
    for (const auto& [v, list] : next) // a ring without a junction
        for (const auto& [w, l] : list)
            if (!used[std::minmax(v, w)])
                walk(v, w, l);
}

} // namespace detail

// Writes one line per node in state order; states without a node are left out.
std::string SupplyNodesFile(const GameMap& map)
{
    std::string s;
    for (int node : map.supplyNodes)
        if (node != 0)
            s += "1 " + std::to_string(node) + "\n";
    return s;
}

// Each line holds the level, the number of provinces and then their ids along the track: level 3
// over 7, 9 and 12 becomes "3 3 7 9 12".
std::string RailwaysFile(const GameMap& map)
{
    std::string s;
    for (const Railway& r : map.railways) {
        s += std::to_string(r.level) + " " + std::to_string(r.provinces.size());
        for (int id : r.provinces)
            s += " " + std::to_string(id);
        s += "\n";
    }
    return s;
}

} // namespace vm::gamemap
