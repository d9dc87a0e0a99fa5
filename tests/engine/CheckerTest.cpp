// The mod checker: a clean mod, one broken copy per rule, broken files, the
// error map, the Check Mod button and the runner's --check.
#include "checker/CheckModButton.h"
#include "checker/Checker.h"
#include "checker/ModReaders.h"
#include "checker/Rules.h"
#include "cli/Runner.h"
#include "core/Workspace.h"
#include "export/Export.h"
#include "support/CheckerMods.h"
#include "support/FakeUserInterface.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <climits>
#include <cstring>

#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace vm;
using namespace vm::check;
using namespace vm::test;
namespace fs = std::filesystem;

// The UTF-8 byte order mark as three bytes. Tests put it in front of files with prepend and take
// it out again with replaceIn, so they rely on ReadFile handing back the mark as part of the text.
const std::string kBom = "\xEF\xBB\xBF";

// Text for a failing assertion: one indented FindingLine per finding, in the order the checker
// gave them. It is streamed into the EXPECT and ASSERT messages so that a failure shows what was
// actually reported; no findings give an empty text.
std::string describe(const std::vector<Finding>& findings)
{
    std::string s;
    for (const Finding& f : findings)
        s += "  " + FindingLine(f) + "\n";
    return s;
}

// ---- file edits on a written mod ----

void replaceIn(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = ReadFile(path);
    // Just the first occurrence is replaced, so an edit whose text may come up more than once
    // needs enough context to hit the right place. The definition-type row, for example, puts a
    // line end in front of "1;r;g;b;" so that an id merely ending in 1 cannot match.
    const std::size_t at = text.find(from);
    // A fault that cannot be planted must fail loudly, or a row would test an undamaged mod. The
    // assertion leaves just this helper, with the file unwritten; the calling test goes on. ASSERT
    // macros also need a function returning void, which is why the edit helpers give nothing back.
    ASSERT_NE(at, std::string::npos) << path << " lacks " << from;
    text.replace(at, from.size(), to);
    WriteBytes(path, text);
}

// Adds no line end of its own. The fixture's buildings.txt ends without one, so rows appended
// there begin with a line end, while rows for files such as railways.txt and definition.csv end
// with one.
void append(const std::string& path, const std::string& text)
{
    WriteBytes(path, ReadFile(path) + text);
}

void prepend(const std::string& path, const std::string& text)
{
    WriteBytes(path, text + ReadFile(path));
}

// Drops the lines starting with start.
void removeLinesStarting(const std::string& path, const std::string& start, bool firstOnly = false)
{
    std::string out;
    // Remembers that a match has been dropped. With firstOnly the condition below then keeps later
    // matches, which lets a row remove one naval_headquarters or floating_harbor line and leave
    // the others of that state in place.
    bool removed = false;
    for (const std::string& line : SplitLines(ReadFile(path)))
        if (line.rfind(start, 0) != 0 || (firstOnly && removed))
            out += (out.empty() ? "" : "\n") + line;
        else
            removed = true;
    WriteBytes(path, out); // buildings.txt: no final line end
}

// Drops the lines holding part; the file keeps its final line end or lack of one.
void removeLines(const std::string& path, const std::string& part)
{
    // The original text is kept beside the split lines because SplitLines does not show whether
    // the last line was ended. That has to be restored further down: a changed file end is a
    // finding of its own in buildings.txt.
    const std::string text = ReadFile(path);
    std::vector<std::string> kept;
    for (const std::string& line : SplitLines(text))
        if (line.find(part) == std::string::npos)
            kept.push_back(line);
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i)
        out += (i ? "\n" : "") + kept[i];
    if (!text.empty() && text.back() == '\n')
        out += "\n";
    WriteBytes(path, out);
}

// A grey map written as a 24-bit bitmap where an 8-bit one belongs.
void writeAsColour(const std::string& path, const cv::Mat& grey)
{
    // Copies the one grey value into three equal channels, so the picture stays the same and just
    // the pixel format is wrong. A rule that reads heights or river indices therefore has no new
    // fault to report.
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    WriteBytes(path, BmpBytes(colour));
}

void removeFile(const std::string& path)
{
    // fs::remove returns false without an error when nothing is there. Asserting on it catches a
    // path that no longer matches what WriteMod writes, which would otherwise leave the mod whole.
    ASSERT_TRUE(fs::remove(path)) << path;
}

// Path of a state file as WriteMod names it, with the state id in it twice: for k = 23 it ends in
// history/states/23-State_23.txt. States count from 1, while spec.states counts from 0, so state
// 24 is spec.states[23].
std::string state(const std::string& mod, int k)
{
    return mod + "/history/states/" + std::to_string(k) + "-State_" + std::to_string(k) + ".txt";
}

// Path of a strategic region file; region k stands at spec.regions[k - 1], so region 1, the sea,
// is spec.regions[0].
std::string region(const std::string& mod, int k)
{
    return mod + "/map/strategicregions/" + std::to_string(k) + "-Region.txt";
}

// The launcher's descriptor lies beside the mod folder, not in it, so its path is the folder's
// path with ".mod" added. The other descriptor is descriptor.mod inside the folder.
std::string outer(const std::string& mod)
{
    return mod + ".mod";
}

// "id;r;g;b;" of a province of the fixture mod.
std::string defStart(const ModSpec& spec, int id)
{
    // OpenCV keeps colours as blue, green, red, while definition.csv wants red first, hence the
    // indices 2, 1, 0. The vector has no entry for province 0, so id 1 is defs[0]; an id below 1
    // or above defs.size() would read outside it.
    const cv::Vec3b c = spec.defs[id - 1].colour;
    return std::to_string(id) + ";" + std::to_string(c[2]) + ";" + std::to_string(c[1]) + ";" + std::to_string(c[0]) +
           ";";
}

// Recolours a rectangle of the province bitmap and nothing else. The definitions, states and
// regions keep their lists, so a fault planted this way is purely one of shape. It has to happen
// before WriteMod.
void paint(ModSpec& spec, cv::Rect area, int id)
{
    spec.provinces(area).setTo(cv::Scalar(spec.defs[id - 1].colour));
}

// A complete default.map that names the standard files. The clean case writes it as it stands, and
// the default-map-file row swaps one name in a copy of it, so a change here affects both.
const std::string kDefaultMap = "definitions = \"definition.csv\"\nprovinces = \"provinces.bmp\"\n"
                                "positions = \"positions.txt\"\nterrain = \"terrain.bmp\"\nrivers = \"rivers.bmp\"\n"
                                "heightmap = \"heightmap.bmp\"\ntree_definition = \"trees.bmp\"\n"
                                "continent = \"continent.txt\"\nadjacency_rules = \"adjacency_rules.txt\"\n"
                                "adjacencies = \"adjacencies.csv\"\nambient_object = \"ambient_object.txt\"\n"
                                "seasons = \"seasons.txt\"\ntree = { 3 4 7 10 }\n";

// A half-size colour map DDS: blue where the height map is under water, green
// elsewhere, first row the north unless flipped.
std::string colourMapDds(const cv::Mat& heightmap, bool flipped)
{
    // The colour map has half the height map's sides, so for a 512 x 256 map it is 256 x 128 and
    // each texel samples one pixel out of a 2 x 2 block.
    const int w = heightmap.cols / 2, h = heightmap.rows / 2;
    std::string bytes = DdsBytes(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Texel row 0 is the north edge when not flipped. For a height map of 256 rows, y = 0
            // reads row 0 and y = 127 reads row 254; flipped, y = 0 reads row 255 and y = 127
            // reads row 1.
            const int row = flipped ? heightmap.rows - 1 - 2 * y : 2 * y;
            // Heights below 95 count as water here. The same border explains other rows of this
            // file: 90 makes a valid sea, 100 in the sea and 50 on land are reported.
            const bool water = heightmap.at<uchar>(row, 2 * x) < 95;
            // The texels begin after the 128 bytes of DDS signature and header and take four bytes
            // each. The index is worked out in size_t; texel (1, 0) starts at byte 132.
            char* texel = &bytes[128 + (static_cast<std::size_t>(y) * w + x) * 4];
            texel[0] = static_cast<char>(water ? 200 : 40); // blue
            texel[1] = static_cast<char>(water ? 60 : 160); // green
            texel[2] = 40;                                  // red
            texel[3] = 0;
        }
    return bytes;
}

// The brick mod at 512 x 256: 16 columns of provinces. Row 0 (ids 1-16) open sea,
// row 1 (17-32) coastal sea, row 2 (33-48) coastal land, rows 3-7 land (49-128)
// with the lake 84. States of four along each land row: state 1 = 33-36, ...,
// state 24 = 125-128. Regions: 1 the sea, 2 rows 2-4, 3 rows 5-7.
constexpr int kFirstPixelOf33X = 0;     // column of province 33's first pixel
// Bricks are 32 pixels high, so province 33 in row 2 begins at y = 64 of 256, and counted from the
// bottom that is 255 - 64 = 191. The building lines in the table below use the same place, written
// as 0.00 for x and 191.00 for z.
constexpr int kFirstPixelOf33Z = 191;   // its row counted from the bottom

// One planted fault and what the checker has to say about it. Either edit may be null. Use spec
// when the fault should be carried through by WriteMod, and files when the written mod has to
// disagree with itself; with both set, files sees the spec as already changed.
struct Row {
    const char* rule;
    Level level;
    std::function<void(ModSpec&)> spec;                                // before writing
    std::function<void(const std::string& mod, const ModSpec&)> files; // after writing
    std::vector<std::string> consequences; // other rules that must follow from the fault
};

// Serves as the spec edit of the rows about country files and the economy, whose files exist just
// when WriteMod is told to write countries.
void withCountries(ModSpec& spec)
{
    spec.countries = true;
}

