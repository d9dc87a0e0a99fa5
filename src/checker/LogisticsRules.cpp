// Logistics family: supply nodes, railways, adjacencies and their rules, and
// unit stacks.
#include "checker/ModView.h"

#include "checker/BaseGame.h"

#include <set>

namespace vm::check {

// The two rows with true are the missing-file rows whose reports in CheckSupply pass a level of
// their own. The other reports in this file leave the level out.
const std::vector<Rule> kLogisticsRules = {
    {"supply-nodes-missing", Level::Error, true,
     "No map/supply_nodes.txt (WARN: the map keeps the base provinces, or a mod it depends on may supply it)",
     "the base game's nodes crash a new map",
     "W-MAP", "Write supply_nodes.txt (\"1 PROVINCE\" per node)."},
    {"supply-node-row", Level::Error, false, "A supply_nodes.txt row that is not \"1 PROVINCE\"",
     "crash opening singleplayer", "W-MAP", "Write the row as 1 and a province id."},
    {"supply-node-state", Level::Warn, false, "A supply node off the land provinces in states",
     "the wiki says singleplayer crashes on opening; a played total conversion has such nodes", "W-MAP, REAL", "Move the node to a land province in a state."},
    {"railways-missing", Level::Error, true,
     "No map/railways.txt (WARN: the map keeps the base provinces, or a mod it depends on may supply it)",
     "the base game's railways crash a new map",
     "W-MAP", "Write railways.txt."},
    {"railway-row", Level::Error, false, "A railways.txt row that is not LEVEL COUNT P1 ... Pn",
     "crash opening singleplayer", "W-MAP, HMU", "Write the row as level, count and the provinces."},
    {"railway-count", Level::Warn, false, "A railway row whose count does not match its provinces",
     "the row is read wrongly", "HMU", "Set the count to the number of provinces in the row."},
    {"railway-state", Level::Warn, false, "A railway over a province that is not land in a state",
     "the wiki says singleplayer crashes on opening; a played total conversion has such railways", "W-MAP, REAL", "Route the railway over land provinces in states."},
    {"railway-disjoint", Level::Error, false, "Consecutive railway provinces that are not neighbours",
     "\"very disjointed\" railways crash singleplayer start", "W-MAP", "List neighbouring provinces in order."},
    {"adjacencies-missing", Level::Warn, false, "No map/adjacencies.csv",
     "the base game's straits join provinces of the base map", "W-MAP",
     "Write adjacencies.csv with its header and closing line."},
    {"adjacencies-closing", Level::Warn, false, "adjacencies.csv without the closing -1 line",
     "the wiki says the game hangs while loading; three played mods (one a Workshop release) run without it",
     "W-MAP, REAL", "End the file with -1;-1;;-1;-1;-1;-1;-1;-1."},
    {"adjacency-row", Level::Warn, false, "An adjacencies.csv row that cannot be read or names no province",
     "the row is ignored", "W-MAP", "Fix the row's fields and province ids."},
    {"strait-row", Level::Warn, false,
     "A sea adjacency between provinces that border each other, or across a province that touches neither end",
     "a crossing where none is needed, or over a sea the ends do not reach", "W-MAP",
     "Join only land provinces that do not border each other, across a sea province beside both."},
    {"adjacency-rule", Level::Warn, false, "An adjacency names a rule adjacency_rules.txt does not define",
     "\"Invalid adjacency rule name\"", "W-MAP", "Define the rule or clear the field."},
    {"adjacency-rules-missing", Level::Warn, false, "No map/adjacency_rules.txt",
     "the base game's rules name base provinces", "KIT", "Write an adjacency_rules.txt (empty is fine)."},
    {"adjacency-rules-bom", Level::Warn, false, "adjacency_rules.txt with a byte order mark", "the file is not read",
     "RP", "Save it as UTF-8 without a byte order mark."},
    {"adjacency-rules-parse", Level::Warn, false, "adjacency_rules.txt cannot be read", "the rules are lost", "RP",
     "Fix the file's braces."},
    {"unitstacks-missing", Level::Warn, false, "No map/unitstacks.txt",
     "the base game's positions place units and victory points wrongly", "KIT",
     "Write a unitstacks.txt (empty is fine)."},
    {"unitstacks-province", Level::Warn, false, "A unitstacks.txt row that names an unknown province",
     "\"Invalid province id\" logged", "KIT", "Remove the row or fix its province id."},
};

// Checks the nodes and then the railways; trouble with the first file does not keep the second
// from being checked. Province ids are looked up and held against the states, so definitions and
// states have to be read beforehand.
void CheckSupply(ModView& m, Reporter& r)
{
    const std::string nodes = "map/supply_nodes.txt";
    std::string text;
    ReadStatus s = ReadWholeFile(m.path(nodes), text, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        std::string why = ": the base game's nodes crash a new map";
        // Only a missing file can get a milder level, for a map that keeps the base provinces or
        // leans on another mod. A file that is there but cannot be read stays an error.
        const Level level = s == ReadStatus::Missing ? m.inheritedLevel(m.keepsBaseProvinces(), why) : Level::Error;
        r.report(level, "supply-nodes-missing", nodes + " " + ReadError(s, m.path(nodes)) + why, InFile(nodes));
    } else {
        const std::vector<std::string> lines = SplitDataLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Counted from the position in the list, so blank lines must stay in it and are
            // skipped only after they have been counted.
            const int line = static_cast<int>(i) + 1;
            const std::vector<std::string> w = SplitWords(lines[i]);
            if (w.empty())
                continue;
            long long level = 0, pid = 0;
            // "1 4021" passes; "2 4021" fails on the level and "1 4021 7" on the number of words.
            // The row is then dropped, as its province cannot be relied on.
            if (w.size() != 2 || !ParseInteger(w[0], level) || !ParseInteger(w[1], pid) || level != 1) {
                r.report("supply-node-row", "supply_nodes.txt line " + std::to_string(line) + " is not \"1 PROVINCE\"",
                         InFile(nodes, line));
                continue;
            }
            const int idx = m.lookupId(pid);
            if (!m.onStateLand(idx)) {
                Loc loc = InFile(nodes, line);
                loc.provinces = {static_cast<int>(pid)};
                r.report("supply-node-state",
                         "supply_nodes.txt line " + std::to_string(line) + ": province " + std::to_string(pid) +
                             " is not a land province in a state",
                         loc);
            }
        }
    }
    const std::string rails = "map/railways.txt";
    // text and s are used again here, which is fine because the nodes are done with by now.
    s = ReadWholeFile(m.path(rails), text, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        std::string why = ": the base game's railways crash a new map";
        const Level level = s == ReadStatus::Missing ? m.inheritedLevel(m.keepsBaseProvinces(), why) : Level::Error;
        r.report(level, "railways-missing", rails + " " + ReadError(s, m.path(rails)) + why, InFile(rails));
        return;
    }
    const std::vector<std::string> lines = SplitDataLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        const std::vector<std::string> w = SplitWords(lines[i]);
        if (w.empty())
            continue;
        long long level = 0, count = 0;
        std::vector<long long> ids;
        // Four words are the least: level, count and two provinces. "3 4 10 11 12 13" is a level 3
        // railway with a count of 4 and four ids.
        bool ok = w.size() >= 4 && ParseInteger(w[0], level) && ParseInteger(w[1], count) && level >= 1 && level <= 5;
        // ok is part of the loop condition, so the first word that is no number ends the loop. The
        // half-filled ids are never used, because the row is dropped below.
        for (std::size_t k = 2; ok && k < w.size(); ++k) {
            long long id = 0;
            ok = ParseInteger(w[k], id);
            ids.push_back(id);
        }
        if (!ok) {
            r.report("railway-row",
                     "railways.txt line " + std::to_string(line) +
                         " is not \"LEVEL COUNT P1 ... Pn\" (level 1-5, at least two provinces)",
                     InFile(rails, line));
            continue;
        }
        // One location serves all the findings of the row. Its provinces are overwritten before
        // each finding that names some, and the count finding goes out with none.
        Loc loc = InFile(rails, line);
        // "1 3 5 6" says 3 but lists 2. The row is still checked further, and from here on only
        // the listed ids matter, not the count.
        if (count != static_cast<long long>(ids.size()))
            r.report("railway-count",
                     "railways.txt line " + std::to_string(line) + " says " + std::to_string(count) +
                         " provinces but lists " + std::to_string(ids.size()),
                     loc);
        std::vector<int> idx;
        bool bad = false;
        // The loop goes on after the first bad province without reporting more, so each row gives
        // at most one such finding. It names the first offender in the order of the row.
        for (long long id : ids) {
            idx.push_back(m.lookupId(id));
            if (!m.onStateLand(idx.back()) && !bad) {
                bad = true;
                loc.provinces = {static_cast<int>(id)};
                r.report("railway-state",
                         "railways.txt line " + std::to_string(line) + ": province " + std::to_string(id) +
                             " is not a land province in a state",
                         loc);
            }
        }
        // Neighbours can be judged only with the province bitmap and the definitions. A row with a
        // bad province is left out too, as it would most likely bring a second finding for the
        // same mistake.
        if (bad || m.index.empty() || !m.definitionsRead)
            continue;
        // Compares each province with the one before it, so four provinces make three pairs. idx
        // and ids run side by side, which lets the message give the ids for a pair of indexes.
        for (std::size_t k = 1; k < idx.size(); ++k)
            if (!m.adjacent(idx[k - 1], idx[k])) {
                loc.provinces = {static_cast<int>(ids[k - 1]), static_cast<int>(ids[k])};
                r.report("railway-disjoint",
                         "railways.txt line " + std::to_string(line) + ": provinces " + std::to_string(ids[k - 1]) +
                             " and " + std::to_string(ids[k]) + " follow each other but are not neighbours",
                         loc);
                // The first gap is enough; a railway with many gaps still gives one finding.
                break;
            }
    }
}
// The rule names have to be gathered before the rows, since each row may refer to one. Along the
// way the rows with two known ends are added to m.waterLinks.
void CheckAdjacencies(ModView& m, Reporter& r)
{
    std::set<std::string> ruleNames;
    const std::string rulesFile = "map/adjacency_rules.txt";
    std::string text;
    const ReadStatus rulesRead = ReadWholeFile(m.path(rulesFile), text, kMaxTextBytes);
    if (rulesRead != ReadStatus::Ok) {
        // When the base game's rules file still loads, its rule names are valid for the mod's rows
        // as well.
        if (m.baseLoads(rulesFile))
            for (const char* name : BaseAdjacencyRules())
                ruleNames.insert(name);
        // A missing file is no fault for a map that keeps the base provinces, as the base rules
        // then fit it. A file that is there but cannot be read is reported for either kind of map.
        if (!m.keepsBaseProvinces() || rulesRead != ReadStatus::Missing)
            r.report("adjacency-rules-missing",
                     rulesFile + " " + ReadError(rulesRead, m.path(rulesFile)) +
                         ": the base game's rules name provinces of the base map (an empty file is enough)",
                     InFile(rulesFile));
    } else {
        // A byte order mark is reported but does not stop the parse. The names are still
        // collected, so that the rows below do not each bring an "Invalid adjacency rule name" on
        // top.
        if (HasUtf8Bom(text))
            r.report("adjacency-rules-bom", "adjacency_rules.txt must be UTF-8 without a byte order mark",
                     InFile(rulesFile, 1));
        ScriptNode root;
        const std::string problem = ParseScript(text, root);
        if (!problem.empty())
            r.report("adjacency-rules-parse", "adjacency_rules.txt: " + problem, InFile(rulesFile));
        // Also runs after a parse problem, so the rules read up to that point count as defined.
        for (const ScriptNode& n : root.children)
            if (n.key == "adjacency_rule")
                if (const ScriptNode* name = n.find("name"))
                    ruleNames.insert(name->value);
    }

    const std::string file = "map/adjacencies.csv";
    const ReadStatus s = ReadWholeFile(m.path(file), text, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        r.report("adjacencies-missing",
                 file + " " + ReadError(s, m.path(file)) + ": the base game's straits join provinces of the base map", InFile(file));
        return;
    }
    const std::vector<std::string> lines = SplitDataLines(text);
    bool closed = false;
    for (std::size_t i = 1; i < lines.size() && !closed; ++i) {
        const int line = static_cast<int>(i) + 1;
        if (lines[i].empty())
            continue;
        const std::vector<std::string> f = SplitFields(lines[i], ';');
        long long from = 0, to = 0;
        // This has to come before the row test: the closing line has nine fields and its first two
        // are integers, so it would pass as a row between provinces -1 and -1. Whatever follows it
        // is not read.
        if (f.size() >= 1 && f[0] == "-1") {
            closed = true;
            break;
        }
        // Nine fields are needed because f[8], the rule name, is read below; the tenth, the
        // comment, may be absent.
        if (f.size() < 9 || !ParseInteger(f[0], from) || !ParseInteger(f[1], to)) {
            r.report("adjacency-row",
                     "adjacencies.csv line " + std::to_string(line) +
                         " is not From;To;Type;Through;start_x;start_y;stop_x;stop_y;rule;Comment",
                     InFile(file, line));
            continue;
        }
        // Each end is looked up on its own, so a row with two unknown ends gives two findings. The
        // row is not dropped, and its rule name is still checked.
        for (long long id : {from, to})
            if (m.definitionsRead && m.lookupId(id) < 0) {
                Loc loc = InFile(file, line);
                loc.provinces = {static_cast<int>(id)};
                r.report("adjacency-row",
                         "adjacencies.csv line " + std::to_string(line) + " names province " + std::to_string(id) +
                             ", which does not exist",
                         loc);
            }
        long long through = -1;
        const int a = m.lookupId(from), b = m.lookupId(to);
        // The pair holds indexes, not ids, so both ends must be known.
        if (a >= 0 && b >= 0)
            m.waterLinks.emplace_back(a, b);
        // An empty type is treated like "sea". The last condition also does work: ParseInteger
        // fills through, so it has to stay in the test for the lookup inside.
        if ((f[2] == "sea" || f[2].empty()) && !m.index.empty() && a >= 0 && b >= 0 &&
            ParseInteger(f[3], through)) {
            Loc loc = InFile(file, line);
            loc.provinces = {static_cast<int>(from), static_cast<int>(to)};
            const int via = m.lookupId(through);
            const std::string row = "adjacencies.csv line " + std::to_string(line) + " joins " + std::to_string(from) +
                                    " and " + std::to_string(to);
            // Ends that share a border are reported first, and then the sea is not looked at. A
            // sea province that touches one of the two ends is accepted; only one that touches
            // neither is reported. If through names no known province, as with -1, via is negative
            // and the second test is passed over.
            if (m.adjacent(a, b))
                r.report("strait-row", row + ", which border each other", loc);
            else if (via >= 0 && !m.adjacent(via, a) && !m.adjacent(via, b))
                r.report("strait-row", row + " across " + std::to_string(through) + ", which touches neither", loc);
        }
        // An empty field means the crossing has no rule. The names are compared exactly with those
        // gathered above.
        if (!f[8].empty() && !ruleNames.count(f[8]))
            r.report("adjacency-rule",
                     "adjacencies.csv line " + std::to_string(line) + ": Invalid adjacency rule name \"" + f[8] + "\"",
                     InFile(file, line));
    }
    // The place given is the last line of the file, where the closing line would be expected.
    if (!closed)
        r.report("adjacencies-closing",
                 "adjacencies.csv lacks the closing line -1;-1;;-1;-1;-1;-1;-1;-1: the wiki says the game hangs "
                 "while loading, yet played mods run without it",
                 InFile(file, static_cast<int>(lines.size())));
}

