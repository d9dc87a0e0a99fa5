// The modder's edits on the generated states and countries: the edits file,
// each operation as the exported files show it, the refusals, and the runner.
#include "cli/Runner.h"
#include "colourmap/ColourMap.h"
#include "export/Export.h"
#include "inputs/Inputs.h"
#include "pipeline/Pipeline.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"
#include "rivers/Rivers.h"
#include "states/States.h"
#include "terrainmap/TerrainMap.h"
#include "core/Workspace.h"
#include "edits/EditsJson.h"
#include "gamemap/GameMap.h"
#include "gamemap/PoliticalMap.h"
#include "imaging/Palettes.h"
#include "support/ArtWorld.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;
using gamemap::GameMap;

// A 512 x 256 world (scale 4): a western landmass of six states A B / C D /
// E F (each a province of 24 x 24 pixels), a tiny island I south of it (one
// state that joins the west), and an eastern landmass of two states G H.
// With Country Size 60 the west (A..F and I) is A01 and the east A02.
// Province ids follow the letters (A = 1 .. I = 9); the sea is 10.
struct EditWorld {
    test::FakeUserInterface ui;
    Workspace ws{ui};

    EditWorld()
    {
        // Each character stands for a cell of 4 x 4 pixels, so 64 rows of 128 characters give the
        // map of 512 x 256. The filler letter is the sea around the blocks.
        std::vector<std::string> art(64, std::string(128, 'a'));
        // Writes a square of cells without a bounds check, so row and column plus size must stay
        // within 64 and 128. Neighbouring blocks must start exactly 6 cells apart to share a
        // border.
        auto block = [&](char c, int row, int col, int size) {
            for (int y = row; y < row + size; ++y)
                for (int x = col; x < col + size; ++x)
                    art[y][x] = c;
        };
        block('A', 4, 4, 6);
        block('B', 4, 10, 6);
        block('C', 10, 4, 6);
        block('D', 10, 10, 6);
        block('E', 16, 4, 6);
        block('F', 16, 10, 6);
        block('G', 8, 60, 6);
        block('H', 8, 66, 6);
        // One cell, or 4 x 4 pixels. The block E ends at row 21, so rows 22 to 24 form a strait 12
        // pixels wide that keeps the island a landmass of its own.
        block('I', 25, 6, 1);
        // The order of this list decides the province ids that the edits and expected texts below
        // use; changing it would shift them all.
        test::ArtWorld(ws, art, {"A", "B", "C", "D", "E", "F", "G", "H", "I"}, 4);
        ws.form.setValue("SliderCountrySize", 60);
    }
};

// The exported states as "AB:A01" per state in id order (the letters of its
// provinces, its owner), read back from history/states; the ids must run 1..S.
std::string exportedStates(const std::string& mod)
{
    // Walks the ids upwards from 1 and stops at the first file that does not exist, so k ends one
    // past the last state found.
    std::string out;
    int k = 1;
    for (;; ++k) {
        const std::string path = mod + "/history/states/" + std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
        if (!fs::exists(path))
            break;
        const std::string text = test::ReadFile(path);
        std::smatch m;
        // The word boundary keeps the pattern from matching a longer key that merely ends in "id".
        EXPECT_TRUE(std::regex_search(text, m, std::regex("\\bid=(\\d+)"))) << path;
        EXPECT_EQ(std::stoi(m[1]), k) << path;
        EXPECT_TRUE(std::regex_search(text, m, std::regex("provinces=\\{\\s*([\\d ]+)"))) << path;
        std::istringstream ids(m[1]);
        if (!out.empty())
            out += ' ';
        // Turns a province id into its letter: 1 gives A and 9 gives I. The letters come out in
        // the order in which the file lists the provinces.
        for (int id; ids >> id;)
            out += static_cast<char>('A' + id - 1);
        // An export without countries has no owner to find, and the state then appears as its
        // letters alone, such as "BC".
        if (std::regex_search(text, m, std::regex("owner=(\\w+)")))
            out += ":" + m[1].str();
    }
    // Counting the files catches ids after a gap. With files 1, 2 and 4 the loop stops at k = 3,
    // and 3 files do not match the expected 2.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(mod + "/history/states"))
        files += e.is_regular_file();
    EXPECT_EQ(files, static_cast<std::size_t>(k - 1)) << "state files outside 1.." << k - 1;
    return out;
}

