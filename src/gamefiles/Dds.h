#pragma once
#include <opencv2/core.hpp>
#include <string>

namespace vm {

// Rows of an uncompressed DDS are stored from the top row down.
constexpr bool DdsTopRowFirst = true;

// The 128-byte header of an uncompressed 32-bit BGRA DDS of width x height.
std::string DdsHeader(int width, int height);

// Writes a 4-channel (blue, green, red, alpha) or 3-channel (alpha 255) 8-bit
// image as an uncompressed DDS without mipmaps. False when the file could not
// be written completely.
bool WriteDds(const cv::Mat& image, const std::string& path);

} // namespace vm
