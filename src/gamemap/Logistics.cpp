#include "gamemap/Internal.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace vm::gamemap {

namespace detail {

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

} // namespace detail

std::string SupplyNodesFile(const GameMap& map)
{
    std::string s;
    for (int node : map.supplyNodes)
        if (node != 0)
            s += "1 " + std::to_string(node) + "\n";
    return s;
}

std::string RailwaysFile(const GameMap& map)
{
    std::string s;
    for (const Railway& r : map.railways) {
        s += "1 " + std::to_string(r.provinces.size());
        for (int id : r.provinces)
            s += " " + std::to_string(id);
        s += "\n";
    }
    return s;
}

} // namespace vm::gamemap