std::string exportWorld(Workspace& ws, const std::string& mod, bool countries = true)
{
    // The folder is made first, and an empty result from the writer counts as success. The states
    // are then read back from disk, so the tests judge the files and not the model in memory.
    fs::create_directories(mod);
    EXPECT_TRUE(WriteGameMapFiles(ws, mod, countries).empty());
    return exportedStates(mod);
}

// A parse failure is reported with its error but does not stop the test, because a fatal assertion
// cannot be used in a function that returns a value.
std::vector<WorldEdit> parse(const std::string& json)
{
    std::vector<WorldEdit> edits;
    std::string error;
    EXPECT_TRUE(ParseEdits(json, edits, error)) << error;
    return edits;
}

TEST(WorldEdits, EachOperationShowsInTheExportedFiles)
{
    // Must outlive the table below, which keeps pointers into this string for the edits that leave
    // states and owners unchanged.
    const std::string unedited = "A:A01 B:A01 C:A01 D:A01 E:A01 F:A01 G:A02 H:A02 I:A01";
    const struct {
        const char* what;
        const char* edits;
        const char* states;
        const char* file = nullptr; // a file of the mod, and what it must hold
        const char* holds = nullptr;
    } cases[] = {
        {"none", "[]", unedited.c_str()},
        {"move: the emptied state goes, later ids move down",
         R"([{"op": "move_provinces", "provinces": [2], "state": 1}])",
         "AB:A01 C:A01 D:A01 E:A01 F:A01 G:A02 H:A02 I:A01"},
        {"move a province of another country: it changes hands",
         R"([{"op": "move_provinces", "provinces": [7], "state": 8}])",
         "A:A01 B:A01 C:A01 D:A01 E:A01 F:A01 GH:A02 I:A01"},
        {"new state: last", R"([{"op": "new_state", "provinces": [4, 3]}])",
         "A:A01 B:A01 E:A01 F:A01 G:A02 H:A02 I:A01 CD:A01"},
        {"merge into the first listed", R"([{"op": "merge_states", "states": [3, 1, 5]}])",
         "B:A01 ACE:A01 D:A01 F:A01 G:A02 H:A02 I:A01"},
        {"split into connected parts, ids as after the edit before",
         R"([{"op": "merge_states", "states": [1, 4]}, {"op": "split_state", "state": 1}])",
         "A:A01 B:A01 C:A01 E:A01 F:A01 G:A02 H:A02 I:A01 D:A01"},
        {"set owner", R"([{"op": "set_owner", "states": [7], "country": "A01"}])",
         "A:A01 B:A01 C:A01 D:A01 E:A01 F:A01 G:A01 H:A02 I:A01"},
        {"new country: the next tag", R"([{"op": "new_country", "states": [2, 4], "name": "Ostmark"}])",
         "A:A01 B:A03 C:A01 D:A03 E:A01 F:A01 G:A02 H:A02 I:A01", "common/country_tags/01_vellmark_countries.txt",
         "A03 = \"countries/Ostmark.txt\""},
        {"set capital", R"([{"op": "set_capital", "country": "A01", "state": 9}])", unedited.c_str(),
         "history/countries/A01 - ", "capital = 9\n"},
        {"rename state", R"([{"op": "rename_state", "state": 2, "name": "Nordhafen"}])", unedited.c_str(),
         "localisation/english/replace/vellmark_map_l_english.yml", " STATE_2:0 \"Nordhafen\"\n"},
        {"rename country", R"([{"op": "rename_country", "country": "A02", "name": "Kestria"}])", unedited.c_str(),
         "common/country_tags/01_vellmark_countries.txt", "A02 = \"countries/Kestria.txt\""},
        {"set colour", R"([{"op": "set_colour", "country": "A01", "colour": [10, 20, 30]}])", unedited.c_str(),
         "common/countries/colors.txt", "A01 = {\n\tcolor = rgb { 10 20 30 }"},
    };
    // Each case starts from a new world, so no edit carries over. In the split case the merge
    // gives AD and removes state 4; splitting state 1 then leaves A in place and adds D at the
    // end, as the ninth state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditWorld w;
        w.ws.Edits = parse(c.edits);
        test::ScratchDir dir;
        EXPECT_EQ(exportWorld(w.ws, dir.file("mod")), c.states);
        // Builds the map a second time from the same workspace, to check what the files do not
        // show: that no edit was refused and that the countries still fit together.
        const GameMap gm = gamemap::BuildGameMap(w.ws, true);
        EXPECT_TRUE(gm.editNotes.empty());
        for (std::size_t k = 0; k < gm.countries.size(); ++k) {
            const gamemap::Country& country = gm.countries[k];
            // A country's tag must follow from its index, so a country added by an edit takes the
            // next free position and tag.
            EXPECT_EQ(country.tag, gamemap::CountryTag(static_cast<int>(k)));
            // The capital is used as an index on the next line, so a negative value has to end the
            // test here.
            ASSERT_GE(country.capital, 0) << country.tag;
            // The capital must lie in a state the country itself owns, also after edits that
            // renumber states or hand them over.
            EXPECT_EQ(gm.fill[country.capital].country, static_cast<int>(k)) << country.tag << "'s capital";
        }
        if (c.file) {
            // The file named, or the one whose name starts so.
            std::string path = dir.file("mod/") + c.file;
            // Only the start of some names is fixed, as in "A01 - ", since the rest is the
            // country's name. rfind with position 0 tests for that prefix, and once a file
            // matches, path holds its full name.
            for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
                if (e.path().generic_string().rfind(path, 0) == 0)
                    path = e.path().generic_string();
            EXPECT_NE(test::ReadFile(path).find(c.holds), std::string::npos) << path << ":\n" << test::ReadFile(path);
        }
    }
}

