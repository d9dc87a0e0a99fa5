#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Hand-made terrain and river maps, dropped on their tabs.
void ButtonLoadRiverMap_Pressed(Workspace& ws, const std::string& DragPath = "");
void LoadTerrainTexture(Workspace& ws, const std::string& DragPath = "");

// The Save buttons of the River Map and Terrain Map tabs: the indexed bitmaps.
void ButtonRiverOutputOpenFile_Pressed(Workspace& ws);
void ButtonTerrainMapOpenFile_Pressed(Workspace& ws);

} // namespace vm
