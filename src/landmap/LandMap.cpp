#include "landmap/LandMap.h"

#include "core/Handlers.h"

namespace vm {

void LandMapLoad_Pressed(Workspace&, const std::string&) {}

void LandMapSave_Pressed(Workspace&) {}

} // namespace vm
