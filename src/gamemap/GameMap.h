#pragma once
// The map files of a mod that depend on the map itself: strategic regions with
// their weather, weather positions, buildings, supply nodes and railways,
// adjacencies, unit stacks, default.map, the water colour maps and the names
// of states and regions. Everything is derived from the workspace without any
// draw from the random source, so the same maps give the same bytes.
#include "core/Workspace.h"

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace vm {

// Writes every map-dependent file into the mod folder modDir (creating the
// folders it writes into) after the export wrote its own files. With
// countries, also the filled state files (history/states) and every file of
// the countries, and, given cities, a pixel inside each state's victory
// point province (the night lights of a world without urban terrain).
// The workspace's edits shape the states and countries; without countries,
// edited states are written here too (the export then writes none). Given
// editNotes, it receives the edits that were skipped, and why.
// Returns the paths that could not be written; empty on success.
std::vector<std::string> WriteGameMapFiles(Workspace& ws, const std::string& modDir, bool countries = false,
                                           std::vector<cv::Point>* cities = nullptr,
                                           std::vector<std::string>* editNotes = nullptr);

namespace gamemap {

enum class ProvType { None, Land, Sea, Lake };

// What one scan of the province map tells about one province (index = id).
struct ProvinceInfo {
    ProvType type = ProvType::None;
    long long pixels = 0;
    double cx = 0, cy = 0;        // centre of its pixels (x across the seam when it wraps)
    long long heightSum = 0;      // height map over its pixels
    long long desertPixels = 0;   // Desert in the terrain input
    cv::Point first{-1, -1};      // first pixel in row order
    cv::Point anchor[5];          // pixels inside it: nearest its centre, then around it
    cv::Point port{-1, -1};       // land: first pixel next to a sea province
    int portSea = 0;              // that sea province
    int state = -1;               // index into StateList, land only
    int part = -1;                // land: area enclosed by water and boundary lines (with countries)
    long long riverPixels = 0;    // land, with countries: river pixels of the river map in it
    bool urban = false;           // land: Urban in the terrain input of the province list
    int weight = 1000;            // land: people per pixel against plains-like land, in thousandths
    // Coastal land, with the workspace: where the port faces (radians, 0 south,
    // pi/2 east), a pixel of the port's sea province offshore for the
    // floating harbour, and shore pixels for the naval headquarters and supply hub.
    double facing = 0;
    cv::Point offshore{-1, -1};
    cv::Point headquarters{-1, -1};
    cv::Point supplyHub{-1, -1};
};

struct Neighbour {
    int id;
    int border; // pixel edges shared, across the seam too
};

using Graph = std::vector<std::vector<Neighbour>>; // index = node

// Seeds far apart: first, then again and again the point farthest from every
// seed so far (the lowest index on a tie), until there are k or every point
// lies on a seed. Distances wrap left to right over cols. Returns indices.
std::vector<int> FarthestSeeds(const std::vector<cv::Point2d>& points, int first, int k, int cols);

// Grows one group from each seed over the connected nodes members: again and
// again the smallest group that can still grow (the lowest number on a tie)
// takes its free neighbour nearest its seed (the lowest node on a tie).
// groupOf[node] becomes the group of each member, -1 where no seed reaches.
void GrowGroups(const std::vector<int>& members, const Graph& graph, const std::vector<cv::Point2d>& centre,
                const std::vector<int>& seeds, int cols, std::vector<int>& groupOf);

struct Model {
    int cols = 0, rows = 0;
    int land = 0, sea = 0, lake = 0;  // ids 1..land, then sea, then lakes
    cv::Mat height;                   // 8-bit height per pixel
    std::vector<ProvinceInfo> prov;   // index = id, 0 unused
    std::vector<std::vector<Neighbour>> adj; // ascending ids
    std::vector<std::vector<int>> states;    // ids of each state's provinces (StateList order)

    bool coastal(int id) const { return prov[id].portSea != 0; }
};

// parts: with countries, a label per pixel (CV_32S, 0 = a boundary line or
// water) whose first value in each land province becomes its part; rivers:
// count each land province's river pixels (with countries).
Model BuildModel(const Workspace& ws, const cv::Mat& parts = cv::Mat(), bool rivers = false);

struct Period {
    double tMin, tMax;
    double noPhenomenon, rainLight, rainHeavy, snow, blizzard, arcticWater, mud, sandstorm, minSnowLevel;
};

struct Region {
    bool naval = false;
    std::vector<int> provinces; // ascending ids
    Period weather[12];
    const char* navalTerrain = nullptr; // sea regions: water_deep_ocean or water_shallow_sea
};

struct Railway {
    std::vector<int> provinces; // a chain of adjacent land provinces in states
    int level = 1;              // 3 trunk line, 2 between state capitals, 1 branch
};

// A crossing by sea between two land provinces of different land masses.
struct Strait {
    int from, to, through;      // land, land (from < to), the sea province between
    int distance2;              // squared pixel distance between their nearest coast pixels
};

// What a filled state file says besides its provinces.
struct StateFill {
    long long manpower = 0;
    long long cityPeople = 0;   // people of the victory point's province
    const char* category = "rural";
    int country = -1;           // index into GameMap::countries
    int victoryProvince = 0;    // province id
    int victoryPoints = 0;
    int infrastructure = 1;
};

// A flag: a layout of up to three fields and an emblem over them, each part
// in one of four colours (the first the country's own).
struct Flag {
    int layout = 0;
    int emblem = 0;
    cv::Vec3b colour[4];        // fields 0..2, emblem; blue, green, red
};

struct Country {
    std::string tag;            // a letter (not D) and two digits
    std::string name, adjective, leader;
    cv::Vec3b colour;           // blue, green, red
    std::vector<int> states;    // indices into Model::states, ascending
    int capital = -1;           // the state of its most populous city (an index into Model::states)
    cv::Point first;            // its first pixel in row order: tags follow it
    long long manpower = 0;
    long long pixels = 0;
    long long urbanPeople = 0;  // people in its urban provinces
    Flag flag;
    std::vector<int> divisions; // a province of its own for each division
    int popularity[4] = {0, 0, 0, 0}; // democratic, communism, fascism, neutrality: sum 100
    std::vector<std::string> maleNames, femaleNames, surnames;
    bool named = false;         // name chosen by an edit: kept, not made up
    int chosenCapital = -1;     // the state an edit made its capital (while it holds it)
};

// The seven resources as the state files name them, in this order.
constexpr int kResourceKinds = 7;
const char* ResourceName(int kind); // oil, steel, aluminium, rubber, tungsten, chromium, coal

// With countries: what a state produces and has built at the start.
struct StateEconomy {
    int resources[kResourceKinds] = {};
    int civilian = 0, military = 0, dockyards = 0; // industrial_complex, arms_factory, dockyard
    int extraSlots = 0;                            // add_extra_state_shared_building_slots
    int airBase = 0;
    int navalProvince = 0, navalLevel = 0;         // a port province and its naval base
    int civilian1939 = 0, military1939 = 0;        // built by the 1939 start
};

// With countries: a country's research, politics, looks and convoys.
struct CountryEconomy {
    int factories = 0;        // civilian, military and dockyards at the start
    int techTier = 0;         // 0 small, 1 mid-sized, 2 one of the largest
    int researchSlots = 2;
    int stability = 60, warSupport = 20; // hundredths
    int ruling = 3;           // democratic, communism, fascism, neutrality
    int lastElectionMonth = 1;
    const char* leaderIdeology = "despotism";
    const char* culture = "western_european";
    const char* landDoctrine = "grand_battleplan";
    const char* navyDoctrine = "new_fleet_in_being";
    const char* airDoctrine = "new_operational_integrity";
    int convoys = 0;          // 0 for a country without a port
};

struct GameMap {
    Model model;
    bool withCountries = false;
    bool fitGame = false;              // straits and sea regions at the base game's scale
    std::vector<Country> countries;    // in tag order
    std::vector<StateFill> fill;       // per state, with countries
    std::vector<int> majors;           // the bookmarks' majors: up to 7 populous countries, the largest by MajorScore first
    std::vector<Region> regions;       // region id = index + 1
    std::vector<int> regionOf;         // province id -> region index
    std::vector<int> supplyNodes;      // one province per state (0 for a state without provinces)
    std::vector<Railway> railways;     // segments between junctions
    std::vector<Strait> straits;       // with the workspace, closest first
    std::vector<cv::Point> openSea;    // with the workspace: grid points in sea provinces
    std::vector<std::string> stateNames;
    std::vector<std::string> regionNames;
    std::vector<std::string> victoryNames; // per state: the name of its victory point, with countries
    std::vector<StateEconomy> economy;     // per state, with countries
    std::vector<CountryEconomy> politics;  // per country, with countries
    std::vector<double> people;            // per province id, with countries
    std::vector<std::string> chosenStateNames; // per state: a name an edit gave it, else empty
    std::vector<std::string> editNotes;    // the workspace's edits that were skipped, and why
};

// With countries: tiny states merged, countries derived, states filled.
// Then the workspace's edits apply in order (an edit that no longer fits the
// world is skipped, with a line in editNotes), and everything else is made
// from the edited states.
GameMap BuildGameMap(const Workspace& ws, bool countries = false);

// The result of one edit on a world: applied, or refused with why (the world
// is then unchanged).
struct EditResult {
    bool applied = false;
    std::string message; // empty when applied
};

// Applies one edit to the states and countries of gm, as BuildGameMap does
// before it makes the regions, coast, economy and names: afterwards only
// model.states, prov[].state, fill, countries, people-derived totals and the
// chosen names are current (the caller rebuilds the rest with BuildGameMap).
// For a window that checks an edit before it keeps it.
EditResult ApplyEdit(GameMap& gm, const WorldEdit& edit);

// Each edit of edits, in order, on the world the workspace makes (without
// the workspace's own edits): the first one that does not apply, as
// "edit N (op): why", or empty when all do. The runner refuses a file so.
std::string FirstEditProblem(const Workspace& ws, bool countries, const std::vector<WorldEdit>& edits);

// Twelve monthly periods for every region, from its latitude (its mean row,
// as if the map spanned 80 N to 60 S), the height, desert and inland share of
// its land; and the naval terrain of sea regions from their depth and coasts.
void BuildWeather(GameMap& gm);

// The file contents, as written.
std::string StrategicRegionFile(const GameMap& map, int regionIndex);
std::string WeatherPositionsFile(const GameMap& map);
std::string BuildingsFile(const GameMap& map);
std::string SupplyNodesFile(const GameMap& map);
std::string RailwaysFile(const GameMap& map);
std::string AdjacenciesFile(const GameMap& map);
std::string AmbientObjectFile(const GameMap& map);

// Straits join coasts at most this far apart (pixels): 16 at 5632 columns,
// in proportion to the width, at least 4.
int StraitDistance(int cols);

// Ports, offshore points, straits and open-sea points from the province map
// (BuildGameMap runs it; a model built without the workspace has none).
void BuildCoast(GameMap& gm, const Workspace& ws);

// atan2(y, x) from PortableAtan: the same bits on every platform.
double PortableAtan2(double y, double x);
std::string LocalisationFile(const GameMap& map, const std::string& language);

// Countries.
std::string StateFile(const GameMap& map, int stateIndex); // a filled state file
std::string CountryTagsFile(const GameMap& map);
std::string CountryFile(const GameMap& map, int country);
std::string CountryColoursFile(const GameMap& map);
std::string CountryHistoryFile(const GameMap& map, int country);
std::string CharactersFile(const GameMap& map, int country);
std::string NamesFile(const GameMap& map);
std::string UnitsFile(const GameMap& map, int country);
std::string BookmarkFile(const GameMap& map, int year); // 1936 or 1939
std::string DifficultyFile(const GameMap& map);
std::string CountryLocalisationFile(const GameMap& map, const std::string& language);
std::string VictoryPointsLocalisationFile(const GameMap& map, const std::string& language);
// How a country ranks for the bookmarks' majors: its people, weighted up by
// the share of them in cities (where industry gathers).
double MajorScore(const Country& c);
// The file name of a country's definition and history (ASCII: tag and name).
std::string CountryFileName(const Country& c);
// The tag of the k-th country (from 0): A01..A99, B01.., never D; empty past the last.
std::string CountryTag(int k);

// A flag as a 32-bit uncompressed TGA (bottom row first, BGRA), width x height.
std::string FlagTga(const GameMap& map, int country, int width, int height);
// The flag's pixels, top row first, blue, green, red.
cv::Mat FlagImage(const GameMap& map, int country, int width, int height);

// The languages the game ships, as its localisation folders name them.
const std::vector<std::string>& GameLanguages();

// Water colour map at 1/factor of the height map (factor 2, 4 or 8): each
// pixel the mean of its block, deeper water darker. 3 channels.
cv::Mat WaterColourMap(const cv::Mat& height, int factor);

// A number with a fixed count of decimals, the same on every platform.
std::string Fixed(double value, int decimals);

} // namespace gamemap
} // namespace vm