// Looks only at the first field of each row, the province id; positions and the other fields are
// not judged.
void CheckUnitStacks(ModView& m, Reporter& r)
{
    const std::string file = "map/unitstacks.txt";
    std::string text;
    const ReadStatus s = ReadWholeFile(m.path(file), text, kMaxTextBytes);
    if (s == ReadStatus::Missing) {
        r.report("unitstacks-missing",
                 "map/unitstacks.txt is missing: the base game's positions place units and victory points wrongly "
                 "(an empty file is enough)",
                 InFile(file));
        return;
    }
    // Without the definitions every id would look unknown, so no row is judged. A file that is
    // there but cannot be read gets no finding from this method either.
    if (s != ReadStatus::Ok || !m.definitionsRead)
        return;
    const std::vector<std::string> lines = SplitDataLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        long long pid = 0;
        // lines[i] is not empty here, so there is a first field to take. A row whose first field
        // is no integer is passed over in silence, and one with a known province needs nothing
        // more.
        if (!ParseInteger(SplitFields(lines[i], ';')[0], pid) || m.lookupId(pid) >= 0)
            continue;
        const int line = static_cast<int>(i) + 1;
        r.report("unitstacks-province",
                 "Error in map/unitstacks.txt at line: " + std::to_string(line) + ": Invalid province id " +
                     std::to_string(pid),
                 InFile(file, line));
    }
}

} // namespace vm::check
