// The exported mod read back as the game would need it to start: every point
// of the minimal playable set, on a small generated world, the sample world
// and the Earth-like realistic world.
#include "checker/Checker.h"
#include "colourmap/ColourMap.h"
#include "core/Workspace.h"
#include "export/Export.h"
#include "gamemap/GameMap.h"
#include "imaging/Palettes.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/RealisticWorld.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"
#include "support/StateWorlds.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

// The three bytes of the UTF-8 byte order mark. Localisation files have to start with it, while
// the name lists under common/names must not.
const char* const kBom = "\xEF\xBB\xBF";

// The first whole-number value of `key = N` (or key=N) in a script.
int intValue(const std::string& text, const std::string& key)
{
    // The key has to stand at the start or after white space and be followed by an equals sign, so
    // graphical_culture does not match graphical_culture_2d and a key is not found inside a longer
    // one. The key goes into the pattern unescaped, so it must hold no regex characters.
    std::smatch m;
    if (std::regex_search(text, m, std::regex("(^|\\s)" + key + "\\s*=\\s*(-?\\d+)")))
        return std::stoi(m[2]);
    // A missing key reads as -1, which fails the callers' tests for a value above 0 and for a
    // valid state number. Callers that add values up have to clamp it themselves, as the factory
    // count in expectWorldEconomy does.
    return -1;
}

// Returns the first bare or quoted word after the key, or an empty string if there is none. An
// opening quote is skipped and the word ends at the first character that is not a letter, digit,
// underscore or dot, so a quoted text with spaces gives its first word only.
std::string wordValue(const std::string& text, const std::string& key)
{
    std::smatch m;
    if (std::regex_search(text, m, std::regex("(^|\\s)" + key + "\\s*=\\s*\"?([A-Za-z0-9_.]+)")))
        return m[2];
    return std::string();
}

// Bare names, sorted because a directory iterator gives them in no set order. Subfolders are
// listed too, and a folder that does not exist throws.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One state file as read back. In expectPlayableMod its index in the vector is the state's number,
// and the owner is a country tag.
struct ExportedState {
    std::vector<int> provinces;
    std::string owner;
};

