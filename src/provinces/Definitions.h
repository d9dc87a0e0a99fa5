#pragma once
#include "core/Workspace.h"
#include <string>

namespace vm {

// Writes definition.csv from the three province lists. False when the file
// could not be written.
bool ExportDefinitions(const Workspace& ws, const std::string& Path);

// Appends the records of a definitions file to the three lists; -1 when the
// whole file was read, 0 when it could not be opened or read at all (missing,
// a folder, no permission), otherwise the number of the first faulty line.
int ImportDefinitions(Workspace& ws, const std::string& Path);

} // namespace vm
