// Building family: map/buildings.txt rows, their states and positions, and the
// building types the game and the mod define.
#include "checker/ModView.h"

#include "checker/BaseGame.h"

#include <array>
#include <map>

namespace vm::check {

// Checks the rows of map/buildings.txt against the map's provinces and states and reports bad
// rows, then reports the states and coastal provinces that lack required ones. ReadModBuildings
// must run first, since CheckBuildings looks up names missing from the built-in table in
// m.modBuildings. CheckBuildings walks the file once, gathering counts per state and flags per
// province, and judges what is lacking only after the last row. It also records each accepted port
// in m.ports, which CheckEnclosedPorts reads, so that check has to follow it. The ids passed to
// the reporter are the ones listed in this table.
const std::vector<Rule> kBuildingRules = {
    {"buildings-missing", Level::Error, true,
     "No map/buildings.txt (WARN: the map keeps the base provinces and states, or a mod it depends on may supply it)",
     "the base game's rows name base states: crash",
     "W-MAP", "Write buildings.txt."},
    {"buildings-empty", Level::Warn, false, "buildings.txt without rows",
     "the wiki says the game crashes; a played total conversion runs with an empty file", "W-MAP, REAL",
     "Write the building rows of every state."},
    {"buildings-row", Level::Warn, false, "A row that is not state;building;x;y;z;rotation;province",
     "\"invalid arguments count\": the row is ignored", "W-MAP", "Give the row its seven fields."},
    {"building-type", Level::Warn, false, "A building the game does not define (nor the mod in common/buildings)",
     "the row is ignored", "V3H, REAL", "Use one of the game's building types or define it in common/buildings."},
    {"building-position", Level::Warn, false, "A row outside the map, over water, or in another state",
     "\"not over the land - ignoring instance\" / \"BUILDING IGNORED!\"", "KIT, HBM, EOE",
     "Move the row into a land province of its state."},
    {"building-port-sea", Level::Warn, false, "A naval_base_spawn whose last column is not a sea province next to it",
     "the port is ignored", "KIT", "Set the last column to the sea province beside the port."},
    {"buildings-final-newline", Level::Warn, false, "buildings.txt ends with a line end",
     "the empty last line logs \"invalid arguments count\"", "RP", "Remove the final line end."},
    {"state-buildings", Level::Warn, false, "A state without arms_factory, industrial_complex or anti_air rows",
     "one source says crash on Start Game; played mods run without anti-air rows", "HBM, REAL",
     "Add 6 arms_factory, 6 industrial_complex and 3 anti_air_building rows per state."},
    {"state-air-rocket", Level::Warn, false, "A state without an air_base or rocket_site_spawn row",
     "MAP_ERROR \"no air base site / no rocket site defined for state\"", "NOVA",
     "Add one air_base and one rocket_site_spawn row per state."},
    {"port-missing", Level::Error, false, "A coastal land province without a naval_base_spawn row",
     "\"setup as coastal but has no port building\": crash when the AI uses it", "W-MAP, HBM",
     "Add a naval_base_spawn row for the province, its last column the sea province."},
    {"enclosed-port", Level::Warn, false,
     "A port on a sea body too small for a navy, with no way to an ocean (under about 5,000 pixels at 5632 x 2048, "
     "in proportion to the map's area; adjacencies.csv rows between sea provinces count as ways)",
     "ships built there can never leave it", "VAN",
     "Make the enclosed water a lake (lakes take no ports), or join it to the ocean."},
    {"naval-rows", Level::Warn, false,
     "A province with a port but without naval_headquarters, naval_supply_hub or a floating_harbor naming it",
     "the port has no naval headquarters, supply hub or floating harbour spot", "KIT, REAL",
     "Add the province's naval_headquarters and naval_supply_hub rows on its shore and a floating_harbor offshore "
     "whose last column is the province."},
};

namespace {

// An entry's position here is its column in the per-state counts of CheckBuildings, so entries may
// be reordered freely as long as every lookup goes through buildingType.
const char* const kBuildingTypes[] = {"air_base",          "anti_air_building",
                                      "arms_factory",      "bunker",
                                      "coastal_bunker",    "dockyard",
                                      "floating_harbor",   "industrial_complex",
                                      "naval_base_spawn",  "nuclear_reactor_spawn",
                                      "supply_node",       "synthetic_refinery",
                                      "rocket_site_spawn", "radar_station",
                                      "fuel_silo",         "special_project_facility_spawn",
                                      "landmark_spawn",    "stronghold_network",
                                      "dam_spawn",         "locks_spawn",
                                      "naval_supply_hub",  "naval_headquarters"};
// Must equal the number of names above: a larger value makes buildingType read past the array, a
// smaller one hides the last names. It also sets the width of the per-state counts.
constexpr int kBuildingTypeCount = 22;

// Exact, case-sensitive search that returns the table position, or -1 for an unknown name. The
// checks for lacking rows use the result as an index without testing it, so the names they ask for
// have to stay in the table.
int buildingType(const std::string& name)
{
    for (int i = 0; i < kBuildingTypeCount; ++i)
        if (name == kBuildingTypes[i])
            return i;
    return -1;
}

} // namespace

// Building and spawn point types defined by the mod itself
// (common/buildings/*.txt, buildings = { NAME = { ... } } and spawn_points).
void ReadModBuildings(ModView& m)
{
    m.modBuildings = m.definedIn("common/buildings", {"buildings", "spawn_points"});
}

void CheckBuildings(ModView& m, Reporter& r)
{
    const std::string file = "map/buildings.txt";
    std::string text;
    const ReadStatus s = ReadWholeFile(m.path(file), text, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        std::string why = ": the base game's rows name base states and crash the game";
        // Only a missing file can get a level other than Error, because the mod may then still
        // inherit rows. A file that is there but cannot be read is an Error in every case.
        const Level level = s == ReadStatus::Missing
                                ? m.inheritedLevel(m.keepsBaseProvinces() && !m.replaced("history/states"), why)
                                : Level::Error;
        r.report(level, "buildings-missing", file + " " + ReadError(s, m.path(file)) + why, InFile(file));
        return;
    }
    const std::vector<std::string> lines = SplitDataLines(text);
    // Maps a state id to its position in m.states, which is also its position in counts. emplace
    // keeps the first entry, so rows of a repeated id are credited to the first state that has it.
    std::map<long long, int> stateById;
    for (std::size_t i = 0; i < m.states.size(); ++i)
        stateById.emplace(m.states[i].id, static_cast<int>(i)); // a repeated id is already an error
    std::vector<std::array<int, kBuildingTypeCount>> counts(m.states.size());
    for (auto& c : counts)
        c.fill(0);
    std::vector<char> port(m.provs.size(), 0);
    // Naval rows per province: bit 1 headquarters, 2 supply hub, 4 floating harbour naming it.
    std::vector<char> naval(m.provs.size(), 0);
    // Counts rows with seven parseable fields, even if a later test rejects them. A file holding
    // nothing but malformed lines therefore gets buildings-empty as well as its buildings-row
    // reports.
    int rows = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        if (lines[i].empty())
            continue;
        const std::vector<std::string> f = SplitFields(lines[i], ';');
        long long state = 0, target = 0;
        double x = 0, y = 0, z = 0, rot = 0;
        // The field count is tested first because the later operands index f[0] to f[6]. The
        // height y and the rotation are parsed only to prove that they are numbers; nothing below
        // uses their values.
        if (f.size() != 7 || !ParseInteger(f[0], state) || !ParseDecimal(f[2], x) || !ParseDecimal(f[3], y) ||
            !ParseDecimal(f[4], z) || !ParseDecimal(f[5], rot) || !ParseInteger(f[6], target)) {
            r.report("buildings-row",
                     "buildings.txt line " + std::to_string(line) +
                         " is not state;building;x;y;z;rotation;province "
                         "(\"invalid arguments count\"): the row is ignored",
                     InFile(file, line));
            continue;
        }
        ++rows;
        const int type = buildingType(f[1]);
        // Rows of the mod's own types end here, with neither a position test nor a count. A name
        // that is also in the built-in table does not take this path and is checked in full.
        if (type < 0 && m.modBuildings.count(f[1]))
            continue; // the mod's own building type
        if (type < 0) {
            r.report("building-type",
                     "buildings.txt line " + std::to_string(line) + " names the unknown building \"" + f[1] + "\"",
                     InFile(file, line));
            continue;
        }
        // Without the states, a row can be checked only for its syntax and its building name.
        if (!m.statesRead)
            continue;
        const auto st = stateById.find(state);
        // While the mod does not replace history/states, an id in the base range that the mod does
        // not define is taken as a base state. Its rows are skipped rather than reported, and
        // count for no state.
        if (st == stateById.end() && !m.replaced("history/states") && state >= 1 &&
            state <= kBaseCounts.statesLatest)
            continue; // a base state the mod keeps
        if (st == stateById.end()) {
            r.report("building-position",
                     "buildings.txt line " + std::to_string(line) + " names state " + std::to_string(state) +
                         ", which does not exist: the row is ignored",
                     InFile(file, line));
            continue;
        }
        // Without a province map or definitions the position cannot be judged, so the row is
        // counted as it stands. It sets no port flag and adds nothing to m.ports.
        if (m.index.empty() || !m.definitionsRead) {
            ++counts[st->second][type];
            continue;
        }
        // x and z are the horizontal coordinates; y, the height, plays no part in finding the
        // province.
        const int idx = m.provinceAt(x, z);
        Loc loc = InFile(file, line);
        loc.state = static_cast<int>(state);
        // z counts up from the bottom edge while pixel rows count down from the top, hence the
        // flip: with H = 2048, x = 100.7 and z = 10.5 give pixel 100, 2037. A point outside the
        // map gets no pixel.
        if (idx >= 0 && x >= 0 && z >= 0)
            loc.pixels = {{static_cast<int>(x), m.H - 1 - static_cast<int>(z)}};
        const std::string where =
            "buildings.txt line " + std::to_string(line) + " (" + f[1] + " of state " + std::to_string(state) + ")";
        if (idx < 0) {
            r.report("building-position", where + " lies outside the map", loc);
            continue;
        }
        // Floating harbours stand offshore, so they are excused from the land and state tests, but
        // must still lie inside the map and name a known state.
        const bool floating = f[1] == "floating_harbor";
        if (!floating && m.provs[idx].kind != Kind::Land) {
            r.report("building-position", where + ": map building location is not over the land - ignoring instance",
                     loc);
            continue;
        }
        // A province holds a single state index, which cannot settle the matter when several
        // states list it; provinces in m.multiState are therefore let through.
        if (!floating && m.provs[idx].state != st->second && !m.multiState.count(idx)) {
            r.report("building-position",
                     where + " stands in " + m.provinceName(idx) + ", which is not in that state: BUILDING IGNORED",
                     loc);
            continue;
        }
        if (f[1] == "naval_base_spawn") {
            const int sea = m.lookupId(target);
            // The test for a negative index must come first, since an unknown province id would
            // otherwise index m.provs. A row rejected here sets no port flag, so a coastal
            // province with no other port row is also reported as port-missing.
            if (sea < 0 || m.provs[sea].kind != Kind::Sea || !m.adjacent(idx, sea)) {
                r.report("building-port-sea",
                         where + ": its last column " + std::to_string(target) + " must be a sea province next to " +
                             m.provinceName(idx),
                         loc);
                continue;
            }
            port[idx] = 1;
            // One pair is stored per accepted row, so a province with two valid port rows appears
            // twice, while its flag in port is simply set again.
            m.ports.emplace_back(idx, sea);
        }
        if (f[1] == "naval_headquarters")
            naval[idx] |= 1;
        if (f[1] == "naval_supply_hub")
            naval[idx] |= 2;
        // The harbour is credited to the province in its last column, not to the water it floats
        // on. An unknown id there leaves no mark and is not reported.
        if (floating) {
            const int land = m.lookupId(target);
            if (land >= 0)
                naval[land] |= 4;
        }
        // Only rows that passed every test above get here, so a state whose sole air_base row was
        // rejected is still reported as having none.
        ++counts[st->second][type];
    }
    // Stops here because with no rows every state and every coastal province would be reported as
    // lacking something.
    if (rows == 0) {
        r.report("buildings-empty",
                 "buildings.txt has no rows: the wiki says the game crashes, yet a played mod runs with an empty one",
                 InFile(file));
        return;
    }
    if (!text.empty() && text.back() == '\n')
        r.report("buildings-final-newline",
                 "buildings.txt ends with a line end: the empty last line logs \"invalid arguments count\"",
                 InFile(file, static_cast<int>(lines.size()) + 1));
    for (std::size_t i = 0; i < m.states.size(); ++i) {
        const StateInfo& s = m.states[i];
        // For a repeated id only the first state passes, as the rows were credited to that one; a
        // later one would look empty. The lookup adds no entry, since every id was put in the map
        // above.
        if (stateById[s.id] != static_cast<int>(i))
            continue;
        Loc loc = InFile(s.file, s.line);
        loc.state = static_cast<int>(s.id);
        // s.provinces holds indexes into m.provs, while the location wants province ids.
        for (int idx : s.provinces)
            loc.provinces.push_back(static_cast<int>(m.provs[idx].id));
        std::string lacking;
        // Missing types are gathered into one report per state: with only industrial_complex rows
        // present, the text names "arms_factory, anti_air_building".
        for (const char* name : {"arms_factory", "industrial_complex", "anti_air_building"})
            if (counts[i][buildingType(name)] == 0)
                lacking += std::string(lacking.empty() ? "" : ", ") + name;
        if (!lacking.empty())
            r.report("state-buildings",
                     "State " + std::to_string(s.id) + " has no " + lacking +
                         " rows in buildings.txt: one source "
                         "says the game crashes on Start Game; played mods run without them",
                     loc);
        lacking.clear();
        for (const char* name : {"air_base", "rocket_site_spawn"})
            if (counts[i][buildingType(name)] == 0)
                lacking += std::string(lacking.empty() ? "" : ", ") + name;
        if (!lacking.empty())
            r.report("state-air-rocket",
                     "State " + std::to_string(s.id) + " has no " + lacking + " row in buildings.txt (MAP_ERROR: no " +
                         "air base site / no rocket site defined for state)",
                     loc);
    }
    // Without the province map no row could set a port flag, so the port checks below would have
    // nothing to go on.
    if (m.index.empty())
        return;
    for (std::size_t i = 0; i < m.defined; ++i) {
        const Province& p = m.provs[i];
        // 7 is all three bits together. A value of 5 has headquarters and harbour, so only
        // naval_supply_hub is named; the order of names has to follow the bit order.
        if (port[i] && naval[i] != 7) {
            std::string lacking;
            const char* names[3] = {"naval_headquarters", "naval_supply_hub", "floating_harbor"};
            for (int b = 0; b < 3; ++b)
                if (!(naval[i] & (1 << b)))
                    lacking += std::string(lacking.empty() ? "" : ", ") + names[b];
            r.report("naval-rows", "Province " + std::to_string(p.id) + " has a port but no " + lacking + " row",
                     m.ofProvince(static_cast<int>(i)));
        }
        // Leaves out provinces that need no port row: water, those without pixels on the map,
        // those in no state, and those that already have a port.
        if (p.kind != Kind::Land || p.pixels == 0 || p.state < 0 || port[i])
            continue;
        if (m.touchesSea(static_cast<int>(i)))
            r.report("port-missing",
                     "Coastal province " + std::to_string(p.id) +
                         " has no naval_base_spawn row in buildings.txt: "
                         "it is set up as coastal but has no port building, which crashes the game",
                     m.ofProvince(static_cast<int>(i)));
    }
}

