#include "states/States.h"

namespace vm {

void ButtonGenerateStates_Pressed(Workspace&) {}
void ButtonStateOpenFile_Pressed(Workspace&) {}

} // namespace vm
