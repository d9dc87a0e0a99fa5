// Country family: what a mod with countries of its own needs for a start the
// player can pick: tags, country files, owners, capitals, armies, victory
// points, bookmarks, the tutorial, flags and localisation. A map-only mod (no
// tag file of its own and no owner anywhere) is left alone: the game loads it
// with the base countries owning nothing.
#include "checker/ModView.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

namespace vm::check {

const std::vector<Rule> kCountryRules = {
    {"country-replace-path", Level::Error, false,
     "A mod with countries whose descriptor keeps the base history/countries or history/units",
     "base country histories run effects on states that are missing: crash at 1936.1.1.12", "NOVA, RP",
     "Add replace_path=\"history/countries\" and replace_path=\"history/units\" to the descriptor."},
    {"country-tag", Level::Error, false,
     "A bad tag (not three characters, a leading digit, D and digits, a reserved word), a tag defined twice, or a "
     "tag file that sorts after the base game's zz_dynamic_countries.txt",
     "undefined country or flag-atlas crash at launch", "NOVA, W-CC, V3H",
     "Use a letter (not D) and two digits, and name the tag file so that it sorts first (01_...)."},
    {"country-file", Level::Error, false, "A tag whose common/countries file is missing",
     "the country is undefined: crash", "W-CC", "Write the file the tag line names under common/."},
    {"state-owner", Level::Error, false, "A land state without an owner in a mod with countries",
     "effects on an owner-less state crash; AI air missions crash", "W-ST, W-TS",
     "Give every land state history={ owner=TAG add_core_of=TAG }."},
    {"owner-undefined", Level::Error, false, "A state's owner or core that no tag file of the mod defines",
     "undefined country: crash", "NOVA", "Define the tag in common/country_tags/ or name one that is."},
    {"country-history", Level::Error, false,
     "A country that owns states without a history file, or whose capital is not a state it owns",
     "crash when the country is picked", "W-TS, NOVA",
     "Write history/countries/TAG - Name.txt with capital = <a state the country owns>."},
    {"victory-point", Level::Error, true,
     "A victory point on a province that does not exist (WARN: on a province of another state)",
     "crash at load; on another state's province the point shows there", "W-TS",
     "Put each state's victory points on provinces of its own."},
    {"division-location", Level::Error, false, "A division on a province its country does not own",
     "crash at start", "NOVA", "Place each division on a land province of its own country."},
    {"bookmark-base", Level::Error, false,
     "The base game's bookmarks not overridden, or a bookmark naming an undefined tag or one without land",
     "the start screen lists base countries without a capital: crash", "W-BM, W-TS",
     "Override common/bookmarks/the_gathering_storm.txt and blitzkrieg.txt with bookmarks of your countries."},
    {"tutorial-base", Level::Error, false, "The base game's tutorial/tutorial.txt still loaded",
     "it names base states and provinces: crash at start", "ARENA, W-TS",
     "Write a tutorial/tutorial.txt that names no state or province."},
    {"state-category-unknown", Level::Warn, false, "A state_category that is not one of the game's 13",
     "logged; the state's building slots are wrong", "KIT-ST",
     "Use wasteland, enclave, tiny_island, pastoral, small_island, large_island, rural, town, large_town, city, "
     "large_city, metropolis or megalopolis."},
    {"country-politics", Level::Warn, false,
     "Popularities that do not add up to 100, a leader recruited after set_politics or not at all, or a leader "
     "ideology that is not a sub-type",
     "the popularities are ignored, or the country has no leader", "W-CC",
     "Make set_popularities add up to 100; recruit_character before set_politics; a sub-type such as despotism."},
    {"country-flag", Level::Warn, false,
     "A country without its flag in three sizes (82 x 52, 41 x 26, 10 x 7) as 32-bit uncompressed TGA",
     "\"File not found\", or the flag is refused or slow", "KIT-CC, FLAGLOG",
     "Write gfx/flags/TAG.tga, gfx/flags/medium/TAG.tga and gfx/flags/small/TAG.tga, type 2, 32 bits."},
    {"country-names", Level::Warn, false, "A country without name lists in common/names",
     "logged; one source saw a crash", "VAL, ARENA", "Add a TAG = { male = ... female = ... surnames = ... } block."},
    {"country-localisation", Level::Warn, false,
     "A country, its leader, a bookmark or a victory point without its localisation key in a language of the mod",
     "the raw key is shown", "W-LOC",
     "Add TAG, TAG_DEF, TAG_ADJ, the leader, the bookmark keys and VICTORY_POINTS_<province> to every language."},
    {"bookmark-form", Level::Warn, false,
     "Only one bookmark, a bookmark without its \"---\" entry, or minor = yes on a country",
     "no way back to the main menu, or hidden entries", "W-BM",
     "Write two bookmarks, each with a \"---\" entry and without minor = yes."},
    {"difficulty-base", Level::Warn, false, "The base game's difficulty settings still loaded",
     "they name base countries: logged", "EAW, ATLA",
     "Override common/difficulty_settings/00_difficulty.txt with your tags."},
};

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kCategories = {"wasteland",    "enclave", "tiny_island", "pastoral",   "small_island",
                                           "large_island", "rural",   "town",        "large_town", "city",
                                           "large_city",   "metropolis", "megalopolis"};

// Leader ideologies the game knows, by group.
const std::set<std::string> kSubTypes = {"despotism",  "oligarchism", "moderatism", "centrism",  "conservatism",
                                         "liberalism", "socialism",   "marxism",    "leninism",  "stalinism",
                                         "nazism",     "fascism_ideology", "falangism", "anti_revisionism",
                                         "gen_nazism", "rexism"};

// What makes a tag bad, or empty.
std::string badTag(const std::string& tag)
{
    static const std::set<std::string> reserved = {"CON", "PRN", "AUX", "NUL", "NOT", "AND", "TAG", "OOB", "LOG",
                                                   "NUM", "RED"};
    if (tag.size() != 3)
        return "it is not three characters";
    for (char c : tag)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return "it has characters other than capital letters and digits";
    if (tag[0] >= '0' && tag[0] <= '9')
        return "it starts with a digit";
    if (tag[0] == 'D' && tag[1] >= '0' && tag[1] <= '9' && tag[2] >= '0' && tag[2] <= '9')
        return "D and two digits are the game's dynamic tags";
    if (reserved.count(tag))
        return "it is a reserved word";
    return std::string();
}

bool parse(const ModView& m, const std::string& file, ScriptNode& root)
{
    std::string text;
    return m.readText(file, text) && ParseScript(text, root).empty();
}

// The TGA header of a flag: what is wrong with it, or empty.
std::string flagProblem(const ModView& m, const std::string& file, int width, int height)
{
    std::string start;
    std::uint64_t size = 0;
    if (ReadFileStart(m.path(file), start, 18, size) != ReadStatus::Ok)
        return file + " is missing";
    if (start.size() < 18)
        return file + " is not a TGA file";
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<unsigned char>(start[at]) | static_cast<unsigned char>(start[at + 1]) << 8);
    };
    if (start[2] != 2 || static_cast<unsigned char>(start[16]) != 32)
        return file + " is not 32-bit uncompressed true colour (type " + std::to_string(start[2]) + ", " +
               std::to_string(static_cast<unsigned char>(start[16])) + " bits)";
    if (u16(12) != width || u16(14) != height)
        return file + " is " + std::to_string(u16(12)) + " x " + std::to_string(u16(14)) + ", not " +
               std::to_string(width) + " x " + std::to_string(height);
    return std::string();
}

