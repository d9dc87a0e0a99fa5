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
// folders it writes into) after the export wrote its own files. Returns the
// paths that could not be written; empty on success.
std::vector<std::string> WriteGameMapFiles(Workspace& ws, const std::string& modDir);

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

Model BuildModel(const Workspace& ws);

struct Period {
    double tMin, tMax;
    double noPhenomenon, rainLight, rainHeavy, snow, blizzard, arcticWater, mud, sandstorm, minSnowLevel;
};

struct Region {
    bool naval = false;
    std::vector<int> provinces; // ascending ids
    Period weather[12];
};

struct Railway {
    std::vector<int> provinces; // a chain of adjacent land provinces in states
};

struct GameMap {
    Model model;
    std::vector<Region> regions;       // region id = index + 1
    std::vector<int> regionOf;         // province id -> region index
    std::vector<int> supplyNodes;      // one province per state (0 for a state without provinces)
    std::vector<Railway> railways;
    std::vector<std::string> stateNames;
    std::vector<std::string> regionNames;
};

GameMap BuildGameMap(const Workspace& ws);

// Twelve monthly periods for every region, from its latitude (its mean row,
// as if the map spanned 80 N to 60 S), the height and desert share of its land.
void BuildWeather(GameMap& gm);

// The file contents, as written.
std::string StrategicRegionFile(const GameMap& map, int regionIndex);
std::string WeatherPositionsFile(const GameMap& map);
std::string BuildingsFile(const GameMap& map);
std::string SupplyNodesFile(const GameMap& map);
std::string RailwaysFile(const GameMap& map);
std::string LocalisationFile(const GameMap& map, const std::string& language);

// The languages the game ships, as its localisation folders name them.
const std::vector<std::string>& GameLanguages();

// Water colour map at 1/factor of the height map (factor 2, 4 or 8): each
// pixel the mean of its block, deeper water darker. 3 channels.
cv::Mat WaterColourMap(const cv::Mat& height, int factor);

// A number with a fixed count of decimals, the same on every platform.
std::string Fixed(double value, int decimals);

} // namespace gamemap
} // namespace vm
