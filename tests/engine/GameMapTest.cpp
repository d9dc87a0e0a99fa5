/*
 * Checks the map files written for the game by reading them back and comparing them with a
 * separate view of the province map. generatedMod builds a world, writeMod numbers its provinces,
 * collects their borders and writes the files, and worlds() keeps the three results, so most tests
 * over generated worlds share them and must only read. Other tests draw a tiny map as letters and
 * inspect the built game map directly, where exact ids, regions, railways and straits can be
 * predicted. The last part covers province crossings at the left/right seam, records without
 * pixels, and the rows written for coasts and ports.
 */
#include "core/Workspace.h"
#include "gamemap/GameMap.h"
#include "gamemap/Internal.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/Definitions.h"
#include "provinces/Provinces.h"
#include "states/States.h"
#include "support/FakeUserInterface.h"
#include "support/ArtWorld.h"
#include "support/GameMapReference.h"
#include "support/ScratchDir.h"
#include "support/SmallWorld.h"
#include "support/StateWorlds.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>

namespace vm {
namespace {

namespace fs = std::filesystem;

// A final line break adds no empty line, and an empty text gives no lines at all. Tests can
// therefore compare the count with the number of rows.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// std::getline drops an empty field after the last separator, so it is added by hand: "a;b;" gives
// three fields, the last one empty. This keeps the field counts checked below exact. An empty line
// has no fields.
std::vector<std::string> split(const std::string& line, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, sep))
        out.push_back(field);
    if (!line.empty() && line.back() == sep)
        out.push_back("");
    return out;
}

// Reads until the first word that is not a whole number, so a line without numbers gives an empty
// list.
std::vector<int> numbers(const std::string& line)
{
    std::vector<int> out;
    std::stringstream in(line);
    int v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// What a test reads back from a written mod, with the map seen independently:
// province ids from the lists, and 4-neighbour borders across the seam.
struct Mod {
    test::ScratchDir dir;
    int rows = 0, cols = 0;
    int land = 0, sea = 0, lake = 0;
    // One province id per pixel, starting at 1. Land provinces come first, then sea, then lakes,
    // which is what isLand and isSea rely on.
    cv::Mat ids;
    std::map<std::pair<int, int>, int> border; // (lower, higher) -> pixel edges
    std::vector<std::vector<int>> states;      // ids per state
    std::vector<std::vector<int>> regions;     // ids per region file, in id order

    std::string read(const std::string& relative) const { return test::ReadFile(dir.file(relative)); }
    // Borders are stored once under (lower, higher), so the arguments may come in either order. A
    // province does not touch itself.
    bool touches(int a, int b) const { return border.count(std::minmax(a, b)) != 0; }
    bool isLand(int id) const { return id >= 1 && id <= land; }
    bool isSea(int id) const { return id > land && id <= land + sea; }
    // The files measure z upwards from the bottom edge while image rows count downwards. With 192
    // rows, z = 10.5 is row 191 - 10 = 181. Nothing is clamped, so the position must lie on the
    // map.
    int at(double x, double z) const { return ids.at<int>(rows - 1 - static_cast<int>(z), static_cast<int>(x)); }
};

std::unique_ptr<Mod> writeMod(Workspace& ws)
{
    auto mod = std::make_unique<Mod>();
    mod->rows = ws.ProvinceMap.rows;
    mod->cols = ws.ProvinceMap.cols;
    mod->land = static_cast<int>(ws.LandProvinces.size());
    mod->sea = static_cast<int>(ws.SeaProvinces.size());
    mod->lake = static_cast<int>(ws.LakeProvinces.size());
    std::map<std::tuple<int, int, int>, int> idOf;
    int id = 0;
    // The order of the lists is the numbering: with 40 land provinces the first sea province gets
    // id 41.
    for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces})
        for (const Prov& p : *list)
            idOf[{p.Colour[0], p.Colour[1], p.Colour[2]}] = ++id;
    mod->ids = cv::Mat(mod->rows, mod->cols, CV_32S);
    for (int y = 0; y < mod->rows; ++y)
        for (int x = 0; x < mod->cols; ++x) {
            const cv::Vec3b c = ws.ProvinceMap.at<cv::Vec3b>(y, x);
            // Throws when a pixel has a colour that no province record has, so a map and lists
            // that disagree cannot go unnoticed.
            mod->ids.at<int>(y, x) = idOf.at({c[0], c[1], c[2]});
        }
    for (int y = 0; y < mod->rows; ++y)
        for (int x = 0; x < mod->cols; ++x) {
            const int a = mod->ids.at<int>(y, x);
            // Each pixel looks only right and down, so an edge is counted once. Right wraps from
            // the last column to the first; down stops at the bottom row.
            const int right = mod->ids.at<int>(y, (x + 1) % mod->cols);
            if (right != a)
                ++mod->border[std::minmax(a, right)];
            if (y + 1 < mod->rows && mod->ids.at<int>(y + 1, x) != a)
                ++mod->border[std::minmax(a, mod->ids.at<int>(y + 1, x))];
        }
    for (const State& s : ws.StateList) {
        mod->states.emplace_back();
        // States hold province indices from 0, the files and this test ids from 1.
        for (int i : s.Provinces)
            mod->states.back().push_back(i + 1);
    }
    // The writer returns the files it could not write, so an empty list means success.
    EXPECT_TRUE(WriteGameMapFiles(ws, mod->dir.file("")).empty());
    // Region files are numbered from 1 without gaps, so the first one that reads as empty ends the
    // loop.
    for (int r = 1;; ++r) {
        const std::string text = mod->read("map/strategicregions/" + std::to_string(r) + "-Region_" +
                                           std::to_string(r) + ".txt");
        if (text.empty())
            break;
        const std::vector<std::string> l = lines(text);
        const auto at = std::find(l.begin(), l.end(), "\tprovinces={");
        EXPECT_NE(at, l.end());
        // The ids stand on the line below the opening one. A file without that line still adds an
        // empty entry, which keeps entry r - 1 belonging to region r.
        mod->regions.push_back(at == l.end() ? std::vector<int>() : numbers(*(at + 1)));
    }
    return mod;
}

// Heights for the generated worlds: land above the water plane, deeper sea further down.
void addHeightMap(Workspace& ws)
{
    // Land gets 100 to 219 and everything else 40 to 89, so the two never overlap. At x = 50, y =
    // 30 land is 100 + 80 = 180 and water 40 + 180 % 50 = 70.
    ws.HeightMap = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1);
    for (int y = 0; y < ws.LandMap.rows; ++y)
        for (int x = 0; x < ws.LandMap.cols; ++x)
            ws.HeightMap.at<uchar>(y, x) = static_cast<uchar>(
                ws.LandMap.at<cv::Vec3b>(y, x) == colour::Land ? 100 + (x + y) % 120 : 40 + (x * 3 + y) % 50);
    ws.HeightMapValid = true;
}