// The table of faults. A row starts from a fresh brick mod, so rows do not build on each other and
// their order is free. A rule may have several rows when different faults lead to it or its level
// depends on the case. An edit has to be narrow enough to trigger its own rule once and nothing
// else, apart from the rules named as consequences.
std::vector<Row> brokenCopies()
{
    const auto E = Level::Error, W = Level::Warn;
    using S = ModSpec;
    using M = const std::string&;
    return {
        // descriptor
        {"descriptor-missing", W, nullptr, [](M m, const S&) { removeFile(m + "/descriptor.mod"); }, {}},
        {"descriptor-inner", W, nullptr, [](M m, const S&) { WriteBytes(m + "/descriptor.mod", "version=\"1\"\n"); }, {}},
        {"descriptor-bom", E, nullptr, [](M m, const S&) { prepend(m + "/descriptor.mod", kBom); }, {}},
        {"descriptor-outer-missing", E, nullptr, [](M m, const S&) { removeFile(outer(m)); }, {}},
        {"descriptor-keys", E, nullptr, [](M m, const S&) { replaceIn(outer(m), "name=\"Northmark\"\n", ""); }, {}},
        {"descriptor-path", E, nullptr, [](M m, const S&) { replaceIn(outer(m), "mod/Northmark", "mod/Southmark"); }, {}},
        {"descriptor-replace-path", E, nullptr,
         [](M m, const S&) { replaceIn(outer(m), "replace_path=\"history/states\"\n", ""); }, {}},
        {"descriptor-replace-regions", W, nullptr,
         [](M m, const S&) { replaceIn(outer(m), "replace_path=\"map/strategicregions\"\n", ""); }, {}},
        {"descriptor-version", W, nullptr, [](M m, const S&) { replaceIn(outer(m), "1.20.*", "1.5.*"); }, {}},
        // definitions against the bitmap
        {"definition-missing", E, nullptr, [](M m, const S&) { removeFile(m + "/map/definition.csv"); }, {}},
        {"definition-bom", W, nullptr, [](M m, const S&) { prepend(m + "/map/definition.csv", kBom); }, {}},
        {"definition-row", E, nullptr,
         [](M m, const S&) { append(m + "/map/definition.csv", "129;x;0;0;land;false;plains;1\n"); }, {}},
        {"definition-id-gap", E, nullptr,
         [](M m, const S&) { replaceIn(m + "/map/definition.csv", "0;0;0;0;land;false;unknown;0\n", ""); }, {}},
        {"definition-duplicate-colour", E, nullptr,
         [](M m, const S& s) {
             // Gives the new id 129 the colour of province 1: defStart yields "1;r;g;b;", and
             // substr(1) drops the id's single digit. The pixels of that colour exist, so the
             // expected finding is the shared colour and not a province without pixels.
             append(m + "/map/definition.csv", "129" + defStart(s, 1).substr(1) + "sea;false;ocean;0\n");
         },
         {}},
        {"definition-type", E, nullptr,
         [](M m, const S& s) { replaceIn(m + "/map/definition.csv", "\n" + defStart(s, 1) + "sea;", "\n" + defStart(s, 1) + "water;"); },
         {}},
        {"definition-terrain", W, nullptr,
         [](M m, const S& s) {
             // The row still says land, but its terrain is now a sea terrain. Both terrain names
             // are known ones, so what is reported is that they do not fit together.
             replaceIn(m + "/map/definition.csv", defStart(s, 128) + "land;false;plains", defStart(s, 128) + "land;false;ocean");
         },
         {}},
        {"definition-continent", E, nullptr,
         [](M m, const S& s) {
             replaceIn(m + "/map/definition.csv", defStart(s, 128) + "land;false;plains;1", defStart(s, 128) + "land;false;plains;2");
         },
         {}},
        {"definition-no-pixels", E, nullptr,
         [](M m, const S&) { append(m + "/map/definition.csv", "129;1;2;3;sea;false;ocean;0\n"); }, {}},
        {"colour-undefined", E, [](S& s) { s.provinces(cv::Rect(8, 232, 3, 3)).setTo(cv::Scalar(3, 2, 1)); }, nullptr, {}},
        {"coastal-flag", W, nullptr,
         [](M m, const S& s) {
             // Province 128 lies in the bottom row with land around it, so claiming a coast
             // contradicts the bitmap. The lake, province 84, is two rows further up and does not
             // touch it.
             replaceIn(m + "/map/definition.csv", defStart(s, 128) + "land;false", defStart(s, 128) + "land;true");
         },
         {}},
        // crossings, province shapes
        {"x-crossing", E, [](S& s) { paint(s, cv::Rect(32, 96, 16, 16), 50); }, nullptr, {}},
        {"x-crossing", E, [](S& s) { paint(s, cv::Rect(0, 96, 16, 16), 49); }, nullptr, {}}, // across the seam
        {"province-small", W,
         [](S& s) {
             // The new province gets id 129, being pushed after 128 others, and covers 2 x 2 = 4
             // pixels inside province 1. It is entered in region 1 as well, as otherwise a sea
             // province without a region would be reported too.
             s.defs.push_back({cv::Vec3b(3, 2, 1), "sea"});
             s.provinces(cv::Rect(10, 10, 2, 2)).setTo(cv::Scalar(3, 2, 1));
             s.regions[0].push_back(129);
         },
         nullptr, {}},
        {"province-split", W, [](S& s) { paint(s, cv::Rect(40, 10, 3, 3), 1); }, nullptr, {}},
        // a sea of 36 pixels inside the land, in a region of its own, its shore a port
        {"enclosed-port", W,
         [](S& s) {
             s.defs.push_back({cv::Vec3b(3, 2, 1), "sea"});
             s.provinces(cv::Rect(200, 200, 6, 6)).setTo(cv::Scalar(3, 2, 1));
             // 90 lies below the water border of 95, so the new sea agrees with the height map and
             // heightmap-sea stays quiet.
             s.heightmap(cv::Rect(200, 200, 6, 6)).setTo(90);
             // The size of defs after the push is the new province's id, 129. It gets a region of
             // its own because adding it to region 1 would make that region two separate waters,
             // which is the fault naval-region-split reports.
             s.regions.push_back({static_cast<int>(s.defs.size())});
         },
         nullptr, {}},
        {"province-split-far", E, [](S& s) { paint(s, cv::Rect(300, 10, 3, 3), 1); }, nullptr, {}},
        {"province-box", W, [](S& s) { paint(s, cv::Rect(32, 0, 49, 1), 1); }, nullptr, {}},
        // states
        {"states-missing", E, nullptr,
         [](M m, const S& s) {
             // All 24 state files go, which leaves every land province without a state. The row
             // still expects a single finding, so the checker has to report the missing states
             // once instead of once per province.
             for (std::size_t k = 1; k <= s.states.size(); ++k)
                 removeFile(state(m, static_cast<int>(k)));
         },
         {}},
        {"state-bom", E, nullptr, [](M m, const S&) { prepend(state(m, 1), kBom); }, {}},
        {"state-parse", E, nullptr,
         [](M m, const S&) { replaceIn(state(m, 1), "buildings_max_level_factor=1.000\n}\n", "buildings_max_level_factor=1.000\n"); },
         {}},
        {"state-id-gap", E, nullptr,
         [](M m, const S&) {
             // Raising the last id from 24 to 25 leaves 24 unused. The name and the building rows
             // must move along with it, or the mod would also have a state without a name and
             // buildings that name a state that is gone.
             replaceIn(state(m, 24), "id=24", "id=25");
             append(m + "/localisation/english/state_names_l_english.yml", " STATE_25:0 \"State 25\"\n");
             // Renumbers the building rows of state 24: a line starting with "24;" loses those
             // three characters and gets "25;" in front. Joining the lines with a line end between
             // them keeps the file without a final one, as buildings-final-newline demands.
             std::string text = ReadFile(m + "/map/buildings.txt");
             std::string out;
             for (const std::string& line : SplitLines(text))
                 out += (out.empty() ? "" : "\n") + (line.rfind("24;", 0) == 0 ? "25;" + line.substr(3) : line);
             WriteBytes(m + "/map/buildings.txt", out);
         },
         {}},
        {"state-id-duplicate", E, nullptr, [](M m, const S&) { replaceIn(state(m, 24), "id=24", "id=23"); },
         {"building-position"}}, // its rows still name state 24
        {"province-no-state", E, [](S& s) { s.states[23].pop_back(); }, nullptr, {}},
        {"province-two-states", E, nullptr, [](M m, const S&) { replaceIn(state(m, 1), "33 34 35 36 ", "33 34 35 36 37 "); }, {}},
        {"sea-in-state", W, nullptr, [](M m, const S&) { replaceIn(state(m, 1), "33 34 35 36 ", "33 34 35 36 1 "); }, {}},
        {"province-unknown", W, nullptr, [](M m, const S&) { replaceIn(state(m, 1), "33 34 35 36 ", "33 34 35 36 999 "); }, {}},
        {"state-manpower", W, nullptr, [](M m, const S&) { replaceIn(state(m, 1), "manpower=1000", "manpower=0"); }, {}},
        {"state-category", W, nullptr, [](M m, const S&) { replaceIn(state(m, 1), "\tstate_category=rural\n", ""); }, {}},
        {"state-name", W, nullptr,
         [](M m, const S&) { replaceIn(m + "/localisation/english/state_names_l_english.yml", " STATE_1:0 \"State 1\"\n", ""); },
         {}},
        {"localisation-bom", W, nullptr,
         [](M m, const S&) { replaceIn(m + "/localisation/english/state_names_l_english.yml", kBom, ""); }, {}},
        // strategic regions
        {"regions-missing", E, nullptr,
         [](M m, const S& s) {
             // As with the states, removing all region files has to come out as one finding and
             // not as one for each province left without a region.
             for (std::size_t k = 1; k <= s.regions.size(); ++k)
                 removeFile(region(m, static_cast<int>(k)));
         },
         {}},
        {"province-no-region", E, [](S& s) { s.regions[2].pop_back(); }, nullptr, {}},
        {"province-two-regions", E, nullptr, [](M m, const S&) { replaceIn(region(m, 3), "\t\t81 ", "\t\t1 81 "); }, {}},
        {"state-two-regions", E,
         [](S& s) {
             // Moves province 33 from region 2 to region 3. State 1 holds 33 to 36, so it now lies
             // in both regions. The province is erased before it is added, so it is still listed
             // exactly once and the rules on missing and doubled provinces have nothing to say.
             s.regions[1].erase(std::find(s.regions[1].begin(), s.regions[1].end(), 33));
             s.regions[2].push_back(33);
         },
         nullptr, {}},
        {"naval-region-split", E,
         [](S& s) {
             // Provinces 4 and 11 are in the top sea row, seven columns apart, so a region of just
             // these two falls into separate parts. The rest of region 1 stays connected through
             // the row of coastal sea below.
             for (int id : {4, 11})
                 s.regions[0].erase(std::find(s.regions[0].begin(), s.regions[0].end(), id));
             s.regions.push_back({4, 11});
         },
         nullptr, {}},
        {"region-weather", W, nullptr, [](M m, const S&) { removeLines(region(m, 2), "weather={"); }, {}},
        {"region-parse", E, nullptr, [](M m, const S&) { replaceIn(region(m, 2), "} }\n}\n", "} }\n"); }, {}},
        // a stray test file read first: the real region 1 is kept, nothing cascades
        {"region-id-duplicate", W, nullptr,
         [](M m, const S&) {
             // The stray file claims id 1 and lists province 33, which belongs to region 2. Had
             // its list replaced the real one, the sea would be without a region and 33 would be
             // in two, so a single finding shows which file was kept.
             WriteBytes(m + "/map/strategicregions/0-Test.txt", "strategic_region={\n\tid=1\n\tprovinces={ 33 }\n}\n");
         },
         {}},
        // buildings
        {"buildings-missing", E, nullptr, [](M m, const S&) { removeFile(m + "/map/buildings.txt"); }, {}},
        {"buildings-empty", W, nullptr, [](M m, const S&) { WriteBytes(m + "/map/buildings.txt", ""); }, {}},
        {"buildings-row", W, nullptr, [](M m, const S&) { append(m + "/map/buildings.txt", "\n1;arms_factory;1.00"); }, {}},
        {"building-type", W, nullptr,
         [](M m, const S&) { append(m + "/map/buildings.txt", "\n1;castle;0.00;11.63;191.00;0.00;0"); }, {}},
        {"building-position", W, nullptr,
         [](M m, const S&) { append(m + "/map/buildings.txt", "\n1;arms_factory;5.00;11.63;250.00;0.00;0"); }, {}},
        {"building-port-sea", W, nullptr,
         [](M m, const S&) { append(m + "/map/buildings.txt", "\n1;naval_base_spawn;0.00;9.50;191.00;0.00;50"); }, {}},
        {"buildings-final-newline", W, nullptr, [](M m, const S&) { append(m + "/map/buildings.txt", "\n"); }, {}},
        {"state-buildings", W, nullptr, [](M m, const S&) { removeLinesStarting(m + "/map/buildings.txt", "1;arms_factory;"); }, {}},
        {"state-air-rocket", W, nullptr, [](M m, const S&) { removeLinesStarting(m + "/map/buildings.txt", "1;air_base;"); }, {}},
        {"port-missing", E, nullptr,
         [](M m, const S&) { removeLinesStarting(m + "/map/buildings.txt", "1;naval_base_spawn;0.00;"); }, {}},
        {"naval-rows", W, nullptr,
         [](M m, const S&) { removeLinesStarting(m + "/map/buildings.txt", "1;naval_headquarters;", true); }, {}},
        {"naval-rows", W, nullptr,
         [](M m, const S&) { removeLinesStarting(m + "/map/buildings.txt", "1;floating_harbor;", true); }, {}},
        // weather positions, supply
        {"weatherpositions-missing", E, nullptr, [](M m, const S&) { removeFile(m + "/map/weatherpositions.txt"); }, {}},
        {"weatherpositions-row", W, nullptr,
         [](M m, const S&) { append(m + "/map/weatherpositions.txt", "9;1.00;9.90;1.00;small\n"); }, {}},
        {"weatherpositions-empty", W, nullptr, [](M m, const S&) { WriteBytes(m + "/map/weatherpositions.txt", ""); }, {}},
        {"weatherpositions-empty", W, nullptr, [](M m, const S&) { WriteBytes(m + "/map/weatherpositions.txt", "-1\n"); }, {}},
        {"weatherpositions-size", W, nullptr, [](M m, const S&) { removeLines(m + "/map/weatherpositions.txt", ";big"); }, {}},
        {"supply-nodes-missing", E, nullptr, [](M m, const S&) { removeFile(m + "/map/supply_nodes.txt"); }, {}},
        {"supply-node-row", E, nullptr, [](M m, const S&) { append(m + "/map/supply_nodes.txt", "2 33\n"); }, {}},
        {"supply-node-state", W, nullptr, [](M m, const S&) { append(m + "/map/supply_nodes.txt", "1 1\n"); }, {}},
        {"railways-missing", E, nullptr, [](M m, const S&) { removeFile(m + "/map/railways.txt"); }, {}},
        {"railway-row", E, nullptr, [](M m, const S&) { append(m + "/map/railways.txt", "1 x 33 34\n"); }, {}},
        {"railway-count", W, nullptr, [](M m, const S&) { append(m + "/map/railways.txt", "1 3 33 34\n"); }, {}},
        {"railway-state", W, nullptr, [](M m, const S&) { append(m + "/map/railways.txt", "1 2 17 33\n"); }, {}},
        {"railway-disjoint", E, nullptr, [](M m, const S&) { append(m + "/map/railways.txt", "1 2 33 128\n"); }, {}},
        // adjacencies and other small files
        {"adjacencies-missing", W, nullptr, [](M m, const S&) { removeFile(m + "/map/adjacencies.csv"); }, {}},
        {"adjacencies-closing", W, nullptr,
         [](M m, const S&) { replaceIn(m + "/map/adjacencies.csv", "-1;-1;;-1;-1;-1;-1;-1;-1\n", ""); }, {}},
        {"adjacency-row", W, nullptr,
         [](M m, const S&) { replaceIn(m + "/map/adjacencies.csv", "-1;-1;;", "9999;33;sea;-1;-1;-1;-1;-1;;\n-1;-1;;"); },
         {}},
        {"adjacency-rule", W, nullptr,
         [](M m, const S&) { replaceIn(m + "/map/adjacencies.csv", "-1;-1;;", "33;35;sea;-1;-1;-1;-1;-1;Nope;x\n-1;-1;;"); },
         {}},
        // a strait between provinces that border each other, and one across a sea beside neither end
        {"strait-row", W, nullptr,
         [](M m, const S&) { replaceIn(m + "/map/adjacencies.csv", "-1;-1;;", "33;34;sea;17;-1;-1;-1;-1;;\n-1;-1;;"); },
         {}},
        {"strait-row", W, nullptr,
         [](M m, const S&) { replaceIn(m + "/map/adjacencies.csv", "-1;-1;;", "33;35;sea;1;-1;-1;-1;-1;;\n-1;-1;;"); },
         {}},
        {"adjacency-rules-missing", W, nullptr, [](M m, const S&) { removeFile(m + "/map/adjacency_rules.txt"); }, {}},
        {"adjacency-rules-bom", W, nullptr, [](M m, const S&) { WriteBytes(m + "/map/adjacency_rules.txt", kBom); }, {}},
        {"adjacency-rules-parse", W, nullptr,
         [](M m, const S&) { WriteBytes(m + "/map/adjacency_rules.txt", "adjacency_rule = {\n"); }, {}},
        {"unitstacks-missing", W, nullptr, [](M m, const S&) { removeFile(m + "/map/unitstacks.txt"); }, {}},
        {"unitstacks-province", W, nullptr,
         [](M m, const S&) { WriteBytes(m + "/map/unitstacks.txt", "33;0;1.00;11.63;191.00;0.00;0.00\n999;0;1.00;11.63;191.00;0.00;0.00\n"); },
         {}},
        {"ambient-object", W, nullptr, [](M m, const S&) { removeFile(m + "/map/ambient_object.txt"); }, {}},
        {"default-map", W, nullptr,
         [](M m, const S&) { WriteBytes(m + "/map/default.map", "definitions = \"definition.csv\"\n"); }, {}},
        {"default-map-file", E, nullptr,
         [](M m, const S&) {
             // The 10 characters replaced are the length of "rivers.bmp". The new name
             // myrivers.bmp stands for no file in the mod, so the reference leads nowhere, while
             // the real rivers.bmp is still in place.
             std::string text = kDefaultMap;
             text.replace(text.find("rivers.bmp"), 10, "myrivers.bmp");
             WriteBytes(m + "/map/default.map", text);
         },
         {}},
        // bitmaps
        {"map-size", E, [](S& s) { s = MakeBrickMod(480, 256); }, nullptr, {}},
        {"map-size-256", W, [](S& s) { s = MakeBrickMod(448, 256); }, nullptr, {}},
        {"provinces-format", E, nullptr,
         [](M m, const S& s) {
             // Adds a fourth channel, so the bitmap becomes 32-bit with the same colours. The
             // format alone is at fault.
             cv::Mat bgra;
             cv::cvtColor(s.provinces, bgra, cv::COLOR_BGR2BGRA);
             WriteBytes(m + "/map/provinces.bmp", BmpBytes(bgra));
         },
         {}},
        {"bitmap-header", E, nullptr,
         [](M m, const S& s) { WriteBytes(m + "/map/provinces.bmp", BmpBytes(s.provinces, {}, 0, 124)); }, {}},
        {"heightmap-format", E, nullptr,
         [](M m, const S& s) { writeAsColour(m + "/map/heightmap.bmp", s.heightmap); }, {}},
        {"heightmap-palette", W, nullptr,
         [](M m, const S& s) { WriteBytes(m + "/map/heightmap.bmp", BmpBytes(s.heightmap, RiverPalette())); }, {}},
        {"heightmap-sea", W, [](S& s) { s.heightmap(cv::Rect(128, 0, 32, 32)).setTo(100); }, nullptr, {}},
        {"heightmap-land", W, [](S& s) { s.heightmap(cv::Rect(64, 128, 32, 32)).setTo(50); }, nullptr, {}},
        {"rivers-format", E, nullptr,
         [](M m, const S& s) { writeAsColour(m + "/map/rivers.bmp", s.rivers); }, {}},
        {"rivers-palette", W, nullptr,
         [](M m, const S& s) { WriteBytes(m + "/map/rivers.bmp", BmpBytes(s.rivers, RiverPalette(), 256)); }, {}},
        {"river-width", W, [](S& s) { s.rivers(cv::Rect(101, 105, 1, 2)).setTo(3); }, nullptr, {}},
        {"river-source", W, [](S& s) { s.rivers.at<uchar>(101, 100) = 3; }, nullptr, {}},
        {"terrain-format", E, nullptr,
         [](M m, const S& s) {
             // Right pixel format, but half the width of the province map.
             WriteBytes(m + "/map/terrain.bmp", BmpBytes(cv::Mat(s.provinces.rows, s.provinces.cols / 2, CV_8UC1, cv::Scalar(0))));
         },
         {}},
        {"cities-format", W, nullptr,
         [](M m, const S& s) { WriteBytes(m + "/map/cities.bmp", BmpBytes(s.provinces)); }, {}},
        {"trees-format", W, nullptr,
         [](M m, const S&) { WriteBytes(m + "/map/trees.bmp", BmpBytes(cv::Mat(64, 128, CV_8UC1, cv::Scalar(0)))); }, {}},
        {"trees-format", E, nullptr,
         [](M m, const S&) { WriteBytes(m + "/map/trees.bmp", BmpBytes(cv::Mat(75, 150, CV_8UC3, cv::Scalar(0)))); }, {}},
        {"trees-index", W, nullptr,
         [](M m, const S&) { WriteBytes(m + "/map/trees.bmp", BmpBytes(cv::Mat(75, 150, CV_8UC1, cv::Scalar(7)))); }, {}},
        {"normal-format", W, nullptr,
         [](M m, const S& s) {
             // Three channels but the full size of the map gives a warning. The next row of the
             // same rule has half the sides and one channel instead of three, and that is an
             // error: the level depends on what is wrong.
             WriteBytes(m + "/map/world_normal.bmp", BmpBytes(cv::Mat(s.provinces.rows, s.provinces.cols, CV_8UC3, cv::Scalar(0))));
         },
         {}},
        {"normal-format", E, nullptr,
         [](M m, const S& s) {
             WriteBytes(m + "/map/world_normal.bmp", BmpBytes(cv::Mat(s.provinces.rows / 2, s.provinces.cols / 2, CV_8UC1, cv::Scalar(0))));
         },
         {}},
        {"colormap-dds", E, nullptr,
         [](M m, const S&) {
             // 100 bytes are fewer than the 128 of a DDS signature and header, so the cut falls
             // inside the header, before the first texel.
             const std::string p = m + "/map/terrain/colormap_rgb_cityemissivemask_a.dds";
             WriteBytes(p, ReadFile(p).substr(0, 100));
         },
         {}},
        {"colormap-size", E, nullptr,
         [](M m, const S& s) {
             // The colour map is made with the full sides of the map, where half of them belong;
             // the header and its pixel data agree with each other.
             WriteBytes(m + "/map/terrain/colormap_rgb_cityemissivemask_a.dds", DdsBytes(s.provinces.cols, s.provinces.rows));
         },
         {}},
        {"colormap-pixel-format", W, nullptr,
         [](M m, const S& s) {
             WriteBytes(m + "/map/terrain/colormap_rgb_cityemissivemask_a.dds",
                        DdsBytes(s.provinces.cols / 2, s.provinces.rows / 2, 1, 0x35545844)); // DXT5
         },
         {}},
        {"colormap-mips", W, nullptr,
         [](M m, const S& s) {
             WriteBytes(m + "/map/terrain/colormap_rgb_cityemissivemask_a.dds", DdsBytes(s.provinces.cols / 2, s.provinces.rows / 2, 3));
         },
         {}},
        {"colormap-upside-down", W, nullptr,
         [](M m, const S& s) { WriteBytes(m + "/map/terrain/colormap_rgb_cityemissivemask_a.dds", colourMapDds(s.heightmap, true)); },
         {}},
        {"colormap-water", W, nullptr, [](M m, const S&) { removeFile(m + "/map/terrain/colormap_water_1.dds"); }, {}},
        // countries (a mod with two of its own: A01 states 1-12, A02 states 13-24)
        {"country-replace-path", E, withCountries,
         [](M m, const S&) { replaceIn(outer(m), "replace_path=\"history/units\"\n", ""); }, {}},
        {"country-tag", E, withCountries,
         [](M m, const S&) { append(m + "/common/country_tags/01_northmark_countries.txt", "D01 = \"countries/Northland.txt\"\n"); },
         {}},
        {"country-tag", E, withCountries,
         [](M m, const S&) {
             // The file keeps its contents and changes its name, so the tags are still defined and
             // the error has to come from the file name.
             fs::rename(m + "/common/country_tags/01_northmark_countries.txt", m + "/common/country_tags/zz_mine.txt");
         },
         {}},
        {"country-file", E, withCountries, [](M m, const S&) { removeFile(m + "/common/countries/Southland.txt"); }, {}},
        {"state-owner", W, withCountries, [](M m, const S&) { removeLines(state(m, 2), "\towner=A01"); }, {}},
        {"owner-undefined", E, withCountries, [](M m, const S&) { replaceIn(state(m, 2), "owner=A01", "owner=B07"); },
         {}},
        {"owner-undefined", W, withCountries, [](M m, const S&) { replaceIn(state(m, 1), "add_core_of=A01", "add_core_of=B07"); },
         {}},
        {"country-history", W, withCountries,
         [](M m, const S&) { replaceIn(m + "/history/countries/A02 - Southland.txt", "capital = 13", "capital = 1"); }, {}},
        {"country-history", E, withCountries,
         [](M m, const S&) { replaceIn(m + "/history/countries/A02 - Southland.txt", "capital = 13", "capital = 99"); }, {}},
        {"country-history", E, withCountries,
         [](M m, const S&) { removeFile(m + "/history/countries/A02 - Southland.txt"); }, {}},
        {"victory-point", W, withCountries,
         [](M m, const S&) { replaceIn(state(m, 1), "victory_points={ 33 5 }", "victory_points={ 999 5 }"); },
         {"country-localisation"}}, // VICTORY_POINTS_999 has no name either
        {"victory-point", W, withCountries,
         [](M m, const S&) { replaceIn(state(m, 1), "victory_points={ 33 5 }", "victory_points={ 49 5 }"); }, {}},
        {"division-location", W, withCountries,
         [](M m, const S&) { replaceIn(m + "/history/units/A01_1936.txt", "location = 33", "location = 125"); }, {}},
        {"bookmark-base", W, withCountries,
         [](M m, const S&) { replaceIn(m + "/common/bookmarks/the_gathering_storm.txt", "\t\tA02 = {", "\t\tB09 = {"); }, {}},
        {"bookmark-base", E, withCountries,
         [](M m, const S&) { fs::rename(m + "/common/bookmarks/blitzkrieg.txt", m + "/common/bookmarks/1939.txt"); }, {}},
        {"tutorial-base", E, withCountries, [](M m, const S&) { removeFile(m + "/tutorial/tutorial.txt"); }, {}},
        {"state-category-unknown", W, withCountries,
         [](M m, const S&) { replaceIn(state(m, 1), "state_category=rural", "state_category=village"); }, {}},
        {"country-politics", W, withCountries,
         [](M m, const S&) { replaceIn(m + "/history/countries/A01 - Northland.txt", "neutrality = 60", "neutrality = 50"); }, {}},
        {"country-politics", W, withCountries,
         [](M m, const S&) { replaceIn(m + "/common/characters/A01.txt", "despotism", "neutrality"); }, {}},
        {"country-flag", W, withCountries, [](M m, const S&) { removeFile(m + "/gfx/flags/small/A01.tga"); }, {}},
        {"country-flag", W, withCountries,
         [](M m, const S&) { WriteBytes(m + "/gfx/flags/A01.tga", ReadFile(m + "/gfx/flags/medium/A01.tga")); }, {}},
        {"country-names", W, withCountries,
         [](M m, const S&) { replaceIn(m + "/common/names/northmark_names.txt", "A02 = {", "B02 = {"); }, {}},
        {"country-localisation", W, withCountries,
         [](M m, const S&) {
             // Takes away the adjective of one tag while its other names stay, so the finding is
             // about a single key.
             replaceIn(m + "/localisation/english/northmark_countries_l_english.yml", " A01_ADJ:0 \"Northlandic\"\n", "");
         },
         {}},
        {"bookmark-form", W, withCountries,
         [](M m, const S&) {
             replaceIn(m + "/common/bookmarks/blitzkrieg.txt", "ideology = neutrality", "minor = yes");
         },
         {}},
        {"difficulty-base", W, withCountries,
         [](M m, const S&) { removeFile(m + "/common/difficulty_settings/00_difficulty.txt"); }, {}},
        // economy (state 1 on the coast holds steel, coal, a factory, a dockyard and a port on 33; state 5 is inland)
        {"resource-key", W, withCountries, [](M m, const S&) { replaceIn(state(m, 1), "\t\tsteel=4", "\t\tcrystals=4"); },
         {}},
        {"port-building-inland", W, withCountries,
         [](M m, const S&) {
             // State 5 is provinces 49 to 52 in row 3, behind the coastal row, so it has no shore
             // for a dockyard. The text in front of victory_points serves as the place to insert
             // the block.
             replaceIn(state(m, 5), "\t\tvictory_points", "\t\tbuildings={\n\t\t\tdockyard=1\n\t\t}\n\t\tvictory_points");
         },
         {}},
        {"port-building-inland", W, withCountries,
         [](M m, const S&) {
             // The same rule through the other form of building entry: a naval base listed under
             // its province, here 49, the first of inland state 5, instead of under the state as a
             // whole.
             replaceIn(state(m, 5), "\t\tvictory_points",
                       "\t\tbuildings={\n\t\t\t49={\n\t\t\t\tnaval_base=1\n\t\t\t}\n\t\t}\n\t\tvictory_points");
         },
         {}},
        {"building-level", W, withCountries,
         [](M m, const S&) { replaceIn(state(m, 1), "infrastructure=2", "infrastructure=6"); }, {}},
        {"building-level", W, withCountries,
         [](M m, const S&) { replaceIn(state(m, 1), "naval_base=2", "naval_base=11"); }, {}},
        {"country-infantry-weapons", W, withCountries,
         [](M m, const S&) { replaceIn(m + "/history/countries/A02 - Southland.txt", "infantry_weapons", "tech_support"); },
         {}},
    };
}

