#pragma once
#include <opencv2/core.hpp>
#include <vector>

namespace vm {

// One province. Its id is not stored: it follows from list order
// (land, then sea, then lakes).
struct Prov {
    cv::Point Position;          // one pixel of the province
    cv::Vec3b Colour;            // its colour in the province map
    int Size = 0;                // pixels gained while growing, seed not counted
    bool Coastal = false;
    cv::Vec3b TerrainColour;     // a colour of the terrain input palette
};

using ProvList = std::vector<Prov>;

} // namespace vm
