#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Height Map tab.
void HeightMapGenerate_Pressed(Workspace& ws);
void HeightMapLoad_Pressed(Workspace& ws, const std::string& DragPath = "");
void HeightMapScaleUpdate_Pressed(Workspace& ws);
void HeightMapUpdate(Workspace& ws);
void HeightMapIndicator(Workspace& ws);
void HeightMapSaveToFile_Pressed(Workspace& ws);

// World Normal tab.
void WorldNormalUpdate_Pressed(Workspace& ws);
void WorldNormalSave_Pressed(Workspace& ws);

} // namespace vm
