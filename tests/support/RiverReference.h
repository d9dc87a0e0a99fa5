#pragma once
// The river generator written plainly: whole-map scans for the highest point
// and the nearest border pixel and a fresh step map in every attempt. Kept
// beside the tests and benchmarks to check the engine's faster generator.
#include "core/Workspace.h"

namespace vm::test {

// Same contract as GenerateRiverMap: adds up to NumberOfRivers rivers to the
// valid RiverMap and returns how many could not be generated.
int ReferenceGenerateRiverMap(Workspace& ws);

} // namespace vm::test
