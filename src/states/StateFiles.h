#pragma once
#include "core/Workspace.h"
#include <string>
#include <vector>

namespace vm {

// Writes one history file per state of StateList into Dir (ending in "/"),
// named k-State_k.txt for the k-th state. Files that cannot be written are
// reported once, with the folder and how many failed; false then.
bool SaveStates(Workspace& ws, const std::string& Dir);

// The same without a message: the number of files that could not be written.
int WriteStates(const Workspace& ws, const std::string& Dir);

// The same for states given as lists of province ids (as definition.csv numbers them).
int WriteStateFiles(const std::vector<std::vector<int>>& states, const std::string& Dir);

} // namespace vm
