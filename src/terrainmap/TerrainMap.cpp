#include "terrainmap/TerrainMap.h"

namespace vm {

void ButtonGenerateTerrain_Pressed(Workspace&) {}
void ButtonTerrainMapOpenFile_Pressed(Workspace&) {}

} // namespace vm
