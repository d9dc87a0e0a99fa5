#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Province Map tab.
void GenerateProvinces_Pressed(Workspace& ws);
void LoadProvinces_Pressed(Workspace& ws, const std::string& DefDragPath = "",
                           const std::string& PrvDragPath = "");
void ProvinceSave_Pressed(Workspace& ws);

} // namespace vm