// Reads the mod back and checks each point of the minimal playable set.
void expectPlayableMod(const std::string& mod, const Workspace& ws, std::size_t& countryCount)
{
    using test::ReadFile;
    // The mod has two descriptors: one beside its folder, named after it with .mod added, and one
    // inside it. Both must carry the same replace_path entries.
    const std::string modName = fs::path(mod).filename().string();
    const std::string outer = ReadFile((fs::path(mod).parent_path() / (modName + ".mod")).string());

    // 1. The base country histories and armies are replaced.
    for (const std::string& descriptor : {outer, ReadFile(mod + "/descriptor.mod")}) {
        EXPECT_NE(descriptor.find("replace_path=\"history/countries\""), std::string::npos);
        EXPECT_NE(descriptor.find("replace_path=\"history/units\""), std::string::npos);
    }

    // 2. The tags, in a file that sorts before the base game's dynamic tags.
    const std::vector<std::string> tagFiles = filesIn(mod + "/common/country_tags");
    // Fatal, because the name of the one file is used right below to read the tags.
    ASSERT_EQ(tagFiles.size(), 1u);
    EXPECT_LT(tagFiles[0], "zz_dynamic_countries.txt");
    std::map<std::string, std::string> countryFile; // tag -> common/countries file
    {
        std::istringstream in(ReadFile(mod + "/common/country_tags/" + tagFiles[0]));
        // Each line has to match as a whole, so a blank line, a comment or a carriage return fails
        // the test. The letter and the two digits are captured apart so that the letter can be
        // tested alone.
        const std::regex line("([A-Z])(\\d\\d) = \"countries/([A-Za-z]+\\.txt)\"");
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            EXPECT_NE(m[1], "D") << l;
            // emplace reports false for a tag that is already in the map, so a tag defined twice
            // fails here.
            EXPECT_TRUE(countryFile.emplace(m[1].str() + m[2].str(), m[3]).second) << l;
        }
    }
    ASSERT_FALSE(countryFile.empty());
    // Handed out before the longer checks. If an assertion above returns early, the caller's count
    // keeps its old value.
    countryCount = countryFile.size();

    // 8. Every land province in one state; each state filled and owned.
    const int land = static_cast<int>(ws.LandProvinces.size());
    // Province ids start at 1, so entry 0 stays unused, and a value of 0 means that no state has
    // claimed the province yet.
    std::vector<int> stateOfProvince(land + 1, 0);
    // Starts with one blank entry so that states[k] is the state from file k. The blank owner also
    // equals no tag, which the capital and division checks below rely on.
    std::vector<ExportedState> states(1);
    std::set<int> victoryProvinces;
    static const std::set<std::string> categories = {"wasteland", "enclave",    "tiny_island", "pastoral", "small_island",
                                                     "large_island", "rural",   "town",        "large_town", "city",
                                                     "large_city", "metropolis", "megalopolis"};
    // State files are numbered from 1 without gaps, and the loop ends at the first number that has
    // no file. A gap would hide the later states, but their provinces would then show up as having
    // no state.
    for (int k = 1;; ++k) {
        const std::string path = mod + "/history/states/" + std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
        if (!fs::exists(path))
            break;
        const std::string text = ReadFile(path);
        ExportedState s;
        std::smatch m;
        // Takes the run of digits and spaces after the opening brace. Fatal because the captured
        // text is read next.
        ASSERT_TRUE(std::regex_search(text, m, std::regex("provinces=\\{\\s*([\\d ]+)")));
        std::istringstream ids(m[1]);
        for (int id; ids >> id;) {
            // The id indexes stateOfProvince, so the range has to be checked first. Land provinces
            // take the lowest ids, so an id above their count is sea or lake and has no place in a
            // state.
            ASSERT_TRUE(id >= 1 && id <= land) << path;
            EXPECT_EQ(stateOfProvince[id], 0) << "province " << id << " in two states";
            stateOfProvince[id] = k;
            s.provinces.push_back(id);
        }
        EXPECT_GT(intValue(text, "manpower"), 0) << path;
        EXPECT_EQ(categories.count(wordValue(text, "state_category")), 1u) << path;
        s.owner = wordValue(text, "owner");
        EXPECT_EQ(countryFile.count(s.owner), 1u) << path;
        EXPECT_EQ(wordValue(text, "add_core_of"), s.owner) << path;
        // The first number is the province and the second its value, so { 12 5 } gives province
        // 12. Only the province is used: it has to lie in this same state, and it is kept for the
        // localisation check at the end.
        ASSERT_TRUE(std::regex_search(text, m, std::regex("victory_points=\\{ (\\d+) (\\d+) \\}"))) << path;
        const int vp = std::stoi(m[1]);
        EXPECT_NE(std::find(s.provinces.begin(), s.provinces.end(), vp), s.provinces.end()) << path;
        victoryProvinces.insert(vp);
        EXPECT_GT(intValue(text, "infrastructure"), 0) << path;
        states.push_back(s);
    }
    for (int id = 1; id <= land; ++id)
        EXPECT_NE(stateOfProvince[id], 0) << "land province " << id << " has no state";
    // No state under the game's 8 pixels.
    {
        // Maps a province's colour to its id, which is its place in the list plus one. The key is
        // a tuple because a map needs an ordering and cv::Vec3b has none.
        std::map<std::tuple<int, int, int>, int> idOf;
        for (int i = 0; i < land; ++i)
            idOf[{ws.LandProvinces[i].Colour[0], ws.LandProvinces[i].Colour[1], ws.LandProvinces[i].Colour[2]}] = i + 1;
        // Pixels per state number. Entry 0 gathers land provinces without a state, which the loop
        // above has already reported, so the size check starts at 1.
        std::vector<long long> pixels(states.size(), 0);
        for (int y = 0; y < ws.ProvinceMap.rows; ++y)
            for (int x = 0; x < ws.ProvinceMap.cols; ++x) {
                const cv::Vec3b c = ws.ProvinceMap.at<cv::Vec3b>(y, x);
                // Sea and lake colours are not in the map, so their pixels are passed over.
                const auto it = idOf.find({c[0], c[1], c[2]});
                if (it != idOf.end())
                    ++pixels[stateOfProvince[it->second]];
            }
        for (std::size_t k = 1; k < states.size(); ++k)
            EXPECT_GE(pixels[k], 8) << "state " << k;
    }

    // Counts states by owner. A tag that owns none is absent here, and looking it up below gives
    // 0.
    std::map<std::string, int> statesOwned;
    for (std::size_t k = 1; k < states.size(); ++k)
        ++statesOwned[states[k].owner];
    const std::string colours = ReadFile(mod + "/common/countries/colors.txt");
    // Reads the first file by name in the folder; at(0) throws if the folder is empty.
    const std::string names = ReadFile(mod + "/common/names/" + filesIn(mod + "/common/names").at(0));
    EXPECT_NE(names.substr(0, 3), kBom);
    for (const auto& [tag, file] : countryFile) {
        SCOPED_TRACE(tag);
        EXPECT_GT(statesOwned[tag], 0) << "owns no state";
        // 3, 4. Definition and colours.
        const std::string definition = ReadFile(mod + "/common/countries/" + file);
        const std::string culture = wordValue(definition, "graphical_culture");
        static const std::set<std::string> cultures = {"western_european", "eastern_european", "asian",
                                                       "southamerican", "middle_eastern", "african", "commonwealth"};
        // Must come before the cuts below: the size is unsigned, so taking 4 from a shorter text
        // would wrap round to a huge number.
        ASSERT_GT(culture.size(), 4u);
        // The last four characters are a suffix, so asian_gfx leaves asian. That stem has to be in
        // the list, and with _2d added it has to equal the 2D culture, here asian_2d.
        EXPECT_EQ(cultures.count(culture.substr(0, culture.size() - 4)), 1u) << culture;
        EXPECT_EQ(wordValue(definition, "graphical_culture_2d"), culture.substr(0, culture.size() - 4) + "_2d");
        EXPECT_TRUE(std::regex_search(definition, std::regex("color = rgb \\{ \\d+ \\d+ \\d+ \\}")));
        // The country's block in the shared colours file must hold color and then color_ui, in
        // that order and with only white space between them.
        EXPECT_TRUE(std::regex_search(colours, std::regex(tag + " = \\{\\s*color = rgb \\{ \\d+ \\d+ \\d+ \\}\\s*"
                                                                "color_ui = rgb \\{ \\d+ \\d+ \\d+ \\}")));
        // 5. History: a capital it owns, its army, politics that add up.
        const std::string history = ReadFile(mod + "/history/countries/" + tag + " - " + file);
        ASSERT_FALSE(history.empty());
        const int capital = intValue(history, "capital");
        // The capital is a state number and indexes states next. A missing capital reads as -1 and
        // stops here.
        ASSERT_TRUE(capital >= 1 && capital < static_cast<int>(states.size()));
        EXPECT_EQ(states[capital].owner, tag) << "capital " << capital;
        // This is the name, without .txt, of the units file that is read further down.
        EXPECT_EQ(wordValue(history, "oob"), tag + "_1936");
        // The leader has to be recruited before the politics are set. If the recruit line is
        // missing, find gives npos, the largest value, and the comparison fails.
        EXPECT_LT(history.find("recruit_character = " + tag + "_leader"), history.find("set_politics"));
        // The four parties' popularity must add up to exactly 100. Each has to be written out even
        // when it is 0, since a missing one would count as -1.
        EXPECT_EQ(intValue(history, "democratic") + intValue(history, "communism") + intValue(history, "fascism") +
                      intValue(history, "neutrality"),
                  100);
        EXPECT_TRUE(std::regex_search(history, std::regex("set_stability = \\d\\.\\d{1,2}\\n")));
        // 6. The leader and the name lists.
        const std::string characters = ReadFile(mod + "/common/characters/" + tag + ".txt");
        EXPECT_NE(characters.find(tag + "_leader = {"), std::string::npos);
        // The leader's sub-ideology belongs to the ruling party.
        static const std::map<std::string, std::set<std::string>> subTypes = {
            {"democratic", {"conservatism", "liberalism", "socialism"}},
            {"communism", {"marxism", "leninism", "stalinism", "anti_revisionism"}},
            {"fascism", {"nazism", "gen_nazism", "fascism_ideology", "falangism", "rexism"}},
            {"neutrality", {"despotism", "oligarchism", "moderatism", "centrism"}}};
        const std::string ruling = wordValue(history, "ruling_party");
        // Fatal because at() on the next line throws for a party that is not in the table.
        ASSERT_EQ(subTypes.count(ruling), 1u) << ruling;
        EXPECT_EQ(subTypes.at(ruling).count(wordValue(characters, "ideology")), 1u) << characters;
        EXPECT_EQ(wordValue(history, "elections_allowed"), ruling == "democratic" ? "yes" : "no");
        EXPECT_NE(names.find(tag + " = {\n\tmale = {"), std::string::npos);
        // 7. Divisions only in its own provinces.
        const std::string units = ReadFile(mod + "/history/units/" + tag + "_1936.txt");
        EXPECT_NE(units.find("division_template = {"), std::string::npos);
        // A named object because the iterator below keeps a pointer to it; the same holds for the
        // text it walks through.
        const std::regex location("location = (\\d+)");
        int divisions = 0;
        for (std::sregex_iterator it(units.begin(), units.end(), location), end; it != end; ++it, ++divisions) {
            const int id = std::stoi((*it)[1]);
            ASSERT_TRUE(id >= 1 && id <= land) << id;
            // Goes from the division's province to its state and then to the owner. A province
            // without a state leads to the blank entry 0 and fails.
            EXPECT_EQ(states[stateOfProvince[id]].owner, tag) << "division at " << id;
        }
        EXPECT_GT(divisions, 0);
        // 12. Flags in three sizes.
        const std::pair<const char*, cv::Size> flags[] = {
            {"/gfx/flags/", {82, 52}}, {"/gfx/flags/medium/", {41, 26}}, {"/gfx/flags/small/", {10, 7}}};
        for (const auto& [folder, size] : flags) {
            const std::string tga = ReadFile(mod + folder + tag + ".tga");
            // An 18-byte header and four bytes for each pixel, with nothing after them: 82 by 52
            // gives 18 + 4 * 4264 = 17074 bytes. Fatal because the header bytes are read next.
            ASSERT_EQ(tga.size(), 18u + 4u * size.area()) << folder;
            // Image type 2 is uncompressed true colour, and byte 16 gives the bits per pixel, so
            // 32 means colour with alpha.
            EXPECT_EQ(tga[2], 2);
            EXPECT_EQ(tga[16], 32);
            // Width and height are stored low byte first. The casts stop a byte of 128 or more
            // from turning negative where char is signed.
            EXPECT_EQ(static_cast<unsigned char>(tga[12]) | static_cast<unsigned char>(tga[13]) << 8, size.width);
            EXPECT_EQ(static_cast<unsigned char>(tga[14]) | static_cast<unsigned char>(tga[15]) << 8, size.height);
        }
    }

    // 9. Two bookmarks of our own, up to 7 majors, the rest under "---".
    std::vector<std::string> bookmarkKeys;
    int defaults = 0;
    for (const char* file : {"the_gathering_storm.txt", "blitzkrieg.txt"}) {
        const std::string text = ReadFile(mod + "/common/bookmarks/" + file);
        SCOPED_TRACE(file);
        EXPECT_EQ(text.find("minor"), std::string::npos);
        EXPECT_NE(text.find("\"---\" = {"), std::string::npos);
        // Adds 1 for a bookmark marked as default; after both files the sum has to be exactly 1,
        // so neither none nor both will pass.
        defaults += text.find("default = yes") != std::string::npos;
        EXPECT_EQ(countryFile.count(wordValue(text, "default_country")), 1u);
        // Matches a tag indented by two tabs whose first entry is its history text. The "---"
        // entry is quoted and so is not counted as a major.
        const std::regex major("\\n\\t\\t([A-Z]\\d\\d) = \\{\\n\\t\\t\\thistory = \"(\\w+)\"");
        int majors = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), major), end; it != end; ++it, ++majors) {
            EXPECT_EQ(countryFile.count((*it)[1]), 1u) << (*it)[1];
            bookmarkKeys.push_back((*it)[2]);
        }
        EXPECT_TRUE(majors >= 1 && majors <= 7) << majors;
        for (const char* key : {"name", "desc"})
            bookmarkKeys.push_back(wordValue(text, key));
        // Picks up every history key at any depth, so entries other than the majors are covered as
        // well.
        const std::regex history("history = \"(\\w+)\"");
        for (std::sregex_iterator it(text.begin(), text.end(), history), end; it != end; ++it)
            bookmarkKeys.push_back((*it)[1]);
    }
    EXPECT_EQ(defaults, 1);

    // 10, 11. A tutorial that names no place; difficulty over our tags.
    EXPECT_EQ(ReadFile(mod + "/tutorial/tutorial.txt"),
              "tutorial = { window = \"tutorial_screen_1\" use_mil_fac = { textbox = \"obj_1\" } }\n");
    const std::string difficulty = ReadFile(mod + "/common/difficulty_settings/00_difficulty.txt");
    const std::regex listed("countries = \\{([A-Z0-9 ]+)\\}");
    // A set, because a tag may stand in more than one difficulty list and should count once.
    std::set<std::string> inDifficulty;
    for (std::sregex_iterator it(difficulty.begin(), difficulty.end(), listed), end; it != end; ++it) {
        std::istringstream tags((*it)[1]);
        for (std::string t; tags >> t;)
            inDifficulty.insert(t);
    }
    EXPECT_EQ(inDifficulty.size(), countryFile.size());

    // 13. Localisation for every language, with a BOM.
    for (const std::string& language : gamemap::GameLanguages()) {
        SCOPED_TRACE(language);
        std::string all;
        // Recursive, so that files in the replace subfolder are checked and gathered too.
        for (const auto& e : fs::recursive_directory_iterator(mod + "/localisation/" + language)) {
            if (!e.is_regular_file())
                continue;
            const std::string text = ReadFile(e.path().string());
            // rfind from position 0 can match only at the very start, so this asks whether the
            // file begins with the mark and the language header, with nothing before them.
            EXPECT_EQ(text.rfind(std::string(kBom) + "l_" + language + ":\n", 0), 0u) << e.path();
            all += text;
        }
        // A key counts only at the start of a line, after one space and with :0 and a quote behind
        // it. Without the newline and the colon, A01 would also be found inside longer keys. The
        // header line ensures that a newline comes before the first key.
        auto has = [&](const std::string& key) { return all.find("\n " + key + ":0 \"") != std::string::npos; };
        for (const auto& [tag, file] : countryFile)
            for (const std::string& key : {tag, tag + "_DEF", tag + "_ADJ", tag + "_leader"})
                EXPECT_TRUE(has(key)) << key;
        for (const std::string& key : bookmarkKeys)
            EXPECT_TRUE(has(key)) << key;
        for (int vp : victoryProvinces)
            EXPECT_TRUE(has("VICTORY_POINTS_" + std::to_string(vp))) << vp;
        EXPECT_FALSE(filesIn(mod + "/localisation/" + language + "/replace").empty());
    }
}

