#pragma once
#include <opencv2/core.hpp>

namespace vm::test {

// The distance map as first written, to check ContourFromMask against:
// breadth first from the edge pixels, a pixel labelled when it is visited,
// its neighbours queued without marking them.
cv::Mat ReferenceContourFromMask(const cv::Mat& mask, int maxDist);

} // namespace vm::test
