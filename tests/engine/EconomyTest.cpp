// The economy of a world with countries on awkward worlds: one state, no
// coast, no jungle, the smallest map. Whatever the shapes, shared buildings
// stay within the slots, dockyards stand only with a naval base on the coast,
// every country has a civilian factory and infantry_weapons, and the same
// maps give the same files.
#include "core/Workspace.h"
#include "gamemap/GameMap.h"
#include "provinces/Provinces.h"
#include "states/States.h"
#include "support/ArtWorld.h"
#include "support/FakeUserInterface.h"
#include "support/SmallWorld.h"
#include "support/StateWorlds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>

namespace vm {
namespace {

using gamemap::GameMap;

// Building slots a state category gives. A category absent from the table makes at() throw, which
// fails the test instead of passing as 0 slots.
int slotsOf(const std::string& category)
{
    static const std::map<std::string, int> slots = {
        {"wasteland", 0}, {"enclave", 0},    {"tiny_island", 0}, {"pastoral", 1},    {"small_island", 1},
        {"large_island", 3}, {"rural", 2},   {"town", 4},        {"large_town", 5},  {"city", 6},
        {"large_city", 8}, {"metropolis", 10}, {"megalopolis", 12}};
    return slots.at(category);
}

// One world to test: coast tells expectSoundEconomy whether naval buildings are possible, and load
// fills a fresh workspace with the maps.
struct EconomyCase {
    const char* name;
    bool coast, jungle;
    std::function<void(Workspace&)> load;
};

// Makes a world through the same handlers as the buttons. The size map and the form values must be
// set before the provinces are generated, and the states are generated from those provinces.
void generated(Workspace& ws, int cols, int rows)
{
    test::UseWorld(ws, test::MakeSmallWorld(cols, rows));
    test::MercatorSizeMap(ws);
    // Of the two generated worlds, the 64 x 64 one takes this branch and the 640 x 384 one keeps
    // the form's own values.
    if (cols < 128) {
        ws.form.setValue("LandMinSize", 5);
        ws.form.setValue("LandMaxSize", 6);
    }
    GenerateProvinces_Pressed(ws);
    ButtonGenerateStates_Pressed(ws);
}

// Checks one built world. A failed ASSERT leaves this function but not the calling test, which
// goes on with its file comparisons.
void expectSoundEconomy(const GameMap& gm, bool coast)
{
    const gamemap::Model& m = gm.model;
    // economy runs parallel to the states and politics to the countries; the loops below index
    // them together, so unequal lengths must stop here.
    ASSERT_EQ(gm.economy.size(), m.states.size());
    ASSERT_EQ(gm.politics.size(), gm.countries.size());
    std::vector<int> civilian(gm.countries.size(), 0);
    int resources[gamemap::kResourceKinds] = {};
    int dockyards = 0, navalBases = 0;
    for (std::size_t s = 0; s < m.states.size(); ++s) {
        SCOPED_TRACE("state " + std::to_string(s + 1));
        const gamemap::StateEconomy& e = gm.economy[s];
        // A town has 4 slots, so with 1 extra slot the limit is 5. A wasteland has 0, so a factory
        // there needs an extra slot to go with it.
        const int slots = slotsOf(gm.fill[s].category) + e.extraSlots;
        EXPECT_LE(e.civilian + e.military + e.dockyards, slots);
        // The 1939 buildings come on top of the starting ones, so the sum of both must still fit
        // the same slots.
        EXPECT_LE(e.civilian + e.military + e.dockyards + e.civilian1939 + e.military1939, slots);
        // Counted by country, since a single state may have no civilian factory as long as another
        // state of its country does.
        civilian[gm.fill[s].country] += e.civilian;
        for (int k = 0; k < gamemap::kResourceKinds; ++k) {
            // Checked by state because a negative amount could vanish in the world total.
            EXPECT_GE(e.resources[k], 0);
            resources[k] += e.resources[k];
        }
        if (e.dockyards > 0) {
            ++dockyards;
            EXPECT_GT(e.navalLevel, 0) << "a dockyard without a naval base";
        }
        if (e.navalLevel > 0) {
            ++navalBases;
            EXPECT_LE(e.navalLevel, 10);
            EXPECT_TRUE(m.coastal(e.navalProvince)) << e.navalProvince;
            // The base must lie in a province of this very state; the stored index starts at 0,
            // while the trace above counts from 1.
            EXPECT_EQ(m.prov[e.navalProvince].state, static_cast<int>(s));
        }
        EXPECT_TRUE(e.airBase >= 0 && e.airBase <= 10);
        EXPECT_TRUE(gm.fill[s].infrastructure >= 1 && gm.fill[s].infrastructure <= 5);
        // No resource of amount 0 is written.
        const std::string text = gamemap::StateFile(gm, static_cast<int>(s));
        // Matches a whole line such as steel=0 at two tabs; steel=10 does not match, as the 0 must
        // directly follow the equals sign.
        EXPECT_FALSE(std::regex_search(text, std::regex("\\n\\t\\t[a-z]+=0\\n"))) << text;
    }
    // The sum runs over the whole world, so a state may lack a resource, but in the one-state
    // world that state must hold all kinds.
    for (int k = 0; k < gamemap::kResourceKinds; ++k)
        EXPECT_GT(resources[k], 0) << gamemap::ResourceName(k) << " is missing from the world";
    // A world with a coast is not required to have a naval base; the flag just rules them out
    // inland.
    if (!coast) {
        EXPECT_EQ(dockyards, 0);
        EXPECT_EQ(navalBases, 0);
    }
    for (std::size_t c = 0; c < gm.countries.size(); ++c) {
        SCOPED_TRACE(gm.countries[c].tag);
        EXPECT_GE(civilian[c], 1);
        const int* p = gm.countries[c].popularity;
        EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 100);
        const int ruling = gm.politics[c].ruling;
        // ruling indexes the four shares, which total 100, so the other three together hold
        // between 5 and 40.
        EXPECT_TRUE(p[ruling] >= 60 && p[ruling] <= 95) << p[ruling];
        const std::string history = gamemap::CountryHistoryFile(gm, static_cast<int>(c));
        // Keeps the part before the 1939 entry, so a technology granted at that date does not
        // count. Without such an entry find gives npos and the whole text is kept.
        const std::string start = history.substr(0, history.find("1939.1.1"));
        EXPECT_NE(start.find("set_technology = {\n\tinfantry_weapons = 1\n"), std::string::npos) << history;
    }
}

TEST(Economy, AwkwardWorldsStillGetASoundEconomy)
{
    const EconomyCase cases[] = {
        {"one state on an island", true, false,
         [](Workspace& ws) {
             // A block of 6 x 4 cells of 'A', with 'a' on every side, so the state does not touch
             // the map's edge.
             std::vector<std::string> art(8, std::string(16, 'a'));
             for (int y = 2; y < 6; ++y)
                 for (int x = 5; x < 11; ++x)
                     art[y][x] = 'A';
             test::ArtWorld(ws, art, {"A"}, 8);
         }},
        {"no coast: land to every edge", false, false,
         [](Workspace& ws) {
             // The left half stays 'A' and the right half is split into 'B' above and 'C' below,
             // which leaves no lower-case cell and thus no sea.
             std::vector<std::string> art(8, std::string(16, 'A'));
             for (int y = 0; y < 8; ++y)
                 for (int x = 8; x < 16; ++x)
                     art[y][x] = y < 4 ? 'B' : 'C';
             test::ArtWorld(ws, art, {"A", "B", "C"}, 8, "C");
         }},
        // Islands under 1/65536 of the map: states without slots, one country.
        {"only rocks at sea", true, false,
         [](Workspace& ws) {
             // The grid has 512 x 256 = 131072 cells, so a rock of one cell is half of 1/65536 of
             // the map.
             std::vector<std::string> art(256, std::string(512, 'a'));
             art[100][100] = 'A';
             art[100][104] = 'B';
             test::ArtWorld(ws, art, {"A", "B"}, 4);
         }},
        {"the smallest map", true, true, [](Workspace& ws) { generated(ws, 64, 64); }},
        {"a small world with every terrain", true, true, [](Workspace& ws) { generated(ws, 640, 384); }},
    };
    // Interface and workspace are new for each case, so no maps or form values carry over from the
    // previous world.
    for (const EconomyCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeUserInterface ui;
        Workspace ws(ui);
        c.load(ws);
        const GameMap gm = gamemap::BuildGameMap(ws, true);
        // With no countries the loops over them would check nothing and pass.
        ASSERT_FALSE(gm.countries.empty());
        expectSoundEconomy(gm, c.coast);

        // The same maps give the same files.
        const GameMap again = gamemap::BuildGameMap(ws, true);
        // The second build uses the same workspace without loading it again, so a build that
        // altered its own input could also show up as a difference here.
        for (std::size_t s = 0; s < gm.model.states.size(); ++s)
            EXPECT_EQ(gamemap::StateFile(gm, static_cast<int>(s)), gamemap::StateFile(again, static_cast<int>(s)));
        for (std::size_t k = 0; k < gm.countries.size(); ++k) {
            const int country = static_cast<int>(k);
            EXPECT_EQ(gamemap::CountryHistoryFile(gm, country), gamemap::CountryHistoryFile(again, country));
            EXPECT_EQ(gamemap::CountryFile(gm, country), gamemap::CountryFile(again, country));
            EXPECT_EQ(gamemap::CharactersFile(gm, country), gamemap::CharactersFile(again, country));
        }
        // Without countries there is no economy to write.
        const GameMap plain = gamemap::BuildGameMap(ws, false);
        EXPECT_TRUE(plain.economy.empty());
        EXPECT_TRUE(plain.politics.empty());
    }
}

} // namespace
} // namespace vm