struct WorldCase {
    const char* name;
    int variant;
    bool boundary;
};

// Generated worlds: a continent with a lake, an island, small provinces and
// states, so that there are several land and sea regions.
std::unique_ptr<Mod> generatedMod(const WorldCase& c)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::UseWorld(ws, test::MakeSmallWorld(320, 192, c.variant));
    // Four discs of radius 3 near the bottom edge, centred at x = 20, 90, 160 and 230 for variant
    // 0 and three pixels further right for each next variant. They supply the small islands that
    // the region tests need.
    for (int i = 0; i < 4; ++i)
        cv::circle(ws.LandMap, cv::Point(20 + 70 * i + c.variant * 3, 170), 3, cv::Scalar(colour::Land), cv::FILLED);
    // Comes after the islands are drawn, so that the size map is made for the finished land map.
    test::MercatorSizeMap(ws);
    const std::pair<const char*, int> sizes[] = {{"LandMinSize", 6}, {"LandMaxSize", 9}, {"SeaMinSize", 6},
                                                 {"SeaMaxSize", 8},  {"LakeMinSize", 5}, {"LakeMaxSize", 5},
                                                 {"SliderStateSize", 1}};
    for (const auto& [name, value] : sizes)
        ws.form.setValue(name, value);
    if (c.boundary) {
        // White with one black line from the top edge to the bottom edge, leaning right by 20
        // pixels over the 192 rows.
        ws.BoundaryMap = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(255));
        cv::line(ws.BoundaryMap, cv::Point(150, 0), cv::Point(170, 191), cv::Scalar(0));
        ws.BoundaryValid = true;
    }
    // States are made of provinces, so this order is fixed. The heights follow last because
    // generating provinces can change the land map they are read from.
    GenerateProvinces_Pressed(ws);
    ButtonGenerateStates_Pressed(ws);
    EXPECT_TRUE(ws.ProvinceMapValid && ws.StatesValid) << c.name;
    addHeightMap(ws);
    // The workspace ends with this function, so the result keeps its own copy of the ids, borders
    // and states.
    return writeMod(ws);
}

const WorldCase kWorlds[] = {{"plain", 0, false}, {"shifted", 1, false}, {"boundary", 2, true}};

// Built at the first call and kept for the rest of the run, since generating and writing a world
// is slow next to checking it. The pointers refer to kWorlds, which lives as long as the program.
const std::vector<std::pair<const WorldCase*, std::unique_ptr<Mod>>>& worlds()
{
    static std::vector<std::pair<const WorldCase*, std::unique_ptr<Mod>>> mods;
    if (mods.empty())
        for (const WorldCase& c : kWorlds)
            mods.emplace_back(&c, generatedMod(c));
    return mods;
}

// Landmasses of states: states joined when any of their provinces touch.
std::vector<int> stateLandmass(const Mod& mod)
{
    // Union-find: each state starts as its own root, and each border between provinces of two
    // states merges their groups. The values returned are only representatives; two states share a
    // landmass when their values are equal.
    std::vector<int> root(mod.states.size());
    for (std::size_t i = 0; i < root.size(); ++i)
        root[i] = static_cast<int>(i);
    // Follows the links to the root and points each state passed directly at it, which shortens
    // later searches.
    std::function<int(int)> find = [&](int s) { return root[s] == s ? s : root[s] = find(root[s]); };
    std::map<int, int> stateOf;
    for (std::size_t s = 0; s < mod.states.size(); ++s)
        for (int id : mod.states[s])
            stateOf[id] = static_cast<int>(s);
    // A border counts only when both provinces belong to a state, so land on two sides of a
    // stretch of water is not joined through it.
    for (const auto& [pair, count] : mod.border)
        if (stateOf.count(pair.first) && stateOf.count(pair.second))
            root[find(stateOf[pair.first])] = find(stateOf[pair.second]);
    std::vector<int> out(root.size());
    for (std::size_t s = 0; s < root.size(); ++s)
        out[s] = find(static_cast<int>(s));
    return out;
}

TEST(GameMapRegions, EveryProvinceInOneRegionStatesWholeSeaConnected)
{
    for (const auto& [c, mod] : worlds()) {
        const int total = mod->land + mod->sea + mod->lake;
        ASSERT_FALSE(mod->regions.empty()) << c->name;
        // Entry 0 is unused because ids start at 1, and -1 marks a province not seen yet. That
        // lets one pass find duplicates and a second one find gaps.
        std::vector<int> regionOf(total + 1, -1);
        for (std::size_t r = 0; r < mod->regions.size(); ++r)
            for (int id : mod->regions[r]) {
                // Has to stop the test, as the id is used as an index right below.
                ASSERT_TRUE(id >= 1 && id <= total) << c->name;
                EXPECT_EQ(regionOf[id], -1) << c->name << ": province " << id << " in two regions";
                regionOf[id] = static_cast<int>(r);
            }
        for (int id = 1; id <= total; ++id)
            EXPECT_GE(regionOf[id], 0) << c->name << ": province " << id << " in no region";
        // Every province is compared with the first one of its state, which is enough to show that
        // the whole state lies in one region.
        for (const std::vector<int>& s : mod->states)
            for (int id : s)
                EXPECT_EQ(regionOf[id], regionOf[s.front()]) << c->name << ": a state over two regions";

        int landRegions = 0, seaRegions = 0;
        for (const std::vector<int>& r : mod->regions) {
            // One sea province makes a region naval, and such a region may then hold no land
            // province.
            const bool naval = std::any_of(r.begin(), r.end(), [&](int id) { return mod->isSea(id); });
            if (!naval) {
                ++landRegions;
                continue;
            }
            ++seaRegions;
            EXPECT_TRUE(std::none_of(r.begin(), r.end(), [&](int id) { return mod->isLand(id); })) << c->name;
            // The sea provinces of a naval region are connected.
            std::vector<int> sea, queue;
            for (int id : r)
                if (mod->isSea(id))
                    sea.push_back(id);
            std::set<int> reached{sea.front()};
            queue.push_back(sea.front());
            // Searches outwards from the first sea province. The loop uses an index because the
            // queue grows while it is walked, which would invalidate iterators.
            for (std::size_t i = 0; i < queue.size(); ++i)
                for (int other : sea)
                    if (!reached.count(other) && mod->touches(queue[i], other)) {
                        reached.insert(other);
                        queue.push_back(other);
                    }
            // If some sea provinces were not reached, the region consists of separate pieces.
            EXPECT_EQ(reached.size(), sea.size()) << c->name << ": a naval region is fractioned";
            EXPECT_LE(sea.size(), 80u) << c->name;
        }
        EXPECT_GE(landRegions, 2) << c->name;
        EXPECT_GE(seaRegions, 2) << c->name;
    }
}