// The base line for the tests that plant faults. Because the untouched brick mod gives nothing,
// with and without countries, a finding in a damaged copy can be put down to the edit. If this
// test fails, look at it before the others.
TEST(Checker, CleanModHasNoFinding)
{
    // The map alone, and with countries of its own.
    for (const bool countries : {false, true}) {
        ScratchDir dir;
        ModSpec spec = MakeBrickMod();
        spec.countries = countries;
        const std::string mod = WriteMod(spec, dir.file(""));
        const std::vector<Finding> findings = CheckMod(mod);
        EXPECT_TRUE(findings.empty()) << (countries ? "with countries:\n" : "") << describe(findings);
    }
}

// Builds a clean mod for each row, plants the fault and judges every finding that comes back: the
// row's rule must come up exactly once at the row's level, and other rules are accepted just when
// the row names them as consequences. Missing, doubled and cascading findings therefore all fail.
TEST(Checker, EachBrokenRuleGivesExactlyItsFinding)
{
    for (const Row& row : brokenCopies()) {
        SCOPED_TRACE(row.rule);
        // A new folder per row, so that nothing from the previous fault is left on disk.
        ScratchDir dir;
        ModSpec spec = MakeBrickMod();
        if (row.spec)
            row.spec(spec);
        // The order matters: spec edits have to be in place before WriteMod turns the spec into
        // files, and file edits need those files to exist.
        const std::string mod = WriteMod(spec, dir.file(""));
        if (row.files)
            row.files(mod, spec);
        const std::vector<Finding> findings = CheckMod(mod);
        int own = 0;
        for (const Finding& f : findings) {
            // Every rule has its entry in the table, and its level is the
            // table's unless the entry says it varies.
            const Rule* entry = FindRule(f.rule);
            // Asserted and not merely expected, because entry is used right below. A rule that is
            // missing from the table ends the whole test at this point.
            ASSERT_NE(entry, nullptr) << f.rule;
            if (!entry->varies) {
                EXPECT_EQ(f.level, entry->level) << FindingLine(f);
            }
            if (f.rule == row.rule) {
                ++own;
                // Checked for varying rules too. The table entry cannot pin their level, so the
                // row does: province-style pairs such as normal-format appear once as a warning
                // and once as an error.
                EXPECT_EQ(f.level, row.level) << FindingLine(f);
            } else {
                // The list of consequences permits a finding but does not require it: a
                // consequence that stays away goes unnoticed here.
                EXPECT_NE(std::find(row.consequences.begin(), row.consequences.end(), f.rule), row.consequences.end())
                    << "unexpected " << FindingLine(f);
            }
        }
        // Counts the row's own rule, so a checker that says the same fault twice fails as surely
        // as one that misses it.
        EXPECT_EQ(own, 1) << describe(findings);
    }
}

