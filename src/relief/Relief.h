#pragma once
#include "core/Workspace.h"

#include <opencv2/core.hpp>
#include <string>

namespace vm {

// Height Map tab.
void HeightMapGenerate_Pressed(Workspace& ws);
void HeightMapLoad_Pressed(Workspace& ws, const std::string& DragPath = "");
// Copies HeightMapSource into HeightMap, scales it (sea level to 89, the
// highest point to OutputMaxHeight, optional coast alignment) and rebuilds
// the world normal map. Only called with a valid height map.
void HeightMapApplyScale(Workspace& ws);
void HeightMapScaleUpdate_Pressed(Workspace& ws);
void HeightMapUpdate(Workspace& ws);
void HeightMapIndicator(Workspace& ws);
void HeightMapSaveToFile_Pressed(Workspace& ws);

// The last steps of generation: compresses the mountain layer when LandTop +
// MountainTop exceeds 255 (and sets OutputMaxHeight either way), then returns
// Base + Mountain + 1 rounded to 8 bits. Base and Mountain are one-channel
// double images of one size; Mountain may be changed.
cv::Mat CombineHeightLayers(Workspace& ws, cv::Mat& Base, cv::Mat& Mountain, int LandTop, int MountainTop);

// World Normal tab.
void WorldNormalUpdate_Pressed(Workspace& ws);
void WorldNormalSave_Pressed(Workspace& ws);

// The full-size normal map of a one-channel height map before the halving:
// blue 255, green 128 + 3 Gy and red 128 - 3 Gx (Sobel gradients, missing
// neighbours taking the centre value), both clamped to 128 +- limit.
cv::Mat NormalFromHeight(const cv::Mat& H, int limit);

} // namespace vm
