#include "core/Workspace.h"
#include "gamemap/GameMap.h"
#include "imaging/Palettes.h"
#include "support/ArtWorld.h"
#include "support/FakeUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(Countries, PeopleCrowdInTownsAndThinOutInDesertsAndMountains)
{
    CountryWorld w;
    const cv::Vec3b terrain[] = {colour::Urban, colour::Plains, colour::Forest, colour::Mountain, colour::Desert};
    for (int i = 0; i < 5; ++i)
        w.ws.LandProvinces[i].TerrainColour = terrain[i]; // A..E, each 1024 pixels
    const GameMap gm = gamemap::BuildGameMap(w.ws, true);
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(gm.fill[stateOf(gm, i)].manpower, gm.fill[stateOf(gm, i + 1)].manpower) << i;
    // An urban state holds its victory point in its urban province.
    EXPECT_EQ(gm.fill[stateOf(gm, 1)].victoryProvince, 1);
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
            if (size.width == 82) {
                EXPECT_TRUE(colours.count((gm.countries[c].colour[2] << 16) | (gm.countries[c].colour[1] << 8) |
                                          gm.countries[c].colour[0]))
                    << "the country's colour is on its flag";
            }
        }
}

} // namespace
} // namespace vm