// Forms that mods players run ship, and the game takes: no finding.
TEST(Checker, FormsOfPlayedModsGiveNoFinding)
{
    using M = const std::string&;
    // Each case edits a written clean mod into another form that must be accepted. Several are the
    // harmless twin of a row in brokenCopies and mark where the rule has to stop.
    const struct {
        const char* what;
        std::function<void(const std::string& mod, const ModSpec&)> files;
    } cases[] = {
        {"comments on data lines",
         [](M m, const ModSpec&) {
             // Covers a note behind the values of a line as well as lines that are nothing but a
             // note, at the start and at the end of files.
             append(m + "/map/supply_nodes.txt", "1 33 #Capital\n# a note\n");
             prepend(m + "/map/railways.txt", "#<Level> <Count> <Provinces>\n");
             append(m + "/map/railways.txt", "1 2 33 34 # a branch\n");
             append(m + "/map/definition.csv", "# end of the provinces\n");
             prepend(m + "/map/weatherpositions.txt", "# region;x;y;z;size\n");
         }},
        {"spaces around numbers in a definition row",
         [](M m, const ModSpec& s) {
             replaceIn(m + "/map/definition.csv", defStart(s, 128) + "land;false;plains;1",
                       defStart(s, 128) + "land;false;plains;1 ");
             // Puts a blank between the id and its semicolon. substr(4) drops "127;" from the old
             // start, so the row reads "127 ;r;g;b;" and the rest is untouched.
             replaceIn(m + "/map/definition.csv", "\n" + defStart(s, 127), "\n127 ;" + defStart(s, 127).substr(4));
         }},
        {"terrain and building types the mod defines",
         [](M m, const ModSpec& s) {
             fs::create_directories(m + "/common/terrain");
             fs::create_directories(m + "/common/buildings");
             // The mod brings its own terrain and building type. The castle line appended below is
             // the very one that the building-type row reports, so this case shows that the
             // checker reads the mod's definitions and does not stick to a fixed list.
             WriteBytes(m + "/common/terrain/00_terrain.txt", "categories = {\n\ttundra = { color = { 1 2 3 } }\n}\n");
             WriteBytes(m + "/common/buildings/00_buildings.txt", "buildings = {\n\tcastle = { base_cost = 10 }\n}\n");
             replaceIn(m + "/map/definition.csv", defStart(s, 128) + "land;false;plains",
                       defStart(s, 128) + "land;false;tundra");
             append(m + "/map/buildings.txt", "\n1;castle;0.00;11.63;191.00;0.00;0");
         }},
        {"a default.map naming the standard files",
         [](M m, const ModSpec&) { WriteBytes(m + "/map/default.map", kDefaultMap); }},
        {"a colour map stored north first",
         [](M m, const ModSpec& s) {
             // The counterpart of the colormap-upside-down row: same picture, not flipped.
             // Together the two show that the rule reacts to the orientation and not to the
             // colours.
             WriteBytes(m + "/map/terrain/colormap_rgb_cityemissivemask_a.dds", colourMapDds(s.heightmap, false));
         }},
        {"a province listed twice in the first region and in a state",
         [](M m, const ModSpec&) {
             // Province 1 comes twice within the same region, and below 33 twice within the same
             // state. This differs from province-two-regions and province-two-states, where two
             // different owners list one province.
             replaceIn(region(m, 1), "provinces={\n\t\t", "provinces={\n\t\t1 ");
             replaceIn(state(m, 1), "33 34 35 36 ", "33 34 35 36 33 ");
         }},
        {"an adjacency rule written as adjacency_rule { without =",
         [](M m, const ModSpec&) {
             WriteBytes(m + "/map/adjacency_rules.txt", "adjacency_rule\n{\n\tname = \"MY_CANAL\"\n}\n");
             // The adjacency names the rule just written. If the form without "=" were skipped
             // instead of read, MY_CANAL would be unknown and adjacency-rule would fire, as it
             // does for the name Nope.
             replaceIn(m + "/map/adjacencies.csv", "-1;-1;;", "33;35;sea;-1;-1;-1;-1;-1;MY_CANAL;x\n-1;-1;;");
         }},
        {"CR LF and bare CR line ends",
         [](M m, const ModSpec&) {
             for (const auto& [file, end] : {std::pair<std::string, std::string>{state(m, 1), "\r"},
                                             {state(m, 2), "\r\n"},
                                             {region(m, 2), "\r"},
                                             {m + "/map/definition.csv", "\r"},
                                             {m + "/map/weatherpositions.txt", "\r\n"}}) {
                 // Rebuilds the file character by character, putting the wanted line end where a
                 // line feed was. With a bare CR the file then holds no line feed at all, so a
                 // reader that splits at line feeds alone would see one long line.
                 std::string text;
                 for (char c : ReadFile(file))
                     text += c == '\n' ? end : std::string(1, c);
                 WriteBytes(file, text);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const ModSpec spec = MakeBrickMod();
        const std::string mod = WriteMod(spec, dir.file(""));
        c.files(mod, spec);
        const std::vector<Finding> findings = CheckMod(mod);
        EXPECT_TRUE(findings.empty()) << describe(findings);
    }
}

// Forms of the country files that played mods ship and the game takes, in a
// mod with countries of its own: no finding.
TEST(Checker, FormsOfPlayedCountryModsGiveNoFinding)
{
    using M = const std::string&;
    // The lambdas below capture this path by reference, so it has to outlive the table that holds
    // them.
    const std::string history = "/history/countries/A01 - Northland.txt";
    const struct {
        const char* what;
        std::function<void(const std::string& mod)> files;
    } cases[] = {
        {"a country history with a byte order mark", [&](M m) { prepend(m + history, kBom); }},
        {"the base game's zz_dynamic_countries.txt copied into the mod",
         [](M m) {
             // Tags after "dynamic_tags = yes" are not countries of the mod. The same tag D01 in
             // the mod's ordinary tag file is an error in the country-tag row, so the switch is
             // what makes the difference.
             WriteBytes(m + "/common/country_tags/zz_dynamic_countries.txt",
                        "dynamic_tags  = yes # any tags after this is used for temporary civil wars\n"
                        "D01\t\t= \"countries/D01.txt\"\nD16\t\t= \"countries/D01.txt\"\n");
         }},
        {"a leader made with create_country_leader",
         [&](M m) {
             // The leader is made in the country history and no longer recruited from the
             // characters file, so a check for a leader has to know both ways.
             replaceIn(m + history, "recruit_character = A01_leader\n",
                       "create_country_leader = {\n\tname = \"Arn Holt\"\n\tideology = despotism\n}\n");
         }},
        {"an ideology and a state category the mod defines",
         [](M m) {
             fs::create_directories(m + "/common/ideologies");
             fs::create_directories(m + "/common/state_category");
             WriteBytes(m + "/common/ideologies/northmark_ideologies.txt",
                        "ideologies = {\n\tneutrality = {\n\t\ttypes = {\n\t\t\tchieftain = { }\n\t\t}\n\t}\n}\n");
             WriteBytes(m + "/common/state_category/frontier.txt",
                        "state_categories = {\n\tfrontier = {\n\t\tlocal_building_slots = 2\n\t}\n}\n");
             // Puts the new names to use: the leader takes the ideology type chieftain and state 1
             // the category frontier. Without the two files written above, the category would be
             // as unknown as "village" in the state-category-unknown row.
             replaceIn(m + "/common/characters/A01.txt", "despotism", "chieftain");
             replaceIn(state(m, 1), "state_category=rural", "state_category=frontier");
         }},
        {"a leader's name written out",
         [](M m) {
             // The name is now plain text and not a localisation key, so the key's entry can go,
             // which the next step does to prove that nobody asks for it.
             replaceIn(m + "/common/characters/A01.txt", "name = A01_leader", "name = \"Arn Holt\"");
             replaceIn(m + "/localisation/english/northmark_countries_l_english.yml", " A01_leader:0 \"Arn Holt\"\n", "");
         }},
        {"localisation in a replace folder",
         [](M m) {
             // Moves the state names out of the english folder without changing them. If the
             // checker did not look into the replace folder, all 24 states would lose their names.
             fs::create_directories(m + "/localisation/replace");
             fs::rename(m + "/localisation/english/state_names_l_english.yml",
                        m + "/localisation/replace/state_names_l_english.yml");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ModSpec spec = MakeBrickMod();
        spec.countries = true;
        const std::string mod = WriteMod(spec, dir.file(""));
        c.files(mod);
        const std::vector<Finding> findings = CheckMod(mod);
        EXPECT_TRUE(findings.empty()) << describe(findings);
    }
}

// The game loads the base game's files under every mod. A mod whose states
// are owned by base countries, with no tag file, country history, bookmark or
// tutorial of its own and no replace_path for the histories, keeps the base
// countries: no finding. (A world of its own without those replace_path lines
// still gets its error: the country-replace-path row above.)
TEST(Checker, ModThatKeepsTheBaseCountriesHasNoCountryFinding)
{
    ScratchDir dir;
    ModSpec spec = MakeBrickMod();
    spec.countries = true;
    const std::string mod = WriteMod(spec, dir.file(""));
    // Removes what makes the fixture's countries its own: tags, characters, bookmarks, histories,
    // units, tutorial and flags. The localisation and the map stay.
    for (const char* folder : {"common", "history/countries", "history/units", "tutorial", "gfx"})
        fs::remove_all(mod + "/" + folder);
    // Both lines are taken out as one text, so they must stand next to each other and in this
    // order in the launcher's descriptor.
    replaceIn(outer(mod), "replace_path=\"history/countries\"\nreplace_path=\"history/units\"\n", "");
    for (std::size_t k = 1; k <= spec.states.size(); ++k) {
        const std::string file = state(mod, static_cast<int>(k));
        std::string text = ReadFile(file);
        // Hands states over from A01 to GER and from A02 to FRA. The "=" in the search text covers
        // owner=A01 and add_core_of=A01 alike. The search resumes at the place just replaced,
        // which cannot loop for ever because the new text does not contain the old one.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"=A01", "=GER"}, {"=A02", "=FRA"}})
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
                text.replace(at, from.size(), to);
        WriteBytes(file, text);
    }
    const std::vector<Finding> findings = CheckMod(mod);
    EXPECT_TRUE(findings.empty()) << describe(findings);
}

// Economy forms that played mods with countries ship: a resource of their own or
// of the mod they build on, technologies from it, infrastructure above 5 in a mod
// made for a game before 1.11. No economy finding (the descriptor may be judged).
TEST(Checker, EconomyFormsOfPlayedModsGiveNoEconomyFinding)
{
    using M = const std::string&;
    const struct {
        const char* what;
        std::function<void(const std::string& mod)> files;
    } cases[] = {
        {"a resource the mod defines",
         [](M m) {
             fs::create_directories(m + "/common/resources");
             WriteBytes(m + "/common/resources/00_resources.txt", "resources = {\n\tcrystals = { icon_frame = 8 }\n}\n");
             replaceIn(state(m, 1), "\t\tsteel=4", "\t\tcrystals=4");
         }},
        {"resources and technologies of the mod it depends on",
         [](M m) {
             // Both descriptors get the dependency, the one in the mod folder and the launcher's
             // beside it, so that they go on agreeing. No file of the mod defines crystals or
             // their_rifles; the dependency is the reason to let them pass.
             for (const std::string& d : {m + "/descriptor.mod", outer(m)})
                 append(d, "dependencies={\n\t\"Another World\"\n}\n");
             replaceIn(state(m, 1), "\t\tsteel=4", "\t\tcrystals=4");
             replaceIn(m + "/history/countries/A02 - Southland.txt", "infantry_weapons", "their_rifles");
         }},
        {"infrastructure 8 in a mod made for 1.9",
         [](M m) {
             // The fixture is written for 1.20, where the building-level row reports
             // infrastructure 6. Lowering the supported version in both descriptors is what makes
             // 8 acceptable, so the checker has to take the limit from the version.
             for (const std::string& d : {m + "/descriptor.mod", outer(m)})
                 replaceIn(d, "supported_version=\"1.20.*\"", "supported_version=\"1.9.*\"");
             replaceIn(state(m, 1), "infrastructure=2", "infrastructure=8");
         }},
    };
    // Findings of other rules are let through, since an old supported version may well be reported
    // by descriptor-version. A new economy rule has to be added here to be covered.
    const std::set<std::string> economy = {"resource-key", "port-building-inland",
                                           "building-level", "country-infantry-weapons"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ModSpec spec = MakeBrickMod();
        spec.countries = true;
        const std::string mod = WriteMod(spec, dir.file(""));
        c.files(mod);
        for (const Finding& f : CheckMod(mod))
            EXPECT_EQ(economy.count(f.rule), 0u) << FindingLine(f);
    }
}

// A state id declared twice is said once, naming both files; the provinces the
// two share are not reported again.
TEST(Checker, DuplicateStateIdIsOneFinding)
{
    ScratchDir dir;
    const std::string mod = WriteMod(MakeBrickMod(), dir.file(""));
    const std::string copy = mod + "/history/states/99-Copy.txt";
    // The copy repeats id 23 along with its provinces 121 to 124. Reported one by one, those four
    // would be in two states each, so the single finding expected below proves that the duplicate
    // id silences them.
    fs::copy_file(state(mod, 23), copy);
    const std::vector<Finding> findings = CheckMod(mod);
    // The count must hold before findings[0] is looked at, as an empty result would be read out of
    // bounds.
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].rule, "state-id-duplicate");
    EXPECT_EQ(findings[0].level, Level::Error);
    EXPECT_EQ(findings[0].message, "state id 23 is declared by history/states/23-State_23.txt and "
                                   "history/states/99-Copy.txt");
}

// The gap message names the highest id, not the number of states.
TEST(Checker, StateIdGapNamesTheHighestId)
{
    ScratchDir dir;
    const std::string mod = WriteMod(MakeBrickMod(), dir.file(""));
    // There are 24 state files, and the last now has id 27, so 24, 25 and 26 are missing and the
    // range in the message must end at 27. The state's name and buildings are not renumbered here,
    // so other findings come along, and the loop just looks for this message.
    replaceIn(state(mod, 24), "id=24", "id=27");
    bool said = false;
    for (const Finding& f : CheckMod(mod))
        said = said || (f.rule == "state-id-gap" &&
                        f.message.rfind("State ids must run 1 to 27 without gaps; missing: 24, 25, 26", 0) == 0);
    EXPECT_TRUE(said);
}

// Every finding is counted: a rule lists its share, then one "... and N more"
// line; the counts line and the export's summary count them all.
TEST(Checker, CountsEveryFinding)
{
    ScratchDir dir;
    ModSpec spec = MakeBrickMod();
    spec.countries = true; // a map-only mod says it once
    const std::string mod = WriteMod(spec, dir.file(""));
    // Each of the 24 states loses its category, which makes 24 findings of one rule.
    for (std::size_t k = 1; k <= spec.states.size(); ++k)
        replaceIn(state(mod, static_cast<int>(k)), "\tstate_category=rural\n", "");
    CheckOptions options;
    options.listedPerRule = 5;
    const std::vector<Finding> findings = CheckMod(mod, options);
    // With five listed per rule the 24 findings become six entries: five in full and one that
    // stands for the other 19 through its member more.
    ASSERT_EQ(findings.size(), 6u) << describe(findings);
    EXPECT_EQ(FindingLine(findings.back()), "... and 19 more");
    EXPECT_EQ(findings.back().more, 19);
    // The counts add what is hidden to what is listed: 5 + 19 = 24. Counting the entries of the
    // vector would give 6.
    EXPECT_EQ(CountsLine(findings), "0 errors, 24 warnings");
    // 21 is the length of the expected first line, "0 errors, 24 warnings".
    EXPECT_EQ(SummariseFindings(findings, 3).substr(0, 21), "0 errors, 24 warnings");
    // The summary is cut again, to three lines, so the remainder has to be worked out from the
    // full number: 24 - 3 = 21, including the 19 that were already folded away.
    EXPECT_NE(SummariseFindings(findings, 3).find("\n... and 21 more"), std::string::npos);
    EXPECT_NE(FindingsReport(findings).find("\n... and 19 more\n0 errors, 24 warnings\n"), std::string::npos);

    const std::string grouped = GroupedReport(findings);
    EXPECT_EQ(grouped.rfind("0 errors, 24 warnings\n", 0), 0u) << grouped;
    EXPECT_NE(grouped.find("WARN state-category (24): "), std::string::npos) << grouped;
    EXPECT_NE(grouped.find("What to do: "), std::string::npos) << grouped;
    EXPECT_NE(grouped.find("  ... and 19 more\n"), std::string::npos) << grouped;
}

// The window's report: errors before warnings, each rule's findings together.
TEST(Checker, GroupedReportPutsErrorsFirst)
{
    // The input mixes the levels and separates the two state-name findings, so neither the order
    // nor the grouping can come out right by accident.
    std::vector<Finding> findings(4);
    findings[0] = {Level::Warn, "state-name", "w", {}, -1, "", 0, {}};
    findings[1] = {Level::Error, "x-crossing", "a", {}, -1, "", 0, {}};
    findings[2] = {Level::Warn, "state-name", "v", {}, -1, "", 0, {}};
    findings[3] = {Level::Error, "port-missing", "b", {}, -1, "", 0, {}};
    const std::string text = GroupedReport(findings);
    const std::size_t crossing = text.find("ERROR x-crossing (1)"), port = text.find("ERROR port-missing (1)"),
                      names = text.find("WARN state-name (2)");
    ASSERT_NE(names, std::string::npos) << text;
    // A heading that is not found gives npos, the largest size_t, so these comparisons also fail
    // when an error group is missing altogether.
    EXPECT_LT(crossing, names);
    EXPECT_LT(port, names);
    // Within a group the findings keep the order in which they came in: w before v, not sorted by
    // their text.
    EXPECT_NE(text.find("  w\n  v\n"), std::string::npos) << text;
}

// A copy of a mod outside any mod/ folder is held only to its folder name.
TEST(Checker, ModCopiedOutsideTheModFolder)
{
    ScratchDir dir;
    const std::string mod = WriteMod(MakeBrickMod(), dir.file("game"));
    fs::create_directories(dir.file("copies"));
    // The folder and the launcher's descriptor are separate entries side by side and have to be
    // moved separately.
    fs::rename(mod, dir.file("copies/Northmark"));
    fs::rename(mod + ".mod", dir.file("copies/Northmark.mod"));
    std::vector<Finding> findings = CheckMod(dir.file("copies/Northmark"));
    EXPECT_TRUE(findings.empty()) << describe(findings);
    // The path's last part no longer agrees with the folder Northmark, which is the one thing
    // still held against a copy outside a mod folder.
    replaceIn(dir.file("copies/Northmark.mod"), "mod/Northmark", "mod/Southmark");
    findings = CheckMod(dir.file("copies/Northmark"));
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].rule, "descriptor-path");
}

// The counts are warnings of their own: a 512 x 512 map of 4 x 3 provinces has
// 21,760 provinces and fewer than 65,536 borders; at 768 x 512, 32,640 and more.
TEST(Checker, ProvinceAndBorderCounts)
{
    // 512 / 4 = 128 columns and 512 / 3 = 170 whole rows make 21,760 provinces, and 192 x 170
    // makes 32,640. With staggered bricks a province has about six neighbours, so it accounts for
    // about three borders: 21,760 x 3 = 65,280 stays just under 65,536, while 32,640 x 3 = 97,920
    // is well past it.
    const struct {
        int width;
        std::vector<std::string> rules;
    } cases[] = {{512, {"province-count"}}, {768, {"province-count", "border-count"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ScratchDir dir;
        const std::vector<Finding> findings = CheckMod(WriteMod(MakeBrickMod(c.width, 512, {4, 3}, 64), dir.file("")));
        std::vector<std::string> rules;
        for (const Finding& f : findings) {
            rules.push_back(f.rule);
            EXPECT_EQ(f.level, Level::Warn);
        }
        // Compares the lists as a whole, so the order counts too: province-count has to come
        // before border-count, and no further finding may appear.
        EXPECT_EQ(rules, c.rules) << describe(findings);
    }
}

// Findings name their place: the crossing its four pixels, a province its id, a
// file its line.
TEST(Checker, FindingsSayWhereTheyAre)
{
    ScratchDir dir;
    ModSpec spec = MakeBrickMod();
    // Provinces 33 and 34 meet at x = 32 in the row above, while 49 and 50 are offset by half a
    // brick. Painting x 32 to 47 with 50 moves their border to x = 32 as well, so four colours
    // meet in one point.
    paint(spec, cv::Rect(32, 96, 16, 16), 50);
    spec.states[23].pop_back();
    const std::string mod = WriteMod(spec, dir.file(""));
    // The line promises three provinces and names two. It goes to the end of the file, so its line
    // number equals the number of lines, which the check below relies on.
    append(mod + "/map/railways.txt", "1 3 33 34\n");
    const std::vector<Finding> findings = CheckMod(mod);
    ASSERT_EQ(findings.size(), 3u) << describe(findings);
    for (const Finding& f : findings) {
        if (f.rule == "x-crossing") {
            // The order is part of what is tested: upper left, upper right, lower left, lower
            // right. The pixels count from the top left of the bitmap.
            EXPECT_EQ(f.pixels, (std::vector<cv::Point>{{31, 95}, {32, 95}, {31, 96}, {32, 96}}));
        } else if (f.rule == "province-no-state") {
            EXPECT_EQ(f.provinces, std::vector<int>{128});
        } else {
            // The third finding is the railway one. Its path is relative to the mod folder, and
            // its line number counts from 1.
            EXPECT_EQ(f.file, "map/railways.txt");
            EXPECT_EQ(f.line, static_cast<int>(SplitLines(ReadFile(mod + "/map/railways.txt")).size()));
        }
    }
}

// A bad file is a finding, never a crash: every file of the mod emptied, cut in
// half and replaced by bytes of another kind.
TEST(Checker, BrokenFilesGiveFindingsNotCrashes)
{
    ScratchDir dir;
    const ModSpec spec = MakeBrickMod();
    const std::string clean = WriteMod(spec, dir.file("clean"));
    // The list is complete before the first file is damaged, so the directory walk is not
    // disturbed by the writing. It covers the mod folder itself; the launcher's descriptor beside
    // it is not included.
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(clean))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), clean).generic_string());
    // Files whose every form the game takes as it is (empty is valid).
    const std::vector<std::string> lenient = {"map/unitstacks.txt", "map/ambient_object.txt", "map/continent.txt",
                                              "map/adjacency_rules.txt", "map/supply_nodes.txt", "map/railways.txt"};
    // A valid picture of the wrong kind: its signature is that of PNG, so it is no bitmap, no DDS
    // and no script text, yet it is not empty or plainly cut off.
    std::vector<uchar> encoded;
    cv::imencode(".png", spec.provinces(cv::Rect(0, 0, 64, 64)), encoded);
    const std::string otherKind(encoded.begin(), encoded.end());
    for (const std::string& file : files) {
        const std::string original = ReadFile(clean + "/" + file);
        const std::pair<const char*, std::string> variants[] = {
            {"empty", ""}, {"half", original.substr(0, original.size() / 2)}, {"png", otherKind}};
        for (const auto& [name, bytes] : variants) {
            SCOPED_TRACE(file + " " + name);
            WriteBytes(clean + "/" + file, bytes);
            std::vector<Finding> findings;
            EXPECT_NO_THROW(findings = CheckMod(clean));
            // For these combinations just the absence of an exception is required. Half a text
            // file may by chance end at a point where what is left is still well formed; the other
            // cases must give at least one finding.
            const bool mayPass = std::find(lenient.begin(), lenient.end(), file) != lenient.end() ||
                                 (std::string(name) == "half" && file.find(".txt") != std::string::npos) ||
                                 file.find("localisation") != std::string::npos ||
                                 (std::string(name) == "half" && file == "descriptor.mod");
            if (!mayPass) {
                EXPECT_FALSE(findings.empty());
            }
        }
        // Puts the file back before the next one is damaged, so that each run has a single broken
        // file and a finding cannot stem from an earlier one.
        WriteBytes(clean + "/" + file, original);
    }
}

