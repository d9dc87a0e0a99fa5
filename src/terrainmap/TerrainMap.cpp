#include "terrainmap/TerrainMap.h"

namespace vm {

void ButtonGenerateTerrain_Pressed(Workspace&) {}

} // namespace vm
