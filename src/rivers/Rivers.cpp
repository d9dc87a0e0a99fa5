#include "rivers/Rivers.h"

namespace vm {

void ButtonGenerateRiverMap_Pressed(Workspace&) {}

} // namespace vm
