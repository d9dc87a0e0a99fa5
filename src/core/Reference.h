#pragma once
#include <string>

namespace vm {

// The folder of the executable, where the Reference folder is looked for when
// the working directory has none.
void SetProgramDir(const std::string& dir);

// Path of a file in the Reference folder: "Reference/<name>" when the working
// directory holds a Reference folder, otherwise beside the executable.
std::string ReferencePath(const std::string& name);

} // namespace vm
