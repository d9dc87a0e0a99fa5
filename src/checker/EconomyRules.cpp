// Economy family: what a mod with countries of its own puts in its states
// and country histories for the game's economy: resource keys, ports only on the coast,
// building levels within their maximum, and infantry_weapons for every
// country. Like the country family it leaves a map-only mod alone.
#include "checker/ModView.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace vm::check {

// The maximum levels in the building-level text are repeated as numbers in maxLevel inside
// CheckEconomy; a change to one needs the same change in the other.
const std::vector<Rule> kEconomyRules = {
    {"resource-key", Level::Warn, false,
     "A state resource that is none of oil, aluminium, rubber, tungsten, steel, chromium, coal nor one the mod "
     "defines in common/resources (not judged for a mod that depends on another)",
     "logged; the state does not hold that resource", "VAN, CM",
     "Use the game's resource keys (coal since 1.17) or define the resource in common/resources."},
    {"port-building-inland", Level::Warn, false,
     "A dockyard in a state without a coastal province, or a naval base on a province that touches no sea "
     "(judged only with the province bitmap)",
     "\"Trying to set invalid state building\": the building is dropped", "VAN",
     "Put dockyards in coastal states that have a naval base, and naval bases on coastal provinces."},
    {"building-level", Level::Warn, false,
     "A building above its maximum level: infrastructure 5 (10 for a mod made for a game before 1.11), air_base "
     "10, anti_air_building 5, naval_base 10, or the max_level the mod's common/buildings gives",
     "logged; the level is cut to the maximum", "VAN, KIT-ST",
     "Keep each level within the building's maximum."},
    {"country-infantry-weapons", Level::Warn, false,
     "A country that owns states but whose history never sets infantry_weapons (not judged for a mod that "
     "depends on another or defines its own technologies)",
     "it cannot field infantry battalions, artillery, support companies or trains; its starting divisions are "
     "unequipped", "VAN",
     "Add set_technology = { infantry_weapons = 1 } to the country's history."},
};

namespace {

namespace fs = std::filesystem;

// Keys are compared letter for letter, so "Oil" is not found here. CheckEconomy also accepts the
// keys the mod defines itself.
const std::set<std::string> kResources = {"oil", "aluminium", "rubber", "tungsten", "steel", "chromium", "coal"};

// The descriptor's supported_version as major * 100 + minor; 0 when unknown.
int supportedVersion(const ScriptNode& descriptor)
{
    // "1.9.2" gives 109 and "1.11.*" gives 111, so 1.9 sorts before 1.11, which it would not do as
    // a decimal number. A minor part of "*" is no integer and gives 0, the same as a missing line.
    const ScriptNode* v = descriptor.find("supported_version");
    if (!v)
        return 0;
    long long major = 0, minor = 0;
    const std::vector<std::string> parts = SplitFields(v->value, '.');
    if (parts.size() < 2 || !ParseInteger(parts[0], major) || !ParseInteger(parts[1], minor))
        return 0;
    return static_cast<int>(major * 100 + minor);
}

// Searches the whole tree below node. The inside flag turns true on entering a set_technology
// block and stays true further down, so the technology is found when that block sits in another
// one, such as an if. The same key outside set_technology does not count.
bool setsTechnology(const ScriptNode& node, const std::string& tech, bool inside)
{
    for (const ScriptNode& c : node.children) {
        if (inside && c.key == tech)
            return true;
        if (c.block && setsTechnology(c, tech, inside || c.key == "set_technology"))
            return true;
    }
    return false;
}

} // namespace

