#include "export/Export.h"

namespace vm {

void ExportToGame_Pressed(Workspace&) {}
void ExportOpenFile_Pressed(Workspace&) {}

} // namespace vm