// The base game's 1936 world, which the economy scales by the number of states.
constexpr double kBaseStates = 969;
// Resources and factory kinds share one table, as they share the totals below, under the names
// used in the state files. For 323 counted states the scale is 323 / 969, a third, so steel is
// expected near 829 and may lie between about 415 and 1659.
const std::map<std::string, double> kBaseTotals = {
    {"oil", 1235},      {"steel", 2488},    {"aluminium", 1196}, {"rubber", 1036},
    {"tungsten", 1241}, {"chromium", 1279}, {"coal", 1350},      {"industrial_complex", 792},
    {"arms_factory", 303}, {"dockyard", 146}};

// The world's resources and industry from the exported state files: totals
// near the base game's scaled, resources held by few states, the civilian to
// military ratio, and the largest countries' share of the factories.
void expectWorldEconomy(const std::string& mod)
{
    using test::ReadFile;
    std::map<std::string, double> totals;
    std::map<std::string, int> holders;
    std::map<std::string, int> factoriesOf; // owner -> factories
    // Rocks at sea (tiny islands), wastelands and enclaves hold no buildings and do not count.
    int states = 0, all = 0, airBases = 0, navalBases = 0;
    std::map<int, int> infrastructure;
    std::map<std::string, int> categories;
    for (int k = 1;; ++k) {
        const std::string path = mod + "/history/states/" + std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
        if (!fs::exists(path))
            break;
        ++all;
        const std::string text = ReadFile(path);
        const std::string category = wordValue(text, "state_category");
        states += category != "tiny_island" && category != "wasteland" && category != "enclave";
        // Keeps the part before the 1939 block, so later buildings are not added to those of the
        // start. Without such a block find gives npos and the whole text is kept.
        const std::string start = text.substr(0, text.find("1939.1.1"));
        std::smatch m;
        if (std::regex_search(text, m, std::regex("resources=\\{([^}]*)\\}"))) {
            const std::string list = m[1];
            const std::regex item("(\\w+)=(\\d+)");
            for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
                EXPECT_EQ(kBaseTotals.count((*it)[1]), 1u) << (*it)[1];
                EXPECT_GT(std::stoi((*it)[2]), 0) << path;
                totals[(*it)[1]] += std::stoi((*it)[2]);
                // Each list entry adds one holder, so this is the number of states with the
                // resource, not its amount.
                ++holders[(*it)[1]];
            }
        }
        int factories = 0;
        for (const char* b : {"industrial_complex", "arms_factory", "dockyard"}) {
            // A building that is not listed reads as -1 and has to count as 0.
            const int n = std::max(0, intValue(start, b));
            totals[b] += n;
            factories += n;
        }
        // A country without factories still gets an entry of 0, so the map's size is the number of
        // countries that own a state.
        factoriesOf[wordValue(text, "owner")] += factories;
        airBases += intValue(start, "air_base") > 0;
        navalBases += start.find("naval_base=") != std::string::npos;
        ++infrastructure[intValue(start, "infrastructure")];
        ++categories[category];
    }
    // The limits below scale with this count and the printout divides by it, so zero must stop
    // here.
    ASSERT_GT(states, 0);
    const double scale = states / kBaseStates;
    for (const auto& [key, base] : kBaseTotals) {
        SCOPED_TRACE(key);
        EXPECT_GE(totals[key], 0.5 * base * scale);
        EXPECT_LE(totals[key], 2 * base * scale);
        // Only resources have holders, so the factory kinds skip this limit. At most a fifth of
        // the states may hold one resource, or two states in a very small world: 323 states allow
        // 64.
        if (holders.count(key)) {
            EXPECT_LE(holders[key], std::max(2, states / 5)) << "too many states hold " << key;
        }
    }
    // Dockyards are left out of the ratio. The base game's 792 to 303 is about 2.6, inside the
    // range of 2 to 3.5.
    const double civilian = totals["industrial_complex"], military = totals["arms_factory"];
    EXPECT_GE(civilian, 2.0 * military);
    EXPECT_LE(civilian, 3.5 * military);
    std::vector<int> perCountry;
    double factories = 0;
    for (const auto& [tag, n] : factoriesOf) {
        perCountry.push_back(n);
        factories += n;
    }
    // Sorting through reverse iterators puts the largest first.
    std::sort(perCountry.rbegin(), perCountry.rend());
    double largest = 0;
    for (std::size_t i = 0; i < perCountry.size() && i < 7; ++i)
        largest += perCountry[i];
    // Rich and poor: the seven largest hold at least twice their share by number, and not all.
    EXPECT_GT(largest / factories, 2 * std::min(1.0, 7.0 / perCountry.size()));
    EXPECT_LE(largest / factories, 0.6);
    EXPECT_GE(airBases * 5, states) << "air bases in a fifth of the states or more";
    EXPECT_GT(infrastructure[2], infrastructure[4] + infrastructure[5]);
    // Prints the figures when the variable is set to anything at all, for tuning the economy; it
    // comes after the checks and changes none of them.
    if (std::getenv("VELLMARK_ECONOMY_PRINT")) {
        std::printf("states %d (%d with slots), countries %zu, scale %.3f\n", all, states, factoriesOf.size(), scale);
        for (const auto& [key, base] : kBaseTotals)
            std::printf("  %-18s %6.0f (base scaled %6.0f, x%.2f) in %d states (%.1f%%)\n", key.c_str(), totals[key],
                        base * scale, totals[key] / (base * scale), holders[key], 100.0 * holders[key] / states);
        std::printf("  largest 7 countries hold %.1f%% of the factories; air bases in %d states, naval bases in %d\n",
                    100 * largest / factories, airBases, navalBases);
        for (const auto& [level, n] : infrastructure)
            std::printf("  infrastructure %d: %.1f%%\n", level, 100.0 * n / all);
        for (const auto& [category, n] : categories)
            std::printf("  %s: %d\n", category.c_str(), n);
    }
}

