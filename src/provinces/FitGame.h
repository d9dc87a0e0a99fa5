#pragma once
// Fitting a generated map to what the game draws well: water bodies a navy
// can use, no pixel-sized islands, lakes or provinces, coastal flags as the
// game computes them, and a province count within the engine's limits.
// Nothing here draws from the random source.
#include "core/Workspace.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// The game's smallest province (NGraphics.MINIMUM_PROVINCE_SIZE_IN_PIXELS).
constexpr int kMinProvincePixels = 8;
// Beyond these the game stops drawing province borders; the generator aims below them.
constexpr int kMaxGameProvinces = 20000;
constexpr int kMaxGameBorders = 65536;

// A sea body smaller than this has no way to an ocean worth a navy: about
// 5,000 pixels at 5632 x 2048, in proportion to the map's area.
int EnclosedSeaPixels(int cols, int rows);

struct LandFit {
    int seasToLakes = 0;   // enclosed sea bodies made lakes
    int lakesFilled = 0;   // lakes under the minimum made land
    int islandsFilled = 0; // islands under the minimum made water
    bool changed() const { return seasToLakes + lakesFilled + islandsFilled > 0; }
};

// Cleans a land map (Land, Sea and Lake colours) in place: enclosed sea
// bodies become lakes, then lakes under 8 pixels become land of their shore,
// then islands under 8 pixels become the water around them.
LandFit FitLandMap(cv::Mat& land);

struct ProvinceCounts {
    int provinces = 0;
    long long borders = 0; // distinct pairs of touching provinces, the seam included
};
ProvinceCounts CountProvinces(const Workspace& ws);

// After the provinces are made: every province of fewer than 8 pixels, and
// every separate part of a province apart from its largest, joins the
// neighbouring province of its type that it shares the longest border with
// (a record whose Position was joined away moves into its largest part; a
// record whose colour is gone is removed, list order kept). Then the coastal
// flags as the game computes them from the bitmap: a land province touching
// a sea province (four direct neighbours, the map wrapping left to right)
// and that sea province are coastal, nothing else. Returns the counts.
ProvinceCounts FitProvincesForGame(Workspace& ws);

// How much the province sizes must grow (a factor of at least 1) for the map
// to come out near `target` provinces, estimated from the land map, the
// province size map and the shore distance without generating.
double ProvinceSizeFactor(const Workspace& ws, int target);

// The province counts against the game's limits, as a line for the user.
std::string ProvinceCountsText(const ProvinceCounts& counts);

} // namespace vm
