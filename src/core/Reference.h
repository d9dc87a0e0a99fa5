#pragma once
#include <string>

namespace vm {

// The folder of the executable, where the Reference folder is looked for when
// the working directory has none.
void SetProgramDir(const std::string& dir);

// The Reference folder: "Reference" in the working directory when there is
// one, else the one beside the executable, else the installed one
// (<executable's folder>/../share/vellmark/Reference); "Reference" when none
// is found, so that messages name the usual place.
std::string ReferenceFolder();

// Path of a file in the Reference folder: ReferenceFolder() + "/" + name.
std::string ReferencePath(const std::string& name);

} // namespace vm