// One world to export. The country bounds are inclusive, and load fills a fresh workspace and
// returns false if the world cannot be had.
struct ExportCase {
    const char* name;
    std::size_t minCountries, maxCountries;
    bool worldTotals; // a whole world: its economy like the base game's
    std::function<bool(Workspace&)> load;
};

TEST(CountryExport, TheExportedModHoldsEveryPartOfAPlayableStart)
{
    const ExportCase cases[] = {
        {"small generated world with boundary lines", 3, 40, false,
         [](Workspace& ws) {
             test::UseWorld(ws, test::MakeSmallWorld(640, 384));
             test::MercatorSizeMap(ws);
             // A white map with a black line from the top edge to the bottom one, which parts the
             // world into a left and a right region. The valid flag is set by hand because the map
             // is drawn here.
             ws.BoundaryMap = cv::Mat(ws.LandMap.size(), CV_8UC1, cv::Scalar(255));
             cv::line(ws.BoundaryMap, cv::Point(300, 0), cv::Point(340, 383), cv::Scalar(0));
             ws.BoundaryValid = true;
             return true;
         }},
        {"sample world", 20, 60, true, [](Workspace& ws) { return test::LoadBenchWorld(ws, test::BenchWorld::Sample); }},
        // 205 regions on its boundary map; islands too small join their neighbours.
        {"realistic world", 150, 260, true,
         [](Workspace& ws) { return test::LoadBenchWorld(ws, test::BenchWorld::Realistic); }},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new interface, workspace and folder for each world, so nothing carries over from the
        // one before.
        test::FakeUserInterface ui;
        Workspace ws(ui);
        ASSERT_TRUE(c.load(ws));
        // The steps run in the order a user would press them: provinces, then the states made from
        // them, then the height map and the colour map.
        GenerateProvinces_Pressed(ws);
        ButtonGenerateStates_Pressed(ws);
        HeightMapGenerate_Pressed(ws);
        ButtonGenerateColourMapTerrain_Pressed(ws);
        // A map of one flat colour, set and flagged as valid directly, fills the terrain map
        // without a generation step.
        ws.TerrainMap = cv::Mat(ws.LandMap.size(), CV_8UC3, cv::Scalar(27, 124, 86));
        ws.TerrainMapValid = true;
        test::ScratchDir dir;
        fs::create_directories(dir.file("mod"));
        ws.ModFolder = dir.file("mod");
        ws.form.setText("TextBoxExportName", "Playable");
        // Drops messages from the earlier steps, so that the text shown on failure comes from the
        // export.
        ui.messages.clear();
        ASSERT_TRUE(ExportToGame(ws)) << (ui.messages.empty() ? std::string() : ui.messages.back().text);
        // No checker error (the export says so) and none of these warnings.
        for (const check::Finding& f : check::CheckMod(dir.file("mod/Playable")))
            EXPECT_EQ(std::set<std::string>({"state-manpower", "state-category", "state-category-unknown", "state-owner",
                                             "owner-undefined", "country-flag", "country-localisation", "state-name",
                                             "localisation-bom", "victory-point", "country-politics", "country-names",
                                             "bookmark-form", "difficulty-base"})
                          .count(f.rule),
                      0u)
                << check::FindingLine(f);
        // An assertion inside the helper ends only the helper, not this test. The count then stays
        // 0 if no tags were read, and the lower bound fails as well.
        std::size_t countries = 0;
        expectPlayableMod(dir.file("mod/Playable"), ws, countries);
        if (c.worldTotals)
            expectWorldEconomy(dir.file("mod/Playable"));
        EXPECT_GE(countries, c.minCountries);
        EXPECT_LE(countries, c.maxCountries);
    }
}

