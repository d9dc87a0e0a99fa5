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

// The game's terrain texture map: colours in correction order, each with the
// index the indexed writer stores for it. Indices 14, 18 and 22..255 never occur.
struct IndexedColour {
    cv::Vec3b colour;
    unsigned char index;
};
inline const std::vector<IndexedColour> TerrainMapColours{
    {{27, 124, 86}, 0},   {{6, 86, 0}, 1},      {{31, 74, 112}, 2},    {{99, 169, 206}, 3},
    {{11, 200, 6}, 4},    {{24, 0, 255}, 5},    {{30, 84, 134}, 6},    {{0, 255, 252}, 7},
    {{15, 59, 73}, 8},    {{174, 147, 75}, 9},  {{255, 0, 174}, 10},   {{76, 83, 92}, 11},
    {{240, 0, 255}, 12},  {{0, 255, 240}, 13},  {{130, 31, 8}, 15},    {{255, 255, 255}, 16},
    {{0, 255, 132}, 17},  {{105, 137, 114}, 19}, {{82, 131, 58}, 20},  {{127, 0, 255}, 21}};

// The game's river map, in correction order, with the written indices.
inline const std::vector<IndexedColour> RiverColours{
    {{0, 0, 255}, 1},     {{255, 255, 255}, 255}, {{255, 225, 0}, 3}, {{255, 200, 0}, 4},
    {{200, 0, 0}, 9},     {{100, 0, 0}, 11},      {{255, 0, 0}, 7},   {{255, 100, 0}, 6},
    {{150, 0, 0}, 10},    {{122, 122, 122}, 254}, {{0, 255, 0}, 0},   {{0, 252, 255}, 2}};

inline std::vector<cv::Vec3b> ColoursOf(const std::vector<IndexedColour>& table)
{
    std::vector<cv::Vec3b> colours;
    for (const IndexedColour& c : table)
        colours.push_back(c.colour);
    return colours;
}
inline const std::vector<cv::Vec3b> TerrainMapPalette = ColoursOf(TerrainMapColours);
inline const std::vector<cv::Vec3b> RiverPalette = ColoursOf(RiverColours);

// Terrain map colours by the index they are written as.
namespace terrain {
inline const cv::Vec3b T0{27, 124, 86};    // grass
inline const cv::Vec3b T1{6, 86, 0};       // dense forest
inline const cv::Vec3b T2{31, 74, 112};    // inner hills
inline const cv::Vec3b T3{99, 169, 206};   // desert
inline const cv::Vec3b T4{11, 200, 6};     // forest
inline const cv::Vec3b T5{24, 0, 255};     // farmland
inline const cv::Vec3b T7{0, 255, 252};    // desert speckles
inline const cv::Vec3b T9{174, 147, 75};   // marsh
inline const cv::Vec3b T11{76, 83, 92};    // mountain, middle heights
inline const cv::Vec3b T12{240, 0, 255};   // desert boundary
inline const cv::Vec3b T13{0, 255, 240};   // urban
inline const cv::Vec3b T15{130, 31, 8};    // ocean
inline const cv::Vec3b T16{255, 255, 255}; // mountain, high
inline const cv::Vec3b T17{0, 255, 132};   // hills
inline const cv::Vec3b T20{82, 131, 58};   // mountain, low
inline const cv::Vec3b T21{127, 0, 255};   // jungle
} // namespace terrain

// River map colours.
namespace river {
inline const cv::Vec3b Red{0, 0, 255};          // end of a tributary
inline const cv::Vec3b White{255, 255, 255};    // land
inline const cv::Vec3b LightBlue{255, 225, 0};  // steps 1..99
inline const cv::Vec3b SkyBlue{255, 200, 0};    // steps 100..199
inline const cv::Vec3b DarkBlue{200, 0, 0};     // steps 200..299
inline const cv::Vec3b DeepestBlue{100, 0, 0};  // steps 300 and more
inline const cv::Vec3b Grey{122, 122, 122};     // sea and lake
inline const cv::Vec3b Green{0, 255, 0};        // source
// Any colour other than white and grey is a river pixel.
inline bool IsRiver(const cv::Vec3b& c) { return c != White && c != Grey; }
} // namespace river

// A boundary map pixel (grey) below this is a boundary line.
constexpr int BoundaryThreshold = 10;

} // namespace vm
