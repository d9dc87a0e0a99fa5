#pragma once
#include "core/Workspace.h"

namespace vm {

// Terrain Map tab.
void ButtonGenerateTerrain_Pressed(Workspace& ws);

} // namespace vm
