#include "landmap/LandMap.h"

#include "core/Handlers.h"

namespace vm {

void LandHeightMapLoad_Pressed(Workspace&) {}

void LandHeightMapOpenFile_Pressed(Workspace&) {}

} // namespace vm
