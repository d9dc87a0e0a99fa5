#pragma once
#include "core/Workspace.h"

namespace vm {

// Export to Game tab.
void ExportToGame_Pressed(Workspace& ws);
void ExportOpenFile_Pressed(Workspace& ws);

} // namespace vm
