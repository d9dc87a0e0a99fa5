#pragma once
#include "core/Workspace.h"

#include <opencv2/core.hpp>
#include <string>

namespace vm {

// Colour Map tab.
void ButtonGenerateColourMapTerrain_Pressed(Workspace& ws);
void ButtonGenerateColourMapImage_Pressed(Workspace& ws, const std::string& DragPath = "");
void ButtonColourMapImageOutputFolder_Pressed(Workspace& ws);

// The moisture map: 8-bit, one channel, the land map's size, 0 off land.
// dMoisture and fMoisture are the desert and forest moisture (0..1). A
// terrain input map of another size than the land map gives all 0.
cv::Mat MoistureMapUpdate(Workspace& ws, double dMoisture, double fMoisture);

// The colour chart's colour for a height (0..255) and a moisture (0..255).
// chart must be at least 256 x 256.
cv::Vec3b ChartColour(const cv::Mat& chart, int height, int moisture);

} // namespace vm