TEST(GameMapRegions, LakesAndSmallIslandsJoinLandRegions)
{
    for (const auto& [c, mod] : worlds()) {
        std::map<int, int> regionOf;
        for (std::size_t r = 0; r < mod->regions.size(); ++r)
            for (int id : mod->regions[r])
                regionOf[id] = static_cast<int>(r);
        // A lake goes where the land province it shares most border with goes.
        int lakesBesideLand = 0;
        for (int lake = mod->land + mod->sea + 1; lake <= mod->land + mod->sea + mod->lake; ++lake) {
            int best = 0, most = 0;
            for (const auto& [pair, count] : mod->border) {
                // Picks the province on the other side of the lake's border, or 0 when the pair
                // does not involve the lake. Since ids start at 1, 0 fails isLand and the pair is
                // passed over.
                const int other = pair.first == lake ? pair.second : pair.second == lake ? pair.first : 0;
                // Equal borders go to the lower id: if provinces 7 and 12 each share 9 pixel edges
                // with the lake, 7 decides its region.
                if (mod->isLand(other) && (count > most || (count == most && other < best))) {
                    most = count;
                    best = other;
                }
            }
            // A lake without a land neighbour has no province to follow, so nothing is expected of
            // it here.
            if (best == 0)
                continue;
            ++lakesBesideLand;
            EXPECT_EQ(regionOf[lake], regionOf[best]) << c->name << ": lake " << lake;
        }
        // Guards against an empty check, in case no lake had been compared.
        EXPECT_GT(lakesBesideLand, 0) << c->name;

        // Every land region holds states of a landmass of at least four states
        // (the small islands were added to such regions) or is an archipelago
        // of at least eight states.
        const std::vector<int> landmass = stateLandmass(*mod);
        std::map<int, int> landmassSize;
        for (int l : landmass)
            ++landmassSize[l];
        int smallIslandStates = 0;
        std::map<int, bool> regionHasBigLand;
        std::map<int, int> regionStates;
        for (std::size_t s = 0; s < mod->states.size(); ++s) {
            // The first province can stand for the state because the test above requires a state
            // to lie wholly in one region.
            const int region = regionOf[mod->states[s].front()];
            const bool big = landmassSize[landmass[s]] >= 4;
            regionHasBigLand[region] = regionHasBigLand[region] || big;
            ++regionStates[region];
            smallIslandStates += big ? 0 : 1;
        }
        // Without small islands in the world, the rule checked below would hold for no interesting
        // reason.
        EXPECT_GT(smallIslandStates, 0) << c->name << ": the world should have small islands";
        for (const auto& [region, hasBig] : regionHasBigLand)
            EXPECT_TRUE(hasBig || regionStates[region] >= 8) << c->name << ": region " << region + 1 << " is only small islands";
    }
}

// Region seeds and growth match their plain forms on grid graphs with gaps
// that wrap at the seam; whole-number centres make equal distances common.
TEST(GameMapRegions, SeedsAndGrowthMatchThePlainForms)
{
    struct Case {
        int w, h, keepPercent, k;
        bool jitter, randomSeeds; // random seeds lie close: groups fight over nodes
    };
    const Case cases[] = {
        {40, 25, 100, 30, false, false}, // full grid, many ties
        {40, 25, 70, 30, false, false},  // gaps: some nodes no seed reaches
        {60, 30, 85, 120, true, false},
        {12, 6, 60, 100, false, false},  // more seeds asked for than there are points
        {30, 20, 90, 1, false, false},   // one group
        {40, 25, 100, 60, false, true},
        {40, 25, 80, 200, true, true},
    };
    // A fixed start makes the numbers, and so the graphs, the same in each run. The lowest eight
    // bits are dropped because they repeat soonest in such a generator.
    std::uint32_t state = 12345;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " keep " + std::to_string(c.keepPercent) +
                     " k " + std::to_string(c.k));
        // Nodes stand three pixels apart, so this width places the last column next to the first
        // across the seam.
        const int n = c.w * c.h, cols = c.w * 3;
        std::vector<cv::Point2d> centre(n);
        gamemap::Graph graph(n);
        // A link is stored at both ends, since growth may cross it either way. With keepPercent 70
        // about three links in ten are left out, which makes the gaps.
        auto link = [&](int a, int b) {
            if (static_cast<int>(next() % 100) < c.keepPercent) {
                graph[a].push_back({b, 1});
                graph[b].push_back({a, 1});
            }
        };
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int id = y * c.w + x;
                centre[id] = {x * 3 + (c.jitter ? static_cast<double>(next() % 100) / 100 : 0.0), y * 3.0};
                // The modulo joins the last node of a row to the first one, as the map joins at
                // its left and right edges.
                link(id, y * c.w + (x + 1) % c.w);
                if (y + 1 < c.h)
                    link(id, id + c.w);
            }
        std::vector<int> members(n);
        std::iota(members.begin(), members.end(), 0);

        std::vector<int> seeds = gamemap::FarthestSeeds(centre, 0, c.k, cols);
        // Includes the case with 12 * 6 = 72 points and 100 seeds asked for, where both forms must
        // also agree on how many they return.
        EXPECT_EQ(seeds, test::ReferenceFarthestSeeds(centre, 0, c.k, cols));
        if (c.randomSeeds) {
            std::vector<int> order = members;
            // Shuffles all the nodes and takes the first k, so the seeds are random yet distinct.
            // This needs k to be at most n; the two cases using it ask for 60 and 200 of 1000
            // nodes.
            for (int i = n - 1; i > 0; --i)
                std::swap(order[i], order[next() % (i + 1)]);
            seeds.assign(order.begin(), order.begin() + c.k);
        }
        // Both results start with the same filler, so a node that only one of the functions
        // overwrites with another value shows up as a difference.
        std::vector<int> fast(n, 7), plain(n, 7);
        gamemap::GrowGroups(members, graph, centre, seeds, cols, fast);
        test::ReferenceGrowGroups(members, graph, centre, seeds, cols, plain);
        EXPECT_EQ(fast, plain);
    }
}

