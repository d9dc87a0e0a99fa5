#include "landmap/LandMap.h"

#include "core/Handlers.h"

namespace vm {

void LandMapLoad_Pressed(Workspace&, const std::string&) {}

void LandHeightMapLoad_Pressed(Workspace&) {}

void LandMapSave_Pressed(Workspace&) {}

void LandHeightMapOpenFile_Pressed(Workspace&) {}

} // namespace vm
