#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Writes one history file per state of StateList into Dir (ending in "/").
void SaveStates(Workspace& ws, const std::string& Dir);

} // namespace vm
