#pragma once
#include "provinces/Prov.h"

#include <opencv2/core.hpp>
#include <utility>
#include <vector>

namespace vm {

// Nearest record position to a pixel: squared distance in single precision,
// ties to the earlier record, as a linear search starting from 100000000
// would find it. Positions are bucketed in square cells; a search collects
// every record whose exact distance could round to the nearest one.
class NearestPosition {
public:
    NearestPosition(const ProvList& list, int cols, int rows);

    // Index of the record nearest to (x, y).
    std::size_t nearest(int x, int y) const;

    // Indices, ascending, of every record that may be the nearest one to
    // some pixel of the rectangle [x0, x1] x [y0, y1] (inclusive).
    void blockCandidates(int x0, int y0, int x1, int y1, std::vector<int>& out) const;

private:
    static constexpr int kCell = 64;

    // Bound on how far two exact distances may be apart and still round in
    // the wrong order in single precision (a few units of the last place).
    static long long margin(long long d) { return 16 + (d >> 18); }

    bool inGrid(const cv::Point& p) const
    {
        return p.x >= 0 && p.y >= 0 && p.x / kCell < gridCols_ && p.y / kCell < gridRows_;
    }
    std::size_t cellOf(const cv::Point& p) const
    {
        if (!inGrid(p))
            return cells_.size() - 1;
        return static_cast<std::size_t>(p.y / kCell) * gridCols_ + p.x / kCell;
    }
    void consider(int index, int x, int y, long long& best) const
    {
        const long long dx = x - list_[index].Position.x;
        const long long dy = y - list_[index].Position.y;
        const long long d = dx * dx + dy * dy;
        if (best < 0 || d < best)
            best = d;
        candidates_.emplace_back(index, d);
    }

    const ProvList& list_;
    int gridCols_ = 0;
    int gridRows_ = 0;
    std::vector<int> cells_;   // start of each cell's members, plus the end
    std::vector<int> members_; // record indices, ascending within a cell
    std::vector<int> outside_;
    mutable std::vector<std::pair<int, long long>> candidates_;
};

// Marks Urban the record nearest to each Urban pixel of terrain, exactly as a
// linear search in single precision over the whole list would, pixel by pixel.
// Whole blocks are settled at once: a block whose possible nearest records
// are all marked already, or are only one, needs no search per pixel, so a
// map that is all Urban costs about as much as one with a few towns.
void MarkUrbanNearest(ProvList& list, const cv::Mat& terrain);

} // namespace vm
