// State family: history/states files, their provinces, and the localised
// state names.
#include "checker/ModView.h"

#include "checker/BaseGame.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace vm::check {

// The checks below pick a rule by passing its id as a string to r.report, so an id changed here
// has to change in those calls too. The last two entries are reported by CheckLocalisation.
const std::vector<Rule> kStateRules = {
    {"states-missing", Level::Error, false, "history/states holds no state files",
     "the base game's states name base provinces, or no land has a state", "W-STATE",
     "Write history/states/*.txt, one state per file."},
    {"state-parse", Level::Error, false, "A state file that cannot be read, or a state without a valid id",
     "the file is discarded and its states are missing", "W-STATE", "Fix the file's syntax and its id= line."},
    {"state-bom", Level::Error, false, "A state file with a UTF-8 byte order mark",
     "the file is discarded (\"Unexpected token\")", "HBM", "Save state files without a byte order mark."},
    {"state-id-gap", Level::Error, false, "State ids that do not run 1 to S without gaps",
     "\"Missing State ID\", crash without -debug", "W-STATE, HBM", "Renumber the states 1, 2, 3, ..."},
    {"state-id-duplicate", Level::Error, false, "Two state declarations with one id",
     "one of them is lost; crash at start", "W-STATE, HBM", "Give the second state the next free id."},
    {"province-no-state", Level::Error, false, "A land province in no state",
     "MAP_ERROR \"The land province N has no state\"", "KIT, NOVA", "Add the province to a state."},
    {"province-two-states", Level::Error, false, "A province in two states", "crash at start", "HBM",
     "Remove the province from one of the states."},
    {"sea-in-state", Level::Warn, false, "A sea province in a state",
     "one checker calls it invalid (the base game never does it); a played total conversion has thousands", "HBM, REAL",
     "Remove the sea province from the state."},
    {"province-unknown", Level::Warn, false, "A state or region names a province definition.csv does not define",
     "invalid province in the list, logged; a played total conversion names thousands", "W-STATE, REAL", "Remove the id or define the province."},
    {"state-manpower", Level::Warn, false,
     "A state with manpower 0 or none (in a mod whose states have no owner at all, a map-only mod, said once)",
     "\"State #N has no people living in it.\"", "HBM", "Give the state manpower above 0."},
    {"state-category", Level::Warn, false,
     "A state without a state_category (in a mod whose states have no owner at all, said once)", "no building slots",
     "NOVA",
     "Add a state_category line (rural, town, city, ...)."},
    {"state-name", Level::Warn, false, "A state without a STATE_<id> name in localisation/",
     "the base game's name or the key shows", "W-LOC", "Add STATE_<id> lines to a state_names_l_<language>.yml."},
    {"localisation-bom", Level::Warn, false, "A localisation file without a UTF-8 byte order mark",
     "the game ignores the file", "W-LOC", "Save localisation files as UTF-8 with a byte order mark."},
};

