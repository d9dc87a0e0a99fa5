// Region family: map/strategicregions files, their provinces and weather,
// and map/weatherpositions.txt.
#include "checker/ModView.h"

#include "checker/BaseGame.h"

#include <map>
#include <set>

namespace vm::check {

// The ids are the same strings the checks below pass to r.report, so renaming one means changing
// both places. The flag after the level marks a rule whose level varies: only
// weatherpositions-missing sets it, because CheckWeatherPositions reports that rule as Error or
// Warn depending on what is still loaded.
const std::vector<Rule> kRegionRules = {
    {"regions-missing", Level::Error, false, "map/strategicregions holds no region files",
     "provinces without a region: MAP_ERROR, interactions crash", "W-MAP", "Write map/strategicregions/*.txt."},
    {"region-parse", Level::Error, false, "A region file that cannot be read, or a region without a valid id",
     "the file is lost and its provinces have no region", "W-MAP", "Fix the file's braces and its id= line."},
    {"region-id-duplicate", Level::Warn, false, "Two strategic regions with one id",
     "the game keeps the one read last, in file-name order", "REAL",
     "Remove the stray file or give the region a free id."},
    {"province-no-region", Level::Error, false, "A province in no strategic region",
     "MAP_ERROR \"has no strategic region assigned\"; interactions crash", "W-MAP, KIT",
     "Add the province to a strategic region."},
    {"province-two-regions", Level::Error, false, "A province in two strategic regions", "invalid", "W-MAP",
     "Remove the province from one of the regions."},
    {"state-two-regions", Level::Error, false, "A state with land in two strategic regions",
     "MAP_ERROR \"belonging to different strategic areas\", crash without -debug", "W-MAP, HBM",
     "Put all of the state's provinces in one region."},
    {"naval-region-split", Level::Error, false, "A region whose sea provinces are not connected",
     "MAP_ERROR \"Naval strategic region N is fractioned!\"", "KIT, HBM",
     "Move the cut-off sea provinces to a region they touch."},
    {"region-weather", Level::Warn, false, "A region without weather = { period = { ... } }", "no weather", "W-MAP",
     "Give the region a weather block with its periods."},
    {"weatherpositions-missing", Level::Error, true,
     "No map/weatherpositions.txt while the base game's regions are gone (WARN: the base file loads and the "
     "regions it names stay)",
     "the base game's rows name base regions: crash", "W-MAP", "Write weatherpositions.txt, one row per region."},
    {"weatherpositions-empty", Level::Warn, false, "weatherpositions.txt without rows (or only a -1 row)",
     "played mods run so; the weather has no positions", "REAL", "Write a row of each size per region."},
    {"weatherpositions-row", Level::Warn, false, "A weatherpositions.txt row that is not region;x;y;z;small|big",
     "the row is ignored", "W-MAP", "Write the row as region;x;y;z;small or big."},
    {"weatherpositions-size", Level::Warn, false, "weatherpositions.txt without rows of both sizes",
     "the wiki asks for both; played mods run with one", "W-MAP, REAL", "Add small and big rows."},
};

namespace {

// Records one region in m.regions and claims its provinces for it. CheckRegions calls it only for
// the declaration that wins its id, so a dropped duplicate never claims a province.
void readRegion(ModView& m, Reporter& r, const std::string& file, const ScriptNode& node, long long id)
{
    RegionInfo g;
    g.file = file;
    g.line = node.line;
    g.id = id;
    // This is the index g will have once it is pushed at the end. Provinces store this index, not
    // the region id, so nothing else may be added to m.regions before that push.
    const int gi = static_cast<int>(m.regions.size());
    // CheckWeatherPositions looks ids up in this set later.
    m.regionIds.insert(g.id);
    const ScriptNode* weather = node.find("weather");
    // True only when the weather block exists and has a period inside; an empty weather block
    // counts as none.
    g.weather = weather && weather->find("period");
    if (!g.weather)
        r.report("region-weather",
                 "Strategic region " + std::to_string(g.id) + " has no weather = { period = { ... } }",
                 InFile(file, node.line));
    // Without definitions the province list is skipped, but the region and its id are still
    // recorded.
    if (const ScriptNode* provinces = m.definitionsRead ? node.find("provinces") : nullptr)
        for (const ScriptNode& item : provinces->children) {
            long long pid = 0;
            Loc loc;
            const int idx =
                ListedProvince(m, r, item, file, "region-parse", "Strategic region " + std::to_string(g.id), pid, loc);
            // A negative index means the item gave no province to work with, so there is nothing
            // to claim.
            if (idx < 0)
                continue;
            Province& p = m.provs[idx];
            // This test has to come before the next one: m.regions[gi] does not exist yet, and
            // building the message below would read past the end.
            if (p.region == gi) // listed twice in this region (not yet in m.regions)
                continue;
            // The first region read keeps the province. If regions 3 and 7 both list province 50
            // and 3 is read first, 50 stays with 3 and is left out of the list of 7.
            if (p.region >= 0) {
                r.report("province-two-regions",
                         "Province " + std::to_string(pid) + " is in strategic regions " +
                             std::to_string(m.regions[p.region].id) + " and " + std::to_string(g.id),
                         loc);
                continue;
            }
            p.region = gi;
            g.provinces.push_back(idx);
        }
    // From here on the index stored in the provinces is valid. g has been moved from and must not
    // be used again.
    m.regions.push_back(std::move(g));
}

} // namespace

// Settles duplicate ids first, then reads the kept regions, and only then judges provinces, states
// and seas, since those steps depend on Province::region being set. The provinces and states must
// already be in m.
void CheckRegions(ModView& m, Reporter& r, const std::vector<ScriptFile>& files)
{
    // Without replace_path the base game's regions stay loaded under the
    // mod's; they hold the base provinces.
    const bool baseRegions = !m.replaced("map/strategicregions");
    if (files.empty() && !baseRegions)
        r.report("regions-missing", "map/strategicregions holds no strategic region files",
                 InFile("map/strategicregions"));
    // The game reads the files in name order and keeps the last region of an
    // id: the earlier ones are dropped before anything else is judged.
    struct Declared {
        const ScriptFile* file;
        const ScriptNode* node;
        long long id;
    };
    // Holds pointers into files, which therefore has to stay unchanged until the regions are read.
    std::vector<Declared> declared;
    std::map<long long, std::size_t> last;
    for (const ScriptFile& f : files) {
        if (!f.read) {
            r.report("region-parse", f.file + " " + f.readProblem, InFile(f.file));
            continue;
        }
        // A file with a parse problem is reported but not skipped: the regions found in its tree
        // still count.
        if (!f.problem.empty())
            r.report("region-parse", f.file + ": " + f.problem, InFile(f.file));
        for (const ScriptNode& node : f.root.children) {
            if (node.key != "strategic_region" || !node.block)
                continue;
            const ScriptNode* id = node.find("id");
            long long value = 0;
            if (!id || !ParseInteger(id->value, value)) {
                r.report("region-parse", f.file + ": the strategic region has no valid id=", InFile(f.file, node.line));
                continue;
            }
            // Stored before the push, so the size is the index the new entry gets. Later entries
            // overwrite earlier ones: ids 4, 9, 4 give last[4] = 2 and last[9] = 1, so entry 0 is
            // reported and entries 1 and 2 are read. This relies on the caller passing files in
            // name order; nothing here sorts them.
            last[value] = declared.size();
            declared.push_back({&f, &node, value});
        }
    }
    for (std::size_t k = 0; k < declared.size(); ++k) {
        const Declared& d = declared[k];
        const Declared& kept = declared[last[d.id]];
        if (last[d.id] != k) {
            r.report("region-id-duplicate",
                     "Strategic region id " + std::to_string(d.id) + " is declared by " + d.file->file + " and " +
                         kept.file->file + ": the game keeps the one in " + kept.file->file +
                         " (read later, in file-name order)",
                     InFile(d.file->file, d.node->line));
            continue;
        }
        readRegion(m, r, d.file->file, *d.node, d.id);
    }
    if (files.empty() && !m.definitionsRead)
        return;
    for (std::size_t i = 0; i < m.defined; ++i) {
        const Province& p = m.provs[i];
        // While the base regions stay loaded, ids from 0 up to and including the base province
        // count are taken as covered by them; only higher ids have to appear in the mod's own
        // regions.
        if (baseRegions && p.id >= 0 && p.id <= kBaseCounts.provinces)
            continue;
        // With no files and no base regions, regions-missing has already been reported, so the
        // provinces are not reported one by one. When m.index is filled, a province without pixels
        // is left out; when it is empty, pixel counts do not matter.
        if (p.region < 0 && (!files.empty() || baseRegions) && (m.index.empty() || p.pixels > 0))
            r.report("province-no-region",
                     "The " + KindName(p.kind) + " province " + std::to_string(p.id) +
                         " has no strategic region assigned",
                     m.ofProvince(static_cast<int>(i)));
    }
    // Every state inside one region.
    for (const StateInfo& s : m.states) {
        // Sea provinces and provinces without a region are ignored. Land in regions 2, 2 and 5
        // gives the set {2, 5} and a report; the set also puts the ids in ascending order for the
        // message.
        std::set<long long> regions;
        for (int idx : s.provinces)
            if (m.provs[idx].region >= 0 && m.provs[idx].kind != Kind::Sea)
                regions.insert(m.regions[m.provs[idx].region].id);
        if (regions.size() > 1) {
            Loc loc = InFile(s.file, s.line);
            loc.state = static_cast<int>(s.id);
            // Lists the whole state, not just the provinces that disagree.
            for (int idx : s.provinces)
                loc.provinces.push_back(static_cast<int>(m.provs[idx].id));
            r.report("state-two-regions",
                     "State " + std::to_string(s.id) + " has provinces belonging to different strategic areas: " +
                         ListIds(std::vector<long long>(regions.begin(), regions.end())),
                     loc);
        }
    }
    // The sea provinces of each region connected.
    if (m.index.empty())
        return;
    // Holds the index of the region whose search last reached each province, with -1 for none. As
    // each region marks with its own index, one vector serves them all without being cleared.
    std::vector<int> mark(m.provs.size(), -1);
    for (std::size_t g = 0; g < m.regions.size(); ++g) {
        std::vector<int> sea;
        // A sea province without pixels has no place on the map to touch others from, so it would
        // wrongly count as cut off.
        for (int idx : m.regions[g].provinces)
            if (m.provs[idx].kind == Kind::Sea && m.provs[idx].pixels > 0 && m.provs[idx].region == static_cast<int>(g))
                sea.push_back(idx);
        if (sea.size() < 2)
            continue;
        // Flood fill from the first sea province, which is already counted in reached.
        std::vector<int> stack{sea[0]};
        mark[sea[0]] = static_cast<int>(g);
        std::size_t reached = 1;
        while (!stack.empty()) {
            const int a = stack.back();
            stack.pop_back();
            m.forNeighbours(a, [&](int n) {
                // Marking a province before it is pushed means it is counted and visited once,
                // which also ends the loop. Land and other regions stop the fill, so two seas
                // joined only through another region count as split.
                if (mark[n] != static_cast<int>(g) && static_cast<std::size_t>(n) < m.defined &&
                    m.provs[n].kind == Kind::Sea && m.provs[n].region == static_cast<int>(g)) {
                    mark[n] = static_cast<int>(g);
                    ++reached;
                    stack.push_back(n);
                }
            });
        }
        // With three sea provinces where only the first two touch, reached is 2 and the third is
        // listed. The part holding sea[0] is taken as the main one even if it is the smaller.
        if (reached < sea.size()) {
            Loc loc = InFile(m.regions[g].file, m.regions[g].line);
            for (int idx : sea)
                if (mark[idx] != static_cast<int>(g))
                    loc.provinces.push_back(static_cast<int>(m.provs[idx].id));
            r.report("naval-region-split",
                     "Naval strategic region " + std::to_string(m.regions[g].id) + " is fractioned! " +
                         Plural(static_cast<long long>(loc.provinces.size()), "sea province is", "sea provinces are") +
                         " cut off from province " + std::to_string(m.provs[sea[0]].id),
                     loc);
        }
    }
}
// Needs m.regionIds, so it has to run after CheckRegions.
void CheckWeatherPositions(ModView& m, Reporter& r)
{
    const std::string file = "map/weatherpositions.txt";
    std::string text;
    const ReadStatus s = ReadWholeFile(m.path(file), text, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        // The base game's file loads instead: harmless while every region it
        // names is still there.
        bool covered = s == ReadStatus::Missing && !m.replaced("map");
        // Only a missing file can be covered; one that exists but cannot be read is always an
        // Error. If the base regions are replaced, the mod must itself declare each id from 1 to
        // the base region count, except the one without weather. The loop stops at the first gap.
        if (covered && !m.replaced("map/strategicregions"))
            covered = true;
        else
            for (long long id = 1; covered && id <= kBaseCounts.regions; ++id)
                covered = id == kBaseCounts.regionWithoutWeather || m.regionIds.count(id) > 0;
        if (covered)
            r.report(Level::Warn, "weatherpositions-missing",
                     file + " is missing: the base game's file loads, and the strategic regions it names are there",
                     InFile(file));
        else
            r.report(Level::Error, "weatherpositions-missing",
                     file + " " + ReadError(s, m.path(file)) +
                         (s == ReadStatus::Missing ? ": the base game's rows name strategic regions this mod does "
                                                     "not have, and the game crashes"
                                                   : ": the game crashes"),
                     InFile(file));
        return;
    }
    const std::vector<std::string> lines = SplitDataLines(text);
    int rows = 0;
    bool small = false, big = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        if (lines[i].empty())
            continue;
        const std::vector<std::string> f = SplitFields(lines[i], ';');
        // Tested before the field count, so a bare -1 is not reported as a bad row. It does not
        // stop the reading: rows after it still count.
        if (f[0] == "-1") // an end mark some mods ship instead of rows
            continue;
        long long region = 0;
        double x = 0, y = 0, z = 0;
        // The count is tested first, which keeps f[1] to f[4] in range. Sizes are compared
        // exactly, so "Small" is rejected.
        if (f.size() != 5 || !ParseInteger(f[0], region) || !ParseDecimal(f[1], x) || !ParseDecimal(f[2], y) ||
            !ParseDecimal(f[3], z) || (f[4] != "small" && f[4] != "big")) {
            r.report("weatherpositions-row",
                     "weatherpositions.txt line " + std::to_string(line) + " is not region;x;y;z;small|big",
                     InFile(file, line));
            continue;
        }
        // Counted before the region is looked up: a well-formed row naming an unknown region is
        // reported, yet still counts as a row and for its size.
        ++rows;
        small = small || f[4] == "small";
        big = big || f[4] == "big";
        if (!m.regionIds.empty() && !m.regionIds.count(region))
            r.report("weatherpositions-row",
                     "weatherpositions.txt line " + std::to_string(line) + " names strategic region " +
                         std::to_string(region) + ", which does not exist",
                     InFile(file, line));
    }
    // An empty file gets this report alone. Past this branch at least one size was seen, so the
    // message below names the single one that is lacking.
    if (rows == 0)
        r.report("weatherpositions-empty",
                 "weatherpositions.txt has no rows: the game runs, but the weather has no positions (one small "
                 "and one big row per region)",
                 InFile(file));
    else if (!small || !big)
        r.report("weatherpositions-size",
                 std::string("weatherpositions.txt has no ") + (small ? "big" : "small") +
                     " row; the game wants at least one of each size",
                 InFile(file));
}

} // namespace vm::check
