#pragma once
// The terrain map generator written the plain way: one thread, the colour
// image itself, cv::circle and cv::dilate/erode, every draw where the stage
// makes it. The tests hold GenerateTerrainMap to it byte for byte (map and
// random state); the benchmark times both.
#include "core/Workspace.h"

#include <opencv2/core.hpp>

namespace vm::test {

// GenerateTerrainMap without the stage lines and the progress bar.
cv::Mat ReferenceGenerateTerrainMap(Workspace& ws);

} // namespace vm::test
