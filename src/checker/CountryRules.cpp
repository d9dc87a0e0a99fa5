// Country family: what a mod with countries needs for a start the player can
// pick: tags, country files, owners, capitals, armies, victory points,
// bookmarks, the tutorial, flags and localisation. A map-only mod (no tag file
// of its own and no owner anywhere) is left alone: the game loads it with the
// base countries owning nothing. Everything is judged with the base game's
// files loaded under the mod (BaseGame.h): its tags, country files and
// histories count unless the mod replaces them. The rules for a world of its
// own (base bookmarks, tutorial, difficulty and country histories gone) apply
// only when the mod replaces the base states and no owner is a base tag.
#include "checker/ModView.h"

#include "checker/BaseGame.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

namespace vm::check {

// The first string of each row is the id that the r.report calls below pass, so the two have to be
// changed together. Rows whose third field is true are the ones reported with a level given at the
// call, because their findings can be errors or warnings; the others are reported by id alone.
const std::vector<Rule> kCountryRules = {
    {"country-replace-path", Level::Error, false,
     "A world of its own (base states replaced, no base tag owns a state) whose descriptor keeps the base "
     "history/countries or history/units",
     "base country histories run effects on states that are missing: crash at 1936.1.1.12", "NOVA, RP",
     "Add replace_path=\"history/countries\" and replace_path=\"history/units\" to the descriptor."},
    {"country-tag", Level::Error, true,
     "A bad tag (not three characters, a leading digit, D and digits before the dynamic tags), or a tag file that "
     "sorts after the file holding dynamic_tags = yes (WARN: a word a converter avoids, such as RED or AND, or a "
     "tag defined twice)",
     "undefined country or flag-atlas crash at launch; a word a converter avoids loads as a tag, and of a tag "
     "defined twice one definition is used", "NOVA, W-CC, V3H, REAL",
     "Use a letter (not D) and two digits, and name the tag file so that it sorts first (01_...)."},
    {"country-file", Level::Error, true,
     "A tag whose common/countries file neither the mod nor the base game has (WARN: the path lacks its .txt and "
     "the .txt file is there, as in a played overhaul)",
     "the country is undefined: crash", "W-CC", "Write the file the tag line names under common/."},
    {"state-owner", Level::Warn, false, "A land state without an owner in a mod with countries",
     "the state starts without a country; played mods leave states unowned on purpose (the wiki warns that "
     "effects on such a state can crash)", "W-ST, W-TS, REAL",
     "Give every land state history={ owner=TAG add_core_of=TAG }."},
    {"owner-undefined", Level::Error, true,
     "A state's owner that no loaded tag file defines (the mod's, or the base game's it keeps) (WARN: a core, or "
     "an owner in a mod that loads on top of other mods, which may define it)",
     "undefined country: crash; a core of an undefined tag is logged (a played overhaul has them)", "NOVA, REAL",
     "Define the tag in common/country_tags/ or name one that is."},
    {"country-history", Level::Error, true,
     "A country that owns states without a history file (the mod's or the base game's), or whose capital is "
     "missing or no state (WARN: a capital the country does not own)",
     "crash when the country is picked; a capital it does not own is moved to one it owns", "W-TS, NOVA, REAL",
     "Write history/countries/TAG - Name.txt with capital = <a state the country owns>."},
    {"victory-point", Level::Warn, false,
     "A victory point on a province that does not exist, or on a province of another state",
     "the wiki says a point on a missing province crashes at load, yet a played total conversion has them; on "
     "another state's province the point shows there", "W-TS, REAL",
     "Put each state's victory points on provinces of its own."},
    {"division-location", Level::Warn, false, "A division on a province its country does not own",
     "the division starts there: played mods place the divisions of a country at war in the enemy's land",
     "NOVA, REAL", "Place each division on a land province of its own country, unless it starts at war."},
    {"bookmark-base", Level::Error, true,
     "In a world of its own, the base game's bookmarks still loaded; a bookmark naming a country without land "
     "(base states replaced) (WARN: a bookmark naming an undefined tag, which a played overhaul has)",
     "the start screen lists base countries without a capital: crash", "W-BM, W-TS",
     "Override common/bookmarks/the_gathering_storm.txt and blitzkrieg.txt with bookmarks of your countries."},
    {"tutorial-base", Level::Error, false, "In a world of its own, the base game's tutorial/tutorial.txt still loaded",
     "it names base states and provinces: crash at start", "ARENA, W-TS",
     "Write a tutorial/tutorial.txt that names no state or province."},
    {"state-category-unknown", Level::Warn, false,
     "A state_category that neither the game (its 13) nor the mod's common/state_category defines",
     "logged; the state's building slots are wrong", "KIT-ST",
     "Use wasteland, enclave, tiny_island, pastoral, small_island, large_island, rural, town, large_town, city, "
     "large_city, metropolis or megalopolis."},
    {"country-politics", Level::Warn, false,
     "Popularities that do not add up to 100, a leader recruited after set_politics or not at all (neither "
     "recruit_character nor create_country_leader), or a leader ideology that is not a sub-type of the game or "
     "the mod",
     "the popularities are ignored, or the country has no leader", "W-CC",
     "Make set_popularities add up to 100; recruit_character before set_politics; a sub-type such as despotism."},
    {"country-flag", Level::Warn, false,
     "A country without its flag in three sizes (82 x 52, 41 x 26, 10 x 7) as 32-bit uncompressed TGA",
     "\"File not found\", or the flag is refused or slow", "KIT-CC, FLAGLOG",
     "Write gfx/flags/TAG.tga, gfx/flags/medium/TAG.tga and gfx/flags/small/TAG.tga, type 2, 32 bits."},
    {"country-names", Level::Warn, false, "A country without name lists in common/names",
     "logged; one source saw a crash", "VAL, ARENA", "Add a TAG = { male = ... female = ... surnames = ... } block."},
    {"country-localisation", Level::Warn, false,
     "A country of the mod, its leader, a bookmark or a victory point without its localisation key in a language "
     "of the mod (names written out, and what the base game names, are not keys)",
     "the raw key is shown", "W-LOC",
     "Add TAG, TAG_DEF, TAG_ADJ, the leader, the bookmark keys and VICTORY_POINTS_<province> to every language."},
    {"bookmark-form", Level::Warn, false,
     "Only one bookmark, a bookmark without its \"---\" entry, or minor = yes on a country",
     "no way back to the main menu, or hidden entries", "W-BM",
     "Write two bookmarks, each with a \"---\" entry and without minor = yes."},
    {"difficulty-base", Level::Warn, false, "In a world of its own, the base game's difficulty settings still loaded",
     "they name base countries: logged", "EAW, ATLA",
     "Override common/difficulty_settings/00_difficulty.txt with your tags."},
};

namespace {

namespace fs = std::filesystem;

// What makes a tag bad. An ERROR stops the tag from loading; a WARN is a
// word a converter avoids, which the game loads as any other tag.
struct TagProblem {
    Level level = Level::Warn;
    std::string text; // empty: a good tag
};

// Judges one tag and returns the first problem found, errors before warnings. The length test has
// to come first because the later tests index the first three characters. With dynamic set, the D
// and two digits form is allowed: D01 is an error in front of dynamic_tags = yes and a good tag
// after it. D1A passes in both cases, since its last character is no digit.
TagProblem badTag(const std::string& tag, bool dynamic)
{
    static const std::set<std::string> windowsNames = {"CON", "PRN", "AUX", "NUL"};
    static const std::set<std::string> avoided = {"NOT", "AND", "TAG", "OOB", "LOG", "NUM", "RED"};
    if (tag.size() != 3)
        return {Level::Error, "it is not three characters"};
    for (char c : tag)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {Level::Error, "it has characters other than capital letters and digits"};
    if (tag[0] >= '0' && tag[0] <= '9')
        return {Level::Error, "it starts with a digit"};
    if (!dynamic && tag[0] == 'D' && tag[1] >= '0' && tag[1] <= '9' && tag[2] >= '0' && tag[2] <= '9')
        return {Level::Error, "D and two digits are the game's dynamic tags"};
    if (windowsNames.count(tag))
        return {Level::Warn, "Windows cannot name its flag files " + tag + ".tga (a reserved file name)"};
    if (avoided.count(tag))
        return {Level::Warn, "a converter avoids it as a script word; the game loads it as a tag"};
    return {};
}

bool isBaseTag(const std::string& tag)
{
    // Built from BaseTags() on the first call and kept, as this is asked for every state and every
    // country.
    static const std::set<std::string> tags = [] {
        std::set<std::string> out;
        for (const BaseTag& t : BaseTags())
            out.insert(t.tag);
        return out;
    }();
    return tags.count(tag) > 0;
}

// Reads and parses a file of the mod; problem says why it could not be read.
bool parse(const ModView& m, const std::string& file, ScriptNode& root, std::string* problem = nullptr)
{
    // Works in two ways. With problem given, the caller gets the reason and reports it under its
    // own rule. Without it, a missing file is passed over in silence and any other read failure
    // goes to noteAccess.
    std::string text;
    const ReadStatus s = ReadWholeFile(m.path(file), text, kMaxTextBytes);
    if (s != ReadStatus::Ok) {
        if (problem)
            *problem = ReadError(s, m.path(file));
        else if (s != ReadStatus::Missing)
            m.noteAccess(file, ReadError(s, m.path(file)));
        return false;
    }
    const std::string syntax = ParseScript(text, root);
    if (problem && !syntax.empty())
        *problem = "cannot be read: " + syntax;
    // A syntax error also gives false, but root keeps the nodes read before it. The country
    // history check relies on that and goes on with a partly read file; the callers that only test
    // the result drop such a file.
    return syntax.empty();
}

// The TGA header of a flag: what is wrong with it, or empty.
std::string flagProblem(const ModView& m, const std::string& file, int width, int height)
{
    std::string start;
    std::uint64_t size = 0;
    // The 18 bytes are the fixed TGA header, so the picture itself is never loaded, however large
    // the file is.
    const ReadStatus s = ReadFileStart(m.path(file), start, 18, size);
    if (s != ReadStatus::Ok)
        return file + " " + ReadError(s, m.path(file));
    if (start.size() < 18)
        return file + " is not a TGA file";
    // The header stores 16-bit numbers low byte first: the bytes 154 and 1 give 154 + 256 = 410.
    // The casts to unsigned char keep a byte above 127 from turning negative.
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<unsigned char>(start[at]) | static_cast<unsigned char>(start[at + 1]) << 8);
    };
    // Byte 2 is the image type, where 2 means uncompressed true colour, and byte 16 is the number
    // of bits per pixel. A run-length encoded file (type 10) is refused here even when its size is
    // right. Both are judged before the size, so a flag gets one reason at a time.
    if (start[2] != 2 || static_cast<unsigned char>(start[16]) != 32)
        return file + " is not 32-bit uncompressed true colour (type " + std::to_string(start[2]) + ", " +
               std::to_string(static_cast<unsigned char>(start[16])) + " bits)";
    if (u16(12) != width || u16(14) != height)
        return file + " is " + std::to_string(u16(12)) + " x " + std::to_string(u16(14)) + ", not " +
               std::to_string(width) + " x " + std::to_string(height);
    return std::string();
}

