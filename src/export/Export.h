#pragma once
#include "core/Workspace.h"

#include <string>

namespace vm {

// Export to Game tab.
void ExportToGame_Pressed(Workspace& ws);
void ExportOpenFile_Pressed(Workspace& ws);

// The export itself; true only when the mod was written completely.
bool ExportToGame(Workspace& ws);

// Copies the content of from_dir into the existing folder to_dir, sub-folders
// included; true when every file and folder was copied. Existing files are
// replaced when replace_on_conflit, otherwise kept.
bool CopyDirRecursive(const std::string& from_dir, const std::string& to_dir, bool replace_on_conflit);

// Where the game keeps its mods on this platform, from the user's environment
// (on Windows the system's Documents folder when the mod folder is there,
// otherwise the one under the user's name); empty when the environment does
// not tell.
std::string DefaultModFolder();

// A mod name that can only ever name one folder inside the game's mod folder.
bool IsPlainFolderName(const std::string& name);

} // namespace vm
