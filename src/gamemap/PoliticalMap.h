#pragma once
// The political map: a picture of the countries for a preview and for the
// docs. Display only: it never reaches a written file.
#include "core/Workspace.h"
#include "gamemap/GameMap.h"

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace vm::gamemap {

// The province id of every pixel of the workspace's province map (CV_32S,
// ids as definition.csv numbers them; 0 where a colour is no province).
// Computed once per province map: edits do not change it.
cv::Mat ProvinceIds(const Workspace& ws);

// What the picture shows, per province id and per country.
struct PoliticalLayers {
    std::vector<char> land;            // per province id: a land province
    std::vector<int> owner;            // per province id: its country, -1 none
    std::vector<int> state;            // per province id: its state, -1 none (empty: no state borders)
    std::vector<cv::Vec3b> colours;    // per country, blue, green, red
    std::vector<cv::Point2d> capitals; // per country, in map pixels (x < 0: none)
    std::vector<std::string> names;    // per country (empty: no label)
    std::vector<cv::Point2d> middles;  // per country: where the name goes, in map pixels
    std::vector<long long> pixels;     // per country: only countries of 1/400 of the map are named
};

// Owners in their colours, the sea blue, land without an owner grey, borders
// between countries dark and between states of one country a little darker
// than the country, each capital a ringed dot and the larger countries'
// names at their middle; scaled to width pixels across (0: the map's size).
cv::Mat DrawPoliticalMap(const cv::Mat& provinceIds, const PoliticalLayers& layers, int width = 0);

// The layers of a world with its edits (BuildGameMap with countries).
PoliticalLayers PoliticalLayersOf(const GameMap& gm);

// DrawPoliticalMap(provinceIds, PoliticalLayersOf(gm), width).
cv::Mat PoliticalMap(const GameMap& gm, const cv::Mat& provinceIds, int width = 0);

} // namespace vm::gamemap