// Localisation keys of each language of the mod. The language is the one the
// file's name ends in (NAME_l_english.yml), wherever the file sits: a
// replace/ folder is no language of its own.
std::map<std::string, std::unordered_set<std::string>> localisationKeys(const ModView& m)
{
    std::map<std::string, std::unordered_set<std::string>> keys;
    for (const std::string& file : m.filesIn("localisation", ".yml", true)) {
        const std::string name = fs::path(file).stem().string();
        // Searches from the end, so that an earlier _l_ in the name does no harm: for
        // "my_l_names_l_french" the language is "french". A name that ends right after _l_ has no
        // language and is skipped.
        const std::size_t l = name.rfind("_l_");
        if (l == std::string::npos || l + 3 >= name.size())
            continue;
        std::string text;
        if (!m.readText(file, text))
            continue;
        // Files of the same language share one set. The entry is made even when the file turns out
        // to hold no key, so such a language is later found to lack every wanted one.
        std::unordered_set<std::string>& set = keys[name.substr(l + 3)];
        for (const std::string& line : SplitLines(text)) {
            // For ' GER_DEF:0 "Germany"' the key starts at 1 and the colon is at 8, which gives
            // GER_DEF. A colon inside the quoted text does not count, because the quote then comes
            // first. A line without a quote passes the test, since npos is larger than any
            // position.
            const std::size_t i = line.find_first_not_of(" \t");
            const std::size_t colon = i == std::string::npos ? i : line.find(':', i);
            if (colon != std::string::npos && line.find('"') > colon)
                set.insert(line.substr(i, colon - i));
        }
    }
    return keys;
}

