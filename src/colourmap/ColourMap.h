#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Colour Map tab.
void ButtonGenerateColourMapTerrain_Pressed(Workspace& ws);
void ButtonGenerateColourMapImage_Pressed(Workspace& ws, const std::string& DragPath = "");
void ButtonColourMapImageOutputFolder_Pressed(Workspace& ws);

} // namespace vm
