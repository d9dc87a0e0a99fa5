#pragma once
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace vm {

class UserInterface;
struct Workspace;

// Counts the pixels whose colour is not exactly a palette entry. When there is
// at least one, FirstError receives the first in row order (x column, y row).
int CheckColour(const cv::Mat& Src, const std::vector<cv::Vec3b>& ValidColour, cv::Point& FirstError);

// Replaces every off-palette pixel by the nearest palette entry (squared
// distance; on equal distance the earlier entry wins).
void CorrectColour(cv::Mat& Src, const std::vector<cv::Vec3b>& ValidColour);

// The loaders' sequence: count, tell the user how many pixels are off
// ("Invalid Pixels"), then correct them.
void CheckAndCorrectColours(UserInterface& ui, cv::Mat& map, const std::vector<cv::Vec3b>& palette);

// Loads a map drawn in the palette into slot: read as colour (remembering its
// folder), of the land map's size, off-palette pixels corrected. False, with
// the problem reported, when the file cannot serve.
bool LoadPaletteMap(Workspace& ws, const std::string& path, cv::Mat& slot, const std::vector<cv::Vec3b>& palette);

} // namespace vm