// Localisation keys of each language folder of the mod.
std::map<std::string, std::unordered_set<std::string>> localisationKeys(const ModView& m)
{
    std::map<std::string, std::unordered_set<std::string>> keys;
    for (const std::string& file : m.filesIn("localisation", ".yml", true)) {
        const std::vector<std::string> parts = SplitFields(file, '/');
        if (parts.size() < 3) // localisation/<language>/...
            continue;
        std::string text;
        if (!m.readText(file, text))
            continue;
        std::unordered_set<std::string>& set = keys[parts[1]];
        for (const std::string& line : SplitLines(text)) {
            const std::size_t i = line.find_first_not_of(" \t");
            const std::size_t colon = i == std::string::npos ? i : line.find(':', i);
            if (colon != std::string::npos && line.find('"') > colon)
                set.insert(line.substr(i, colon - i));
        }
    }
    return keys;
}

} // namespace

void CheckCountries(ModView& m, Reporter& r)
{
    const std::vector<std::string> tagFiles = m.filesIn("common/country_tags", ".txt", false);
    bool anyOwner = false;
    for (const StateInfo& s : m.states)
        anyOwner = anyOwner || !s.owner.empty();
    if (tagFiles.empty() && !anyOwner)
        return;

    // Tags and their country files.
    std::map<std::string, std::string> tags; // tag -> file under common/
    for (const std::string& file : tagFiles) {
        const std::string name = fs::path(file).filename().string();
        if (name >= "zz_dynamic_countries.txt")
            r.report("country-tag",
                     file + " sorts after the base game's zz_dynamic_countries.txt: its tags come after the dynamic "
                            "tags (name it 01_...)",
                     InFile(file));
        ScriptNode root;
        std::string text;
        if (!m.readText(file, text) || !ParseScript(text, root).empty()) {
            r.report("country-tag", file + " cannot be read", InFile(file));
            continue;
        }
        for (const ScriptNode& node : root.children) {
            if (node.key.empty() || node.key == "dynamic_tags")
                continue;
            const std::string problem = badTag(node.key);
            if (!problem.empty()) {
                r.report("country-tag", file + ": the tag " + node.key + " is bad: " + problem,
                         InFile(file, node.line));
                continue;
            }
            if (!tags.emplace(node.key, node.value).second) {
                r.report("country-tag", file + ": the tag " + node.key + " is defined twice", InFile(file, node.line));
                continue;
            }
            if (!m.exists("common/" + node.value))
                r.report("country-file", file + ": " + node.key + "'s country file common/" + node.value + " is missing",
                         InFile(file, node.line));
        }
    }

    for (const char* folder : {"history/countries", "history/units"})
        if (!m.replacePaths.count(folder))
            r.report("country-replace-path",
                     std::string("The descriptor lacks replace_path=\"") + folder +
                         "\": the base game's files there act on its own states and crash the start",
                     InFile("descriptor.mod"));

    // States: owners, cores, categories, victory points.
    std::map<std::string, std::vector<long long>> owned; // tag -> state ids
    std::map<long long, const StateInfo*> stateById;
    for (const StateInfo& s : m.states) {
        if (s.duplicate)
            continue;
        stateById[s.id] = &s;
        Loc loc = InFile(s.file, s.line);
        loc.state = static_cast<int>(s.id);
        bool land = false;
        for (int idx : s.provinces)
            land = land || m.provs[idx].kind == Kind::Land;
        if (s.owner.empty()) {
            if (land)
                r.report("state-owner", "State " + std::to_string(s.id) + " has no owner", loc);
        } else {
            owned[s.owner].push_back(s.id);
            if (!tags.count(s.owner))
                r.report("owner-undefined",
                         "State " + std::to_string(s.id) + "'s owner " + s.owner + " is not a tag of the mod", loc);
        }
        for (const std::string& core : s.cores)
            if (!tags.count(core))
                r.report("owner-undefined",
                         "State " + std::to_string(s.id) + " is a core of " + core + ", not a tag of the mod", loc);
        if (s.hasCategory && !kCategories.count(s.category))
            r.report("state-category-unknown",
                     "State " + std::to_string(s.id) + "'s state_category " + s.category + " is not one of the game's",
                     loc);
        for (const auto& [pid, line] : s.victoryPoints) {
            const int idx = m.lookupId(pid);
            Loc at = InFile(s.file, line);
            at.state = static_cast<int>(s.id);
            if (idx < 0) {
                r.report(Level::Error, "victory-point",
                         "State " + std::to_string(s.id) + " has a victory point on province " + std::to_string(pid) +
                             ", which does not exist",
                         at);
            } else if (m.provs[idx].state < 0 || m.states[m.provs[idx].state].id != s.id) {
                at.provinces = {idx};
                r.report(Level::Warn, "victory-point",
                         "State " + std::to_string(s.id) + " has a victory point on province " + std::to_string(pid) +
                             ", which is not one of its own",
                         at);
            }
        }
    }
    auto ownerOfProvince = [&](int idx) -> std::string {
        return m.provs[idx].state >= 0 ? m.states[m.provs[idx].state].owner : std::string();
    };

    // Each country that owns land: history, capital, army, leader, flags.
    std::map<std::string, std::string> historyOf; // tag -> file
    for (const std::string& file : m.filesIn("history/countries", ".txt", false)) {
        const std::string name = fs::path(file).filename().string();
        if (name.size() >= 3)
            historyOf.emplace(name.substr(0, 3), file);
    }
    std::map<std::string, const ScriptNode*> characters;
    std::vector<ScriptNode> characterFiles;
    for (const std::string& file : m.filesIn("common/characters", ".txt", false)) {
        characterFiles.emplace_back();
        if (!parse(m, file, characterFiles.back()))
            characterFiles.pop_back();
    }
    for (const ScriptNode& root : characterFiles)
        if (const ScriptNode* list = root.find("characters"))
            for (const ScriptNode& c : list->children)
                characters.emplace(c.key, &c);
    std::set<std::string> named;
    for (const std::string& file : m.filesIn("common/names", ".txt", false)) {
        ScriptNode root;
        if (parse(m, file, root))
            for (const ScriptNode& c : root.children)
                named.insert(c.key);
    }
    for (const auto& [tag, states] : owned) {
        if (!tags.count(tag))
            continue;
        const auto h = historyOf.find(tag);
        if (h == historyOf.end()) {
            r.report("country-history", tag + " owns states but has no file in history/countries",
                     InFile("history/countries"));
            continue;
        }
        const std::string& file = h->second;
        ScriptNode root;
        if (!parse(m, file, root)) {
            r.report("country-history", file + " cannot be read", InFile(file));
            continue;
        }
        const ScriptNode* capital = root.find("capital");
        long long cap = 0;
        const auto capState = capital && ParseInteger(capital->value, cap) ? stateById.find(cap) : stateById.end();
        if (capState == stateById.end() || capState->second->owner != tag)
            r.report("country-history",
                     file + ": the capital " + (capital ? capital->value : std::string("(none)")) +
                         " is not a state that " + tag + " owns",
                     InFile(file, capital ? capital->line : 0));
        // Its army, from its order of battle.
        if (const ScriptNode* oob = root.find("oob")) {
            const std::string unitsFile = "history/units/" + oob->value + ".txt";
            ScriptNode units;
            if (parse(m, unitsFile, units))
                if (const ScriptNode* list = units.find("units"))
                    for (const ScriptNode& d : list->children) {
                        const ScriptNode* at = d.key == "division" ? d.find("location") : nullptr;
                        long long pid = 0;
                        if (!at || !ParseInteger(at->value, pid))
                            continue;
                        const int idx = m.lookupId(pid);
                        if (idx < 0 || m.provs[idx].kind != Kind::Land || ownerOfProvince(idx) != tag) {
                            Loc loc = InFile(unitsFile, at->line);
                            if (idx >= 0)
                                loc.provinces = {idx};
                            r.report("division-location",
                                     unitsFile + ": a division of " + tag + " stands on province " +
                                         std::to_string(pid) + ", which " + tag + " does not own",
                                     loc);
                        }
                    }
        }
        // Popularities, the leader's recruitment and ideology.
        std::string politics;
        if (const ScriptNode* p = root.find("set_popularities")) {
            double sum = 0, v = 0;
            for (const ScriptNode& c : p->children)
                if (ParseDecimal(c.value, v))
                    sum += v;
            if (sum != 100)
                politics = "popularities add up to " + std::to_string(static_cast<long long>(sum));
        }
        const ScriptNode* recruit = root.find("recruit_character");
        const ScriptNode* setPolitics = root.find("set_politics");
        if (!recruit)
            politics += std::string(politics.empty() ? "" : "; ") + "no recruit_character";
        else if (setPolitics && setPolitics->line < recruit->line)
            politics += std::string(politics.empty() ? "" : "; ") + "recruit_character after set_politics";
        if (recruit) {
            const auto c = characters.find(recruit->value);
            const ScriptNode* leader = c == characters.end() ? nullptr : c->second->find("country_leader");
            const ScriptNode* ideology = leader ? leader->find("ideology") : nullptr;
            if (c == characters.end())
                politics += std::string(politics.empty() ? "" : "; ") + recruit->value + " is not in common/characters";
            else if (ideology && !kSubTypes.count(ideology->value))
                politics += std::string(politics.empty() ? "" : "; ") + "the leader's ideology " + ideology->value +
                            " is not a sub-type";
        }
        if (!politics.empty())
            r.report("country-politics", file + ": " + politics, InFile(file));
        // Flags in three sizes.
        std::string flags;
        static const struct {
            const char* folder;
            int width, height;
        } kFlagSizes[] = {{"gfx/flags/", 82, 52}, {"gfx/flags/medium/", 41, 26}, {"gfx/flags/small/", 10, 7}};
        for (const auto& size : kFlagSizes) {
            const std::string problem = flagProblem(m, size.folder + tag + ".tga", size.width, size.height);
            if (!problem.empty())
                flags += (flags.empty() ? "" : "; ") + problem;
        }
        if (!flags.empty())
            r.report("country-flag", tag + ": " + flags, InFile("gfx/flags"));
        if (!named.count(tag))
            r.report("country-names", tag + " has no name lists in common/names", InFile("common/names"));
    }

    // Bookmarks: ours instead of the base game's, naming countries with land.
    std::vector<std::string> bookmarkKeys;
    for (const char* base : {"common/bookmarks/the_gathering_storm.txt", "common/bookmarks/blitzkrieg.txt"})
        if (!m.exists(base))
            r.report("bookmark-base",
                     std::string(base) + " is missing: the base game's bookmark lists its own countries", InFile(base));
    int bookmarks = 0;
    for (const std::string& file : m.filesIn("common/bookmarks", ".txt", false)) {
        ScriptNode root;
        if (!parse(m, file, root))
            continue;
        const ScriptNode* list = root.find("bookmarks");
        if (!list)
            continue;
        for (const ScriptNode& b : list->children) {
            if (b.key != "bookmark" || !b.block)
                continue;
            ++bookmarks;
            for (const char* key : {"name", "desc"})
                if (const ScriptNode* k = b.find(key))
                    bookmarkKeys.push_back(k->value);
            bool others = false;
            for (const ScriptNode& c : b.children) {
                if (!c.block)
                    continue;
                if (c.key == "---")
                    others = true;
                if (const ScriptNode* history = c.find("history"))
                    bookmarkKeys.push_back(history->value);
                if (c.key == "---" || badTag(c.key) != "")
                    continue;
                if (!tags.count(c.key) || !owned.count(c.key))
                    r.report("bookmark-base", file + ": the bookmark names " + c.key + ", which is " +
                                                  (tags.count(c.key) ? "a country without land" : "not a tag of the mod"),
                             InFile(file, c.line));
                if (const ScriptNode* minor = c.find("minor"); minor && minor->value == "yes")
                    r.report("bookmark-form", file + ": " + c.key + " has minor = yes: it shows only with a focus tree of its own",
                             InFile(file, minor->line));
            }
            if (!others)
                r.report("bookmark-form", file + ": a bookmark without a \"---\" entry hides every other country",
                         InFile(file, b.line));
        }
    }
    if (bookmarks == 1)
        r.report("bookmark-form", "Only one bookmark: the start screen is skipped and there is no way back",
                 InFile("common/bookmarks"));
    if (!m.exists("tutorial/tutorial.txt"))
        r.report("tutorial-base", "tutorial/tutorial.txt is missing: the base game's names states and provinces of its map",
                 InFile("tutorial/tutorial.txt"));
    if (!m.exists("common/difficulty_settings/00_difficulty.txt"))
        r.report("difficulty-base",
                 "common/difficulty_settings/00_difficulty.txt is missing: the base game's names its own countries",
                 InFile("common/difficulty_settings"));

    // Localisation of the countries, leaders, bookmarks and victory points, in every language of the mod.
    std::vector<std::string> wanted;
    for (const auto& [tag, states] : owned) {
        if (!tags.count(tag))
            continue;
        for (const char* suffix : {"", "_DEF", "_ADJ"})
            wanted.push_back(tag + suffix);
    }
    for (const auto& [id, c] : characters)
        if (const ScriptNode* name = c->find("name"))
            wanted.push_back(name->value);
    wanted.insert(wanted.end(), bookmarkKeys.begin(), bookmarkKeys.end());
    for (const StateInfo& s : m.states)
        for (const auto& [pid, line] : s.victoryPoints)
            wanted.push_back("VICTORY_POINTS_" + std::to_string(pid));
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    for (const auto& [language, keys] : localisationKeys(m)) {
        std::vector<std::string> missing;
        for (const std::string& key : wanted)
            if (!keys.count(key))
                missing.push_back(key);
        if (missing.empty())
            continue;
        std::string list;
        for (std::size_t i = 0; i < missing.size() && i < 8; ++i)
            list += (i ? ", " : "") + missing[i];
        if (missing.size() > 8)
            list += " and " + std::to_string(missing.size() - 8) + " more";
        r.report("country-localisation",
                 "localisation/" + language + " lacks " +
                     Plural(static_cast<long long>(missing.size()), "key", "keys") + ": " + list,
                 InFile("localisation/" + language));
    }
}

} // namespace vm::check
