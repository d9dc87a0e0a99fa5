#pragma once
#include <opencv2/core.hpp>
#include <functional>
#include <vector>

namespace vm {

// Finds every 4-connected area of one colour with at most maxSize pixels
// (pixels that touch only at a corner are separate areas; black areas are
// not measured). Returns the first pixel of each such area in row order (its
// leftmost pixel on its topmost row), the areas listed in that same order.
// onRow, when given, is called with each row index before the row is read.
std::vector<cv::Point> FindSmallRegions(const cv::Mat& map, int maxSize,
                                        const std::function<void(int)>& onRow = {});

// Draws the island check's mark around every centre: a red ring of radius 30
// and thickness 5, exactly as cv::circle draws it (8-connected, clipped at the
// border), stamped from one drawing so that many marks stay cheap.
void CircleRegions(cv::Mat& map, const std::vector<cv::Point>& centres);

} // namespace vm
