#pragma once
// What the map-dependent files share inside src/gamemap/: wrapping
// distances, grouping over graphs, the names, file positions and writing.
#include "gamemap/GameMap.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <set>
#include <utility>
#include <vector>

namespace vm::gamemap::detail {

// Horizontal distance on a map that wraps left to right.
inline double wrapDx(double a, double b, int cols)
{
    double dx = std::fabs(a - b);
    if (dx * 2 > cols)
        dx = cols - dx;
    return dx;
}

inline double distance2(const cv::Point2d& a, const cv::Point2d& b, int cols)
{
    const double dx = wrapDx(a.x, b.x, cols);
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Pixel-weighted centre of several centres on a wrapping map.
struct CentreSum {
    bool any = false;
    double ref = 0, dx = 0, y = 0, weight = 0;
    void add(double cx, double cy, double w, int cols)
    {
        if (!any) {
            any = true;
            ref = cx;
        }
        double d = cx - ref;
        if (d * 2 > cols)
            d -= cols;
        else if (d * 2 < -cols)
            d += cols;
        dx += d * w;
        y += cy * w;
        weight += w;
    }
    cv::Point2d centre(int cols) const
    {
        if (weight <= 0)
            return {ref, 0};
        double x = ref + dx / weight;
        if (x < 0)
            x += cols;
        if (x >= cols)
            x -= cols;
        return {x, y / weight};
    }
};

// Splits the connected nodes `members` (ascending) of graph into about
// members / target groups, each connected: seeds far apart, then the smallest
// group that can still grow takes its free neighbour nearest its seed; groups
// smaller than minSize join the neighbouring group they share most border with.
std::vector<std::vector<int>> partition(const std::vector<int>& members, const Graph& graph,
                                        const std::vector<cv::Point2d>& centre, const std::vector<double>& weight,
                                        int target, int minSize, int cols, std::vector<int>& groupOf);

// Connected parts of graph, each ascending, in order of their smallest node.
std::vector<std::vector<int>> components(const Graph& graph);

// Edge lists (node, border) with repeats to a graph with one summed edge per neighbour.
Graph collapse(const std::vector<std::vector<std::pair<int, int>>>& raw);

// With countries: the areas of land inside the boundary lines, joined
// across the left/right seam (labels empty without a valid boundary map).
struct CountryParts {
    cv::Mat labels;                // CV_32S per pixel, 0 = a boundary line or water
    std::vector<long long> pixels; // per label
    std::vector<char> drawn;       // per label: a boundary line on land borders it
};
CountryParts countryParts(const Workspace& ws);

// The derived parts of a GameMap, in the order BuildGameMap runs them.
void buildCountries(GameMap& gm, int countrySize, const CountryParts& parts); // with countries only
// Flags in tag order, after the countries' colours (Flags.cpp).
void designFlags(GameMap& gm);
// One country's flag again (a new country, a new colour), unlike the others'.
void designFlag(GameMap& gm, int country);

// With countries, the parts of buildCountries that edits redo.
// Landmass of each land province (joined by land borders) and the pixels of each.
void landmasses(const Model& m, std::vector<int>& landmass, std::vector<long long>& landmassPixels);
// Manpower, category, infrastructure and victory point of every state from
// its provinces and gm.people (fill[s].country is kept).
void fillStates(GameMap& gm);
// Each country's states and totals, its capital (chosenCapital[k] where that
// state is still the country's, else its most populous city), the capital's
// extra victory points and the divisions.
void countryTotals(GameMap& gm, const std::vector<int>& chosenCapital);
void setPopularity(Country& c, int k);
void chooseMajors(GameMap& gm);
// A colour for a new country, apart from its neighbours' and unlike every other country's.
cv::Vec3b newCountryColour(const GameMap& gm, const std::set<int>& neighbours);
// Applies the edits in order; one that does not apply is skipped with a
// note (strict: stops there, and the note is the only one).
void applyEdits(GameMap& gm, const std::vector<WorldEdit>& edits, std::vector<std::string>& notes, bool strict);
void buildRegions(GameMap& gm);
void buildSupply(GameMap& gm);
void buildNames(GameMap& gm);
// With countries, once the coast is known: resources, buildings, research and politics.
void buildEconomy(GameMap& gm, const Workspace& ws);

// Pieces of the filled state and country files that the economy adds.
std::string stateResources(const GameMap& map, int state);   // resources={ ... } or nothing
std::string stateBuildings(const GameMap& map, int state);   // inside buildings={ }, after infrastructure
std::string stateHistoryExtras(const GameMap& map, int state); // extra slots before the buildings
std::string stateDatedBlocks(const GameMap& map, int state); // the 1939 block, inside history
std::string countryEconomyHistory(const GameMap& map, int country); // techs, convoys, 1939 block

// Made-up names: two or three syllables chosen by a hash of the thing named.
std::uint64_t mix(std::uint64_t x);
std::string makeName(std::uint64_t seed);
// A country's name: two or three plain syllables, none twice.
std::string makeCountryName(std::uint64_t seed);

// x;y;z of a pixel as the game's position files give it (y the height / 10,
// or the water plane at a port; z rows counted from the bottom).
std::string coordinates(const Model& m, cv::Point p, bool atWater);

// Provinces with pixels, largest first (ties: lower id).
std::vector<int> bySize(const Model& m, const std::vector<int>& ids);

// Writes content in binary mode: the same bytes on every platform.
bool writeFile(const std::string& path, const std::string& content);

} // namespace vm::gamemap::detail

namespace vm::gamemap {
// People per pixel of a land province's terrain, in thousandths of plains-like land.
int PeopleWeight(const cv::Vec3b& terrain);
} // namespace vm::gamemap