#if !defined(_WIN32)
// Something other than a regular file where a file belongs is named and never
// opened (a FIFO would block the read for ever), and a file too large to read
// is named with its size.
TEST(Checker, WhatIsNoFileIsNamedNotOpened)
{
    using M = const std::string&;
    const struct {
        const char* what;
        // Joined to the mod folder with a slash; "../Northmark.mod" therefore reaches the
        // launcher's descriptor beside it.
        const char* path; // under the mod folder
        std::function<void(const std::string& path)> make;
        const char* rule;
        const char* says;
    } cases[] = {
        {"a FIFO as definition.csv", "map/definition.csv", [](M p) { mkfifo(p.c_str(), 0644); }, "definition-missing",
         "map/definition.csv is a FIFO"},
        {"a FIFO as provinces.bmp", "map/provinces.bmp", [](M p) { mkfifo(p.c_str(), 0644); }, "provinces-format",
         "map/provinces.bmp is a FIFO"},
        {"a FIFO as the launcher's .mod", "../Northmark.mod", [](M p) { mkfifo(p.c_str(), 0644); }, "descriptor-keys",
         "Northmark.mod is a FIFO"},
        {"a FIFO among the state files", "history/states/99-Pipe.txt", [](M p) { mkfifo(p.c_str(), 0644); },
         "mod-file-access", "history/states/99-Pipe.txt is a FIFO"},
        {"a folder named like a state file", "history/states/98-Folder.txt", [](M p) { fs::create_directory(p); },
         "mod-file-access", "history/states/98-Folder.txt is a folder"},
        {"a state file too large to read", "history/states/1-State_1.txt",
         [](M p) {
             // Creates the file so that it can be stretched. 80u << 20 is 80 x 1,048,576 =
             // 83,886,080 bytes, the number the message has to quote.
             WriteBytes(p, "");
             fs::resize_file(p, 80u << 20); // sparse: nothing is written
         }, "state-parse", "is too large to read (83886080 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string mod = WriteMod(MakeBrickMod(), dir.file(""));
        const std::string path = mod + "/" + c.path;
        // mkfifo fails when the name is already taken, so the fixture's own file has to make room
        // first. For the two entries that are new to the states folder there is nothing to remove.
        if (fs::is_regular_file(path))
            fs::remove(path);
        c.make(path);
        // Runs on a thread of its own so that a checker stuck on a FIFO shows up as a timeout
        // instead of hanging the whole test run. The mod path is captured by reference, which is
        // fine because the future is waited for before the path goes out of scope.
        std::future<std::vector<Finding>> check = std::async(std::launch::async, [&mod] { return CheckMod(mod); });
        if (check.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ADD_FAILURE() << "no report within a second";
            // Give a blocked reader a writer and an end, so that the test ends.
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
            // Opening the FIFO for writing lets the blocked open return, and the pause gives the
            // reader time to get to its read. Closing then brings it the end of the file. Without
            // this the wait below, and the future's destructor too, would block for good.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fd >= 0)
                close(fd);
            check.wait();
            continue;
        }
        const std::vector<Finding> findings = check.get();
        // Looks for one finding with the right rule and text. Others are allowed, since replacing
        // a file such as definition.csv can have further effects.
        const bool named = std::any_of(findings.begin(), findings.end(), [&](const Finding& f) {
            return f.rule == c.rule && f.message.find(c.says) != std::string::npos;
        });
        EXPECT_TRUE(named) << describe(findings);
    }
}

// A folder the checker may not read is named, and the walk goes on past it.
// As root, in a child that drops to an ordinary user, for whom it is closed.
TEST(Checker, UnreadableFolderIsNamed)
{
    ScratchDir dir;
    ModSpec spec = MakeBrickMod();
    spec.countries = true;
    const std::string mod = WriteMod(spec, dir.file(""));
    fs::create_directories(mod + "/localisation/english/closed");
    WriteBytes(mod + "/localisation/english/closed/more_l_english.yml", kBom + "l_english:\n");
    // Takes away all permissions after the file inside has been written; done earlier, an ordinary
    // user could not have created it.
    fs::permissions(mod + "/localisation/english/closed", fs::perms::none);
    // Runs a whole check and tells whether the closed folder was named at the start of a
    // mod-file-access message. It is called in this process or in the child, depending on who runs
    // the test.
    auto named = [&] {
        const std::vector<Finding> findings = CheckMod(mod);
        return std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
            return f.rule == "mod-file-access" &&
                   f.message.rfind("localisation/english/closed is a folder that cannot be read", 0) == 0;
        });
    };
    bool ok = false;
    // Permission bits do not hold root back, so as root the folder would simply be read. An
    // ordinary user can test it directly.
    if (geteuid() != 0) {
        ok = named();
    } else {
        // Lets other users list and enter the scratch folder, as the child would otherwise be
        // stopped there, before it gets to the folder this test is about.
        fs::permissions(dir.file(""), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to be changed first: once the user id is dropped, the process no
            // longer has the right to change its group.
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            // _exit ends the child without running destructors or exit handlers. An ordinary
            // return would carry the copied process on through the rest of the test program and
            // clean up the folder the parent still uses. The status is the sole way back for the
            // result: 0 means named.
            _exit(dropped && named() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status, so WIFEXITED is asked first; a crash in
        // the checker then counts as a failure.
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Reopens the folder so that its contents can be deleted with the rest of the scratch folder.
    // This comes before the verdict and happens whether or not the check succeeded.
    fs::permissions(mod + "/localisation/english/closed", fs::perms::owner_all);
    EXPECT_TRUE(ok);
}

// Walks the text one character at a time: the lead byte gives the length, the bytes after it must
// be continuation bytes, and i moves on by that length. C3 9C, for instance, has length 2 and
// passes, while E9 followed by FF asks for three bytes and fails at the second.
bool ValidUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits give the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. Anything else, such as a continuation byte in first place or FF, gives 0
        // and is refused below.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Also refuses a character cut off by the end of the text, which keeps the loop below
        // within bounds, and the lead bytes C0 and C1, which could just encode what fits in one
        // byte.
        if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2))
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// File names and bytes of the mod go into the findings as they are; --json
// writes every byte that is not well-formed UTF-8 as the character of its
// number, so the document is valid UTF-8 whatever the mod holds.
TEST(Checker, JsonIsValidUtf8WhateverTheModHolds)
{
    ScratchDir dir;
    const std::string mod = WriteMod(MakeBrickMod(), dir.file(""));
    fs::copy_file(state(mod, 23), mod + "/history/states/23-Caf\xE9\xFF.txt");
    // This name is well-formed UTF-8 and has to come through unchanged. The literal is split
    // because "b" and "e" are hexadecimal digits and would otherwise be read as part of the escape
    // before them.
    fs::copy_file(state(mod, 24), mod + "/history/states/24-\xC3\x9C" "ber.txt");
    fs::create_directories(mod + "/common/country_tags");
    WriteBytes(mod + "/common/country_tags/01_garbage.txt", "\xFF\xFE\x01 = \"countries/\x80.txt\"\n");
    const std::string json = FindingsJson(CheckMod(mod));
    EXPECT_TRUE(ValidUtf8(json)) << json;
    EXPECT_NE(json.find("23-Caf\\u00e9\\u00ff.txt"), std::string::npos) << json;
    EXPECT_NE(json.find("24-\xC3\x9C" "ber.txt"), std::string::npos) << json;
    // 01 is valid UTF-8 but a control character, which JSON does not allow unescaped in a string,
    // so it needs an escape like the two bytes before it.
    EXPECT_NE(json.find("\\u00ff\\u00fe\\u0001"), std::string::npos) << json;
}
#endif