// A text the game looks up as a localisation key: one word with an
// underscore. A name written out ("Ioannis Metaxas", "Stalin") is shown as it is.
bool looksLikeKey(const std::string& text)
{
    return !text.empty() && text.find('_') != std::string::npos && text.find(' ') == std::string::npos;
}

// Leader ideologies (sub-types) of the loaded ideology files: the base
// game's, unless replaced, and the mod's own.
std::set<std::string> subTypes(const ModView& m)
{
    std::set<std::string> types;
    // The base game's sub-types come from a built-in table and count only while its ideology file
    // still loads. Types from the mod's files are added to them, so a mod with one extra file
    // keeps both.
    if (m.baseLoads("common/ideologies/00_ideologies.txt"))
        for (const BaseIdeology& i : BaseIdeologies())
            types.insert(i.type);
    for (const std::string& file : m.filesIn("common/ideologies", ".txt", false)) {
        ScriptNode root;
        std::string text;
        if (!m.readText(file, text))
            continue;
        // The returned message is not used here: whatever was parsed before a syntax slip still
        // adds its types, which keeps one bad line from making every leader's ideology look
        // unknown.
        ParseScript(text, root);
        for (const ScriptNode& block : root.children)
            if (block.key == "ideologies")
                for (const ScriptNode& group : block.children)
                    if (const ScriptNode* list = group.find("types"))
                        for (const ScriptNode& type : list->children)
                            if (!type.key.empty())
                                types.insert(type.key);
    }
    return types;
}

// State categories of the loaded files: the base game's (13 in the current
// game, large_island among them), unless replaced, and the mod's own.
std::set<std::string> stateCategories(const ModView& m)
{
    // The mod's own categories count in either case. The base ones are then asked for file by
    // file, so a category whose base file no longer loads drops out by itself.
    std::set<std::string> names = m.definedIn("common/state_category", {"state_categories"});
    if (!m.replaced("common/state_category")) {
        for (const char* name : BaseStateCategories())
            if (m.baseLoads("common/state_category/" + std::string(name) + ".txt"))
                names.insert(name);
        // Added without asking for a file, so only replacing the whole folder takes it away.
        names.insert("large_island");
    }
    return names;
}

