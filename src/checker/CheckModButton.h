#pragma once
#include "core/Workspace.h"

#include <string>

namespace vm {

// Export to Game tab, "Check Mod": asks for a mod folder (the dialog opens in
// startFolder), checks it, shows the error map on the tab's display and every
// finding in a report. The progress bar shows when the check takes over a second.
void CheckMod_Pressed(Workspace& ws, const std::string& startFolder);

// The button itself: the dialog opens in CheckModStartFolder(ws).
void CheckMod_Pressed(Workspace& ws);

// The game's mod folder (the one chosen for the export, else the platform's
// default) when it exists, else GlobalPath.
std::string CheckModStartFolder(const Workspace& ws);

// Why folder is not a mod the game could load (empty when it looks like one):
// neither a descriptor.mod nor any folder the game reads from a mod. A folder
// of mods (the game's mod folder itself) is named as such.
std::string NotAModText(const std::string& folder);

} // namespace vm
