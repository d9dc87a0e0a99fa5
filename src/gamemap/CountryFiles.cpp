// The files that make the countries playable: filled states, tags, country
// definitions and colours, history, leaders, name lists, armies, bookmarks,
// difficulty settings and their localisation.
#include "gamemap/Internal.h"

namespace vm::gamemap {

namespace {

// The order is shared data: a country's ruling value and its popularity array both index this
// table, and CountryHistoryFile treats index 0, democratic, as the one with elections. Reordering
// the names would silently change every country's politics.
const char* const kIdeologies[4] = {"democratic", "communism", "fascism", "neutrality"};

// The economy's politics of a country, or the plain defaults.
const CountryEconomy& politicsOf(const GameMap& map, int country)
{
    // Static because a reference to it is returned; a plain local would be gone before the caller
    // reads it.
    static const CountryEconomy plain;
    // An empty or too short politics list falls back to the defaults, but a negative country is
    // not caught here.
    return country < static_cast<int>(map.politics.size()) ? map.politics[country] : plain;
}

// Turns whole hundredths into decimal text, so 65 becomes 0.65. Dividing by 100.0 rather than 100
// matters: integer division would make 65 into 0.
std::string hundredths(int value)
{
    return Fixed(value / 100.0, 2);
}

// Goes from state to country index through fill, then to the tag. Both indices must be in range.
std::string tagOfState(const GameMap& map, int state)
{
    return map.countries[map.fill[state].country].tag;
}

// Nothing is escaped, so the text must not hold a double quote itself.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Puts each word on its own indented line. An empty list gives an empty string, which leaves the
// caller's braces as an empty block.
std::string list(const std::vector<std::string>& words, const std::string& indent)
{
    std::string s;
    for (const std::string& w : words)
        s += indent + quoted(w) + "\n";
    return s;
}

// The pointers refer to string literals, so a Bookmark can be copied and returned freely. The key
// is also the stem of the localisation keys built by adding _DESC and _OTHERS_DESC.
struct Bookmark {
    const char* key;
    const char* date;
    const char* picture;
    bool isDefault;
    const char* title;
    const char* description;
};

// Every year other than 1939 gets the 1936 bookmark, the one marked as default.
Bookmark bookmark(int year)
{
    if (year == 1939)
        return {"VELLMARK_BOOKMARK_1939", "1939.8.14.12", "GFX_select_date_1939", false, "The Storm Breaks",
                "The summer of 1939: the world holds its breath."};
    return {"VELLMARK_BOOKMARK_1936", "1936.1.1.12", "GFX_select_date_1936", true, "A New World",
            "January 1936: the nations of a new world take their first steps."};
}

} // namespace

std::string CountryFileName(const Country& c)
{
    return c.tag + " - " + c.name + ".txt";
}

// Expects model.states, fill and the state's index to line up: one index selects both the
// provinces and the filled values.
std::string StateFile(const GameMap& map, int stateIndex)
{
    const std::vector<int>& ids = map.model.states[stateIndex];
    const StateFill& f = map.fill[stateIndex];
    const std::string tag = tagOfState(map, stateIndex);
    // Indices start at 0 but written state ids start at 1, so index 0 becomes id 1 and STATE_1.
    // CountryHistoryFile applies the same shift to the capital.
    const std::string k = std::to_string(stateIndex + 1);
    std::string s = "state={\n\tid=" + k + "\n\tname=\"STATE_" + k + "\"\n\tprovinces={\n\t\t";
    for (int id : ids)
        s += std::to_string(id) + " ";
    s += "\n\t}\n";
    s += "\tmanpower=" + std::to_string(f.manpower) + "\n";
    s += "\tstate_category=" + std::string(f.category) + "\n";
    s += detail::stateResources(map, stateIndex);
    s += "\thistory={\n";
    s += "\t\towner=" + tag + "\n";
    s += "\t\tadd_core_of=" + tag + "\n";
    s += "\t\tvictory_points={ " + std::to_string(f.victoryProvince) + " " + std::to_string(f.victoryPoints) + " }\n";
    s += detail::stateHistoryExtras(map, stateIndex);
    s += "\t\tbuildings={\n\t\t\tinfrastructure=" + std::to_string(f.infrastructure) + "\n";
    // The buildings block opened above is closed only after this helper's text, so its lines land
    // inside that block; the dated blocks then follow within history.
    s += detail::stateBuildings(map, stateIndex) + "\t\t}\n";
    s += detail::stateDatedBlocks(map, stateIndex);
    s += "\t}\n";
    s += "\tbuildings_max_level_factor=1.000\n}\n";
    return s;
}

// The path is built from the name alone, without the tag that CountryFileName puts in front, so
// two countries sharing a name would point to the same file.
std::string CountryTagsFile(const GameMap& map)
{
    std::string s;
    for (const Country& c : map.countries)
        s += c.tag + " = \"countries/" + c.name + ".txt\"\n";
    return s;
}

std::string CountryFile(const GameMap& map, int country)
{
    const Country& c = map.countries[country];
    const std::string culture = politicsOf(map, country).culture;
    // The colour array is stored blue first, so it is read backwards to write red, green, blue:
    // {10, 20, 30} comes out as 30 20 10.
    return "graphical_culture = " + culture + "_gfx\n"
           "graphical_culture_2d = " + culture + "_2d\n"
           "color = rgb { " +
           std::to_string(c.colour[2]) + " " + std::to_string(c.colour[1]) + " " + std::to_string(c.colour[0]) +
           " }\n";
}

std::string CountryColoursFile(const GameMap& map)
{
    std::string s;
    for (const Country& c : map.countries) {
        const std::string rgb =
            std::to_string(c.colour[2]) + " " + std::to_string(c.colour[1]) + " " + std::to_string(c.colour[0]);
        s += c.tag + " = {\n\tcolor = rgb { " + rgb + " }\n\tcolor_ui = rgb { " + rgb + " }\n}\n";
    }
    return s;
}

std::string CountryHistoryFile(const GameMap& map, int country)
{
    const Country& c = map.countries[country];
    // The capital is a zero-based state index; 4 is written as 5, the id StateFile gives that
    // state.
    std::string s = "capital = " + std::to_string(c.capital + 1) + "\n";
    s += "oob = \"" + c.tag + "_1936\"\n";
    const CountryEconomy& p = politicsOf(map, country);
    // This tests the whole list, not this country. With a filled list that is too short, the
    // country takes the other branch and gets the values of the default CountryEconomy.
    if (map.politics.empty()) {
        s += "set_research_slots = 3\n";
        s += "set_stability = 0.6\n";
        s += "set_war_support = 0.4\n";
    } else {
        s += "set_research_slots = " + std::to_string(p.researchSlots) + "\n";
        s += "set_stability = " + hundredths(p.stability) + "\n";
        s += "set_war_support = " + hundredths(p.warSupport) + "\n";
    }
    // Must match the character id that CharactersFile builds from the same tag.
    s += "recruit_character = " + c.tag + "_leader\n";
    // The ruling value must be 0 to 3. Only 0 allows elections, and a month of 11 gives the date
    // 1932.11.1.
    s += "set_politics = {\n\truling_party = " + std::string(kIdeologies[p.ruling]) + "\n\tlast_election = \"1932." +
         std::to_string(p.lastElectionMonth) + ".1\"\n\telection_frequency = 48\n\telections_allowed = " +
         (p.ruling == 0 ? "yes" : "no") + "\n}\n";
    s += "set_popularities = {\n";
    for (int i = 0; i < 4; ++i)
        s += "\t" + std::string(kIdeologies[i]) + " = " + std::to_string(c.popularity[i]) + "\n";
    s += "}\n";
    s += detail::countryEconomyHistory(map, country);
    return s;
}

std::string CharactersFile(const GameMap& map, int country)
{
    // One id serves as the character's token and as its name key, for which
    // CountryLocalisationFile writes the leader's name.
    const std::string id = map.countries[country].tag + "_leader";
    return "characters = {\n"
           "\t" + id + " = {\n"
           "\t\tname = " + id + "\n"
           "\t\tportraits = {\n"
           "\t\t\tcivilian = {\n"
           "\t\t\t\tlarge = GFX_portrait_unknown\n"
           "\t\t\t}\n"
           "\t\t}\n"
           "\t\tcountry_leader = {\n"
           "\t\t\tideology = " + std::string(politicsOf(map, country).leaderIdeology) + "\n"
           "\t\t\ttraits = { }\n"
           "\t\t}\n"
           "\t}\n"
           "}\n";
}

std::string NamesFile(const GameMap& map)
{
    std::string s;
    for (const Country& c : map.countries) {
        s += c.tag + " = {\n";
        s += "\tmale = {\n\t\tnames = {\n" + list(c.maleNames, "\t\t\t") + "\t\t}\n\t}\n";
        s += "\tfemale = {\n\t\tnames = {\n" + list(c.femaleNames, "\t\t\t") + "\t\t}\n\t}\n";
        s += "\tsurnames = {\n" + list(c.surnames, "\t\t") + "\t}\n";
        // Callsigns reuse the surnames, so a change to that list alters both blocks.
        s += "\tcallsigns = {\n" + list(c.surnames, "\t\t") + "\t}\n";
        s += "}\n";
    }
    return s;
}

std::string UnitsFile(const GameMap& map, int country)
{
    const Country& c = map.countries[country];
    std::string s = "division_template = {\n"
                    "\tname = \"Infantry Division\"\n"
                    "\tregiments = {\n"
                    "\t\tinfantry = { x = 0 y = 0 }\n"
                    "\t\tinfantry = { x = 0 y = 1 }\n"
                    "\t\tinfantry = { x = 1 y = 0 }\n"
                    "\t\tinfantry = { x = 1 y = 1 }\n"
                    "\t}\n"
                    "}\n"
                    "units = {\n";
    // Each entry is a location written unchanged, with no shift as for state ids. Numbering starts
    // at 1, and the template name must equal the one defined above or the division has no
    // template.
    for (std::size_t d = 0; d < c.divisions.size(); ++d)
        s += "\tdivision = {\n\t\tname = \"" + std::to_string(d + 1) +
             ". Infantry Division\"\n\t\tlocation = " + std::to_string(c.divisions[d]) +
             "\n\t\tdivision_template = \"Infantry Division\"\n\t\tstart_experience_factor = 0.2\n\t}\n";
    s += "}\n";
    return s;
}

std::string BookmarkFile(const GameMap& map, int year)
{
    const Bookmark b = bookmark(year);
    std::string s = "bookmarks = {\n\tbookmark = {\n";
    s += "\t\tname = \"" + std::string(b.key) + "\"\n";
    s += "\t\tdesc = \"" + std::string(b.key) + "_DESC\"\n";
    s += "\t\tdate = " + std::string(b.date) + "\n";
    s += "\t\tpicture = \"" + std::string(b.picture) + "\"\n";
    // The first major is the default country, so the order of majors matters; the check keeps an
    // empty list from being indexed.
    if (!map.majors.empty())
        s += "\t\tdefault_country = \"" + map.countries[map.majors[0]].tag + "\"\n";
    if (b.isDefault)
        s += "\t\tdefault = yes\n";
    for (int k : map.majors) {
        const std::string& tag = map.countries[k].tag;
        s += "\t\t" + tag + " = {\n\t\t\thistory = \"" + tag + "_" + b.key + "_DESC\"\n\t\t\tideology = " +
             kIdeologies[politicsOf(map, k).ruling] + "\n"
             "\t\t\tideas = { }\n\t\t\tfocuses = { }\n\t\t}\n";
    }
    // Covers the countries that have no entry of their own in the loop above.
    s += "\t\t\"---\" = {\n\t\t\thistory = \"" + std::string(b.key) + "_OTHERS_DESC\"\n\t\t}\n";
    s += "\t\teffect = {\n\t\t\trandomize_weather = 22345\n\t\t}\n";
    s += "\t}\n}\n";
    return s;
}

std::string DifficultyFile(const GameMap& map)
{
    std::string majors, others;
    // Flags put each country in exactly one group, even if majors repeats an index. The tags come
    // out in country order, not in the order of majors.
    std::vector<char> isMajor(map.countries.size(), 0);
    for (int k : map.majors)
        isMajor[k] = 1;
    for (std::size_t k = 0; k < map.countries.size(); ++k)
        (isMajor[k] ? majors : others) += " " + map.countries[k].tag;
    std::string s = "difficulty_settings = {\n";
    auto setting = [&](const char* key, const char* modifier, const std::string& tags) {
        // A group without countries gets no setting at all, rather than one with an empty country
        // list.
        if (tags.empty())
            return;
        s += "\tdifficulty_setting = {\n\t\tkey = \"" + std::string(key) + "\"\n\t\tmodifier = " + modifier +
             "\n\t\tcountries = {" + tags + " }\n\t\tmultiplier = 2.0\n\t}\n";
    };
    setting("VELLMARK_DIFFICULTY_MAJORS", "diff_strong_ai_generic", majors);
    setting("VELLMARK_DIFFICULTY_OTHERS", "diff_weak_ai_generic", others);
    s += "}\n";
    return s;
}

std::string CountryLocalisationFile(const GameMap& map, const std::string& language)
{
    // The leading bytes are the UTF-8 byte order mark, which the game needs to read localisation.
    // For "english" the header line is l_english:.
    std::string s = "\xEF\xBB\xBFl_" + language + ":\n";
    auto line = [&](const std::string& key, const std::string& text) { s += " " + key + ":0 \"" + text + "\"\n"; };
    for (const Country& c : map.countries) {
        line(c.tag, c.name);
        line(c.tag + "_DEF", c.name);
        line(c.tag + "_ADJ", c.adjective);
        line(c.tag + "_leader", c.leader);
    }
    // Taking the keys from bookmark() keeps them equal to those BookmarkFile refers to; a year
    // added there needs adding here too.
    for (int year : {1936, 1939}) {
        const Bookmark b = bookmark(year);
        line(b.key, b.title);
        line(std::string(b.key) + "_DESC", b.description);
        line(std::string(b.key) + "_OTHERS_DESC", "A nation of the new world, small but free to choose its path.");
        for (int k : map.majors) {
            const Country& c = map.countries[k];
            line(c.tag + "_" + b.key + "_DESC",
                 "The " + c.adjective + " nation is among the largest of the world, led by " + c.leader + ".");
        }
    }
    // These two keys must stay the same as those in DifficultyFile. They are written even when a
    // group is empty.
    line("VELLMARK_DIFFICULTY_MAJORS", "Large countries");
    line("VELLMARK_DIFFICULTY_OTHERS", "Other countries");
    return s;
}

std::string VictoryPointsLocalisationFile(const GameMap& map, const std::string& language)
{
    std::string s = "\xEF\xBB\xBFl_" + language + ":\n";
    // The key uses the province id while the name is found by state index, so victoryNames needs
    // an entry for every fill entry. Province 42 gives VICTORY_POINTS_42.
    for (std::size_t k = 0; k < map.fill.size(); ++k)
        s += " VICTORY_POINTS_" + std::to_string(map.fill[k].victoryProvince) + ":0 \"" + map.victoryNames[k] + "\"\n";
    return s;
}

} // namespace vm::gamemap
