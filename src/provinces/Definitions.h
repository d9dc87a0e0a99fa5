#pragma once
#include "core/Workspace.h"

#include <opencv2/core.hpp>
#include <string>

namespace vm {

// The terrain word definition.csv gives a land province of terrain input
// colour t: plains for Plains and any colour it does not know.
const char* LandTerrainWord(const cv::Vec3b& t);

// Writes definition.csv from the three province lists. False when the file
// could not be written.
bool ExportDefinitions(const Workspace& ws, const std::string& Path);

// Appends the records of a definitions file to the three lists; -1 when the
// whole file was read, 0 when it could not be opened or read at all (missing,
// a folder, no permission), otherwise the number of the first faulty line.
int ImportDefinitions(Workspace& ws, const std::string& Path);

} // namespace vm