TEST(WorldEdits, StateEditsWithoutCountriesWriteTheEditedStates)
{
    EditWorld w;
    // The merge gives AD B C E F G H I, and the owner edit is refused. The split then puts D last,
    // and moving province 3 into state 2 empties C's state, which leaves A BC E F G H I D.
    w.ws.Edits = parse(R"([{"op": "merge_states", "states": [1, 4]}, {"op": "set_owner", "states": [1], "country": "A01"},
                           {"op": "split_state", "state": 1}, {"op": "move_provinces", "provinces": [3], "state": 2}])");
    test::ScratchDir dir;
    EXPECT_EQ(exportWorld(w.ws, dir.file("mod"), false), "A BC E F G H I D");
    const GameMap gm = gamemap::BuildGameMap(w.ws, false);
    ASSERT_EQ(gm.editNotes.size(), 1u);
    // The number in the note is the edit's place in the list, counted from 1, and the edits after
    // the refused one are still applied.
    EXPECT_EQ(gm.editNotes[0], "edit 2 (set_owner): the world has no countries (tick Countries)");
}

TEST(WorldEdits, RefusedEditsSayWhyAndChangeNothing)
{
    // An empty text means that the edit must be accepted. These cases sit beside similar refused
    // ones: moving province 8 empties state 8 but leaves A02 its land through state 7, whereas
    // giving away states 7 and 8 would not.
    const struct {
        const char* edit;
        const char* says;
    } cases[] = {
        {R"({"op": "move_provinces", "provinces": [7], "state": 1})",
         "province 7 lies on other land than state 1 (a state may not reach across the water)"},
        {R"({"op": "new_state", "provinces": [1, 9]})",
         "the provinces lie on more than one landmass (a state may not reach across the water)"},
        {R"({"op": "merge_states", "states": [1, 7]})",
         "state 7 lies on other land than state 1 (a state may not reach across the water)"},
        {R"({"op": "merge_states", "states": [5, 9]})",
         "state 9 lies on other land than state 5 (a state may not reach across the water)"},
        {R"({"op": "new_state", "provinces": [10]})", "province 10 is sea: a state holds only land"},
        {R"({"op": "move_provinces", "provinces": [42], "state": 1})", "there is no province 42"},
        {R"({"op": "split_state", "state": 10})", "there is no state 10 (the world has states 1 to 9)"},
        {R"({"op": "split_state", "state": 1})", "state 1 is in one piece: there is nothing to split"},
        {R"({"op": "set_owner", "states": [7, 8], "country": "A01"})", "country A02 would be left without land"},
        {R"({"op": "merge_states", "states": [1, 2, 3, 4, 5, 6]})", ""}, // fine: the control cases
        {R"({"op": "move_provinces", "provinces": [8], "state": 7})", ""},
        {R"({"op": "new_country", "states": [7, 8], "name": "Kestria"})", "country A02 would be left without land"},
        {R"({"op": "set_owner", "states": [1], "country": "B07"})", "there is no country B07"},
        {R"({"op": "set_capital", "country": "A01", "state": 7})", "state 7 belongs to A02, not A01"},
        {R"({"op": "set_colour", "country": "A01", "colour": [0, 0, 0]})", ""},
    };
    EditWorld w;
    // Built once without edits; each case works on its own copy, so an accepted edit cannot affect
    // the cases after it.
    const GameMap generated = gamemap::BuildGameMap(w.ws, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        GameMap gm = generated;
        const std::vector<WorldEdit> edits = parse(std::string("[") + c.edit + "]");
        ASSERT_EQ(edits.size(), 1u);
        const gamemap::EditResult r = gamemap::ApplyEdit(gm, edits[0]);
        // The first character of an empty C string is its terminator, so this expects the edit to
        // be applied exactly when no message is listed.
        EXPECT_EQ(r.applied, *c.says == 0);
        EXPECT_EQ(r.message, c.says);
        if (r.applied)
            continue;
        // A refused edit must be turned down before it changes anything. The provinces of the
        // states, their owners and the number of countries are compared with the untouched map.
        EXPECT_EQ(gm.model.states, generated.model.states);
        ASSERT_EQ(gm.fill.size(), generated.fill.size());
        for (std::size_t s = 0; s < gm.fill.size(); ++s)
            EXPECT_EQ(gm.fill[s].country, generated.fill[s].country);
        EXPECT_EQ(gm.countries.size(), generated.countries.size());
    }

    // A colour another country has is refused too.
    GameMap gm = generated;
    WorldEdit same;
    same.op = WorldEdit::Op::SetColour;
    same.country = "A01";
    const cv::Vec3b other = generated.countries[1].colour;
    // OpenCV pixels here hold blue, green, red, while an edit lists red, green, blue, so the
    // channels are swapped to name the same colour.
    same.colour = {other[2], other[1], other[0]};
    EXPECT_EQ(gamemap::ApplyEdit(gm, same).message, "country A02 has that colour");
}

