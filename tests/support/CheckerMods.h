#pragma once
// Map mods written from a description, valid by the game's rules unless a test
// breaks them: the clean mods of the checker's tests and benchmark.
#include <opencv2/core.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vm::test {

struct ModProvince {
    cv::Vec3b colour;     // blue, green, red
    std::string type;     // "land", "sea" or "lake"
};

struct ModSpec {
    std::string name = "Northmark";
    cv::Mat provinces;                     // CV_8UC3; each colour is one entry of defs
    std::vector<ModProvince> defs;         // province id = index + 1
    std::vector<std::vector<int>> states;  // province ids of state k + 1
    std::vector<std::vector<int>> regions; // province ids of strategic region k + 1
    cv::Mat heightmap;                     // CV_8UC1
    cv::Mat rivers;                        // CV_8UC1 river palette indices
    // Two countries of its own: A01 owns the first half of the states, A02
    // the rest, each with everything a start needs.
    bool countries = false;
};

// A width x height world of tile-sized provinces laid like bricks (every other
// row shifted by half a tile, so no four meet at a corner, the map wrapping at
// x): the top two rows sea, the rest land with one lake (row 5, column 3);
// states of perState provinces along a row, regions of the sea, the upper and
// the lower land; one river with its source at (100, 101). The width a multiple
// of the tile's, at least eight rows of tiles (the last one takes the rest).
ModSpec MakeBrickMod(int width = 512, int height = 256, cv::Size tile = {32, 32}, int perState = 4);

// Writes the mod into root/mod/<name> with root/mod/<name>.mod beside it and
// returns the mod folder. Coastal flags, buildings, supply nodes, railways and
// weather positions are derived from the map.
std::string WriteMod(const ModSpec& spec, const std::string& root);

// The neighbours of every province id (index 0 unused), the map wrapping at x.
std::vector<std::set<int>> Neighbours(const ModSpec& spec);

// Bitmap file bytes: 24 or 32 bit for 3 or 4 channels, else 8 bit with palette
// (grey ramp when empty). headerSize 40 or 124.
std::string BmpBytes(const cv::Mat& image, const std::vector<cv::Vec3b>& palette = {},
                     std::uint32_t coloursUsed = 0, std::uint32_t headerSize = 40);
// An uncompressed 32-bit A8R8G8B8 DDS of the size, one level, zero pixels.
std::string DdsBytes(int width, int height, std::uint32_t mipCount = 1, std::uint32_t fourCC = 0);

void WriteBytes(const std::string& path, const std::string& bytes);

// The game's river palette, 256 entries (12 river colours, then white).
std::vector<cv::Vec3b> RiverPalette();

} // namespace vm::test