namespace {

// Turns one state={ } block into a StateInfo at the end of m.states and marks its provinces with
// that position. byId maps an id to its first declaration across the files read so far. A block
// without a usable id is dropped whole: its provinces stay unmarked, so land listed just there can
// later be reported as having no state.
void readState(ModView& m, Reporter& r, const std::string& file, const ScriptNode& node, std::map<long long, int>& byId)
{
    StateInfo s;
    s.file = file;
    s.line = node.line;
    const ScriptNode* id = node.find("id");
    // Zero and negative ids are refused along with text that is no integer, so the ids in m.states
    // start at 1.
    if (!id || !ParseInteger(id->value, s.id) || s.id < 1) {
        r.report("state-parse", file + ": the state has no valid id=", InFile(file, node.line));
        return;
    }
    // The position s gets from the push_back at the end. Provinces are marked with it before the
    // state is in m.states, so nothing else may be appended to m.states in between.
    const int si = static_cast<int>(m.states.size());
    // A second declaration of an id is one finding; its provinces are not
    // reported again as being in two states.
    if (byId.count(s.id)) {
        // byId keeps pointing at the first declaration, so a third one is compared with the first
        // as well.
        s.duplicate = true;
        const std::string& first = m.states[byId[s.id]].file;
        Loc loc = InFile(file, node.line);
        loc.state = static_cast<int>(s.id);
        r.report("state-id-duplicate",
                 "state id " + std::to_string(s.id) + " is declared " +
                     (first == file ? "twice in " + file : "by " + first + " and " + file),
                 loc);
    } else {
        byId[s.id] = si;
    }
    // A manpower value that ParseDecimal rejects leaves hasManpower false and is then reported
    // like a missing line.
    if (const ScriptNode* mp = node.find("manpower"))
        s.hasManpower = ParseDecimal(mp->value, s.manpower);
    if (const ScriptNode* category = node.find("state_category")) {
        // The presence of the line is what counts: an empty value still sets hasCategory.
        s.hasCategory = true;
        s.category = category->value;
    }
    if (const ScriptNode* history = node.find("history")) {
        // Just the direct children of history are looked at, so an owner set inside a nested block
        // is not seen. The first non-empty owner wins, while cores and victory points add up.
        for (const ScriptNode& c : history->children) {
            if (c.key == "owner" && s.owner.empty()) {
                s.owner = c.value;
                s.ownerLine = c.line;
            } else if (c.key == "add_core_of") {
                s.cores.push_back(c.value);
            } else if (c.key == "victory_points" && c.block && !c.children.empty()) {
                // The first item of the block is taken as the province id: victory_points = { 310
                // 5 } stores 310 with the line of the entry, and the 5 is not kept.
                long long pid = 0;
                if (ParseInteger(c.children[0].value, pid))
                    s.victoryPoints.push_back({pid, c.line});
            }
        }
    }
    // Without the definitions the listed ids cannot be matched to provinces, so the list is passed
    // over and the state is kept with no provinces.
    const ScriptNode* provinces = m.definitionsRead ? node.find("provinces") : nullptr;
    if (provinces)
        for (const ScriptNode& item : provinces->children) {
            long long pid = 0;
            Loc loc;
            // pid and loc are filled in for the findings below. A negative index means there is no
            // province to work on.
            const int idx = ListedProvince(m, r, item, file, "state-parse", "State " + std::to_string(s.id), pid, loc,
                                           static_cast<int>(s.id));
            if (idx < 0)
                continue;
            // p.state is a position in m.states, or negative for none yet. With 12 states read, si
            // is 12 and m.states[12] does not exist, so a repeat within this block has to be
            // caught by comparing with si before m.states[p.state] is touched.
            Province& p = m.provs[idx];
            // Listed twice in this state (not yet in m.states), or in an
            // earlier declaration of the same id.
            if (p.state == si || (p.state >= 0 && static_cast<std::size_t>(p.state) < m.states.size() &&
                                  m.states[p.state].id == s.id))
                continue;
            // The province stays with the state that listed it first. If states 4, 7 and 9 list it
            // in that order, it is reported for 4 and 7 and again for 4 and 9, and it appears in
            // the provinces of state 4 alone.
            if (p.state >= 0) {
                m.multiState.insert(idx);
                r.report("province-two-states",
                         "Province " + std::to_string(pid) + " is in state " + std::to_string(m.states[p.state].id) +
                             " and in state " + std::to_string(s.id),
                         loc);
                continue;
            }
            // The sea province is reported but still joins the state, so a second state that lists
            // it is noticed too.
            if (p.kind == Kind::Sea)
                r.report("sea-in-state", "Sea province " + std::to_string(pid) + " is in state " + std::to_string(s.id),
                         loc);
            p.state = si;
            s.provinces.push_back(idx);
        }
    // Duplicates are appended as well: leaving one out would give its provinces a position that
    // belongs to the next state read.
    m.states.push_back(std::move(s));
}

// Manpower and categories. A mod whose states have no owner at all is a
// map-only mod (the base countries own nothing): each rule says so once
// instead of once per state.
void reportPeopleAndCategories(const ModView& m, Reporter& r)
{
    // One owner in any state, a duplicate declaration included, is enough to switch to a finding
    // per state.
    bool owners = false;
    for (const StateInfo& s : m.states)
        owners = owners || !s.owner.empty();
    // The pointers lead into m.states, which must not grow or shrink while these lists are in use.
    std::vector<const StateInfo*> noPeople, noCategory;
    for (const StateInfo& s : m.states) {
        // A second declaration already has its own finding, and its id would stand twice in the
        // lists.
        if (s.duplicate)
            continue;
        // Missing, rejected, zero and negative manpower are treated alike.
        if (!s.hasManpower || s.manpower <= 0)
            noPeople.push_back(&s);
        if (!s.hasCategory)
            noCategory.push_back(&s);
    }
    // States sit in the order they were read, so their ids are sorted before they are listed.
    auto ids = [](const std::vector<const StateInfo*>& list) {
        std::vector<long long> out;
        for (const StateInfo* s : list)
            out.push_back(s->id);
        std::sort(out.begin(), out.end());
        return out;
    };
    // With nothing to report the else branch runs over an empty list, so it needs no test of its
    // own.
    if (!owners && !noPeople.empty()) {
        r.report("state-manpower",
                 "A map-only mod (no state has an owner): " +
                     Plural(static_cast<long long>(noPeople.size()), "state has", "states have") +
                     " no manpower: " + ListIds(ids(noPeople)) +
                     ". Give them manpower before countries own them (\"State #N has no people living in it.\")",
                 InFile("history/states"));
    } else {
        for (const StateInfo* s : noPeople) {
            Loc loc = InFile(s->file, s->line);
            loc.state = static_cast<int>(s->id);
            r.report("state-manpower",
                     "State #" + std::to_string(s->id) + " has no people living in it (manpower 0 or missing)", loc);
        }
    }
    // Judged apart from manpower, so a map-only mod can get one finding of each rule.
    if (!owners && !noCategory.empty()) {
        r.report("state-category",
                 "A map-only mod (no state has an owner): " +
                     Plural(static_cast<long long>(noCategory.size()), "state has", "states have") +
                     " no state_category: " + ListIds(ids(noCategory)) + ". They get no building slots",
                 InFile("history/states"));
    } else {
        for (const StateInfo* s : noCategory) {
            Loc loc = InFile(s->file, s->line);
            loc.state = static_cast<int>(s->id);
            r.report("state-category",
                     "State " + std::to_string(s->id) + " has no state_category: it gets no building slots", loc);
        }
    }
}

} // namespace

