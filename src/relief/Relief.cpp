#include "relief/Relief.h"

namespace vm {

void HeightMapGenerate_Pressed(Workspace&) {}
void HeightMapLoad_Pressed(Workspace&, const std::string&) {}
void HeightMapScaleUpdate_Pressed(Workspace&) {}
void HeightMapUpdate(Workspace&) {}
void HeightMapIndicator(Workspace&) {}
void HeightMapSaveToFile_Pressed(Workspace&) {}
void WorldNormalUpdate_Pressed(Workspace&) {}
void WorldNormalSave_Pressed(Workspace&) {}

} // namespace vm
