#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// The game's indexed bitmaps, written at the full path given.
void SaveTerrainBmp(Workspace& ws, const std::string& Path);
void SaveRiverBmp(Workspace& ws, const std::string& Path);

} // namespace vm
