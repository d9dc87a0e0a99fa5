#pragma once
// A world for the benchmarks that looks like the maps modders make: drawn at
// run time, the same on every run and platform (it uses only its own copy of
// the classic generator and integer arithmetic).
#include "core/Workspace.h"

#include <opencv2/core.hpp>

namespace vm::test {

struct RealisticWorldMaps {
    cv::Mat land;     // land map colours (sea, land, lake)
    cv::Mat terrain;  // terrain input: all ten classes
    cv::Mat boundary; // white with one-pixel black borders between regions on land
    int islands = 0;  // 4-connected land areas besides the continents' main bodies
    int smallIslands = 0; // of them under 100 pixels
    int lakes = 0;    // 4-connected lake areas
    int smallLakes = 0;
    int regions = 0;  // country-like regions of the boundary map
    double landShare = 0; // land and lake pixels over all pixels
};

// 5632 x 2048 by default: about 30% land in several continents with ragged
// coasts, thousands of islands and over a thousand lakes, every land and
// water area at least 9 pixels (so the island check passes), and about 200
// country-like regions. Drawn once per size and kept.
const RealisticWorldMaps& RealisticWorld(int cols = 5632, int rows = 2048);

// The benchmarks' worlds at the working size.
enum class BenchWorld { Sample = 0, Realistic = 1 };
const char* BenchWorldName(BenchWorld world);

// Puts a world's inputs into ws as the drops leave them: land map, terrain
// input, the boundary map (realistic world only) and the Mercator province
// size map. False when the sample world cannot be read.
bool LoadBenchWorld(Workspace& ws, BenchWorld world);

} // namespace vm::test
