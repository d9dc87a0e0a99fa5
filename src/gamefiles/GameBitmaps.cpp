#include "gamefiles/GameBitmaps.h"

namespace vm {

void SaveTerrainBmp(Workspace&, const std::string&) {}
void SaveRiverBmp(Workspace&, const std::string&) {}

} // namespace vm
