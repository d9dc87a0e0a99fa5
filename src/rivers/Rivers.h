#pragma once
#include "core/Workspace.h"

namespace vm {

// River Map tab.
void ButtonGenerateRiverMap_Pressed(Workspace& ws);

} // namespace vm
