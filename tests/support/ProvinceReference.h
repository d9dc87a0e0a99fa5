#pragma once
// The province generator written plainly, step by step with linear searches,
// kept beside the tests and benchmarks to check that the engine's faster
// generator gives the same maps, lists and draws.
#include "core/Workspace.h"

namespace vm::test {

// Steps 4 to 13 of the Generate button on ws (inputs already checked):
// three province types, coast flags, crossing removal. No user interface.
void ReferenceGenerateAll(Workspace& ws);

// One type's provinces (see GenerateProvinces).
int ReferenceGenerateProvinces(Workspace& ws, cv::Mat& Src, const cv::Mat& ProvScaler, cv::Vec3b Mask,
                               int minBrightness, int maxBrightness, int minSize, int maxSize,
                               ProvList& ProvinceList);

void ReferenceCoastDetect(Workspace& ws);

// The province whose position is nearest (x, y) by a search of the whole list
// in float, the first on a tie.
std::size_t ReferenceNearestProvince(const ProvList& list, int x, int y);

} // namespace vm::test
