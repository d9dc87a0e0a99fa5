#pragma once
// The game's 8-bit indexed bitmaps (terrain.bmp, rivers.bmp, cities.bmp,
// trees.bmp). Header and colour table are copied byte for byte from the
// templates in Reference/; then one palette index per pixel, bottom row first,
// without row padding.
#include "core/Workspace.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vm {

// What went wrong in an indexed write; an empty title means the file was written.
struct BitmapProblem {
    std::string title;
    std::string text;
    bool ok() const { return title.empty(); }
};

// One template: its file in Reference/, the bytes copied (H) and the constant
// added to width x height in the file size field (S).
struct BitmapTemplate {
    const char* file;
    std::size_t headerLength;
    std::uint32_t sizeExtra;
};
extern const BitmapTemplate TerrainTemplate; // terrain.bmp, 1074, 1076
extern const BitmapTemplate RiverTemplate;   // rivers.bmp, 1078, 1080
extern const BitmapTemplate CityTemplate;    // cities.bmp, 1074, 1074
extern const BitmapTemplate TreeTemplate;    // trees.bmp, 1078, 1078

// Index written for a colour: exact match in the table, otherwise 0.
unsigned char TerrainIndex(const cv::Vec3b& colour);
unsigned char RiverIndex(const cv::Vec3b& colour);

// The writers without messages: the export gathers their problems.
BitmapProblem WriteTerrainBmp(const Workspace& ws, const std::string& Path);
BitmapProblem WriteRiverBmp(const Workspace& ws, const std::string& Path);
BitmapProblem WriteBlankCityMap(const Workspace& ws, const std::string& Path);
BitmapProblem WriteBlankTreeMap(const Workspace& ws, const std::string& Path);
BitmapProblem WriteBlankRiverMap(const Workspace& ws, const std::string& Path);

// The same, reporting a problem to the user. True when the file was written.
bool SaveTerrainBmp(Workspace& ws, const std::string& Path);
bool SaveRiverBmp(Workspace& ws, const std::string& Path);
bool SaveBlankCityMap(Workspace& ws, const std::string& Path);
bool SaveBlankTreeMap(Workspace& ws, const std::string& Path);
bool SaveBlankRiverMap(Workspace& ws, const std::string& Path);

} // namespace vm