void CheckEnclosedPorts(ModView& m, Reporter& r)
{
    if (m.ports.empty() || m.index.empty())
        return;
    // Sea bodies: sea provinces joined by their borders and by adjacency rows.
    std::vector<int> body(m.provs.size());
    // Each province starts as the root of its own group; an entry that points to itself marks a
    // root.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<int>(i);
    // Follows the parents to the root and shortens the path on the way by pointing each visited
    // entry at its grandparent. With 7 -> 5 -> 2, find(7) sets body[7] to 2 and returns 2.
    auto find = [&](int v) {
        while (body[v] != v)
            v = body[v] = body[body[v]];
        return v;
    };
    // The smaller root always becomes the parent, so joining roots 9 and 4 sets body[9] to 4.
    // Parents are thus never larger than their children, and no loop can form.
    auto join = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b)
            body[std::max(a, b)] = std::min(a, b);
    };
    // The cast turns a negative index into a huge one, so the bound test rejects it before m.provs
    // is read.
    auto sea = [&](int i) { return static_cast<std::size_t>(i) < m.defined && m.provs[i].kind == Kind::Sea; };
    for (std::size_t i = 0; i < m.defined; ++i)
        if (sea(static_cast<int>(i)))
            m.forNeighbours(static_cast<int>(i), [&](int n) {
                if (sea(n))
                    join(static_cast<int>(i), n);
            });
    for (const auto& [a, b] : m.waterLinks)
        if (a >= 0 && b >= 0 && sea(a) && sea(b))
            join(a, b);
    // Sizes are summed at the root of each body, which is why this must wait until all joins are
    // done: a later join could turn a root that already holds a sum into a child.
    std::vector<long long> pixels(m.provs.size(), 0);
    for (std::size_t i = 0; i < m.defined; ++i)
        if (sea(static_cast<int>(i)))
            pixels[find(static_cast<int>(i))] += m.provs[i].pixels;
    // Scales the limit by map area: 5000 pixels at 5632 x 2048, 1250 at 2816 x 1024, and never
    // below 1. The 64-bit factors are needed because 5000 x 5632 x 2048 is far beyond a 32-bit
    // int.
    const long long limit = std::max<long long>(1, 5000LL * m.W * m.H / (5632LL * 2048));
    for (const auto& [land, water] : m.ports) {
        // Any sea province of a body finds the same total through its root. A body exactly at the
        // limit counts as large enough.
        const long long size = pixels[find(water)];
        if (size >= limit)
            continue;
        Loc loc = m.ofProvince(land);
        loc.provinces.push_back(static_cast<int>(m.provs[water].id));
        r.report("enclosed-port",
                 "The port of province " + std::to_string(m.provs[land].id) + " opens onto sea province " +
                     std::to_string(m.provs[water].id) + ", in an enclosed sea of " + Plural(size, "pixel", "pixels") +
                     ": ships built there can never leave it",
                 loc);
    }
}

} // namespace vm::check