// Where a tag was first defined. readTags keeps the first definition it meets, and file and line
// are what the warning about a repeat refers to. For a base tag the line stays 0, as the built-in
// table has none.
struct TagDef {
    std::string countryFile; // under common/
    std::string file;        // the tag file
    int line = 0;
    bool base = false; // from a base tag file the mod keeps
};

// The tags of every loaded tag file (the mod's and the base game's it keeps),
// read in file-name order as the game does; bad tags and files after the
// dynamic tags are reported.
std::map<std::string, TagDef> readTags(const ModView& m, Reporter& r)
{
    // Keyed by bare file name, so that walking the map gives the order in which the files are
    // read. The base files go in first and the mod's are then assigned over them: a mod file with
    // the name of a base file takes its place and does not come as a second one. The set own tells
    // afterwards which of the two a path is.
    std::map<std::string, std::string> files; // name -> path; base files only where the mod has none of the name
    for (const std::string& file : m.baseFilesIn("common/country_tags"))
        files.emplace(fs::path(file).filename().string(), file);
    std::set<std::string> own;
    for (const std::string& file : m.filesIn("common/country_tags", ".txt", false)) {
        files[fs::path(file).filename().string()] = file;
        own.insert(file);
    }
    std::map<std::string, TagDef> tags;
    std::string dynamicFile; // the file holding dynamic_tags = yes, once read
    for (const auto& [name, file] : files) {
        const bool base = !own.count(file);
        // A base file is not opened: its tags come from the BaseTags() table, matched by the name
        // of the tag file. Nothing about their form or country files is judged, only whether they
        // repeat a tag.
        if (base) {
            for (const BaseTag& t : BaseTags()) {
                if (name != t.tagFile)
                    continue;
                // emplace leaves an existing entry alone, so it still points at the earlier
                // definition. The warning is placed there because a base tag has no line of its
                // own to show.
                const auto [it, added] = tags.emplace(t.tag, TagDef{t.file, file, 0, true});
                if (!added)
                    r.report(Level::Warn, "country-tag",
                             it->second.file + ": the tag " + t.tag + " is defined again by the base game's " + file +
                                 ": one definition is used",
                             InFile(it->second.file, it->second.line));
            }
            // The base file with this name counts as the start of the dynamic tags. A mod file
            // 01_mine.txt sorts before it and is fine, while zzz_mine.txt sorts after it and is
            // reported.
            if (name == "zz_dynamic_countries.txt")
                dynamicFile = file;
            continue;
        }
        // Tested before this file is read, so the file that itself sets dynamic_tags is not held
        // against itself. The tags of a late file are still read below; otherwise every state they
        // own would be reported as well.
        if (!dynamicFile.empty())
            r.report(Level::Error, "country-tag",
                     file + " sorts after " + dynamicFile +
                         ", which starts the dynamic tags (dynamic_tags = yes): its tags come after them (name it "
                         "01_...)",
                     InFile(file));
        ScriptNode root;
        std::string problem;
        if (!parse(m, file, root, &problem)) {
            r.report(Level::Error, "country-tag", file + " " + problem, InFile(file));
            continue;
        }
        // Holds for this file from the dynamic_tags line onwards, whereas dynamicFile carries over
        // to the files after it. Tags above the line are therefore still judged as ordinary ones.
        bool dynamic = false;
        for (const ScriptNode& node : root.children) {
            if (node.key == "dynamic_tags") {
                dynamic = dynamic || node.value == "yes";
                if (dynamic && dynamicFile.empty())
                    dynamicFile = file;
                continue;
            }
            if (node.key.empty())
                continue;
            const TagProblem problem = badTag(node.key, dynamic);
            if (!problem.text.empty()) {
                r.report(problem.level, "country-tag", file + ": the tag " + node.key + " is bad: " + problem.text,
                         InFile(file, node.line));
                // A tag with an error stays out of the result, so a state that names it as owner
                // is reported as owner-undefined too. A tag with a mere warning goes on like a
                // good one.
                if (problem.level == Level::Error)
                    continue;
            }
            const auto [it, added] = tags.emplace(node.key, TagDef{node.value, file, node.line, false});
            if (!added) {
                r.report(Level::Warn, "country-tag",
                         file + ": the tag " + node.key + " is defined again (first in " + it->second.file +
                             "): one definition is used",
                         InFile(file, node.line));
                // The first definition stands, and the country file of the repeated one is not
                // looked for.
                continue;
            }
            const std::string countryFile = "common/" + node.value;
            // The empty branch is the good case, a country file in the mod or in the base game.
            // Otherwise a path without an extension gets a second try: countries/Alba is missing,
            // but if countries/Alba.txt is there the finding is only a warning.
            if (m.exists(countryFile) || m.baseLoads(countryFile)) {
            } else if (fs::path(node.value).extension().empty() &&
                       (m.exists(countryFile + ".txt") || m.baseLoads(countryFile + ".txt"))) {
                r.report(Level::Warn, "country-file",
                         file + ": " + node.key + "'s country file " + countryFile + " lacks its .txt (" +
                             countryFile + ".txt is there, and a played overhaul runs so)",
                         InFile(file, node.line));
            } else {
                r.report(Level::Error, "country-file",
                         file + ": " + node.key + "'s country file " + countryFile +
                             " is missing (neither the mod nor the base game has it)",
                         InFile(file, node.line));
            }
        }
    }
    return tags;
}

} // namespace

