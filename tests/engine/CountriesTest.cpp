#include "core/Workspace.h"
#include "gamemap/GameMap.h"
#include "imaging/Palettes.h"
#include "support/ArtWorld.h"
#include "support/FakeUserInterface.h"
#include "support/StateWorlds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

namespace vm {
namespace {

using gamemap::Country;
using gamemap::GameMap;

// A 512 x 256 world (scale 4, so islands under 32 pixels join a country): a
// continent of 16 one-province states A..P in a 4 x 4 grid, a landmass of
// four states Q R / S T to the east, an island U (16 pixels) off the
// continent's south-east corner, and a state V of 2 x 2 pixels just east of R.
struct CountryWorld {
    test::FakeUserInterface ui;
    Workspace ws{ui};
    int v = 0; // V's province id

    explicit CountryWorld(bool lines = false)
    {
        std::vector<std::string> art(64, std::string(128, 'a'));
        const char* grid[4] = {"AEIM", "BFJN", "CGKO", "DHLP"}; // columns of the continent
        for (int gx = 0; gx < 4; ++gx)
            for (int gy = 0; gy < 4; ++gy)
                for (int y = 4 + 8 * gy; y < 12 + 8 * gy; ++y)
                    for (int x = 4 + 8 * gx; x < 12 + 8 * gx; ++x)
                        art[y][x] = grid[gx][gy];
        for (int y = 10; y < 26; ++y)
            for (int x = 70; x < 86; ++x)
                art[y][x] = y < 18 ? (x < 78 ? 'Q' : 'R') : (x < 78 ? 'S' : 'T');
        art[40][40] = 'U';
        std::vector<std::string> states;
        for (char c = 'A'; c <= 'U'; ++c)
            states.push_back(std::string(1, c));
        test::ArtWorld(ws, art, states, 4);

        // V: a land province of 2 x 2 pixels at sea, a state of its own.
        Prov p;
        p.Colour = cv::Vec3b(1, 2, 3);
        p.Position = cv::Point(360, 64);
        p.TerrainColour = colour::Plains;
        ws.LandProvinces.push_back(p);
        v = static_cast<int>(ws.LandProvinces.size());
        ws.ProvinceMap(cv::Rect(360, 64, 2, 2)).setTo(cv::Scalar(1, 2, 3));
        ws.LandMap(cv::Rect(360, 64, 2, 2)).setTo(cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
        ws.HeightMap(cv::Rect(360, 64, 2, 2)).setTo(cv::Scalar(120));
        State s;
        s.Provinces = {v - 1};
        ws.StateList.push_back(s);

        if (lines) {
            // Down the continent between its second and third columns, and across its east half.
            ws.BoundaryMap = cv::Mat(ws.LandMap.size(), CV_8UC1, cv::Scalar(255));
            ws.BoundaryMap(cv::Rect(79, 0, 1, 256)).setTo(cv::Scalar(0));
            ws.BoundaryMap(cv::Rect(79, 79, 65, 1)).setTo(cv::Scalar(0));
            ws.BoundaryValid = true;
        }
    }

    int id(char letter) const { return letter - 'A' + 1; } // letters are land ids in order
};

// The state holding a province, and its country.
int stateOf(const GameMap& gm, int province)
{
    for (std::size_t s = 0; s < gm.model.states.size(); ++s)
        for (int id : gm.model.states[s])
            if (id == province)
                return static_cast<int>(s);
    return -1;
}

int countryOf(const GameMap& gm, int province)
{
    const int s = stateOf(gm, province);
    return s < 0 ? -1 : gm.fill[s].country;
}

// What every world with countries must give, whatever the shapes.
void expectPlayable(const GameMap& gm)
{
    const gamemap::Model& m = gm.model;
    ASSERT_EQ(gm.fill.size(), m.states.size());
    std::vector<int> owned(gm.countries.size(), 0);
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        const gamemap::StateFill& f = gm.fill[s];
        long long pixels = 0;
        for (int id : m.states[s])
            pixels += m.prov[id].pixels;
        EXPECT_GE(pixels, 8) << "state " << s + 1;
        EXPECT_GT(f.manpower, 0);
        ASSERT_GE(f.country, 0);
        ++owned[f.country];
        EXPECT_NE(std::find(m.states[s].begin(), m.states[s].end(), f.victoryProvince), m.states[s].end())
            << "the victory point of state " << s + 1 << " lies outside it";
    }
    std::set<std::uint32_t> colours;
    for (std::size_t c = 0; c < gm.countries.size(); ++c) {
        const Country& country = gm.countries[c];
        EXPECT_GT(owned[c], 0) << country.tag;
        EXPECT_EQ(country.tag, gamemap::CountryTag(static_cast<int>(c)));
        ASSERT_GE(country.capital, 0);
        EXPECT_EQ(gm.fill[country.capital].country, static_cast<int>(c)) << country.tag << "'s capital";
        for (int s : country.states) {
            if (s != country.capital) {
                EXPECT_GT(gm.fill[country.capital].victoryPoints, gm.fill[s].victoryPoints) << country.tag;
            }
        }
        for (int d : country.divisions)
            EXPECT_EQ(countryOf(gm, d), static_cast<int>(c)) << country.tag << "'s division at " << d;
        EXPECT_EQ(country.popularity[0] + country.popularity[1] + country.popularity[2] + country.popularity[3], 100);
        EXPECT_TRUE(colours.insert((country.colour[2] << 16) | (country.colour[1] << 8) | country.colour[0]).second)
            << country.tag << " shares its colour";
        if (c > 0) {
            EXPECT_TRUE(gm.countries[c - 1].first.y < country.first.y ||
                        (gm.countries[c - 1].first.y == country.first.y && gm.countries[c - 1].first.x < country.first.x))
                << "tags follow the countries' first pixels";
        }
    }
}

TEST(Countries, GrowAboutCountrySizeStatesWithoutABoundaryMap)
{
    // 16 states on the continent and 4 on the landmass east of it.
    const struct {
        int size;
        std::size_t countries;
    } cases[] = {{1, 20}, {4, 5}, {60, 2}};
    for (const auto& c : cases) {
        CountryWorld w;
        w.ws.form.setValue("SliderCountrySize", c.size);
        const GameMap gm = gamemap::BuildGameMap(w.ws, true);
        SCOPED_TRACE("country size " + std::to_string(c.size));
        expectPlayable(gm);
        EXPECT_EQ(gm.countries.size(), c.countries);
        EXPECT_EQ(countryOf(gm, w.id('A')), 0) << "the country of the top-left pixel is A01";
        // The continent and the landmass never share a country.
        std::set<int> continent, east;
        for (char l = 'A'; l <= 'P'; ++l)
            continent.insert(countryOf(gm, w.id(l)));
        for (char l = 'Q'; l <= 'T'; ++l)
            east.insert(countryOf(gm, w.id(l)));
        for (int k : east)
            EXPECT_EQ(continent.count(k), 0u);
    }
}

TEST(Countries, BoundaryLinesEncloseCountriesIslandsJoinTheNearestTinyStatesMerge)
{
    for (const bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "with boundary lines" : "without");
        CountryWorld w(lines);
        w.ws.form.setValue("SliderCountrySize", 60); // ignored along the lines
        const GameMap gm = gamemap::BuildGameMap(w.ws, true);
        expectPlayable(gm);
        if (lines) {
            // West half, north-east and south-east quarter, and the landmass.
            ASSERT_EQ(gm.countries.size(), 4u);
            for (const std::string same : {"ABEFIJMN", "CGDH", "KOLP", "QRST"})
                for (char l : same)
                    EXPECT_EQ(countryOf(gm, w.id(l)), countryOf(gm, w.id(same[0]))) << l;
            EXPECT_NE(countryOf(gm, w.id('A')), countryOf(gm, w.id('C')));
            EXPECT_NE(countryOf(gm, w.id('C')), countryOf(gm, w.id('K')));
        } else {
            ASSERT_EQ(gm.countries.size(), 2u);
        }
        // The island U (16 pixels) joins the country nearest across the water,
        // the one of P, and stays a state of its own, a small island.
        EXPECT_EQ(countryOf(gm, w.id('U')), countryOf(gm, w.id('P')));
        EXPECT_EQ(gm.model.states[stateOf(gm, w.id('U'))], std::vector<int>{w.id('U')});
        EXPECT_STREQ(gm.fill[stateOf(gm, w.id('U'))].category, "small_island");
        // V (4 pixels) joins R's country and then R's state, the nearest.
        EXPECT_EQ(stateOf(gm, w.v), stateOf(gm, w.id('R')));
        EXPECT_EQ(gm.model.states.size(), 21u);
    }
}

TEST(Countries, AnyBoundaryMapGivesAPlayableWorld)
{
    // Line pixels are black (0) on white.
    const struct {
        const char* name;
        void (*draw)(cv::Mat& lines);
    } cases[] = {
        {"one huge area", [](cv::Mat&) {}},
        {"thousands of tiny areas",
         [](cv::Mat& lines) {
             for (int k = 0; k < lines.cols; k += 3)
                 lines.col(k).setTo(cv::Scalar(0));
             for (int k = 0; k < lines.rows; k += 3)
                 lines.row(k).setTo(cv::Scalar(0));
         }},
        {"a line that does not close", [](cv::Mat& lines) { lines(cv::Rect(40, 10, 1, 30)).setTo(cv::Scalar(0)); }},
        {"lines over the sea only", [](cv::Mat& lines) { lines(cv::Rect(200, 0, 1, 256)).setTo(cv::Scalar(0)); }},
        {"nothing but lines", [](cv::Mat& lines) { lines.setTo(cv::Scalar(0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountryWorld w;
        w.ws.BoundaryMap = cv::Mat(w.ws.LandMap.size(), CV_8UC1, cv::Scalar(255));
        c.draw(w.ws.BoundaryMap);
        w.ws.BoundaryValid = true;
        const GameMap gm = gamemap::BuildGameMap(w.ws, true);
        expectPlayable(gm);
        EXPECT_GE(gm.countries.size(), 1u);
    }
}

TEST(Countries, PeopleLiveWhereLandIsHabitable)
{
    // The continent's rows lie at about 62 N (A E I M), 45 N, 27 N and 10 N
    // (D H L P); its edge provinces are coastal, F G J K inland.
    CountryWorld w;
    const cv::Vec3b terrain[] = {colour::Urban, colour::Plains, colour::Mountain, colour::Desert};
    const char bottom[] = "MNOP";
    for (int i = 0; i < 4; ++i)
        w.ws.LandProvinces[w.id(bottom[i]) - 1].TerrainColour = terrain[i];
    w.ws.HeightMap(cv::Rect(4 * 20, 4 * 20, 4 * 8, 4 * 8)).setTo(cv::Scalar(230)); // K: high land
    const GameMap gm = gamemap::BuildGameMap(w.ws, true);
    auto people = [&](char l) { return gm.fill[stateOf(gm, w.id(l))].manpower; };
    const struct {
        char more, less;
        long long factor; // more holds at least this many times less
        const char* why;
    } cases[] = {
        {'M', 'N', 3, "urban over plains"},   {'N', 'O', 3, "plains over mountains"},
        {'O', 'P', 1, "mountains over desert"}, {'E', 'A', 10, "the temperate row over the arctic one"},
        {'I', 'J', 1, "the coast over inland"}, {'J', 'K', 5, "low land over high land"},
    };
    for (const auto& c : cases)
        EXPECT_GT(people(c.more), c.factor * people(c.less)) << c.why;
    // The world keeps its people: about 680 for every land pixel.
    long long total = 0, land = 0;
    for (const gamemap::StateFill& f : gm.fill)
        total += f.manpower;
    for (int id = 1; id <= gm.model.land; ++id)
        land += gm.model.prov[id].pixels;
    EXPECT_NEAR(static_cast<double>(total), 680.0 * land, 1000.0 * gm.fill.size());
    // An urban state holds its victory point in its urban province.
    EXPECT_EQ(gm.fill[stateOf(gm, w.id('M'))].victoryProvince, w.id('M'));
}

// A world drawn as text at scale 2 on 1408 x 512 pixels (1/16 of the working
// size: a drawn area is a country from 31 pixels, an island from 176), with
// a boundary map of the given lines (x, y, width, height in pixels).
struct LinedWorld {
    test::FakeUserInterface ui;
    Workspace ws{ui};
    std::vector<std::string> art = std::vector<std::string>(256, std::string(704, 'a'));

    void box(char c, int x, int y, int w, int h)
    {
        for (int r = y; r < y + h; ++r)
            for (int k = x; k < x + w; ++k)
                art[r][k] = c;
    }
    void make(const std::vector<std::string>& states, const std::vector<cv::Rect>& lines)
    {
        test::ArtWorld(ws, art, states, 2);
        if (lines.empty())
            return;
        ws.BoundaryMap = cv::Mat(ws.LandMap.size(), CV_8UC1, cv::Scalar(255));
        for (const cv::Rect& r : lines)
            ws.BoundaryMap(r).setTo(cv::Scalar(0));
        ws.BoundaryValid = true;
    }
    int id(char letter) const
    {
        std::set<char> land;
        for (const std::string& row : art)
            for (char c : row)
                if (std::isupper(static_cast<unsigned char>(c)))
                    land.insert(c);
        return static_cast<int>(std::distance(land.begin(), land.find(letter))) + 1;
    }
};

TEST(Countries, CountryPartsWrapAcrossTheSeamAndSmallDrawnAreasStay)
{
    // A continent A of 200 x 40 cells; below it two peninsulas cut off by a
    // line along A's last row of pixels: X of 40 pixels (640 at the working
    // size) and Y of 24 (384). Land S on the left edge and T on the right
    // edge meet across the seam. An island Z of 256 pixels in the arctic
    // (about 77 N), nearest to A, and W as large in the tropics.
    for (const bool lines : {true, false}) {
        SCOPED_TRACE(lines ? "with boundary lines" : "without");
        LinedWorld w;
        w.box('A', 100, 100, 200, 40);
        w.box('X', 150, 140, 5, 2);
        w.box('Y', 250, 140, 3, 2);
        w.box('S', 0, 100, 20, 40);
        w.box('T', 684, 100, 20, 40);
        w.box('Z', 400, 2, 8, 8);
        w.box('W', 600, 230, 8, 8);
        std::vector<cv::Rect> cut;
        if (lines)
            cut = {cv::Rect(2 * 150 - 1, 279, 12, 1), cv::Rect(2 * 250 - 1, 279, 8, 1), cv::Rect(1000, 20, 1, 30)};
        w.make({"A", "X", "Y", "S", "T", "Z", "W"}, cut);
        const GameMap gm = gamemap::BuildGameMap(w.ws, true);
        expectPlayable(gm);
        EXPECT_EQ(countryOf(gm, w.id('S')), countryOf(gm, w.id('T'))) << "one country across the seam";
        EXPECT_NE(countryOf(gm, w.id('W')), countryOf(gm, w.id('A'))) << "a peopled island is a country";
        EXPECT_EQ(countryOf(gm, w.id('Z')), countryOf(gm, w.id('A'))) << "the empty arctic island joins the nearest";
        EXPECT_EQ(countryOf(gm, w.id('Y')), countryOf(gm, w.id('A'))) << "Y is too small, or not drawn";
        if (lines) {
            EXPECT_NE(countryOf(gm, w.id('X')), countryOf(gm, w.id('A'))) << "the drawn area of 40 pixels is a country";
        } else {
            EXPECT_EQ(countryOf(gm, w.id('X')), countryOf(gm, w.id('A')));
        }
    }
}

// A grid of gx x gy provinces of cell x cell pixels on a sea, all of them one
// state, in a world of 512 x 256.
void GridWorld(Workspace& ws, int gx, int gy, int cell)
{
    ws.LandProvinces.clear();
    ws.SeaProvinces.clear();
    ws.LakeProvinces.clear();
    ws.ProvinceMap = cv::Mat(256, 512, CV_8UC3, cv::Scalar::all(0));
    ws.LandMap = cv::Mat(256, 512, CV_8UC3, cv::Scalar(colour::Sea[0], colour::Sea[1], colour::Sea[2]));
    ws.TerrainInput = cv::Mat(256, 512, CV_8UC3, cv::Scalar(colour::Ocean[0], colour::Ocean[1], colour::Ocean[2]));
    ws.HeightMap = cv::Mat(256, 512, CV_8UC1, cv::Scalar(89));
    State state;
    for (int j = 0; j < gy; ++j)
        for (int i = 0; i < gx; ++i) {
            Prov p;
            p.Colour = test::ProvinceColour(static_cast<int>(ws.LandProvinces.size()) + 1);
            p.TerrainColour = colour::Plains;
            const cv::Rect r(8 + i * cell, 64 + j * cell, cell, cell);
            ws.ProvinceMap(r).setTo(cv::Scalar(p.Colour[0], p.Colour[1], p.Colour[2]));
            ws.LandMap(r).setTo(cv::Scalar(colour::Land[0], colour::Land[1], colour::Land[2]));
            ws.TerrainInput(r).setTo(cv::Scalar(colour::Plains[0], colour::Plains[1], colour::Plains[2]));
            ws.HeightMap(r).setTo(cv::Scalar(120));
            state.Provinces.push_back(static_cast<int>(ws.LandProvinces.size()));
            ws.LandProvinces.push_back(p);
        }
    Prov sea;
    sea.Colour = test::ProvinceColour(0);
    sea.TerrainColour = colour::Ocean;
    ws.SeaProvinces.push_back(sea);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            if (ws.LandMap.at<cv::Vec3b>(y, x) != colour::Land)
                ws.ProvinceMap.at<cv::Vec3b>(y, x) = sea.Colour;
    ws.StateList = {state};
    ws.LandMapValid = ws.ProvinceMapValid = ws.StatesValid = ws.HeightMapValid = ws.TerrainInputValid = true;
}

TEST(Countries, GiantStatesSplitIntoCompactStatesAtGameScale)
{
    // 12 x 8 provinces of 8 x 8 pixels in one state: at most 40 provinces a state.
    test::FakeUserInterface ui;
    Workspace ws{ui};
    GridWorld(ws, 12, 8, 8);
    const GameMap gm = gamemap::BuildGameMap(ws, true);
    expectPlayable(gm);
    const gamemap::Model& m = gm.model;
    ASSERT_GE(m.states.size(), 3u);
    std::set<int> seen;
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        const std::vector<int>& ids = m.states[s];
        EXPECT_LE(ids.size(), 40u) << "state " << s + 1;
        // Connected, and no wider than a compact piece can be.
        std::set<int> in(ids.begin(), ids.end()), reached{ids[0]};
        std::vector<int> queue{ids[0]};
        for (std::size_t i = 0; i < queue.size(); ++i)
            for (const gamemap::Neighbour& nb : m.adj[queue[i]])
                if (in.count(nb.id) && reached.insert(nb.id).second)
                    queue.push_back(nb.id);
        EXPECT_EQ(reached.size(), ids.size()) << "state " << s + 1 << " is in one piece";
        for (int id : ids) {
            EXPECT_TRUE(seen.insert(id).second);
            EXPECT_EQ(m.prov[id].state, static_cast<int>(s));
        }
    }
    EXPECT_EQ(seen.size(), 96u) << "every province in one state";
}

TEST(Countries, CapitalsSitInTheirMostPopulousCity)
{
    // One country of the 16 states A..P (no lines, country size 60), forest
    // but for the coastal plains O and the cities.
    const struct {
        const char* urban; // provinces with urban terrain
        char capital;
    } cases[] = {
        {"K", 'K'},  // an inland city over the crowded coast of the plains
        {"FP", 'P'}, // of two cities the one on the coast, where more people live
        {"", 'O'},   // no city at all: the most populous province
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.urban);
        CountryWorld w;
        w.ws.form.setValue("SliderCountrySize", 60);
        for (char l = 'A'; l <= 'P'; ++l)
            w.ws.LandProvinces[w.id(l) - 1].TerrainColour = l == 'O' ? colour::Plains : colour::Forest;
        for (const char* l = c.urban; *l; ++l)
            w.ws.LandProvinces[w.id(*l) - 1].TerrainColour = colour::Urban;
        const GameMap gm = gamemap::BuildGameMap(w.ws, true);
        expectPlayable(gm);
        const Country& country = gm.countries[countryOf(gm, w.id('A'))];
        EXPECT_EQ(gm.fill[country.capital].victoryProvince, w.id(c.capital));
        EXPECT_LE(gm.fill[country.capital].victoryPoints, 50);
    }
}

TEST(Countries, TagsAreALetterButDAndTwoDigits)
{
    const std::pair<int, const char*> cases[] = {{0, "A01"}, {98, "A99"}, {99, "B01"}, {2 * 99, "C01"},
                                                 {3 * 99, "E01"}, {25 * 99 - 1, "Z99"}, {25 * 99, ""}};
    for (const auto& [k, tag] : cases)
        EXPECT_EQ(gamemap::CountryTag(k), tag) << k;
}

TEST(Countries, NeighboursGetColoursClearlyApart)
{
    CountryWorld w;
    w.ws.form.setValue("SliderCountrySize", 1); // every state a country: many neighbours
    const GameMap gm = gamemap::BuildGameMap(w.ws, true);
    const gamemap::Model& m = gm.model;
    for (int id = 1; id <= m.land; ++id)
        for (const gamemap::Neighbour& nb : m.adj[id]) {
            if (nb.id > m.land || countryOf(gm, id) == countryOf(gm, nb.id))
                continue;
            const cv::Vec3b a = gm.countries[countryOf(gm, id)].colour, b = gm.countries[countryOf(gm, nb.id)].colour;
            int d = 0;
            for (int i = 0; i < 3; ++i)
                d += (a[i] - b[i]) * (a[i] - b[i]);
            EXPECT_GE(d, 60 * 60) << gm.countries[countryOf(gm, id)].tag << " beside "
                                  << gm.countries[countryOf(gm, nb.id)].tag;
        }
    // Nor near the sea's blues (red, green, blue), and names a player reads:
    // at most three syllables, none said twice in a row.
    const int sea[][3] = {{38, 64, 110}, {64, 104, 150}, {100, 150, 190}};
    for (const Country& c : gm.countries) {
        for (const auto& b : sea) {
            const int d = (c.colour[2] - b[0]) * (c.colour[2] - b[0]) + (c.colour[1] - b[1]) * (c.colour[1] - b[1]) +
                          (c.colour[0] - b[2]) * (c.colour[0] - b[2]);
            EXPECT_GE(d, 80 * 80) << c.tag << " looks like the sea";
        }
        int vowelGroups = 0;
        for (std::size_t i = 0; i < c.name.size(); ++i)
            vowelGroups += std::strchr("aeiouAEIOU", c.name[i]) && (i == 0 || !std::strchr("aeiouAEIOU", c.name[i - 1]));
        EXPECT_LE(vowelGroups, 3) << c.name;
        for (std::size_t n = 2; n * 2 <= c.name.size(); ++n)
            for (std::size_t i = 0; i + 2 * n <= c.name.size(); ++i)
                EXPECT_NE(c.name.substr(i, n), c.name.substr(i + n, n)) << c.name;
    }
}

TEST(Countries, FlagsAreUncompressed32BitTgaBottomRowFirst)
{
    CountryWorld w;
    w.ws.form.setValue("SliderCountrySize", 1);
    const GameMap gm = gamemap::BuildGameMap(w.ws, true);
    for (std::size_t c = 0; c < gm.countries.size(); ++c)
        for (const cv::Size size : {cv::Size(82, 52), cv::Size(41, 26), cv::Size(10, 7)}) {
            const std::string tga = gamemap::FlagTga(gm, static_cast<int>(c), size.width, size.height);
            ASSERT_EQ(tga.size(), 18u + 4u * size.area());
            auto u16 = [&](int at) { return static_cast<unsigned char>(tga[at]) | static_cast<unsigned char>(tga[at + 1]) << 8; };
            EXPECT_EQ(tga[1], 0);  // no colour map
            EXPECT_EQ(tga[2], 2);  // uncompressed true colour
            EXPECT_EQ(u16(12), size.width);
            EXPECT_EQ(u16(14), size.height);
            EXPECT_EQ(tga[16], 32);
            EXPECT_EQ(tga[17] & 0x20, 0); // rows from the bottom
            const cv::Mat image = gamemap::FlagImage(gm, static_cast<int>(c), size.width, size.height);
            std::set<std::uint32_t> colours;
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    const std::size_t at = 18 + 4 * (static_cast<std::size_t>(size.height - 1 - y) * size.width + x);
                    const cv::Vec3b p = image.at<cv::Vec3b>(y, x);
                    ASSERT_EQ(cv::Vec4b(tga[at], tga[at + 1], tga[at + 2], tga[at + 3]), cv::Vec4b(p[0], p[1], p[2], 255));
                    colours.insert((p[2] << 16) | (p[1] << 8) | p[0]);
                }
            EXPECT_GE(colours.size(), 2u) << gm.countries[c].tag << " at " << size.width;
            // Every two touching parts clearly contrast: a lightness apart.
            auto lightness = [](const cv::Vec3b& p) { return (299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000; };
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x + 1 < size.width; ++x)
                    for (const cv::Point n : {cv::Point(x + 1, y), cv::Point(x, y + 1)}) {
                        if (n.y >= size.height || image.at<cv::Vec3b>(y, x) == image.at<cv::Vec3b>(n))
                            continue;
                        ASSERT_GE(std::abs(lightness(image.at<cv::Vec3b>(y, x)) - lightness(image.at<cv::Vec3b>(n))), 48)
                            << gm.countries[c].tag << " at (" << x << ", " << y << ")";
                    }
            if (size.width == 82) {
                EXPECT_TRUE(colours.count((gm.countries[c].colour[2] << 16) | (gm.countries[c].colour[1] << 8) |
                                          gm.countries[c].colour[0]))
                    << "the country's colour is on its flag";
            }
        }
    // No two flags alike: the same pixels only for the same country.
    std::set<std::vector<uchar>> looks;
    for (std::size_t c = 0; c < gm.countries.size(); ++c) {
        const cv::Mat image = gamemap::FlagImage(gm, static_cast<int>(c), 82, 52);
        EXPECT_TRUE(looks.insert(std::vector<uchar>(image.datastart, image.dataend)).second) << gm.countries[c].tag;
    }
}

} // namespace
} // namespace vm
