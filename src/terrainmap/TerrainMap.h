#pragma once
#include "core/Workspace.h"

#include <opencv2/core.hpp>

#include <string>

namespace vm {

// Terrain Map tab.
void ButtonGenerateTerrain_Pressed(Workspace& ws);

// The terrain texture map (8-bit, three channels, the land map's size) from
// the land, terrain input, height and province maps and the land provinces.
// The caller has checked that those maps are valid and of the land map's size.
cv::Mat GenerateTerrainMap(Workspace& ws);

// Paints FillColour into Map2 over the 4-connected region of Map1 that has
// Map1's colour at pos, marking the filled pixels of Map1 with #9644C0.
void TerrainFloodFill(cv::Mat& Map1, cv::Mat& Map2, cv::Point pos, cv::Vec3b FillColour);

// [[cos t, -sin t], [sin t, cos t]], t = angle * 3.14159265 / 180 for Units 0
// (degrees), otherwise t = angle (radians).
cv::Matx22d RotMat(double angle, int Units);
cv::Matx21d Point2Mat(cv::Point p);
// Truncates both coordinates toward zero.
cv::Point Mat2Point(cv::Matx21d m);

namespace terrainmap {
// The desert boundary widening gives up after this many tries that found no
// grass, counted over the whole stage.
constexpr long BoundaryFailureLimit = 1000000;
// The message shown when it gives up.
inline const std::string WarningTitle = "Terrain Map Warning";
std::string BoundaryWarningText(long placed, long planned);
} // namespace terrainmap

} // namespace vm
