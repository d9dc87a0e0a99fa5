#pragma once
#include "core/Workspace.h"

namespace vm {

// State Output tab.
void ButtonGenerateStates_Pressed(Workspace& ws);
void ButtonStateOpenFile_Pressed(Workspace& ws);

} // namespace vm