TEST(GameMapWeather, TwelvePeriodsCoverTheYearWithSensibleValues)
{
    for (const auto& [c, mod] : worlds()) {
        for (std::size_t r = 0; r < mod->regions.size(); ++r) {
            const std::string id = std::to_string(r + 1);
            const std::vector<std::string> l = lines(mod->read("map/strategicregions/" + id + "-Region_" + id + ".txt"));
            const std::vector<int>& ids = mod->regions[r];
            const bool naval = std::any_of(ids.begin(), ids.end(), [&](int p) { return mod->isSea(p); });
            int month = 0;
            double tMin = 0, tMax = 0;
            std::map<std::string, double> values;
            // Checks the period collected so far and empties the values for the next one. It reads
            // naval, tMin and tMax as they are at the call, so it must run after the period's
            // temperature line.
            auto checkPeriod = [&] {
                EXPECT_LE(tMin, tMax);
                for (const auto& [key, v] : values) {
                    EXPECT_GE(v, 0.0) << key;
                    EXPECT_LE(v, 1.0) << key;
                }
                // Looking up a key that the period does not have creates it with 0. A value left
                // out of the file therefore counts as none.
                if (values["snow"] > 0 || values["blizzard"] > 0) {
                    EXPECT_LT(tMin, 2.0) << "snow without frost";
                }
                // Mud with rain on land; no mud, sandstorm or frozen water where they cannot be.
                EXPECT_EQ(values["mud"] > 0, !naval && (values["rain_light"] > 0 || values["rain_heavy"] > 0));
                // Frozen water needs both a naval region and a minimum temperature below zero.
                EXPECT_TRUE(values["arctic_water"] == 0 || (naval && tMin < 0));
                if (naval) {
                    EXPECT_EQ(values["sandstorm"], 0.0);
                }
                values.clear();
            };
            for (const std::string& line : l) {
                if (line.rfind("\t\t\tbetween={ ", 0) == 0) {
                    // The prefix is 3 tabs and 10 characters, so the fields start at 13: the first
                    // day and month, then the last ones.
                    const std::vector<std::string> f = split(line.substr(13), ' ');
                    // Days and months count from 0, so January ends on "30.0" and February, with
                    // 28 days, on "27.1".
                    static const char* const ends[12] = {"30", "27", "30", "29", "30", "29",
                                                         "30", "30", "29", "30", "29", "30"};
                    EXPECT_EQ(f[0], "0." + std::to_string(month));
                    EXPECT_EQ(f[1], std::string(ends[month]) + "." + std::to_string(month));
                    ++month;
                } else if (line.rfind("\t\t\ttemperature={ ", 0) == 0) {
                    std::stringstream in(line.substr(17));
                    in >> tMin >> tMax;
                } else if (line.rfind("\t\t\t", 0) == 0 && line.find('=') != std::string::npos) {
                    // The branches above must come first: their lines also start with three tabs
                    // and hold an equals sign, but a brace follows it, which std::stod cannot
                    // read.
                    const std::size_t eq = line.find('=');
                    values[line.substr(3, eq - 3)] = std::stod(line.substr(eq + 1));
                    // This value closes each period, so everything else has been read when the
                    // check runs.
                    if (line.rfind("\t\t\tmin_snow_level=", 0) == 0)
                        checkPeriod();
                }
            }
            EXPECT_EQ(month, 12) << c->name << " region " << id;
        }
    }
}