TEST(WorldEdits, EditsThatNoLongerFitAreSkippedTheRestApplied)
{
    EditWorld w;
    // The middle edit names a state that does not exist. The first and third must still take
    // effect, and state 1 must keep its new name when it takes in province 2.
    w.ws.Edits = parse(R"([{"op": "rename_state", "state": 1, "name": "Nordhafen"},
                           {"op": "merge_states", "states": [3, 42]},
                           {"op": "move_provinces", "provinces": [2], "state": 1}])");
    const GameMap gm = gamemap::BuildGameMap(w.ws, true);
    ASSERT_EQ(gm.editNotes.size(), 1u);
    EXPECT_EQ(gm.editNotes[0], "edit 2 (merge_states): there is no state 42 (the world has states 1 to 9)");
    // State ids start at 1 but the vectors at 0, so state 1 is found at index 0.
    EXPECT_EQ(gm.stateNames[0], "Nordhafen");
    EXPECT_EQ(gm.model.states[0], (std::vector<int>{1, 2}));
    // Asking for the first problem must give the same text as the note from a build, including the
    // edit's number.
    EXPECT_EQ(gamemap::FirstEditProblem(w.ws, true, w.ws.Edits), gm.editNotes[0]);
}

TEST(WorldEdits, EditsFileFaultsNameTheEditAndKeepNothing)
{
    // Lines and columns count from 1. In the first case column 42 of the second line is the
    // closing brace after the stray comma; in "[] []" column 4 is the second opening bracket.
    // Faults in the JSON itself give only the edit's number, the others its operation too.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {R"([{"op": "split_state", "state": 1},
 {"op": "merge_states", "states": [1, 2],}])",
         "edit 2: malformed JSON at line 2, column 42: expected a field name in quotes"},
        {R"([{"op": "teleport", "state": 1}])", "edit 1 (teleport): unknown operation \"teleport\""},
        {R"({"edits": [{"op": "split_state", "state": 1}, {"op": "split_state", "states": [1]}]})",
         "edit 2 (split_state): unknown field \"states\" for split_state"},
        {R"([{"op": "rename_state", "name": "X"}])", "edit 1 (rename_state): rename_state needs \"state\""},
        {R"([{"op": "split_state", "state": 0}])",
         "edit 1 (split_state): \"state\" must be a state id, a whole number from 1"},
        {R"([{"op": "split_state", "state": 1.5}])",
         "edit 1 (split_state): \"state\" must be a state id, a whole number from 1"},
        {R"([{"op": "merge_states", "states": [3]}])",
         "edit 1 (merge_states): \"states\" must list at least two states to merge"},
        {R"([{"op": "new_state", "provinces": [3, 3]}])", "edit 1 (new_state): province 3 is listed twice"},
        {R"([{"op": "set_owner", "states": [1], "country": "a01"}])",
         "edit 1 (set_owner): \"country\" must be a tag: a capital letter and two digits, as \"A01\""},
        {R"([{"op": "set_colour", "country": "A01", "colour": [1, 2, 256]}])",
         "edit 1 (set_colour): \"colour\" must be [red, green, blue], each 0 to 255"},
        {R"([{"op": "rename_country", "country": "A01", "name": "New/Land"}])",
         "edit 1 (rename_country): the name \"New/Land\" may hold only letters A-Z, digits, blanks, hyphens and "
         "apostrophes (it names the country's files)"},
        {R"([{"op": "rename_state", "state": 1, "name": "Say \"hi\""}])",
         "edit 1 (rename_state): the name \"Say \"hi\"\" may not hold quotes, backslashes or control characters"},
        {R"([{"op": "split_state", "state": 1, "state": 2}])",
         "edit 1: malformed JSON at line 1, column 43: the field \"state\" is given twice"},
        {R"({"op": "split_state", "state": 1})", "the document's only field is \"edits\", not \"op\""},
        {"[] []", "malformed JSON at line 1, column 4: text after the end of the document"},
        {"", "malformed JSON at line 1, column 1: the document ends where a value belongs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with one element, so the size check below would notice a list that was cleared or
        // added to before the fault was found.
        std::vector<WorldEdit> edits(1);
        std::string error;
        EXPECT_FALSE(ParseEdits(c.text, edits, error));
        EXPECT_EQ(error, c.says);
        EXPECT_EQ(edits.size(), 1u) << "the list is left as it was";
    }
}

