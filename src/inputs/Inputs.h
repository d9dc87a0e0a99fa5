#pragma once
#include "core/Workspace.h"

#include <opencv2/core.hpp>
#include <string>

namespace vm {

// Terrain Input tab.
void TerrainLoad_Pressed(Workspace& ws, const std::string& DragPath = "");
void TerrainPlains_Pressed(Workspace& ws);
void TerrainSave_Pressed(Workspace& ws);

// Province Size Input tab.
void ProvSizeLoad_Pressed(Workspace& ws, const std::string& DragPath = "");
void ProvSizeMerc_Pressed(Workspace& ws);
void ProvSizeUni_Pressed(Workspace& ws);
void ProvSizeSave_Pressed(Workspace& ws);

// Boundary Input tab.
void ButtonBoundaryMapLoad_Pressed(Workspace& ws, const std::string& DragPath = "");

// Grey of row y of a Mercator size map with `rows` rows: 0 on the middle row,
// rising to 255 at the top and bottom.
int MercatorRowValue(int y, int rows);

// One grey channel, round(0.299 red + 0.587 green + 0.114 blue) with halves
// rounded up, computed exactly.
cv::Mat BoundaryGrey(const cv::Mat& colour);

} // namespace vm