TEST(GameMapWeather, SeasonsFollowTheHemisphereAndTheLand)
{
    // A desert strip in the far north, a sea between, land in the far south.
    std::vector<std::string> art(16, "aaaaaaaabbbbbbbb");
    // Land sits only in rows 1 and 2 and in rows 13 and 14 of 16, near the top and bottom edges,
    // where the seasons differ most.
    art[1] = art[2] = "AAAABBBBCCCCDDDD";
    art[14] = art[13] = "EEEEFFFFGGGGHHHH";
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // Land ids follow the letters, so A to D are provinces 1 to 4 and E to H are 5 to 8. That is
    // how the loop below tells the northern region from the southern one.
    test::ArtWorld(ws, art, {"A", "B", "C", "D", "E", "F", "G", "H"}, 8, "ABCD");
    const gamemap::GameMap gm = gamemap::BuildGameMap(ws);
    const gamemap::Region* north = nullptr;
    const gamemap::Region* south = nullptr;
    const gamemap::Region* sea = nullptr;
    for (const gamemap::Region& r : gm.regions) {
        if (r.naval)
            sea = &r;
        else if (r.provinces.front() == 1)
            north = &r;
        else if (r.provinces.front() == 5)
            south = &r;
    }
    ASSERT_TRUE(north && south && sea);
    EXPECT_EQ(north->provinces, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(south->provinces, (std::vector<int>{5, 6, 7, 8}));
    // Months count from 0, so index 0 is January and 6 is July.
    const gamemap::Period& nJan = north->weather[0];
    const gamemap::Period& nJul = north->weather[6];
    // Stricter than comparing averages: the warmest January value has to lie below the coldest
    // July value. The south is checked the other way round.
    EXPECT_LT(nJan.tMax, nJul.tMin);
    EXPECT_GT(south->weather[0].tMin, south->weather[6].tMax);
    EXPECT_GT(nJan.snow, 0.0);
    EXPECT_GT(north->weather[6].sandstorm, 0.0);
    EXPECT_EQ(south->weather[6].sandstorm, 0.0);
    for (const gamemap::Period& p : sea->weather)
        EXPECT_EQ(p.mud, 0.0);
    for (int month = 0; month < 12; ++month) {
        // Land regions never get frozen water, however cold they are, and the south has no
        // sandstorms because only A to D are desert.
        EXPECT_EQ(north->weather[month].arcticWater, 0.0);
        EXPECT_EQ(south->weather[month].sandstorm, 0.0);
    }
}

TEST(GameMapRegions, ArchipelagoGetsItsOwnRegionALoneIslandJoinsTheMainland)
{
    std::vector<std::string> art(8, std::string(32, 'a'));
    // A to D form a mainland of four states in the corner, E is a single cell near it, and F to M
    // are eight single-cell islands further right.
    art[0].replace(0, 8, "AAAABBBB");
    art[1].replace(0, 8, "CCCCDDDD");
    art[3][9] = 'E';
    art[4].replace(20, 7, "FxGxHxI");
    art[6].replace(20, 7, "JxKxLxM");
    // The x only spaces the letters out. It has to become the common sea, as a lower-case letter
    // of its own would be another sea province.
    for (std::string& row : art)
        std::replace(row.begin(), row.end(), 'x', 'a');
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::ArtWorld(ws, art, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"}, 8);
    const gamemap::GameMap gm = gamemap::BuildGameMap(ws);
    std::vector<std::vector<int>> land;
    for (const gamemap::Region& r : gm.regions)
        if (!r.naval)
            land.push_back(r.provinces);
    // Eight island states are enough for a region of their own, while E alone is not and goes with
    // the four mainland states.
    EXPECT_EQ(land, (std::vector<std::vector<int>>{{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11, 12, 13}}));
}

TEST(GameMapBuildings, RowsInsideTheirProvincesWithTheRightCounts)
{
    for (const auto& [c, mod] : worlds()) {
        const std::string text = mod->read("map/buildings.txt");
        ASSERT_FALSE(text.empty()) << c->name;
        EXPECT_NE(text.back(), '\n') << c->name << ": final line break";
        std::map<int, int> stateOf;
        for (std::size_t s = 0; s < mod->states.size(); ++s)
            for (int id : mod->states[s])
                stateOf[id] = static_cast<int>(s) + 1;
        std::map<std::pair<int, std::string>, int> perState;
        std::map<std::pair<int, std::string>, int> perProvince;
        for (const std::string& line : lines(text)) {
            const std::vector<std::string> f = split(line, ';');
            // Seven fields: the state, the building, three coordinates, the rotation and a
            // province. Fields 2 and 4 are the x and z used to find the pixel.
            ASSERT_EQ(f.size(), 7u) << line;
            const int state = std::stoi(f[0]);
            const int at = mod->at(std::stod(f[2]), std::stod(f[4]));
            // These rows lie in the sea, so the pixel below them belongs to no state. State and
            // count are taken from the land province in the last field, and the row must skip the
            // land checks below.
            if (f[1] == "floating_harbor") {
                // Offshore in the sea beside the land province it names.
                const int land = std::stoi(f[6]);
                EXPECT_TRUE(mod->isSea(at) && mod->touches(at, land)) << c->name << ": " << line;
                EXPECT_EQ(stateOf[land], state) << c->name << ": " << line;
                ++perProvince[{land, f[1]}];
                continue;
            }
            const int id = at;
            ASSERT_TRUE(mod->isLand(id)) << c->name << ": not over land: " << line;
            EXPECT_EQ(stateOf[id], state) << c->name << ": in another state: " << line;
            ++perState[{state, f[1]}];
            ++perProvince[{id, f[1]}];
            // Only port rows name a province here, the sea they open to. The other land rows must
            // carry 0.
            if (f[1] == "naval_base_spawn") {
                const int sea = std::stoi(f[6]);
                EXPECT_TRUE(mod->isSea(sea)) << line;
                // Turns the written position back into a pixel, flipping z as Mod::at does, to
                // look at its neighbours.
                const int x = static_cast<int>(std::stod(f[2])), y = mod->rows - 1 - static_cast<int>(std::stod(f[4]));
                bool beside = false;
                for (const cv::Point d : {cv::Point(-1, 0), cv::Point(1, 0), cv::Point(0, -1), cv::Point(0, 1)}) {
                    const int ny = y + d.y;
                    // Columns wrap at the seam, rows do not, so a port at the left edge may open
                    // to a sea at the right edge.
                    if (ny >= 0 && ny < mod->rows)
                        beside = beside || mod->ids.at<int>(ny, (x + d.x + mod->cols) % mod->cols) == sea;
                }
                EXPECT_TRUE(beside) << c->name << ": port not next to its sea: " << line;
            } else {
                EXPECT_EQ(f[6], "0") << line;
            }
        }
        const std::pair<const char*, int> counts[] = {
            {"arms_factory", 6},       {"industrial_complex", 6}, {"anti_air_building", 3}, {"air_base", 1},
            {"rocket_site_spawn", 1},  {"nuclear_reactor_spawn", 1}, {"synthetic_refinery", 1}, {"fuel_silo", 1},
            {"radar_station", 1},      {"stronghold_network", 1}};
        for (std::size_t s = 1; s <= mod->states.size(); ++s)
            for (const auto& [building, count] : counts)
                EXPECT_EQ((perState[{static_cast<int>(s), building}]), count) << c->name << " state " << s << building;
        int coastal = 0;
        // Derives the coast from the pixel borders instead of from the program's own flags, so a
        // wrong flag cannot hide behind itself.
        for (int id = 1; id <= mod->land; ++id) {
            bool byTheSea = false;
            for (int sea = mod->land + 1; sea <= mod->land + mod->sea; ++sea)
                byTheSea = byTheSea || mod->touches(id, sea);
            coastal += byTheSea;
            for (const char* b : {"bunker", "supply_node", "special_project_facility_spawn"})
                EXPECT_EQ((perProvince[{id, b}]), 1) << c->name << " province " << id << " " << b;
            // Inland provinces must have none of these rows; the lookup gives 0 for a pair that
            // never occurred.
            for (const char* b : {"naval_base_spawn", "coastal_bunker", "naval_headquarters", "naval_supply_hub",
                                  "floating_harbor"})
                EXPECT_EQ((perProvince[{id, b}]), byTheSea ? 1 : 0) << c->name << " province " << id << " " << b;
        }
        EXPECT_GT(coastal, 0) << c->name;
        int coastalStates = 0, dockyards = 0;
        for (std::size_t s = 1; s <= mod->states.size(); ++s) {
            coastalStates += perState[{static_cast<int>(s), "naval_base_spawn"}] > 0;
            dockyards += perState[{static_cast<int>(s), "dockyard"}];
            // With at most one dockyard in a state, the equal totals below mean as many states
            // with a dockyard as states with a port.
            EXPECT_LE((perState[{static_cast<int>(s), "dockyard"}]), 1) << c->name << " state " << s;
        }
        EXPECT_EQ(dockyards, coastalStates) << c->name;
    }
}

TEST(GameMapSupply, NodePerStateAndRailwaysOfAdjacentStateProvinces)
{
    for (const auto& [c, mod] : worlds()) {
        std::map<int, int> stateOf;
        for (std::size_t s = 0; s < mod->states.size(); ++s)
            for (int id : mod->states[s])
                stateOf[id] = static_cast<int>(s);
        std::vector<int> nodeState;
        for (const std::string& line : lines(mod->read("map/supply_nodes.txt"))) {
            const std::vector<int> f = numbers(line);
            ASSERT_EQ(f.size(), 2u);
            EXPECT_EQ(f[0], 1);
            ASSERT_TRUE(stateOf.count(f[1])) << line;
            nodeState.push_back(stateOf[f[1]]);
        }
        // The expected list is simply 0, 1, 2 and so on, which requires one node for each state,
        // written in state order.
        std::vector<int> expected(mod->states.size());
        for (std::size_t s = 0; s < expected.size(); ++s)
            expected[s] = static_cast<int>(s);
        EXPECT_EQ(nodeState, expected) << c->name;

        // Railways: chains of touching provinces in states; together they join
        // every two nodes of one landmass.
        std::vector<int> root(mod->states.size());
        for (std::size_t i = 0; i < root.size(); ++i)
            root[i] = static_cast<int>(i);
        // A second union-find, merged only by railways. Comparing it with the landmasses shows
        // whether the lines really join what could be joined.
        std::function<int(int)> find = [&](int s) { return root[s] == s ? s : root[s] = find(root[s]); };
        const std::vector<std::string> railways = lines(mod->read("map/railways.txt"));
        EXPECT_FALSE(railways.empty()) << c->name;
        for (const std::string& line : railways) {
            const std::vector<int> f = numbers(line);
            // A line is a level, a count and the provinces, so two connected provinces make the
            // shortest one. "2 3 14 15 21" has five numbers and states 3.
            ASSERT_GE(f.size(), 4u) << line;
            EXPECT_TRUE(f[0] >= 1 && f[0] <= 3) << line;
            EXPECT_EQ(f[1], static_cast<int>(f.size()) - 2) << line;
            for (std::size_t i = 2; i < f.size(); ++i) {
                ASSERT_TRUE(stateOf.count(f[i])) << c->name << ": railway off the states: " << line;
                if (i > 2) {
                    EXPECT_TRUE(mod->touches(f[i - 1], f[i])) << c->name << ": " << f[i - 1] << " " << f[i];
                }
                // Joins each state on the line with the state of its first province, so everything
                // along one railway ends up in one group.
                root[find(stateOf[f[i]])] = find(stateOf[f[2]]);
            }
        }
        const std::vector<int> landmass = stateLandmass(*mod);
        for (std::size_t a = 0; a < landmass.size(); ++a)
            for (std::size_t b = a + 1; b < landmass.size(); ++b)
                if (landmass[a] == landmass[b]) {
                    EXPECT_EQ(find(static_cast<int>(a)), find(static_cast<int>(b))) << c->name << " states " << a << " " << b;
                }
    }
}

// A ring of states around an inland sea: the spanning tree leaves one link
// out, which closes the loop; the hubs' line is a trunk, the rest level 2.
TEST(GameMapSupply, ARingOfStatesIsClosedIntoALoopWithTrunkAndRegionalLines)
{
    // The sixteen capitals form a closed ring one cell wide, so each state touches exactly two
    // others. The inner and outer seas keep opposite sides apart.
    const std::vector<std::string> art = {"bABCDEb", "bPaaaFb", "bOaaaGb", "bNaaaHb", "bMLKJIb"};
    std::vector<std::string> states;
    for (char ch = 'A'; ch <= 'P'; ++ch)
        states.push_back(std::string(1, ch));
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::ArtWorld(ws, art, states, 8);
    const gamemap::GameMap gm = gamemap::BuildGameMap(ws);
    std::set<std::pair<int, int>> edges;
    std::set<int> levels;
    for (const gamemap::Railway& r : gm.railways) {
        levels.insert(r.level);
        // Stored as (lower, higher) in a set, so a link used by two railways or run in both
        // directions counts once.
        for (std::size_t i = 1; i < r.provinces.size(); ++i)
            edges.insert(std::minmax(r.provinces[i - 1], r.provinces[i]));
    }
    // A spanning tree of 16 states has 15 links, so the sixteenth can only be the one that closes
    // the ring.
    EXPECT_EQ(edges.size(), 16u); // every link of the ring, the loop closed
    EXPECT_EQ(levels, (std::set<int>{2, 3}));
}

TEST(GameMapFiles, PositionsLocalisationAndFixedFiles)
{
    // One world is enough here, as these rules do not depend on the shape of the land.
    const Mod& mod = *worlds().front().second;
    // Weather positions: a small and a big row inside each region.
    std::map<int, int> regionOf;
    for (std::size_t r = 0; r < mod.regions.size(); ++r)
        for (int id : mod.regions[r])
            regionOf[id] = static_cast<int>(r) + 1;
    std::map<int, std::set<std::string>> sizes;
    for (const std::string& line : lines(mod.read("map/weatherpositions.txt"))) {
        const std::vector<std::string> f = split(line, ';');
        ASSERT_EQ(f.size(), 5u) << line;
        const int region = std::stoi(f[0]);
        // The position is looked up on the map itself, so a point that lies in a neighbouring
        // region is caught.
        EXPECT_EQ(regionOf[mod.at(std::stod(f[1]), std::stod(f[3]))], region) << line;
        sizes[region].insert(f[4]);
    }
    // A region without any row would be missing from the map, which the loop below could not
    // notice.
    ASSERT_EQ(sizes.size(), mod.regions.size());
    for (const auto& [region, s] : sizes)
        EXPECT_EQ(s, (std::set<std::string>{"big", "small"})) << region;

    // Names: every state and region, unique, in every language with a BOM.
    std::string english;
    for (const std::string& language : gamemap::GameLanguages()) {
        const std::string text =
            mod.read("localisation/" + language + "/vellmark_map_l_" + language + ".yml");
        // The three bytes are the UTF-8 byte order mark, and the language key must follow it
        // directly.
        ASSERT_EQ(text.rfind("\xEF\xBB\xBFl_" + language + ":\n", 0), 0u) << language;
        if (language == "english")
            english = text;
    }
    std::set<std::string> names;
    const std::vector<std::string> l = lines(english);
    ASSERT_EQ(l.size(), 1 + mod.states.size() + mod.regions.size());
    for (std::size_t i = 1; i < l.size(); ++i) {
        const std::string expectedKey = i <= mod.states.size() ? " STATE_" + std::to_string(i) + ":0 \""
                                                               : " STRATEGICREGION_" +
                                                                     std::to_string(i - mod.states.size()) + ":0 \"";
        ASSERT_EQ(l[i].rfind(expectedKey, 0), 0u) << l[i];
        // Cuts off the key with its opening quote in front and the closing quote at the end.
        const std::string name = l[i].substr(expectedKey.size(), l[i].size() - expectedKey.size() - 1);
        EXPECT_TRUE(names.insert(name).second) << "repeated name " << name;
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); }))
            << name;
    }

    const std::string adjacencies = mod.read("map/adjacencies.csv");
    EXPECT_EQ(adjacencies.rfind("From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n", 0), 0u);
    // The closing row is 25 characters with its line break, and it must be the last thing in the
    // file.
    EXPECT_EQ(adjacencies.substr(adjacencies.size() - 25), "-1;-1;;-1;-1;-1;-1;-1;-1\n");
    const std::string ambient = mod.read("map/ambient_object.txt");
    // The frame is centred on the width and placed 142 above the top edge. A map of 320 x 192
    // gives x = 160.00 and z = 334.00.
    EXPECT_NE(ambient.find("type=\"map_frame_top\"\n\tposition={ " +
                           gamemap::Fixed(mod.cols / 2.0, 2) + " 0.00 " + gamemap::Fixed(mod.rows + 142.0, 2) + " }"),
              std::string::npos)
        << ambient;
    for (const char* empty : {"map/adjacency_rules.txt", "map/unitstacks.txt"}) {
        // Existence is checked on its own, because reading back nothing would not tell an empty
        // file from an absent one.
        EXPECT_TRUE(fs::exists(mod.dir.file(empty))) << empty;
        EXPECT_EQ(mod.read(empty), "") << empty;
    }
    const std::string defaults = mod.read("map/default.map");
    EXPECT_NE(defaults.find("definitions = \"definition.csv\"\n"), std::string::npos);
    EXPECT_NE(defaults.find("adjacencies = \"adjacencies.csv\"\n"), std::string::npos);

    // Water colour maps at a half, a quarter and an eighth of the map.
    for (int level = 0; level < 3; ++level) {
        const std::string dds = mod.read("map/terrain/colormap_water_" + std::to_string(level) + ".dds");
        // Each level halves both sides once more: 320 x 192 gives 160 x 96, 80 x 48 and 40 x 24.
        // With 128 header bytes and 4 bytes a pixel, the first file has 61568 bytes.
        const int w = mod.cols >> (level + 1), h = mod.rows >> (level + 1);
        ASSERT_EQ(dds.size(), 128u + 4u * w * h) << level;
        EXPECT_EQ(dds.substr(0, 4), "DDS ");
    }
}