TEST(WorldEdits, JsonReadsBackWhatItWrites)
{
    const std::string text = R"({"edits": [
        {"op": "move_provinces", "provinces": [3, 1], "state": 2}, {"op": "new_state", "provinces": [5]},
        {"op": "merge_states", "states": [4, 2]}, {"op": "split_state", "state": 7},
        {"state": 1, "op": "rename_state", "name": "K\u00f6nigsmark \ud83c\udff0"},
        {"op": "set_owner", "states": [1], "country": "B12"}, {"op": "new_country", "states": [2], "name": "Ost Mark"},
        {"op": "set_capital", "country": "A01", "state": 3}, {"op": "rename_country", "country": "A02", "name": "O'Dell"},
        {"op": "set_colour", "country": "A03", "colour": [0, 128, 255]}]})";
    const std::vector<WorldEdit> edits = parse(text);
    ASSERT_EQ(edits.size(), 10u);
    EXPECT_EQ(edits[0].provinces, (std::vector<int>{3, 1}));
    EXPECT_EQ(edits[4].name, "K\xC3\xB6nigsmark \xF0\x9F\x8F\xB0");
    EXPECT_EQ(edits[9].colour, (std::array<int, 3>{{0, 128, 255}}));
    // Writing the edits and reading them again must give equal edits; the text itself need not
    // match the original, which has other spacing and escapes.
    EXPECT_EQ(parse(EditsToJson(edits)), edits);
    EXPECT_EQ(EditsToJson({}), "[]\n");
    // Each edit takes one line and shows only the fields of its own operation, so the split has no
    // country or colour.
    EXPECT_EQ(EditsToJson({edits[3], edits[9]}), "[\n  {\"op\": \"split_state\", \"state\": 7},\n"
                                                  "  {\"op\": \"set_colour\", \"country\": \"A03\", \"colour\": [0, 128, 255]}\n]\n");
}