// Reads the files into m.states first, then runs the checks that need the whole set: people and
// categories, gaps in the ids, and land without a state. The kind and pixel count of the provinces
// are read here but not worked out, so they must be set before the call.
void CheckStates(ModView& m, Reporter& r, const std::vector<ScriptFile>& files)
{
    // Without replace_path the base game's states stay loaded under the mod's
    // (a file of the same name replaces one); their ids and provinces are
    // the base map's.
    const bool baseStates = !m.replaced("history/states");
    if (files.empty()) {
        // An empty list is a finding only when the mod replaces history/states. In both cases
        // statesRead becomes false and no land province is judged.
        if (!baseStates)
            r.report("states-missing", "history/states holds no state files", InFile("history/states"));
        m.statesRead = false;
        return;
    }
    std::map<long long, int> byId;
    for (const ScriptFile& f : files) {
        const std::string& file = f.file;
        if (!f.read) {
            r.report("state-parse", file + " " + f.readProblem, InFile(file));
            continue;
        }
        // Reading goes on after this finding, so the file's ids and provinces do not turn up again
        // as gaps and as land without a state.
        if (f.bom)
            r.report("state-bom",
                     file + " starts with a UTF-8 byte order mark: the game discards it (\"Unexpected token\")",
                     InFile(file, 1));
        // The blocks that were parsed in spite of the problem are still used below.
        if (!f.problem.empty())
            r.report("state-parse", file + ": " + f.problem, InFile(file));
        // Set even for a block that readState rejects, since that has a finding of its own. A file
        // with a syntax problem is likewise not reported a second time for holding no state.
        bool any = false;
        for (const ScriptNode& node : f.root.children) {
            if (node.key != "state" || !node.block)
                continue;
            any = true;
            readState(m, r, file, node, byId);
        }
        if (!any && f.problem.empty())
            r.report("state-parse", file + " holds no state={ } block", InFile(file));
    }
    reportPeopleAndCategories(m, r);
    // Ids 1..S without gaps; the base states fill the ids they have when
    // they stay loaded.
    std::vector<long long> missing;
    // byId is ordered by id, so its last key is the highest. With the base states replaced and ids
    // 1, 2 and 5 declared, the missing ones are 3 and 4.
    const long long highest = byId.empty() ? 0 : byId.rbegin()->first;
    const long long fromBase = baseStates ? kBaseCounts.statesLatest : 0;
    // Stopping at 1000 missing ids keeps one huge mistyped id from running the loop and the list
    // up to its value.
    for (long long id = fromBase + 1; id <= highest && missing.size() < 1000; ++id)
        if (!byId.count(id))
            missing.push_back(id);
    if (!missing.empty())
        r.report("state-id-gap",
                 "State ids must run 1 to " + std::to_string(highest) + " without gaps; missing: " +
                     ListIds(missing) + " (\"Missing State ID\")",
                 InFile("history/states"));

    // The base states hold the base provinces: only the mod's own new
    // provinces can be judged then.
    const std::size_t firstJudged = baseStates ? static_cast<std::size_t>(kBaseCounts.provinces) + 1 : 0;
    for (std::size_t i = 0; i < m.defined; ++i) {
        const Province& p = m.provs[i];
        // Ids up to and including the base province count are passed over; the first one judged is
        // the count plus 1.
        if (baseStates && p.id >= 0 && static_cast<std::size_t>(p.id) < firstJudged)
            continue;
        // A province without pixels is not reported, unless m.index is empty: then the pixel count
        // is not asked for.
        if (p.kind == Kind::Land && p.state < 0 && (m.index.empty() || p.pixels > 0))
            r.report("province-no-state", "The land province " + std::to_string(p.id) + " has no state",
                     m.ofProvince(static_cast<int>(i)));
    }
}
// Gathers the STATE_ keys of the localisation files, then lists the states that have none. It
// works from m.states, so it has to run after CheckStates.
void CheckLocalisation(ModView& m, Reporter& r)
{
    // Without states the byte order marks are not checked either.
    if (m.states.empty())
        return;
    // One set serves all the files, so a name in a single language is enough.
    std::unordered_set<std::string> keys;
    for (const std::string& file : m.filesIn("localisation", ".yml", true)) {
        std::string text;
        if (!m.readText(file, text))
            continue;
        // The keys of such a file still count, so its states are not reported as nameless on top.
        if (!HasUtf8Bom(text))
            r.report("localisation-bom",
                     file + " has no UTF-8 byte order mark: the game ignores localisation files without one",
                     InFile(file));
        for (const std::string& line : SplitLines(text)) {
            std::size_t i = line.find_first_not_of(" \t");
            // Takes the text from STATE_ up to the colon: an indented STATE_12:0 "Name" gives the
            // key STATE_12. A line that starts with # does not match.
            if (i == std::string::npos || line.compare(i, 6, "STATE_") != 0)
                continue;
            const std::size_t colon = line.find(':', i);
            if (colon != std::string::npos)
                keys.insert(line.substr(i, colon - i));
        }
    }
    // The base game names its own states; they keep those names unless replaced.
    const long long named = m.replaced("history/states") ? 0 : kBaseCounts.statesLatest;
    // Keys must match to the letter: STATE_012 does not name state 12.
    std::vector<long long> missing;
    for (const StateInfo& s : m.states)
        if (s.id > named && !keys.count("STATE_" + std::to_string(s.id)))
            missing.push_back(s.id);
    std::sort(missing.begin(), missing.end());
    if (!missing.empty())
        r.report(
            "state-name",
            Plural(static_cast<long long>(missing.size()), "state has", "states have") +
                " no STATE_<id> name in localisation/ (the base game's name or the key shows): " + ListIds(missing),
            InFile("localisation"));
}

} // namespace vm::check
