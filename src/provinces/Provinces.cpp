#include "provinces/Provinces.h"

namespace vm {

void GenerateProvinces_Pressed(Workspace&) {}
void LoadProvinces_Pressed(Workspace&, const std::string&, const std::string&) {}
void ProvinceSave_Pressed(Workspace&) {}

} // namespace vm
