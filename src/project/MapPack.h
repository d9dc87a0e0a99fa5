#pragma once
// Maps packed losslessly in memory: the bytes of every band of rows
// compressed on its own (zlib, fastest level), so many maps pack and unpack
// over all the cores at once. Projects and the undo history keep maps so.
#include <opencv2/core.hpp>

#include <cstddef>
#include <functional>
#include <vector>

namespace vm::project {

struct PackedMap {
    int rows = 0;
    int cols = 0;
    int type = 0; // cv::Mat type: depth and channels kept exactly
    int bandRows = 0;
    std::vector<std::vector<unsigned char>> bands; // one zlib stream per band of rows

    bool empty() const { return rows == 0 || cols == 0; }
    // Bytes held (the compressed bands).
    std::size_t bytes() const;
    // Bytes of the map once unpacked.
    std::size_t rawBytes() const;
};

// Packs every map (an empty one gives an empty PackedMap). Throws
// std::bad_alloc when memory runs out.
std::vector<PackedMap> PackMaps(const std::vector<const cv::Mat*>& maps);

// Unpacks every map into out (same order). False when any band is damaged or
// does not fill its rows exactly; out is then unspecified.
bool UnpackMaps(const std::vector<const PackedMap*>& packed, std::vector<cv::Mat>& out);

// Runs job(0) .. job(count - 1) over the cores; returns when all are done.
void ForEachTask(std::size_t count, const std::function<void(std::size_t)>& job);

} // namespace vm::project
