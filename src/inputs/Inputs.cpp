/*
 * Defines the input tab handlers with empty bodies, so a call returns at once and leaves the
 * workspace's maps and flags untouched.
 */
#include "inputs/Inputs.h"

namespace vm {

void TerrainLoad_Pressed(Workspace&, const std::string&) {}
void TerrainPlains_Pressed(Workspace&) {}
void TerrainSave_Pressed(Workspace&) {}
void ProvSizeLoad_Pressed(Workspace&, const std::string&) {}
void ProvSizeMerc_Pressed(Workspace&) {}
void ProvSizeUni_Pressed(Workspace&) {}
void ProvSizeSave_Pressed(Workspace&) {}
void ButtonBoundaryMapLoad_Pressed(Workspace&, const std::string&) {}

} // namespace vm
