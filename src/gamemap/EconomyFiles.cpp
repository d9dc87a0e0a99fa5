// The lines the economy adds to the filled state files and the country
// histories: resources, factories, bases, the 1939 block, technologies with
// their DLC alternatives, grand doctrines and convoys.
#include "gamemap/Internal.h"

namespace vm::gamemap::detail {

namespace {

// The base game's starting technologies by country size.
const char* const kSmallTechs[] = {"infantry_weapons", "tech_support"};
// Tiers 1 and 2 both start from this list and never get the small one, so it has to repeat
// infantry_weapons and tech_support.
const char* const kMidTechs[] = {"infantry_weapons", "tech_trucks",    "gw_artillery", "tech_support",
                                 "infantry_weapons1", "tech_engineers", "basic_train"};
// Written as a second block after kMidTechs for tier 2, so it holds just what a major has beyond
// the middle tier.
const char* const kMajorTechs[] = {"motorised_infantry", "fuel_silos", "fuel_refining", "tech_recon",
                                   "interwar_antiair"};
// What each size has added by 1939.
const char* const kSmall1939[] = {"infantry_weapons1", "tech_engineers"};
// A country gets one of the three 1939 lists, not their sum. These four are already in
// kMajorTechs, which is why the major list below leaves them out; a technology moved between tiers
// has to be checked against both dates.
const char* const kMid1939[] = {"motorised_infantry", "tech_recon", "interwar_antiair", "fuel_silos"};
const char* const kMajor1939[] = {"infantry_weapons2",      "interwar_artillery",       "interwar_antitank",
                                  "tech_military_police",   "tech_maintenance_company", "tech_field_hospital",
                                  "tech_signal_company"};

// One pair of alternatives: with is granted when the player owns the DLC, without when they don't.
// The two lists replace each other and may differ in length, so nothing pairs them entry by entry.
struct DlcTechs {
    const char* dlc;
    std::vector<const char*> with, without;
};
// The dlc string goes unchanged into the has_dlc test, so it must be spelled just as the game
// spells it.
const DlcTechs kDlcTechs[] = {
    {"No Step Back", {"gwtank_chassis", "basic_light_tank_chassis"}, {"gwtank", "basic_light_tank"}},
    {"By Blood Alone",
     {"aa_lmg", "engines_1", "engines_2", "early_bombs", "aircraft_construction", "iw_small_airframe",
      "iw_medium_airframe", "air_torpedoe_1"},
     {"early_fighter", "early_bomber", "naval_bomber1", "CAS1"}},
    {"Man the Guns",
     {"early_ship_hull_light", "early_ship_hull_cruiser", "early_ship_hull_heavy", "early_ship_hull_submarine",
      "basic_battery", "basic_light_battery", "basic_torpedo", "basic_depth_charges", "basic_naval_mines",
      "submarine_mine_laying", "mtg_transport"},
     {"early_destroyer", "early_submarine", "early_light_cruiser", "early_heavy_cruiser", "early_battleship",
      "early_battlecruiser", "transport"}},
};

// Takes both the fixed arrays and the vectors of DlcTechs, since it needs no more than a range of
// C strings. The indent stands before each line and the entries get one tab more: with "\t" the
// braces sit one tab deep and the technologies two.
template <class List> std::string techBlock(const List& techs, const std::string& indent)
{
    std::string s = indent + "set_technology = {\n";
    for (const char* t : techs)
        s += indent + "\t" + t + " = 1\n";
    return s + indent + "}\n";
}

// The three tabs place the line inside a buildings block nested in the state's history; the caller
// writes that block's braces.
std::string building(const char* key, int level)
{
    return "\t\t\t" + std::string(key) + "=" + std::to_string(level) + "\n";
}

// For dated blocks, where a level is added by an effect instead of being set as in building().
// With instant_build the levels stand at once on that date and take no construction time.
std::string construction(const char* type, int level)
{
    return "\t\t\tadd_building_construction = {\n\t\t\t\ttype = " + std::string(type) + "\n\t\t\t\tlevel = " +
           std::to_string(level) + "\n\t\t\t\tinstant_build = yes\n\t\t\t}\n";
}

} // namespace

std::string stateResources(const GameMap& map, int state)
{
    if (state >= static_cast<int>(map.economy.size()))
        return std::string();
    const StateEconomy& e = map.economy[state];
    std::string s;
    for (int k = 0; k < kResourceKinds; ++k)
        if (e.resources[k] > 0)
            s += "\t\t" + std::string(ResourceName(k)) + "=" + std::to_string(e.resources[k]) + "\n";
    // The braces are added once some resource has been written, so a state without resources gets
    // no empty block.
    return s.empty() ? s : "\tresources={\n" + s + "\t}\n";
}

std::string stateHistoryExtras(const GameMap& map, int state)
{
    // The size test has to come first: it keeps the second half from indexing past the end of
    // map.economy.
    if (state >= static_cast<int>(map.economy.size()) || map.economy[state].extraSlots == 0)
        return std::string();
    return "\t\tadd_extra_state_shared_building_slots=" + std::to_string(map.economy[state].extraSlots) + "\n";
}

// Gives just the inner lines of the buildings block. A building at level 0 is left out, so the
// result may be empty and the caller must cope with that.
std::string stateBuildings(const GameMap& map, int state)
{
    if (state >= static_cast<int>(map.economy.size()))
        return std::string();
    const StateEconomy& e = map.economy[state];
    std::string s;
    if (e.civilian > 0)
        s += building("industrial_complex", e.civilian);
    if (e.military > 0)
        s += building("arms_factory", e.military);
    if (e.dockyards > 0)
        s += building("dockyard", e.dockyards);
    if (e.airBase > 0)
        s += building("air_base", e.airBase);
    // A naval base belongs to a province, not to the state, so it goes in a block keyed by the
    // province id. Level 2 in province 431 gives 431={ naval_base=2 }, spread over three lines.
    if (e.navalLevel > 0)
        s += "\t\t\t" + std::to_string(e.navalProvince) + "={\n\t\t\t\tnaval_base=" + std::to_string(e.navalLevel) +
             "\n\t\t\t}\n";
    return s;
}

std::string stateDatedBlocks(const GameMap& map, int state)
{
    if (state >= static_cast<int>(map.economy.size()))
        return std::string();
    const StateEconomy& e = map.economy[state];
    // Without this test a state that gains nothing by 1939 would get an empty dated block.
    if (e.civilian1939 == 0 && e.military1939 == 0)
        return std::string();
    std::string s = "\t\t1939.1.1={\n";
    if (e.military1939 > 0)
        s += construction("arms_factory", e.military1939);
    if (e.civilian1939 > 0)
        s += construction("industrial_complex", e.civilian1939);
    return s + "\t\t}\n";
}

// The country is an index from 0 into map.politics. The text is built in the order start
// technologies, doctrines, convoys, 1939 block, and ends with a closed brace, so more lines may
// follow it.
std::string countryEconomyHistory(const GameMap& map, int country)
{
    if (country >= static_cast<int>(map.politics.size()))
        return std::string();
    const CountryEconomy& p = map.politics[country];
    std::string s;
    // Tier 0 gets the small list alone, higher tiers the middle list, and tier 2 adds the major
    // list and the DLC alternatives.
    if (p.techTier == 0) {
        s += techBlock(kSmallTechs, "");
    } else {
        s += techBlock(kMidTechs, "");
        if (p.techTier == 2) {
            s += techBlock(kMajorTechs, "");
            for (const DlcTechs& d : kDlcTechs) {
                // The two if blocks test opposite conditions, so exactly one of them takes effect
                // for each DLC, whatever the player owns.
                s += "if = {\n\tlimit = { has_dlc = \"" + std::string(d.dlc) + "\" }\n" + techBlock(d.with, "\t") +
                     "}\n";
                s += "if = {\n\tlimit = { NOT = { has_dlc = \"" + std::string(d.dlc) + "\" } }\n" +
                     techBlock(d.without, "\t") + "}\n";
            }
        }
    }
    // The same key is written three times, once for each of land, navy and air; the doctrine's own
    // name tells the game which branch is meant.
    s += "set_grand_doctrine = " + std::string(p.landDoctrine) + "\n";
    s += "set_grand_doctrine = " + std::string(p.navyDoctrine) + "\n";
    s += "set_grand_doctrine = " + std::string(p.airDoctrine) + "\n";
    if (p.convoys > 0)
        s += "set_convoys = " + std::to_string(p.convoys) + "\n";
    s += "1939.1.1 = {\n";
    if (p.techTier == 0)
        s += techBlock(kSmall1939, "\t");
    else if (p.techTier == 1)
        s += techBlock(kMid1939, "\t");
    else
        s += techBlock(kMajor1939, "\t");
    return s + "}\n";
}

} // namespace vm::gamemap::detail