// Works in stages that feed one another. readTags gives the known tags; the walk over the states
// fills owned and stateById; the walk over the countries needs both, together with the histories,
// characters and name lists gathered in between. Bookmarks are judged against tags and owned, and
// the localisation comes last because it collects keys from all of them. CheckModFolder calls this
// after the definitions, the province map and the states, since m.provs and m.states are looked up
// throughout.
void CheckCountries(ModView& m, Reporter& r)
{
    const std::vector<std::string> ownTagFiles = m.filesIn("common/country_tags", ".txt", false);
    // One owner is enough to go on even without a tag file: it is then judged against the base
    // game's tags.
    bool anyOwner = false;
    for (const StateInfo& s : m.states)
        anyOwner = anyOwner || !s.owner.empty();
    if (ownTagFiles.empty() && !anyOwner)
        return;

    const std::map<std::string, TagDef> tags = readTags(m, r);
    const bool ownStates = m.replaced("history/states");
    // A world of its own: the base states are gone and no base country owns land.
    bool ownWorld = ownStates;
    // A state without an owner does not speak against it, but a single one held by a base tag
    // does. With the base states replaced and no owner set at all, the result stays true.
    for (const StateInfo& s : m.states)
        ownWorld = ownWorld && (s.owner.empty() || !isBaseTag(s.owner));

    if (ownWorld)
        for (const char* folder : {"history/countries", "history/units"})
            if (!m.replaced(folder))
                r.report("country-replace-path",
                         std::string("The descriptor lacks replace_path=\"") + folder +
                             "\": the base game's files there act on its own states and crash the start",
                         InFile(m.outerFile.empty() ? "descriptor.mod" : m.outerFile));

    // States: owners, cores, categories, victory points.
    const std::set<std::string> categories = stateCategories(m);
    std::map<std::string, std::vector<long long>> owned; // tag -> state ids
    // Points into m.states, so that list must not grow or be reordered while this map is in use.
    std::map<long long, const StateInfo*> stateById;
    for (const StateInfo& s : m.states) {
        // A state marked as a duplicate would take over the entry in stateById and put the same id
        // into owned twice.
        if (s.duplicate)
            continue;
        stateById[s.id] = &s;
        Loc loc = InFile(s.file, s.line);
        loc.state = static_cast<int>(s.id);
        bool land = false;
        // One land province is enough. A state made up of water alone may go without an owner and
        // is not reported.
        for (int idx : s.provinces)
            land = land || m.provs[idx].kind == Kind::Land;
        if (s.owner.empty()) {
            if (land)
                r.report("state-owner",
                         "State " + std::to_string(s.id) + " has no owner: it starts without a country", loc);
        } else {
            // Filled even when the tag is undefined. The later walks over owned skip such tags, so
            // the cause is reported here and not again as a missing history or flag.
            owned[s.owner].push_back(s.id);
            if (!tags.count(s.owner))
                r.report(m.dependent ? Level::Warn : Level::Error, "owner-undefined",
                         "State " + std::to_string(s.id) + "'s owner " + s.owner +
                             " is a tag that neither the mod nor the base game defines" +
                             (m.dependent ? " (the mods this one depends on may)" : ""),
                         loc);
        }
        // An undefined core is a warning in every mod, unlike an undefined owner, which is an
        // error unless the mod depends on others.
        for (const std::string& core : s.cores)
            if (!tags.count(core))
                r.report(Level::Warn, "owner-undefined",
                         "State " + std::to_string(s.id) + " is a core of " + core +
                             ", a tag that neither the mod nor the base game defines: the game logs it",
                         loc);
        if (s.hasCategory && !categories.count(s.category))
            r.report("state-category-unknown",
                     "State " + std::to_string(s.id) + "'s state_category " + s.category +
                         " is neither the game's nor defined in the mod's common/state_category",
                     loc);
        for (const auto& [pid, line] : s.victoryPoints) {
            // Without the definitions no province id could be looked up and every victory point
            // would seem to be on a missing province. That holds for the whole list, hence break.
            if (!m.definitionsRead)
                break;
            // Turns the province id from the file into a position in m.provs, negative when there
            // is none. The state of a province is likewise a position in m.states, with a negative
            // value for no state, so the ids have to be compared and not the position with s.id.
            const int idx = m.lookupId(pid);
            Loc at = InFile(s.file, line);
            at.state = static_cast<int>(s.id);
            if (idx < 0) {
                r.report("victory-point",
                         "State " + std::to_string(s.id) + " has a victory point on province " + std::to_string(pid) +
                             ", which does not exist",
                         at);
            } else if (m.provs[idx].state < 0 || m.states[m.provs[idx].state].id != s.id) {
                at.provinces = {idx};
                r.report("victory-point",
                         "State " + std::to_string(s.id) + " has a victory point on province " + std::to_string(pid) +
                             ", which is not one of its own",
                         at);
            }
        }
    }

    // Country histories: the mod's, and the base game's that still load.
    std::map<std::string, std::string> historyOf; // tag -> file
    std::set<std::string> baseHistory;
    for (const std::string& file : m.filesIn("history/countries", ".txt", false)) {
        const std::string name = fs::path(file).filename().string();
        // The first three characters of the file name are the tag: "GER - Germany.txt" belongs to
        // GER. Shorter names cannot hold one. If two files start with the same tag, the first one
        // listed is kept.
        if (name.size() >= 3)
            historyOf.emplace(name.substr(0, 3), file);
    }
    for (const std::string& file : m.baseFilesIn("history/countries")) {
        const std::string tag = fs::path(file).filename().string().substr(0, 3);
        // The mod's histories are already in the map, so a base file is taken only for a tag the
        // mod has no file for. baseHistory remembers those tags, and the walk over the countries
        // leaves them after this point.
        if (historyOf.emplace(tag, file).second)
            baseHistory.insert(tag);
    }
    std::map<std::string, const ScriptNode*> characters;
    // The map above points at nodes inside these trees. That is why the files are all read first
    // and the pointers taken in a second loop: growing the vector may move its elements, which
    // would leave earlier pointers dangling.
    std::vector<ScriptNode> characterFiles;
    for (const std::string& file : m.filesIn("common/characters", ".txt", false)) {
        characterFiles.emplace_back();
        // A file that fails to parse is taken out again, so its characters are unknown to the
        // leader check below.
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
    const std::set<std::string> ideologies = subTypes(m);
    // Gives an empty text for a province without a state. That never equals a tag, so such a
    // province counts as not owned.
    auto ownerOfProvince = [&](int idx) -> std::string {
        return m.provs[idx].state >= 0 ? m.states[m.provs[idx].state].owner : std::string();
    };

    // Each country that owns land: history, capital, army, leader, flags.
    for (const auto& [tag, states] : owned) {
        // Already reported as owner-undefined in the walk over the states.
        if (!tags.count(tag))
            continue;
        const bool baseTag = isBaseTag(tag);
        const auto h = historyOf.find(tag);
        if (h == historyOf.end()) {
            r.report(Level::Error, "country-history",
                     tag + " owns states but has no file in history/countries (nor does the base game's, which " +
                         (m.replaced("history/countries") ? "the mod replaces" : "has none for it") + ")",
                     InFile("history/countries"));
            // Everything below reads the history file, so without one there is nothing more to
            // judge for this country, its flags and name lists included.
            continue;
        }
        if (baseHistory.count(tag))
            continue; // the base game's history, which names base states the mod keeps
        const std::string& file = h->second;
        ScriptNode root;
        std::string problem;
        if (!parse(m, file, root, &problem)) {
            // A syntax slip is logged and the game reads on (played mods have
            // them); what was read before it is judged.
            const bool read = root.children.size() > 0;
            r.report(read ? Level::Warn : Level::Error, "country-history",
                     file + " " + problem + (read ? " (the game logs it and reads on)" : ""), InFile(file));
            // Nothing was read before the error, so going on would only add complaints about a
            // missing capital and leader to the one just made.
            if (!read)
                continue;
        }
        const ScriptNode* capital = root.find("capital");
        long long cap = 0;
        if (!capital || !ParseInteger(capital->value, cap)) {
            r.report(Level::Error, "country-history",
                     file + ": " + (capital ? "the capital " + capital->value + " is no state id" : "no capital ="),
                     InFile(file, capital ? capital->line : 0));
        } else if (const auto c = stateById.find(cap); c != stateById.end()) {
            // The state exists, so the capital can be placed. That it belongs to someone else is
            // no more than a warning, because the game picks another one.
            if (c->second->owner != tag)
                r.report(Level::Warn, "country-history",
                         file + ": the capital " + capital->value + " is a state that " + tag +
                             " does not own: the game moves the capital to one it owns",
                         InFile(file, capital->line));
        } else if (ownStates || cap > kBaseCounts.statesLatest) {
            // Reached only when the id is not among the mod's states. While the base states are
            // kept, an id up to kBaseCounts.statesLatest may be one of them and passes without a
            // word; with them replaced, any unknown id is an error.
            r.report(Level::Error, "country-history",
                     file + ": the capital " + capital->value + " is no state of the mod" +
                         (ownStates ? "" : " or the base game"),
                     InFile(file, capital->line));
        }
        // Its army, from its order of battle.
        if (const ScriptNode* oob = root.find("oob"); oob && m.definitionsRead) {
            // The value of oob is the file name without its extension: oob = "ABC_1936" leads to
            // history/units/ABC_1936.txt. If the mod lacks that file, parse returns false without
            // a reason being noted and the army is not judged.
            const std::string unitsFile = "history/units/" + oob->value + ".txt";
            ScriptNode units;
            if (parse(m, unitsFile, units))
                if (const ScriptNode* list = units.find("units"))
                    for (const ScriptNode& d : list->children) {
                        // Entries other than divisions, and divisions without a numeric location,
                        // are passed over here and bring no finding.
                        const ScriptNode* at = d.key == "division" ? d.find("location") : nullptr;
                        long long pid = 0;
                        if (!at || !ParseInteger(at->value, pid))
                            continue;
                        const int idx = m.lookupId(pid);
                        // A province of a base state the mod keeps has an owner this check cannot see.
                        if (idx >= 0 && m.provs[idx].kind == Kind::Land && m.provs[idx].state < 0 && !ownStates)
                            continue;
                        // The order of the three tests matters: a negative idx must be ruled out
                        // before m.provs[idx] is read. The message below goes through them in the
                        // same order, so it names the first one that applies.
                        if (idx < 0 || m.provs[idx].kind != Kind::Land || ownerOfProvince(idx) != tag) {
                            Loc loc = InFile(unitsFile, at->line);
                            if (idx >= 0)
                                loc.provinces = {idx};
                            r.report("division-location",
                                     unitsFile + ": a division of " + tag + " stands on province " +
                                         std::to_string(pid) + ", which " +
                                         (idx < 0 ? "does not exist"
                                                  : m.provs[idx].kind != Kind::Land ? "is not land"
                                                                                     : tag + " does not own") +
                                         " (the game places it there)",
                                     loc);
                        }
                    }
        }
        // Popularities, the leader's recruitment and ideology.
        std::string politics;
        // Collects the problems into one text, so a country gets a single country-politics finding
        // such as "popularities add up to 90; recruit_character after set_politics".
        auto add = [&](const std::string& text) { politics += (politics.empty() ? "" : "; ") + text; };
        if (const ScriptNode* p = root.find("set_popularities")) {
            // Entries that are not numbers add nothing. 40, 35 and 15 add up to 90 and are
            // reported. The cast in the message cuts off decimals, so a sum of 99.5 is shown as
            // 99.
            double sum = 0, v = 0;
            for (const ScriptNode& c : p->children)
                if (ParseDecimal(c.value, v))
                    sum += v;
            if (sum != 100)
                add("popularities add up to " + std::to_string(static_cast<long long>(sum)));
        }
        const ScriptNode* recruit = root.find("recruit_character");
        const ScriptNode* created = root.find("create_country_leader");
        const ScriptNode* setPolitics = root.find("set_politics");
        // The order is judged by line number, so two statements on the same line pass. A leader
        // made by create_country_leader does not need to be recruited, which is why the order
        // counts only when there is a recruit_character.
        if (!recruit && !created)
            add("no recruit_character or create_country_leader");
        else if (recruit && setPolitics && setPolitics->line < recruit->line)
            add("recruit_character after set_politics");
        // The ideology is taken from create_country_leader when that names one, and otherwise from
        // the country_leader block of the recruited character. If neither has it, the pointer
        // stays null and the sub-type test is skipped.
        const ScriptNode* ideology = created ? created->find("ideology") : nullptr;
        if (recruit && !ideology) {
            const auto c = characters.find(recruit->value);
            const ScriptNode* leader = c == characters.end() ? nullptr : c->second->find("country_leader");
            ideology = leader ? leader->find("ideology") : nullptr;
            // A base country may recruit a base character, which this check cannot see.
            if (c == characters.end() && (!baseTag || m.replaced("common/characters")))
                add(recruit->value + " is not in common/characters");
        }
        if (ideology && !ideologies.count(ideology->value))
            add("the leader's ideology " + ideology->value + " is not a sub-type of the game or the mod");
        if (!politics.empty())
            r.report("country-politics", file + ": " + politics, InFile(file));
        // Flags in three sizes, and name lists: a base country keeps the base
        // game's unless the mod replaces the folder.
        if (!baseTag || m.replaced("gfx/flags")) {
            std::string flags;
            static const struct {
                const char* folder;
                int width, height;
            } kFlagSizes[] = {{"gfx/flags/", 82, 52}, {"gfx/flags/medium/", 41, 26}, {"gfx/flags/small/", 10, 7}};
            for (const auto& size : kFlagSizes) {
                // All three sizes are looked at before reporting, so one finding per country lists
                // every flag that is missing or wrong.
                const std::string problem = flagProblem(m, size.folder + tag + ".tga", size.width, size.height);
                if (!problem.empty())
                    flags += (flags.empty() ? "" : "; ") + problem;
            }
            if (!flags.empty())
                r.report("country-flag", tag + ": " + flags, InFile("gfx/flags"));
        }
        if ((!baseTag || m.replaced("common/names")) && !named.count(tag))
            r.report("country-names", tag + " has no name lists in common/names", InFile("common/names"));
    }

    // Bookmarks: in a world of its own, ours instead of the base game's; in
    // any mod, naming countries that exist (and, base states replaced, own land).
    std::vector<std::string> bookmarkKeys;
    // Counts the base game's bookmarks that still load along with the mod's. A mod that adds one
    // bookmark and keeps two has three, and the finding about a single bookmark below does not
    // arise.
    int bookmarks = 0;
    for (const std::string& base : m.baseFilesIn("common/bookmarks")) {
        ++bookmarks;
        if (ownWorld)
            r.report(Level::Error, "bookmark-base",
                     base + " still loads (the mod neither overrides it nor replaces common/bookmarks): it lists the "
                            "base game's countries, which have no capital here",
                     InFile(base));
    }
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
            // Set once the bookmark has its "---" entry, the one that stands for the other
            // countries. It can be anywhere in the block, so it is judged after the loop.
            bool others = false;
            for (const ScriptNode& c : b.children) {
                if (!c.block)
                    continue;
                if (c.key == "---")
                    others = true;
                // Comes before the test that skips "---", because the text of that entry needs a
                // localisation key as well.
                if (const ScriptNode* history = c.find("history"))
                    bookmarkKeys.push_back(history->value);
                // A bookmark also holds blocks that are no countries, such as effect. badTag weeds
                // them out by their form, so they are not reported as undefined tags.
                if (c.key == "---" || !badTag(c.key, false).text.empty())
                    continue;
                // An undefined tag is a warning and ends the matter. Whether a defined one has
                // land is asked only when the base states are replaced, as otherwise it may own
                // base states that are not in owned.
                if (!tags.count(c.key))
                    r.report(Level::Warn, "bookmark-base",
                             file + ": the bookmark names " + c.key + ", which is not a defined tag" +
                                 (m.dependent ? " (the mods this one depends on may define it)" : ""),
                             InFile(file, c.line));
                else if (ownStates && !owned.count(c.key))
                    r.report(Level::Error, "bookmark-base",
                             file + ": the bookmark names " + c.key + ", a country without land: it has no capital",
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
    if (ownWorld && m.baseLoads("tutorial/tutorial.txt"))
        r.report("tutorial-base", "tutorial/tutorial.txt is missing: the base game's names states and provinces of its map",
                 InFile("tutorial/tutorial.txt"));
    if (ownWorld && m.baseLoads("common/difficulty_settings/00_difficulty.txt"))
        r.report("difficulty-base",
                 "common/difficulty_settings/00_difficulty.txt is missing: the base game's names its own countries",
                 InFile("common/difficulty_settings"));

    // Localisation of the mod's own countries, leaders, bookmarks and victory
    // points, in every language of the mod; the base game names its own.
    std::vector<std::string> wanted;
    for (const auto& [tag, states] : owned) {
        // Undefined tags were reported before, and the base game names its own countries, so only
        // the mod's defined tags ask for keys. For ABC these are ABC, ABC_DEF and ABC_ADJ.
        if (!tags.count(tag) || isBaseTag(tag))
            continue;
        for (const char* suffix : {"", "_DEF", "_ADJ"})
            wanted.push_back(tag + suffix);
    }
    for (const auto& [id, c] : characters)
        if (const ScriptNode* name = c->find("name"); name && looksLikeKey(name->value))
            wanted.push_back(name->value);
    for (const std::string& key : bookmarkKeys)
        if (looksLikeKey(key))
            wanted.push_back(key);
    // While the mod keeps the base provinces, ids up to their count are taken to be named by the
    // base game and only higher ones need a key. Otherwise the limit is 0 and every victory point
    // on a positive id needs one.
    const long long baseNamed = m.keepsBaseProvinces() ? kBaseCounts.provinces : 0;
    for (const StateInfo& s : m.states)
        for (const auto& [pid, line] : s.victoryPoints)
            if (pid > baseNamed)
                wanted.push_back("VICTORY_POINTS_" + std::to_string(pid));
    // std::unique removes only equal neighbours, so the sort has to come first. It also puts the
    // missing keys in a fixed order. Repeats are common, for instance when two bookmarks share a
    // text.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // Only languages with a file in the mod appear here. A mod without any localisation file gets
    // no finding from this loop.
    for (const auto& [language, keys] : localisationKeys(m)) {
        std::vector<std::string> missing;
        for (const std::string& key : wanted)
            if (!keys.count(key))
                missing.push_back(key);
        if (missing.empty())
            continue;
        std::string list;
        // Names at most eight keys to keep the message short: with 11 missing, eight are listed,
        // followed by "and 3 more".
        for (std::size_t i = 0; i < missing.size() && i < 8; ++i)
            list += (i ? ", " : "") + missing[i];
        if (missing.size() > 8)
            list += " and " + std::to_string(missing.size() - 8) + " more";
        r.report("country-localisation",
                 "The " + language + " localisation lacks " +
                     Plural(static_cast<long long>(missing.size()), "key", "keys") + ": " + list,
                 InFile("localisation"));
    }
}

} // namespace vm::check