// The readers take any bytes: hostile headers neither allocate what they claim
// nor read past the end.
TEST(CheckerReaders, HostileInputGivesAProblemNotACrash)
{
    // Makes a bitmap of headers alone: 14 bytes of file header and 40 of info header, taken from a
    // real 4 x 4 file and cut off before the pixels. The claimed header size, width, height and
    // depth are then written over bytes 14, 18, 22 and 28.
    auto bmpHeader = [](std::int32_t w, std::int32_t h, std::uint16_t bpp, std::uint32_t header) {
        std::string s = BmpBytes(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))).substr(0, 54);
        std::memcpy(&s[14], &header, 4);
        std::memcpy(&s[18], &w, 4);
        std::memcpy(&s[22], &h, 4);
        std::memcpy(&s[28], &bpp, 2);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* problem;
    } bmps[] = {
        {"empty", "", "not a BMP"},
        {"a signature only", "BM", "truncated"},
        {"huge sides, no pixels", bmpHeader(60000, 60000, 24, 40), "truncated pixel data"},
        {"sides beyond any map", bmpHeader(1 << 30, 2, 24, 40), "implausible"},
        {"most negative height", bmpHeader(4, INT32_MIN, 24, 40), "implausible"},
        {"zero width", bmpHeader(0, 4, 24, 40), "zero"},
        {"odd depth", bmpHeader(4, 4, 7, 40), "bit depth"},
        {"core header", bmpHeader(4, 4, 24, 12), "unsupported header"},
        {"palette past the end", bmpHeader(4, 4, 8, 40), "truncated palette"},
    };
    for (const auto& c : bmps) {
        SCOPED_TRACE(c.what);
        Bmp bmp;
        const std::string problem = ParseBmp(c.bytes, bmp, true);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // On a problem the picture must be left empty, so that a caller cannot go on with
        // half-read pixels.
        EXPECT_TRUE(bmp.pixels.empty());
    }

    Dds dds;
    std::string dds4 = DdsBytes(4, 4);
    // The signature and header without a single texel. Bytes 12 and 16 hold height and width,
    // which are set to 60000 below, so the header promises far more than the file contains.
    std::string hugeDds = dds4.substr(0, 128);
    const std::uint32_t big = 60000;
    std::memcpy(&hugeDds[12], &big, 4);
    std::memcpy(&hugeDds[16], &big, 4);
    EXPECT_NE(ParseDds(hugeDds, hugeDds.size(), dds).find("truncated"), std::string::npos);
    EXPECT_NE(ParseDds("DDS ", 4, dds).find("truncated"), std::string::npos);
    // The untouched file parses without a problem text, which shows that the two failures above
    // are due to the damage and not to the fixture.
    EXPECT_EQ(ParseDds(dds4, dds4.size(), dds), "");

    ScriptNode root;
    // 100,000 nested blocks would exhaust the stack of a recursive parser without a depth limit;
    // the parser has to give up with a message instead.
    EXPECT_NE(ParseScript(std::string(100000, '{'), root).find("nested too deeply"), std::string::npos);
    EXPECT_NE(ParseScript("a = { b = 1", root).find("not closed"), std::string::npos);
    EXPECT_NE(ParseScript("}", root).find("without a matching"), std::string::npos);
    EXPECT_NE(ParseScript("a =", root).find("no value"), std::string::npos);
    // key { without "=", and lines ended by a bare CR, as the game reads them.
    EXPECT_EQ(ParseScript("adjacency_rule\r{\r\tname = \"A B\" # note\r}\r", root), "");
    ASSERT_NE(root.find("adjacency_rule"), nullptr);
    ASSERT_NE(root.find("adjacency_rule")->find("name"), nullptr);
    EXPECT_EQ(root.find("adjacency_rule")->find("name")->value, "A B");
    EXPECT_EQ(root.find("adjacency_rule")->find("name")->line, 3);
    // CR LF is one line end, whereas LF CR is two, which is where the empty line between c and d
    // comes from.
    EXPECT_EQ(SplitLines("a\rb\r\nc\n\rd"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    // A byte order mark in front, several entries on one line, and a note that ends at the line
    // feed so that name and the closing brace still count.
    EXPECT_EQ(ParseScript(kBom + "state={ id=1 provinces={ 1 2 } # note\n name=\"A b\" }", root), "");
    ASSERT_NE(root.find("state"), nullptr);
    EXPECT_EQ(root.find("state")->find("provinces")->children.size(), 2u);

    std::vector<std::string> problems;
    // Of four rows two are good. The second has a colour value above 255 and too few fields, and
    // the third a number too large for an int. Each bad row gives one problem and is left out, and
    // the last row counts although it has no line end.
    const auto rows = ParseDefinitions("0;0;0;0;land;false;unknown;0\r\n1;999;0;0;land\n2;1;2;3;land;true;plains;99999999999999\n"
                                       "3;1;2;3;land;true;plains;1",
                                       problems);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, 3);
    EXPECT_EQ(problems.size(), 2u);
}

