#pragma once
// Worlds drawn as text for the tests of the map-dependent files.
#include "core/Workspace.h"

#include <string>
#include <vector>

namespace vm::test {

// One character per scale x scale block; upper case land provinces, lower
// case sea provinces, digits lakes; the characters in desert are desert land,
// other land plains. Land ids follow the letters' order; states lists each
// state's letters. Sets the land, province, terrain input and height maps,
// the province lists and the states, all valid.
void ArtWorld(Workspace& ws, const std::vector<std::string>& art, const std::vector<std::string>& states, int scale,
              const std::string& desert = "");

} // namespace vm::test
