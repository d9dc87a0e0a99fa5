#pragma once
// Helpers that every handler shares: the guard messages, the size rule
// between maps, and the loader and save patterns.
#include "core/Workspace.h"

#include <opencv2/core.hpp>
#include <string>

namespace vm {

// File dialog filters: the formats the image reader really loads.
constexpr const char* kImageFilter = "Images (*.bmp *.png *.jpg *.jpeg)";
constexpr const char* kAnyImageFilter = "Images (*.bmp *.png *.jpg *.jpeg *.tif *.tiff);;All files (*.*)";


// Shows title/text and returns false when flag is false.
bool Require(Workspace& ws, bool flag, const std::string& title, const std::string& text);

// The land map guard that nearly every handler starts with.
bool RequireLandMap(Workspace& ws);

// Refuses (with a message naming the tab to visit) a map whose size differs
// from the land map's. mapTitle is e.g. "Terrain Map", tab e.g. "Terrain Input".
// No map is ever combined with one of another size.
bool RequireLandSize(Workspace& ws, const cv::Mat& map, const std::string& mapTitle,
                     const std::string& tab);

// The guards of the river and terrain map generators, in their order: land
// map, terrain input, height map and province map valid, then every one of
// them of the land map's size.
bool RequireLandTerrainHeightProvinces(Workspace& ws);

// The loader pattern's first steps: the dropped path, or one asked for with an
// open dialog in GlobalPath. Empty when the user cancels.
std::string PathOrAsk(Workspace& ws, const std::string& DragPath, const std::string& caption,
                      const std::string& filter);

// Reads path as 8-bit 3-channel colour (any format the image reader knows);
// empty when it cannot be read. The image libraries' own messages are kept
// off the terminal.
cv::Mat ReadColourImage(const std::string& path);

// The message for an image that could not be read: firstLine + path, and a
// second line when the file exists (truncated, corrupt, a folder), so the user
// is not sent looking for a file that is there.
std::string UnreadableImageText(const std::string& firstLine, const std::string& path);

// Reads path as 8-bit 3-channel colour into slot and remembers its folder.
// An unreadable file is reported ("Loading Error") and gives false.
bool LoadColourImage(Workspace& ws, const std::string& path, cv::Mat& slot);

// A loaded image whose size differs from the land map's is reported
// ("Size Error") and gives false.
bool CheckInputSize(Workspace& ws, const cv::Mat& image);

// Encodes map in the format of path's extension and writes it; true only when
// every byte reached the file (the image writer itself does not tell when a
// full disk cut the file short). No message; outOfMemory (when given) tells a
// failure for want of memory. A failed write leaves no file behind, and no
// failure throws.
bool WriteImageFile(const cv::Mat& map, const std::string& path, bool* outOfMemory = nullptr);

// Writes a map with the image writer, the format following the extension.
// A name without an image extension gets ".bmp"; a failed write is reported.
// Returns the path written, or empty on failure.
std::string WriteMapImage(Workspace& ws, const cv::Mat& map, std::string path);

// The shared save pattern: guard, "Save" dialog in GlobalPath, image write,
// UpdateGlobalPath. Returns the path written, empty otherwise.
std::string SaveMapImage(Workspace& ws, bool flag, const std::string& errorTitle,
                         const std::string& errorText, const cv::Mat& map);

} // namespace vm
