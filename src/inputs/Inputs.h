#pragma once
#include "core/Workspace.h"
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

} // namespace vm