TEST(WorldEdits, PoliticalMapShowsTheEditedOwners)
{
    EditWorld w;
    w.ws.Edits = parse(R"([{"op": "set_owner", "states": [7], "country": "A01"},
                           {"op": "set_colour", "country": "A01", "colour": [200, 10, 10]}])");
    const GameMap gm = gamemap::BuildGameMap(w.ws, true);
    const cv::Mat ids = gamemap::ProvinceIds(w.ws);
    // Cells are turned into pixels by the factor 4: row 8 and column 60 begin at (240, 32), and
    // adding 12 gives the middle of G. If this id were wrong, the colour checks below would look
    // at the wrong places.
    ASSERT_EQ(ids.at<int>(8 * 4 + 12, 60 * 4 + 12), 7);
    // Red 200, green 10, blue 10 in the edit appears as (10, 10, 200) in the picture, because
    // OpenCV stores blue first.
    const cv::Mat picture = gamemap::PoliticalMap(gm, ids);
    ASSERT_EQ(picture.size(), w.ws.ProvinceMap.size());
    // G (now A01's) and A in A01's colour inside; H (A02) not; the sea blue; a dark border between G and H.
    EXPECT_EQ(picture.at<cv::Vec3b>(8 * 4 + 4, 60 * 4 + 4), cv::Vec3b(10, 10, 200));
    EXPECT_EQ(picture.at<cv::Vec3b>(4 * 4 + 20, 4 * 4 + 4), cv::Vec3b(10, 10, 200));
    EXPECT_NE(picture.at<cv::Vec3b>(8 * 4 + 4, 66 * 4 + 12), cv::Vec3b(10, 10, 200));
    EXPECT_EQ(picture.at<cv::Vec3b>(0, 0), cv::Vec3b(150, 104, 64));
    // x = 263 is the last column of G, directly beside H, where the owners A01 and A02 meet.
    EXPECT_EQ(picture.at<cv::Vec3b>(8 * 4 + 4, 66 * 4 - 1), cv::Vec3b(40, 40, 40));
    // Between two states of one country: the country's colour a quarter darker.
    EXPECT_EQ(picture.at<cv::Vec3b>(4 * 4 + 2, 10 * 4 - 1), cv::Vec3b(7, 7, 150));
    // A width of 128 is a quarter of 512, so the height shrinks from 256 to 64 and the proportions
    // stay.
    const cv::Mat small = gamemap::PoliticalMap(gm, ids, 128);
    EXPECT_EQ(small.size(), cv::Size(128, 64));
}