TEST(ErrorMap, MarksACrossingRedOnAGreyMap)
{
    ScratchDir dir;
    ModSpec spec = MakeBrickMod();
    paint(spec, cv::Rect(32, 96, 16, 16), 50); // four provinces meet at (31..32, 95..96)
    spec.states[23].pop_back();                 // province 128 has no state: painted whole
    // Takes CheckModFolder and not CheckMod, because the drawing needs more of the result than the
    // list of findings.
    const ModCheck check = CheckModFolder(WriteMod(spec, dir.file("")));
    const cv::Mat map = DrawErrorMap(check);
    ASSERT_EQ(map.size(), spec.provinces.size());
    const cv::Vec3b red(0, 0, 255);
    // Mat::at takes the row first, so (96, 32) is x = 32, y = 96. This and the next check are
    // opposite corners of the crossing.
    EXPECT_EQ(map.at<cv::Vec3b>(96, 32), red);
    EXPECT_EQ(map.at<cv::Vec3b>(95, 31), red);
    // The crossing is too small to see at a quarter of the size: a ring 24 pixels out.
    EXPECT_EQ(map.at<cv::Vec3b>(96, 32 + 24), red);
    // Province 128 (row 7, column 15: x 496..511 shifted by 16) is red all over.
    EXPECT_EQ(map.at<cv::Vec3b>(240, 10), red);
    // Elsewhere grey.
    const cv::Vec3b far = map.at<cv::Vec3b>(180, 300);
    EXPECT_TRUE(far[0] == far[1] && far[1] == far[2]) << far;
    // Bounds the grey from above, so that the map stays dark enough for the red marks to stand
    // out.
    EXPECT_LT(far[0], 140);

    // A check that has no province map gives an empty picture and no crash.
    EXPECT_TRUE(DrawErrorMap(ModCheck()).empty());
}