TEST(GameMapFiles, WaterDarkerWhenDeeperAndNoFramesAtFullHeight)
{
    cv::Mat height(16, 16, CV_8UC1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            height.at<uchar>(y, x) = static_cast<uchar>(x * 8);
    const cv::Mat half = gamemap::WaterColourMap(height, 2);
    ASSERT_EQ(half.size(), cv::Size(8, 8));
    // Neighbours may be equal, since rounding or a limit can level out a step. Only the two ends
    // have to differ.
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(half.at<cv::Vec3b>(3, x)[0], half.at<cv::Vec3b>(3, x - 1)[0]);
    EXPECT_LT(half.at<cv::Vec3b>(3, 0)[0], half.at<cv::Vec3b>(3, 7)[0]);

    // A map of the game's height keeps the base game's frame objects.
    std::vector<std::string> art(2048 / 64, "aaaa");
    // One piece of land in a sea, drawn with 64 pixels to a cell, so 32 rows of art give the
    // height of 2048.
    art[10] = "aAAa";
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::ArtWorld(ws, art, {"A"}, 64);
    test::ScratchDir dir;
    EXPECT_TRUE(WriteGameMapFiles(ws, dir.file("")).empty());
    EXPECT_FALSE(fs::exists(dir.file("map/ambient_object.txt")));
    // Shows that the export did run, so the missing frame file is a decision and not a failure.
    EXPECT_TRUE(fs::exists(dir.file("map/buildings.txt")));
}

TEST(GameMapFiles, FixedDecimalsAreExact)
{
    // The cases cover the rules: halves round away from zero (-3.25 to -3.3), a value that rounds
    // to zero loses its minus sign (-0.04 to 0.0), zeros are filled up (12 to 12.00), and no
    // decimals means no point.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{1.5, 1, "1.5"}, {-3.25, 1, "-3.3"}, {-0.04, 1, "0.0"}, {0.0004, 3, "0.000"},
                 {12, 2, "12.00"}, {0.05, 3, "0.050"}, {2816.5, 2, "2816.50"}, {-12.345, 0, "-12"}};
    for (const auto& c : cases)
        EXPECT_EQ(gamemap::Fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(GameMapFiles, SameMapsGiveIdenticalFilesTwice)
{
    std::map<std::string, std::string> first;
    for (int run = 0; run < 2; ++run) {
        // Generates the world anew each time instead of using worlds(), whose stored result would
        // be compared with itself.
        const std::unique_ptr<Mod> mod = generatedMod(kWorlds[2]);
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(mod->dir.file("")))
            if (e.is_regular_file())
                files[fs::relative(e.path(), mod->dir.file("")).generic_string()] = test::ReadFile(e.path().string());
        if (run == 0) {
            first = files;
            // Two empty folders would also be equal, so the first run must have written a fair
            // number of files.
            EXPECT_GT(first.size(), 20u);
        } else {
            EXPECT_EQ(files, first);
        }
    }
}

TEST(GameMapFiles, UnwritableFolderIsReported)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::ArtWorld(ws, {"aaaa", "aAAa", "aaaa", "aaaa"}, {"A"}, 16);
    test::ScratchDir dir;
    // A plain file takes the place of the output folder, so no folder can be created below it and
    // each write must fail.
    std::ofstream(dir.file("file")) << "x";
    const std::vector<std::string> failed = WriteGameMapFiles(ws, dir.file("file"));
    EXPECT_FALSE(failed.empty());
    // The list holds full paths, with the output folder in front.
    EXPECT_NE(std::find(failed.begin(), failed.end(), dir.file("file") + "/map/buildings.txt"), failed.end());
}

