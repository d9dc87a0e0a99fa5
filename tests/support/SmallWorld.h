#pragma once
// Small hand-made worlds for the generator tests: a land map and a matching
// terrain input map with every biome the generators treat differently.
#include "core/Workspace.h"

#include <opencv2/core.hpp>

namespace vm::test {

struct SmallWorld {
    cv::Mat land;    // Land, Sea and Lake
    cv::Mat terrain; // the terrain input map
};

// A continent with a lake, an island, a mountain range reaching the coast,
// hills around it, a desert, a forest, a jungle and a marsh. Any size from
// 32 x 32 up; variant shifts the shapes.
SmallWorld MakeSmallWorld(int cols, int rows, int variant = 0);

// Puts the world into the workspace as valid land and terrain input maps.
void UseWorld(Workspace& ws, const SmallWorld& world);

} // namespace vm::test
