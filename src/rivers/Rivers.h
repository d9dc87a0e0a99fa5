#pragma once
#include "core/Workspace.h"

namespace vm {

// River Map tab.
void ButtonGenerateRiverMap_Pressed(Workspace& ws);

// Adds up to NumberOfRivers rivers to RiverMap (which must be valid and of the
// land map's size, as must TerrainInput, HeightMap and ProvinceMap) and
// returns how many could not be generated.
int GenerateRiverMap(Workspace& ws);

} // namespace vm
