#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Hand-made terrain and river maps, dropped on their tabs.
void ButtonLoadRiverMap_Pressed(Workspace& ws, const std::string& DragPath = "");
void LoadTerrainTexture(Workspace& ws, const std::string& DragPath = "");

} // namespace vm
