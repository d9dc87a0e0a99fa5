/*
 * Builds the text that places buildings, one row each, by walking the model's states and their
 * provinces. A state first gets a fixed set of buildings dealt over its provinces' anchor points,
 * then rows for each province, with extra ones on the coast. The lambda row formats every line, so
 * field order and separators are set in one place.
 */
#include "gamemap/Internal.h"

#include <algorithm>

namespace vm::gamemap {

using namespace detail;

std::string BuildingsFile(const GameMap& map)
{
    const Model& m = map.model;
    static const std::pair<const char*, int> perState[] = {
        {"arms_factory", 6},       {"industrial_complex", 6},    {"anti_air_building", 3},
        {"air_base", 1},           {"rocket_site_spawn", 1},     {"nuclear_reactor_spawn", 1},
        {"synthetic_refinery", 1}, {"fuel_silo", 1},             {"radar_station", 1},
        {"stronghold_network", 1}};
    std::string s;
    auto row = [&](int state, const char* building, cv::Point p, bool atWater, int province, double facing = 0) {
        if (!s.empty())
            s += '\n'; // no line break after the last row
        s += std::to_string(state) + ";" + building + ";" + coordinates(m, p, atWater) + ";" + Fixed(facing, 2) +
             ";" + std::to_string(province);
    };
    for (std::size_t st = 0; st < m.states.size(); ++st) {
        const std::vector<int>& ids = m.states[st];
        // An empty state writes no rows but still uses up its number. The skip also protects the
        // modulo below, which needs at least one spot.
        if (ids.empty())
            continue;
        const int state = static_cast<int>(st) + 1;
        // The state's buildings spread over its provinces' inner pixels.
        std::vector<cv::Point> spots;
        // With anchors outside and provinces inside, every province offers its first point before
        // any offers a second.
        for (int k = 0; k < 5; ++k)
            for (int id : ids) {
                const cv::Point p = m.prov[id].anchor[k];
                if (std::find(spots.begin(), spots.end(), p) == spots.end())
                    spots.push_back(p);
            }
        // The counter runs on across building types: with 5 spots the six arms factories take
        // spots 0 to 4 and 0 again, and the next type starts at 1.
        std::size_t next = 0;
        for (const auto& [building, count] : perState)
            for (int i = 0; i < count; ++i)
                row(state, building, spots[next++ % spots.size()], false, 0);
        int mainPort = 0; // the largest coastal province
        for (int id : ids) {
            const ProvinceInfo& p = m.prov[id];
            row(state, "bunker", p.anchor[1], false, 0);
            row(state, "supply_node", p.anchor[0], false, 0);
            row(state, "special_project_facility_spawn", p.anchor[2], false, 0);
            if (m.coastal(id)) {
                // Everything at the port faces the sea it opens onto.
                row(state, "naval_base_spawn", p.port, true, p.portSea, p.facing);
                row(state, "coastal_bunker", p.port, false, 0, p.facing);
                if (p.offshore.x >= 0) {
                    row(state, "naval_headquarters", p.headquarters, true, 0, p.facing);
                    row(state, "naval_supply_hub", p.supplyHub, true, 0, p.facing);
                    row(state, "floating_harbor", p.offshore, true, id, p.facing);
                }
                if (mainPort == 0 || p.pixels > m.prov[mainPort].pixels)
                    mainPort = id;
            }
        }
        // Only the largest coastal province is considered, so when it has no offshore point the
        // state gets no dockyard, even if a smaller port has one.
        if (mainPort != 0 && m.prov[mainPort].offshore.x >= 0)
            row(state, "dockyard", m.prov[mainPort].headquarters, true, 0, m.prov[mainPort].facing);
    }
    return s;
}

} // namespace vm::gamemap