// Works from m.states, so the states have to be read first. It settles the limits and the mod's
// own definitions, then walks the state files, and last looks at the history of each owning
// country.
void CheckEconomy(ModView& m, Reporter& r)
{
    // One owned state is enough to make the mod more than a map, even without a country_tags file
    // of its own; the check is skipped only when both are absent.
    bool anyOwner = false;
    for (const StateInfo& s : m.states)
        anyOwner = anyOwner || !s.owner.empty();
    if (m.filesIn("common/country_tags", ".txt", false).empty() && !anyOwner)
        return;

    // Stays empty if descriptor.mod cannot be read. The mod then counts as independent and its
    // version as unknown.
    ScriptNode descriptor;
    {
        std::string text;
        if (m.readText("descriptor.mod", text))
            ParseScript(text, descriptor);
    }
    // A mod built on another sees that one's resources and technologies too.
    const bool dependent = descriptor.find("dependencies") != nullptr;
    const int version = supportedVersion(descriptor);

    // What the mod defines itself: resources and buildings. Shared buildings over a state's slots are
    // not judged: played mods start with more of them than their categories hold.
    const std::set<std::string> modResources = m.definedIn("common/resources", {"resources"});
    // "1.10.*" gives 110, which is below 111, so infrastructure may reach 10; from "1.11.*" on,
    // and for an unknown version (0), the limit is 5. A building that is not in this map has no
    // limit and is never reported for its level.
    std::map<std::string, long long> maxLevel = {
        {"infrastructure", version > 0 && version < 111 ? 10 : 5},
        {"air_base", 10},
        {"anti_air_building", 5},
        {"naval_base", 10}};
    for (const ScriptFile& f : m.parseScripts("common/buildings"))
        if (const ScriptNode* list = f.root.find("buildings"))
            for (const ScriptNode& b : list->children) {
                if (!b.block)
                    continue;
                long long v = 0;
                // A building without a readable max_level keeps the limit it had, if any. When
                // several files define the same building, the last one parsed decides.
                if (const ScriptNode* n = b.find("max_level"); n && ParseInteger(n->value, v))
                    maxLevel[b.key] = v;
            }

    // The pointers lead into m.states, which must not change while they are in use. Duplicates are
    // left out so that an id leads to the state that counts.
    std::map<long long, const StateInfo*> stateById;
    for (const StateInfo& s : m.states)
        if (!s.duplicate)
            stateById[s.id] = &s;
    // False without the province bitmap. Both port rules test it, because no coast can be told
    // without it.
    const bool bitmap = !m.index.empty();

    for (const ScriptFile& f : m.parseScripts("history/states")) {
        if (!f.read)
            continue;
        for (const ScriptNode& state : f.root.children) {
            if (state.key != "state" || !state.block)
                continue;
            const ScriptNode* idNode = state.find("id");
            long long id = 0;
            if (!idNode || !ParseInteger(idNode->value, id))
                continue;
            const auto info = stateById.find(id);
            // A state is judged only in the file its StateInfo came from. A second file with the
            // same id would otherwise be measured against the provinces of the first.
            if (info == stateById.end() || info->second->file != f.file)
                continue;
            const StateInfo& s = *info->second;
            // Captures f and id by reference, so it may be used only within this turn of the loop.
            auto at = [&](int line) {
                Loc loc = InFile(f.file, line);
                loc.state = static_cast<int>(id);
                return loc;
            };
            const std::string name = "State " + std::to_string(id);

            // A dependent mod may use resources the other mod defines, which are not visible here,
            // so its keys are not judged.
            if (const ScriptNode* res = state.find("resources"); res && !dependent)
                for (const ScriptNode& c : res->children)
                    if (!c.key.empty() && !kResources.count(c.key) && !modResources.count(c.key))
                        r.report("resource-key", name + " holds " + c.key + ", which is not a resource of the game",
                                 at(c.line));

            const ScriptNode* history = state.find("history");
            if (!history)
                continue;
            const ScriptNode* buildings = history->find("buildings");
            if (!buildings)
                continue;
            // Without the bitmap this stays false for coastal states as well, which is why the
            // dockyard rule also asks for bitmap.
            bool coastalState = false;
            for (int idx : s.provinces)
                coastalState = coastalState || (bitmap && m.touchesSea(idx));
            for (const ScriptNode& b : buildings->children) {
                double level = 0;
                // An entry comes in two shapes: "infrastructure = 6" belongs to the state, while
                // "1234 = { naval_base = 3 }" belongs to a province. The first is finished inside
                // this branch and never reaches the province code.
                if (!b.block) {
                    if (!ParseDecimal(b.value, level))
                        continue;
                    const auto max = maxLevel.find(b.key);
                    // The maximum itself is allowed: infrastructure = 5 passes under a limit of 5,
                    // and 6 is reported.
                    if (max != maxLevel.end() && level > static_cast<double>(max->second))
                        r.report("building-level",
                                 name + ": " + b.key + " = " + b.value + " is above its maximum of " +
                                     std::to_string(max->second),
                                 at(b.line));
                    // A dockyard at level 0 builds nothing, so it needs no coast.
                    if (b.key == "dockyard" && level > 0 && bitmap && !coastalState)
                        r.report("port-building-inland", name + " has a dockyard but no province on the coast",
                                 at(b.line));
                    continue;
                }
                // <province> = { naval_base = N ... }
                long long pid = 0;
                if (!ParseInteger(b.key, pid))
                    continue;
                for (const ScriptNode& c : b.children) {
                    if (!ParseDecimal(c.value, level))
                        continue;
                    const auto max = maxLevel.find(c.key);
                    if (max != maxLevel.end() && level > static_cast<double>(max->second))
                        r.report("building-level",
                                 name + ": province " + b.key + "'s " + c.key + " = " + c.value +
                                     " is above its maximum of " + std::to_string(max->second),
                                 at(c.line));
                    if (c.key == "naval_base" && level > 0 && bitmap) {
                        const int idx = m.lookupId(pid);
                        // An unknown province has no index to test, so it gets no finding from
                        // this rule.
                        if (idx >= 0 && !m.touchesSea(idx)) {
                            Loc loc = at(c.line);
                            loc.provinces = {idx};
                            r.report("port-building-inland",
                                     name + ": a naval base on province " + b.key + ", which touches no sea", loc);
                        }
                    }
                }
            }
        }
    }

    // Every country with land sets infantry_weapons in its history.
    if (dependent || !m.filesIn("common/technologies", ".txt", false).empty())
        return;
    // A set, so a country with many states is looked at once. It is filled only for mods that
    // neither depend on another nor bring technologies, since infantry_weapons might be set or
    // replaced out of sight there.
    std::set<std::string> owners;
    for (const StateInfo& s : m.states)
        if (!s.owner.empty())
            owners.insert(s.owner);
    std::map<std::string, std::string> historyOf;
    for (const std::string& file : m.filesIn("history/countries", ".txt", false)) {
        const std::string name = fs::path(file).filename().string();
        // The tag is the first three characters: "GER - Germany.txt" is filed under GER. emplace
        // keeps the first file if two share a tag.
        if (name.size() >= 3)
            historyOf.emplace(name.substr(0, 3), file);
    }
    for (const std::string& tag : owners) {
        const auto h = historyOf.find(tag);
        if (h == historyOf.end())
            continue; // the country family reports a missing history
        std::string text;
        ScriptNode root;
        // A history that was not read to its end is skipped, because the technology could stand in
        // the part that was lost.
        if (!m.readText(h->second, text) || !ParseScript(text, root).empty())
            continue;
        if (!setsTechnology(root, "infantry_weapons", false))
            r.report("country-infantry-weapons", h->second + ": " + tag + " never sets infantry_weapons",
                     InFile(h->second));
    }
}

} // namespace vm::check
