#pragma once
// What the game draws over the terrain: the tree map (trees.bmp) and the city
// lights in the colour map's alpha. Both follow from the terrain input and the
// land map alone, with integer arithmetic, so every platform writes the same bytes.
#include "core/Workspace.h"
#include "gamefiles/GameBitmaps.h"

#include <string>
#include <vector>

namespace vm {

// Tree indices the game draws as forests; 0 is no tree.
constexpr unsigned char TreeSparseForest = 5, TreeDenseForest = 6, TreeSparseJungle = 28, TreeDenseJungle = 29;

// The tree map's side for a map side: 75/256 of it, rounded down.
inline int TreeMapSide(int mapSide) { return static_cast<int>(static_cast<long long>(mapSide) * 75 / 256); }

// One tree index per tree cell (8-bit, top row first): a cell at least half
// forest (jungle) in the terrain input is dense forest (jungle), a quarter
// sparse; a cell with a pixel within 2 pixels of water, or without a usable
// terrain input, holds none.
cv::Mat TreeMap(const Workspace& ws);

// trees.bmp of TreeMap with the tree indices' colours in its table (rows
// padded to 4 bytes).
BitmapProblem WriteTreeBmp(const Workspace& ws, const std::string& path);

// Night lights for an image of the given size over the map (the colour map
// is half the map's size): 255 on texels with urban terrain or a city (map
// pixels, for a world without urban terrain), then 191, 127 and 63 at 1, 2
// and 3 texels from one, 0 elsewhere. 8-bit, one channel.
cv::Mat CityLights(const Workspace& ws, cv::Size size, const std::vector<cv::Point>& cities = {});

// The colour map with CityLights as its alpha (colours unchanged).
cv::Mat ColourMapWithLights(const Workspace& ws, const std::vector<cv::Point>& cities = {});

// Whether the terrain input has urban terrain anywhere.
bool HasUrbanTerrain(const Workspace& ws);

} // namespace vm
