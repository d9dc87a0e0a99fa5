#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Land Input tab.
void LandMapLoad_Pressed(Workspace& ws, const std::string& DragPath = "");
void LandHeightMapLoad_Pressed(Workspace& ws);
void LandMapSave_Pressed(Workspace& ws);
void LandHeightMapOpenFile_Pressed(Workspace& ws);

} // namespace vm
