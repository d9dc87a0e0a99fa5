#pragma once
#include <opencv2/core.hpp>
#include <vector>

namespace vm {

// One state: indices into the land province list, ascending, and its centre.
struct State {
    std::vector<int> Provinces;
    cv::Point Seed;
};

} // namespace vm
