#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Land Input tab.
void LandMapLoad_Pressed(Workspace& ws, const std::string& DragPath = "");
void LandHeightMapLoad_Pressed(Workspace& ws);
void LandMapSave_Pressed(Workspace& ws);
void LandHeightMapOpenFile_Pressed(Workspace& ws);

// The most pixels the game loads in a map (6464 x 2048, for example).
constexpr long long kGameMapAreaLimit = 13238272;

// Warns ("Map Size Warning") when a land map has more pixels than the game
// loads; the run goes on.
void WarnAboveGameAreaLimit(Workspace& ws, const cv::Mat& land);

} // namespace vm
