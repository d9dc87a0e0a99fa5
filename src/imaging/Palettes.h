#pragma once
#include <opencv2/core.hpp>
#include <vector>

namespace vm {

// Colours as blue, green, red bytes.
namespace colour {
// Land map.
inline const cv::Vec3b Lake{0, 255, 0};
inline const cv::Vec3b Sea{18, 20, 5};
inline const cv::Vec3b Land{192, 68, 150};
// Terrain input (biome) map.
inline const cv::Vec3b Plains{66, 129, 255};
inline const cv::Vec3b Hills{153, 255, 248};
inline const cv::Vec3b Forest{85, 199, 89};
inline const cv::Vec3b Jungle{0, 191, 127};
inline const cv::Vec3b Marsh{35, 96, 76};
inline const cv::Vec3b Mountain{125, 135, 124};
inline const cv::Vec3b Ocean{255, 0, 0};
inline const cv::Vec3b Desert{0, 63, 255};
inline const cv::Vec3b Urban{255, 0, 155};
inline const cv::Vec3b Lakes{255, 255, 0};
} // namespace colour

// The order decides ties in colour correction.
inline const std::vector<cv::Vec3b> LandPalette{colour::Lake, colour::Sea, colour::Land};
inline const std::vector<cv::Vec3b> TerrainInputPalette{
    colour::Plains, colour::Hills, colour::Forest, colour::Jungle, colour::Marsh,
    colour::Mountain, colour::Ocean, colour::Desert, colour::Urban, colour::Lakes};

// A boundary map pixel (grey) below this is a boundary line.
constexpr int BoundaryThreshold = 10;

} // namespace vm
