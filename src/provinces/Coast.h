#pragma once
// Ties the province lists to the pixel maps: coastal flags after a
// generation, and the land and terrain input maps rebuilt from a loaded
// province map.
#include "core/Workspace.h"

namespace vm {

// Flags as coastal every land province and every sea province that touch
// each other (four direct neighbours, in LandMap).
void CoastDetect(Workspace& ws);

// Rebuilds LandMap and TerrainInput from ProvinceMap and the lists and sets
// each record's Position. 0 when every non-black pixel has a record; 1 (after
// reporting the first pixel without one) otherwise. Flags are left to the caller.
int TerrainFromProv(Workspace& ws);

} // namespace vm