// The runner's --edits gives the export the same edits put into the
// workspace give; a bad file or an edit that does not fit stops the run
// before anything is exported.
TEST(WorldEdits, RunnerEditsFile)
{
    test::ScratchDir dir;
    cv::Mat land(128, 256, CV_8UC3, cv::Scalar(colour::Sea));
    // A single ellipse makes one landmass, so merging states 3 and 4 cannot be refused for
    // reaching across water.
    cv::ellipse(land, cv::Point(120, 64), cv::Size(90, 44), 0, 0, 360, cv::Scalar(colour::Land), cv::FILLED);
    const std::string landPath = dir.write("land.png", land);
    // The runs share their basic arguments and differ only in what is passed in. The error text is
    // handed back for the checks, while standard output is collected and dropped.
    auto run = [&](const std::vector<std::string>& extra, std::string& said) {
        std::vector<std::string> args = {"--land", landPath, "--set", "SliderCountrySize=2", "--export", "Edited"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out, err;
        const int status = cli::RunCommandLine(args, out, err);
        said = err.str();
        return status;
    };
    const std::string edits = R"([{"op": "new_country", "states": [1], "name": "Ostmark"},
                                  {"op": "rename_state", "state": 2, "name": "Nordhafen"},
                                  {"op": "merge_states", "states": [3, 4]}])";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // runner opens the file.
    std::ofstream(dir.file("edits.json")) << edits;
    std::string said;
    ASSERT_EQ(run({"--mod-dir", dir.file("a"), "--edits", dir.file("edits.json")}, said), 0) << said;
    // The same run without edits, kept for the comparison at the end that shows the edits made a
    // difference.
    ASSERT_EQ(run({"--mod-dir", dir.file("b")}, said), 0) << said;
    EXPECT_NE(test::ReadFile(dir.file("a/Edited/common/country_tags/01_vellmark_countries.txt")).find("Ostmark"),
              std::string::npos);

    // The same steps in a workspace, with the edits put in directly: every file alike.
    {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        ws.form.setValue("SliderCountrySize", 2);
        // Repeats by hand the steps of the runner's run. The files are compared byte for byte
        // below, so the steps, their order and the slider value must match what the runner does
        // with its arguments.
        pipeline::Pipeline p(ws);
        ASSERT_TRUE(p.drop(0, {{"land.png", landPath}}));
        p.run("TerrainPlains_Pressed", [&] { TerrainPlains_Pressed(ws); });
        p.run("ProvSizeMerc_Pressed", [&] { ProvSizeMerc_Pressed(ws); });
        p.run("GenerateProvinces_Pressed", [&] { GenerateProvinces_Pressed(ws); });
        p.run("ButtonGenerateStates_Pressed", [&] { ButtonGenerateStates_Pressed(ws); });
        p.run("HeightMapGenerate_Pressed", [&] { HeightMapGenerate_Pressed(ws); });
        p.run("ButtonGenerateColourMapTerrain_Pressed", [&] { ButtonGenerateColourMapTerrain_Pressed(ws); });
        p.run("ButtonGenerateRiverMap_Pressed", [&] { ButtonGenerateRiverMap_Pressed(ws); });
        p.run("ButtonGenerateTerrain_Pressed", [&] { ButtonGenerateTerrain_Pressed(ws); });
        // The edits go in after the map steps and before the export, which is where they take
        // effect.
        ws.Edits = parse(edits);
        ws.form.setText("TextBoxExportName", "Edited");
        ws.ModFolder = dir.file("d");
        fs::create_directories(ws.ModFolder);
        // The step is passed as a callback, so the export's result is brought out through this
        // captured variable.
        bool exported = false;
        p.run("ExportToGame_Pressed", [&] { exported = ExportToGame(ws); });
        ASSERT_TRUE(exported);
    }
    std::size_t compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.file("a/Edited"))) {
        if (!e.is_regular_file())
            continue;
        // The path below the export folder is the same on both sides, so it leads from a file of
        // the runner to its counterpart in the workspace's export.
        const fs::path relative = fs::relative(e.path(), dir.file("a/Edited"));
        EXPECT_EQ(test::ReadFile(e.path().string()), test::ReadFile((fs::path(dir.file("d/Edited")) / relative).string()))
            << relative;
        ++compared;
    }
    // Without a minimum, an empty folder would let the loop pass with nothing compared.
    EXPECT_GT(compared, 50u);
    // Only the edits differ between these two runs, so a difference here shows that they reach the
    // map files as well as the country files.
    EXPECT_NE(test::ReadFile(dir.file("a/Edited/map/buildings.txt")), test::ReadFile(dir.file("b/Edited/map/buildings.txt")));

    // Two kinds of failure: the first file has an unknown operation and fails while it is read,
    // the second reads well but names a state this world does not have.
    std::ofstream(dir.file("bad.json")) << R"([{"op": "split_state", "state": 1}, {"op": "fly"}])";
    std::ofstream(dir.file("missing.json")) << R"([{"op": "rename_state", "state": 1, "name": "X"},
                                                   {"op": "split_state", "state": 999}])";
    EXPECT_EQ(run({"--mod-dir", dir.file("c"), "--edits", dir.file("bad.json")}, said), 1);
    EXPECT_NE(said.find("bad.json: edit 2 (fly): unknown operation \"fly\""), std::string::npos) << said;
    EXPECT_EQ(run({"--mod-dir", dir.file("c"), "--edits", dir.file("missing.json")}, said), 1);
    // The runner is stricter than building the map, which skips an edit that does not fit and goes
    // on. Here the same kind of edit ends the run with status 1.
    EXPECT_NE(said.find("missing.json: edit 2 (split_state): there is no state 999"), std::string::npos) << said;
    EXPECT_NE(said.find("nothing was exported"), std::string::npos) << said;
    // Both failed runs were given this folder, so its absence shows that neither of them began to
    // export.
    EXPECT_FALSE(fs::exists(dir.file("c/Edited")));
    // No file of this name was written, which covers an edits file that cannot be opened.
    EXPECT_EQ(run({"--mod-dir", dir.file("c"), "--edits", dir.file("none.json")}, said), 1);
    EXPECT_NE(said.find("cannot read the edits file"), std::string::npos) << said;
}

} // namespace
} // namespace vm
