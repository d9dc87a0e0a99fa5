#include "rivers/Rivers.h"

namespace vm {

void ButtonGenerateRiverMap_Pressed(Workspace&) {}
void ButtonRiverOutputOpenFile_Pressed(Workspace&) {}

} // namespace vm
