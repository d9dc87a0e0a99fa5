#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Province Map tab.
void GenerateProvinces_Pressed(Workspace& ws);
void LoadProvinces_Pressed(Workspace& ws, const std::string& DefDragPath = "",
                           const std::string& PrvDragPath = "");
void ProvinceSave_Pressed(Workspace& ws);

// Removes from the three lists every record whose colour no longer occurs in
// ProvinceMap (the crossing fixes can take a tiny province's last pixel),
// keeping the others' order. Returns the number removed.
int RemoveVanishedProvinces(Workspace& ws);

} // namespace vm
