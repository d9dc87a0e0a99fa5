#pragma once
#include "core/Workspace.h"

#include <string>

namespace vm {

// Export to Game tab, "Check Mod": asks for a mod folder (the dialog opens in
// startFolder), checks it, shows the error map on the tab's display and every
// finding in a report. The progress bar shows when the check takes over a second.
void CheckMod_Pressed(Workspace& ws, const std::string& startFolder);

} // namespace vm