TEST(CountryExport, AWorldWithoutUrbanTerrainGetsLightsOnItsCities)
{
    // The small world with its towns turned to plains: with countries the
    // night lights (the colour map's alpha) shine on the countries' cities;
    // without, the map stays dark as before.
    for (const bool countries : {true, false}) {
        SCOPED_TRACE(countries ? "with countries" : "without");
        test::FakeUserInterface ui;
        Workspace ws(ui);
        test::UseWorld(ws, test::MakeSmallWorld(640, 384));
        test::MercatorSizeMap(ws);
        // Done on the input before the first generation step, so all the steps below start from
        // the changed terrain.
        ws.TerrainInput.setTo(cv::Scalar(colour::Plains[0], colour::Plains[1], colour::Plains[2]),
                              ws.TerrainInput == cv::Scalar(colour::Urban[0], colour::Urban[1], colour::Urban[2]));
        GenerateProvinces_Pressed(ws);
        ButtonGenerateStates_Pressed(ws);
        HeightMapGenerate_Pressed(ws);
        ButtonGenerateColourMapTerrain_Pressed(ws);
        ws.TerrainMap = cv::Mat(ws.LandMap.size(), CV_8UC3, cv::Scalar(27, 124, 86));
        ws.TerrainMapValid = true;
        ws.form.setChecked("CheckBoxCountries", countries);
        test::ScratchDir dir;
        fs::create_directories(dir.file("mod"));
        ws.ModFolder = dir.file("mod");
        ws.form.setText("TextBoxExportName", "Dark");
        ASSERT_TRUE(ExportToGame(ws)) << (ui.messages.empty() ? std::string() : ui.messages.back().text);
        const std::string dds = test::ReadFile(dir.file("mod/Dark/map/terrain/colormap_rgb_cityemissivemask_a.dds"));
        // A 128-byte header and four bytes for each pixel at half the map's width and height: 320
        // by 192 gives 128 + 245760 = 245888 bytes.
        ASSERT_EQ(dds.size(), 128u + 4u * (640 / 2) * (384 / 2));
        int lit = 0;
        // Starts at the fourth byte of the first pixel, its alpha, and steps a pixel at a time.
        // Only full 255 counts as lit, and the cast is needed because a signed char would hold it
        // as -1.
        for (std::size_t i = 128 + 3; i < dds.size(); i += 4)
            lit += static_cast<unsigned char>(dds[i]) == 255;
        if (countries) {
            EXPECT_GT(lit, 0);
        } else {
            EXPECT_EQ(lit, 0);
        }
    }
}

} // namespace
} // namespace vm