// The crossing at the left/right seam.
TEST(FixSeamCrossings, MendsCrossingsAcrossTheSeamWithoutADraw)
{
    // E fills the middle column, which the seam check must leave alone.
    const cv::Vec3b A(10, 0, 0), B(20, 0, 0), C(30, 0, 0), D(40, 0, 0), E(50, 0, 0);
    struct Case {
        const char* name;
        std::vector<std::vector<cv::Vec3b>> image; // rows
        int count;
        std::vector<std::vector<cv::Vec3b>> after;
    };
    // Row by row, the first and last columns meet at the seam. In "crossing" the four colours A,
    // B, C and D meet at one point, and the lower left pixel takes the colour above it, so D
    // becomes B. A colour shared down either side is no crossing. In the chain the second mend
    // copies the B made by the first, so rows are handled from top to bottom.
    const Case cases[] = {
        {"crossing", {{B, E, A}, {D, E, C}}, 1, {{B, E, A}, {B, E, C}}},
        {"left column shared", {{B, E, A}, {B, E, C}}, 0, {{B, E, A}, {B, E, C}}},
        {"right column shared", {{B, E, A}, {D, E, A}}, 0, {{B, E, A}, {D, E, A}}},
        {"chain down the seam", {{B, E, A}, {D, E, C}, {E, E, A}}, 2, {{B, E, A}, {B, E, C}, {B, E, A}}},
        {"one column", {{A}, {B}}, 0, {{A}, {B}}},
        {"one row", {{A, B}}, 0, {{A, B}}},
    };
    for (const Case& c : cases) {
        const int rows = static_cast<int>(c.image.size()), cols = static_cast<int>(c.image[0].size());
        cv::Mat m(rows, cols, CV_8UC3);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                m.at<cv::Vec3b>(y, x) = c.image[y][x];
        EXPECT_EQ(FixSeamCrossings(m), c.count) << c.name;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                EXPECT_EQ(m.at<cv::Vec3b>(y, x), c.after[y][x]) << c.name << " " << x << "," << y;
    }
}

TEST(GenerateProvincesSeam, LandAcrossTheSeamEndsWithoutSeamOrXCrossings)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::UseWorld(ws, test::MakeSmallWorld(128, 64));
    // A band of land over the full width, in rows 4 to 15, so that land provinces meet at the
    // seam.
    cv::rectangle(ws.LandMap, cv::Rect(0, 4, 128, 12), cv::Scalar(colour::Land), cv::FILLED);
    test::MercatorSizeMap(ws);
    ws.form.setValue("LandMinSize", 5);
    ws.form.setValue("LandMaxSize", 6);
    GenerateProvinces_Pressed(ws);
    ASSERT_TRUE(ws.ProvinceMapValid);
    // The mending functions change the map they are given, so they run on a copy. A result of 0
    // means that generation left them nothing to do.
    cv::Mat copy = ws.ProvinceMap.clone();
    RandomSource other;
    EXPECT_EQ(FixSeamCrossings(copy), 0);
    EXPECT_EQ(FixXCrossings(copy, other), 0);
    // Every record still has pixels.
    std::set<std::tuple<int, int, int>> present;
    for (int y = 0; y < copy.rows; ++y)
        for (int x = 0; x < copy.cols; ++x) {
            const cv::Vec3b c = copy.at<cv::Vec3b>(y, x);
            present.insert({c[0], c[1], c[2]});
        }
    // Looks from the records to the pixels, so a record whose colour no longer occurs fails here.
    for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces})
        for (const Prov& p : *list)
            EXPECT_TRUE(present.count({p.Colour[0], p.Colour[1], p.Colour[2]}));
}