TEST(Checker, SummaryForTheExportListsErrorsFirst)
{
    std::vector<Finding> findings(4);
    findings[0] = {Level::Warn, "state-name", "w", {}, -1, "", 0, {}};
    findings[1] = {Level::Error, "x-crossing", "a", {}, -1, "", 0, {}};
    findings[2] = {Level::Error, "port-missing", "b", {}, -1, "", 0, {}};
    findings[3] = {Level::Warn, "province-small", "c", {}, -1, "", 0, {}};
    // The limit of two is filled with the errors although a warning came first in the input. The
    // counts still cover all four findings, and 4 - 2 = 2 are left over.
    EXPECT_EQ(SummariseFindings(findings, 2),
              "2 errors, 2 warnings\nERROR x-crossing: a\nERROR port-missing: b\n... and 2 more");
    // One finding is written in the singular, "1 warning", and below the limit there is no line
    // about more.
    EXPECT_EQ(SummariseFindings({findings[0]}, 5), "0 errors, 1 warning\nWARN state-name: w");
    EXPECT_EQ(CountsLine({}), "0 errors, 0 warnings");
}

TEST(CheckModButton, ShowsTheErrorMapAndTheFindings)
{
    ScratchDir dir;
    ModSpec spec = MakeBrickMod();
    spec.states[23].pop_back();
    const std::string mod = WriteMod(spec, dir.file(""));
    FakeUserInterface ui;
    Workspace ws(ui);
    // The fake interface answers the folder dialog from this list. With nothing in it, as for
    // quiet further down, the dialog counts as cancelled.
    ui.paths.push_back(mod);
    CheckMod_Pressed(ws, "/games/mod/");
    // Asserted before dialogs[0] is used; the same goes for shown and reports below. It also makes
    // sure that the user is asked exactly once.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].kind, "folder");
    EXPECT_EQ(ui.dialogs[0].dir, "/games/mod/");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].display, Display::ExportMap);
    EXPECT_TRUE(ui.shown[0].valid);
    EXPECT_EQ(ui.shown[0].map.size(), spec.provinces.size());
    ASSERT_EQ(ui.reports.size(), 1u);
    EXPECT_EQ(ui.reports[0].title, "Check Mod");
    EXPECT_NE(ui.reports[0].text.find("ERROR province-no-state (1): "), std::string::npos) << ui.reports[0].text;
    EXPECT_NE(ui.reports[0].text.find("\n  The land province 128 has no state\n"), std::string::npos);
    EXPECT_NE(ui.reports[0].text.find("1 error, 0 warnings"), std::string::npos);
    EXPECT_TRUE(ui.progress.empty()); // under a second: no bar

    // Cancelled: nothing happens.
    FakeUserInterface quiet;
    Workspace ws2(quiet);
    CheckMod_Pressed(ws2, "/games/mod/");
    EXPECT_TRUE(quiet.shown.empty());
    EXPECT_TRUE(quiet.reports.empty());
}

// The dialog opens in the game's mod folder when there is one, else in GlobalPath.
TEST(CheckModButton, StartsInTheModFolder)
{
    ScratchDir dir;
    FakeUserInterface ui;
    Workspace ws(ui);
    ws.GlobalPath = "/maps/";
    ws.ModFolder = dir.file("");
    EXPECT_EQ(CheckModStartFolder(ws), ws.ModFolder);
    // The configured folder does not exist, so the search has to go on to the next place.
    ws.ModFolder = dir.file("missing");
    std::error_code ec;
    // On a machine with the game installed its own mod folder comes before GlobalPath, so the
    // fallback can be tested just where that folder is absent. The error code keeps is_directory
    // from throwing.
    if (!fs::is_directory(DefaultModFolder(), ec)) {
        EXPECT_EQ(CheckModStartFolder(ws), "/maps/");
    }
}

// A folder that is not a mod is named as such instead of being checked.
TEST(CheckModButton, SaysWhenAFolderIsNotAMod)
{
    ScratchDir dir;
    const std::string mod = WriteMod(MakeBrickMod(), dir.file(""));
    const std::string mods = fs::path(mod).parent_path().string();
    const std::string name = fs::path(mod).filename().string();
    fs::create_directories(dir.file("empty"));
    // A folder with a subfolder that is no mod either: it must get the plain message and not be
    // taken for a folder of mods.
    fs::create_directories(dir.file("pictures/more"));
    struct Case {
        std::string folder;
        // Compared as the beginning of the message, after the folder's path and a blank line, so
        // text that follows is not tested.
        std::string says; // empty: checked as a mod
    };
    const Case cases[] = {
        {mod, ""},
        {mods, "This is a folder of 1 mod, not a mod: pick one of the mods in it (for example " + name + ")."},
        {dir.file("empty"), "This is not a mod: it has no descriptor.mod"},
        {dir.file("pictures"), "This is not a mod: it has no descriptor.mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        FakeUserInterface ui;
        Workspace ws(ui);
        ui.paths.push_back(c.folder);
        CheckMod_Pressed(ws, "/games/mod/");
        // The first case is a real mod and makes sure the test for being a mod does not turn one
        // away: it must lead to a report and to no message.
        if (c.says.empty()) {
            EXPECT_EQ(ui.reports.size(), 1u);
            EXPECT_TRUE(ui.messages.empty());
            continue;
        }
        // For the other folders the checker must not have run: no report and no error map, just
        // the one message.
        EXPECT_TRUE(ui.reports.empty());
        EXPECT_TRUE(ui.shown.empty());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].title, "Check Mod");
        EXPECT_EQ(ui.messages[0].text.rfind(c.folder + "\n\n" + c.says, 0), 0u) << ui.messages[0].text;
    }
}

// Pins the exit status that scripts depend on: 0 when there are no errors, even with warnings, 2
// when there are errors, and 1 when the command line itself is wrong, as with a missing folder or
// --error-map without --check.
TEST(RunnerCheck, PrintsFindingsAndExitsByTheirLevel)
{
    ScratchDir dir;
    const std::string clean = WriteMod(MakeBrickMod(), dir.file("clean"));
    ModSpec broken = MakeBrickMod();
    paint(broken, cv::Rect(32, 96, 16, 16), 50);
    const std::string bad = WriteMod(broken, dir.file("bad"));
    ModSpec warned = MakeBrickMod();
    // Raises a piece of sea to 100, above the water border of 95. That gives a warning and no
    // error, which is what the case with status 0 needs.
    warned.heightmap(cv::Rect(128, 0, 32, 32)).setTo(100);
    const std::string warn = WriteMod(warned, dir.file("warn"));

    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--check", clean}, 0, "0 errors, 0 warnings\n"},
        {{"--check", warn}, 0, "WARN heightmap-sea: "},
        {{"--check", bad}, 2, "ERROR x-crossing: Map invalid X crossing"},
        {{"--check"}, 1, ""},
        {{"--check", clean, "--land", "x.png"}, 1, ""},
        {{"--check", dir.file("nowhere")}, 1, ""},
        {{"--error-map", dir.file("m.png")}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
        std::ostringstream out, err;
        EXPECT_EQ(cli::RunCommandLine(c.args, out, err), c.status) << err.str();
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
    }

    {
        std::ostringstream out, err;
        // The choice of output format must not change the status: with --json the error still
        // gives 2.
        EXPECT_EQ(cli::RunCommandLine({"--check", bad, "--json"}, out, err), 2);
        EXPECT_EQ(out.str().rfind("{\"errors\": 1, \"warnings\": 0, \"findings\": [\n  {\"rule\": \"x-crossing\", "
                                  "\"level\": \"error\", \"message\": \"Map invalid X crossing", 0),
                  0u)
            << out.str();
        EXPECT_NE(out.str().find("\"x\": 31, \"y\": 95"), std::string::npos) << out.str();
        // The closing characters are checked on their own, so that the document is known to be
        // complete although the middle is not compared.
        EXPECT_EQ(out.str().substr(out.str().size() - 4), "\n]}\n");
    }
    {
        std::ostringstream out, err;
        EXPECT_EQ(cli::RunCommandLine({"--check", "--rules"}, out, err), 0) << err.str();
        // Goes through the rule table itself, so a rule added there is covered without a change
        // here. The blanks around the id keep one rule's name from passing as part of a longer
        // one.
        for (const RuleFamily& family : RuleFamilies())
            for (const Rule& rule : *family.rules)
                EXPECT_NE(out.str().find(std::string("  ") + rule.id + " "), std::string::npos) << rule.id;
    }
    std::ostringstream out, err;
    const std::string png = dir.file("errors.png");
    EXPECT_EQ(cli::RunCommandLine({"--check", bad, "--error-map", png}, out, err), 2);
    // Cuts out the last line: the search for a line feed starts one character before the final
    // one, so it finds the end of the line before. The counts must come last even when an error
    // map is written.
    EXPECT_EQ(out.str().substr(out.str().rfind('\n', out.str().size() - 2) + 1), "1 error, 0 warnings\n");
    const cv::Mat map = cv::imread(png, cv::IMREAD_COLOR);
    ASSERT_FALSE(map.empty());
    // The same corner of the crossing as in the ErrorMap test, now read back from the file. PNG is
    // lossless, so the red can be compared exactly.
    EXPECT_EQ(map.at<cv::Vec3b>(96, 32), cv::Vec3b(0, 0, 255));
}

} // namespace
