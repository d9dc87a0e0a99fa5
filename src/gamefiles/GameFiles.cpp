#include "gamefiles/GameFiles.h"

namespace vm {

void ButtonLoadRiverMap_Pressed(Workspace&, const std::string&) {}
void LoadTerrainTexture(Workspace&, const std::string&) {}

} // namespace vm
