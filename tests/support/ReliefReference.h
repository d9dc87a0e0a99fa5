#pragma once
// The relief and colour map handlers written the plain way: one thread, one
// ValueNoise_2D call per sample, every value computed where it is used. The
// tests hold the handlers to these byte for byte; the benchmarks time both.
#include "core/Workspace.h"

#include <opencv2/core.hpp>

namespace vm::test {

// HeightMapGenerate_Pressed without the guards or the display.
void ReferenceHeightMapGenerate(Workspace& ws);
// HeightMapApplyScale followed by the reference normal map.
void ReferenceHeightMapApplyScale(Workspace& ws);
// WorldNormalUpdate_Pressed without the guard or the display.
void ReferenceWorldNormalUpdate(Workspace& ws);
// MoistureMapUpdate.
cv::Mat ReferenceMoistureMapUpdate(Workspace& ws, double dMoisture, double fMoisture);
// ButtonGenerateColourMapTerrain_Pressed without the guards or the display;
// the chart is passed in.
void ReferenceColourMapTerrain(Workspace& ws, const cv::Mat& chart);

} // namespace vm::test
