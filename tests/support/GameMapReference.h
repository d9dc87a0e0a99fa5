#pragma once
// Region seeds and region growth written plainly: the distance to the nearest
// seed worked out against every seed each time, and every group's frontier
// cleaned and compared after each step. Kept beside the tests to check the
// faster forms the export uses.
#include "gamemap/GameMap.h"

#include <vector>

namespace vm::test {

// Same contract as gamemap::FarthestSeeds.
std::vector<int> ReferenceFarthestSeeds(const std::vector<cv::Point2d>& points, int first, int k, int cols);

// Same contract as gamemap::GrowGroups.
void ReferenceGrowGroups(const std::vector<int>& members, const gamemap::Graph& graph,
                         const std::vector<cv::Point2d>& centre, const std::vector<int>& seeds, int cols,
                         std::vector<int>& groupOf);

} // namespace vm::test
