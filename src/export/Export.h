#pragma once
#include "core/Workspace.h"

#include <string>
#include <vector>

namespace vm {

// Export to Game tab.
void ExportToGame_Pressed(Workspace& ws);
void ExportOpenFile_Pressed(Workspace& ws);

// The export itself; true only when the mod was written completely. The new
// mod is written and checked in a staging folder beside the old one and then
// swapped in (export/StagedInstall.h); with "ExportKeepPrevious" checked the
// replaced mod is kept as NAME.previous.
bool ExportToGame(Workspace& ws);

// Writes every file of the mod `name` into the folder mod (made if needed)
// and its launcher descriptor to descriptor; returns what could not be
// written, in the order written, empty when everything was.
std::vector<std::string> WriteMod(Workspace& ws, const std::string& mod, const std::string& descriptor,
                                  const std::string& name);

// Copies the content of from_dir into the existing folder to_dir, sub-folders
// included; true when every file and folder was copied. Existing files are
// replaced when replace_on_conflit, otherwise kept.
bool CopyDirRecursive(const std::string& from_dir, const std::string& to_dir, bool replace_on_conflit);

// Where the game keeps its mods on this platform, from the user's environment;
// empty when the environment does not tell.
std::string DefaultModFolder();

// A mod name that can only ever name one folder inside the game's mod folder.
bool IsPlainFolderName(const std::string& name);

} // namespace vm