TEST(RemoveVanishedProvinces, RecordsWithoutPixelsLeaveTheListsAndTheDefinitions)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    // Land K gone (its one pixel was taken), sea S2 gone; the rest keep their order.
    test::ArtWorld(ws, {"AB", "ab"}, {}, 4);
    Prov gone;
    gone.Colour = cv::Vec3b(1, 2, 3);
    // Placed between two land provinces and before the first sea province, so removal has to close
    // a gap in the middle and one at the start.
    ws.LandProvinces.insert(ws.LandProvinces.begin() + 1, gone);
    gone.Colour = cv::Vec3b(4, 5, 6);
    ws.SeaProvinces.insert(ws.SeaProvinces.begin(), gone);
    const ProvList land = {ws.LandProvinces[0], ws.LandProvinces[2]};
    EXPECT_EQ(RemoveVanishedProvinces(ws), 2);
    ASSERT_EQ(ws.LandProvinces.size(), 2u);
    EXPECT_EQ(ws.LandProvinces[0].Colour, land[0].Colour);
    EXPECT_EQ(ws.LandProvinces[1].Colour, land[1].Colour);
    ASSERT_EQ(ws.SeaProvinces.size(), 2u);
    test::ScratchDir dir;
    ASSERT_TRUE(ExportDefinitions(ws, dir.file("definition.csv")));
    const std::string text = test::ReadFile(dir.file("definition.csv"));
    // The four provinces that still have pixels and one further row.
    EXPECT_EQ(lines(text).size(), 5u);
    // Colours are kept as blue, green, red but written as red, green, blue, so (1, 2, 3) would
    // appear as 3;2;1.
    EXPECT_EQ(text.find(";3;2;1;"), std::string::npos);
    EXPECT_EQ(text.find(";6;5;4;"), std::string::npos);
    // A second call finds nothing, which shows that no province with pixels is ever counted.
    EXPECT_EQ(RemoveVanishedProvinces(ws), 0);
}

// An island one cell off the mainland gets a strait, one far off none; an
// island of two provinces beside the coast one row, not two; every port
// carries its naval rows, and its state a dockyard.
TEST(GameMapCoast, StraitsToNearIslandsAndNavalRowsAtEveryPort)
{
    // At two pixels a cell the map is 64 x 16. The land ids are A 1, B 2, C 3, D 4 and E 5, and
    // the one sea province follows as 6.
    std::vector<std::string> art(8, std::string(32, 'a'));
    for (int y = 1; y < 7; ++y)
        art[y].replace(2, 4, "AAAA");
    art[3][7] = 'B'; // one cell of sea between: 3 pixels apart
    art[4][7] = 'E'; // the same island as B
    art[3][20] = 'C'; // far off
    art[5][0] = 'D'; // one cell off the other side
    test::FakeUserInterface ui;
    Workspace ws(ui);
    test::ArtWorld(ws, art, {"A", "B", "C", "D", "E"}, 2);
    const std::string header = "From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n";
    const std::string closing = "-1;-1;;-1;-1;-1;-1;-1;-1\n";
    // Fitting the game leaves out the island of 4 pixels (D); every island near enough otherwise.
    ws.form.setChecked("CheckBoxFitGame", true);
    // B and E are one island of 8 pixels and get a single row, under B's id 2. The option is read
    // when the game map is built, so it is built again after the switch.
    EXPECT_EQ(gamemap::AdjacenciesFile(gamemap::BuildGameMap(ws)), header + "1;2;sea;6;-1;-1;-1;-1;;strait\n" + closing);
    ws.form.setChecked("CheckBoxFitGame", false);
    const gamemap::GameMap gm = gamemap::BuildGameMap(ws);
    ASSERT_EQ(gm.straits.size(), 2u);
    const int sea = 6;
    EXPECT_EQ(gm.model.prov[sea].type, gamemap::ProvType::Sea);
    EXPECT_EQ(gamemap::AdjacenciesFile(gm),
              header + "1;2;sea;6;-1;-1;-1;-1;;strait\n1;4;sea;6;-1;-1;-1;-1;;strait\n" + closing);

    const std::string buildings = gamemap::BuildingsFile(gm);
    for (int id = 1; id <= 5; ++id) {
        const gamemap::ProvinceInfo& p = gm.model.prov[id];
        // Must stop the test, because without a port sea the offshore point below would have no
        // meaning.
        ASSERT_EQ(p.portSea, sea) << id;
        EXPECT_EQ(ws.ProvinceMap.at<cv::Vec3b>(p.offshore), ws.SeaProvinces[0].Colour) << id;
        for (const char* type : {";naval_headquarters;", ";naval_supply_hub;"})
            EXPECT_NE(buildings.find(type), std::string::npos) << type;
        // Puts the expected row together from the model: the offshore position, the facing and the
        // land province's id. The position in the text must therefore agree with the pixel checked
        // above.
        EXPECT_NE(buildings.find(";floating_harbor;" + gamemap::detail::coordinates(gm.model, p.offshore, true) + ";" +
                                 gamemap::Fixed(p.facing, 2) + ";" + std::to_string(id)),
                  std::string::npos)
            << id;
    }
    std::size_t dockyards = 0;
    // Counts the rows by searching on from one character after each hit. Every state here has a
    // coast, so the number of dockyards equals the number of states.
    for (std::size_t at = buildings.find(";dockyard;"); at != std::string::npos; at = buildings.find(";dockyard;", at + 1))
        ++dockyards;
    EXPECT_EQ(dockyards, gm.model.states.size());
}

// Facing: a port with the sea to its south faces south (0), to its north north (pi).
TEST(GameMapCoast, PortsFaceTheirSea)
{
    struct Case {
        std::vector<std::string> art;
        double facing;
    };
    const double pi = 3.14159265358979323846;
    // Lower-case rows are sea. In the first case it lies above the land, so the port faces north,
    // and in the second below it.
    const std::vector<Case> cases = {
        {{"aaaaaaaa", "aaaaaaaa", "AAAAAAAA", "AAAAAAAA"}, pi},
        {{"AAAAAAAA", "AAAAAAAA", "aaaaaaaa", "aaaaaaaa"}, 0},
    };
    for (const Case& c : cases) {
        test::FakeUserInterface ui;
        Workspace ws(ui);
        test::ArtWorld(ws, c.art, {"A"}, 16);
        const gamemap::GameMap gm = gamemap::BuildGameMap(ws);
        // The absolute value is compared because pi and -pi are the same direction. The tolerance
        // of 0.3, about 17 degrees, allows for a port that is not exactly square to the coast.
        EXPECT_NEAR(std::fabs(gm.model.prov[1].facing), c.facing, 0.3) << c.art[0];
    }
}

} // namespace
} // namespace vm
