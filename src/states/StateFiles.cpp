#include "states/StateFiles.h"

namespace vm {

void SaveStates(Workspace&, const std::string&) {}

} // namespace vm
