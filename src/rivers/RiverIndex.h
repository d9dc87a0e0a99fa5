#pragma once
// Working maps of the river generator that cost only what an attempt touches:
// no pass over the whole map per attempt, and memory only where searches go.
#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace vm {

// A map that reads 0 everywhere until written, holding memory only for the
// 64 x 64 tiles written to.
template <typename T>
class TiledMap {
public:
    static constexpr int kTile = 64;

    TiledMap(int cols, int rows)
        : cols_(cols), rows_(rows), tilesX_((cols + kTile - 1) / kTile),
          tiles_(static_cast<std::size_t>(tilesX_) * ((rows + kTile - 1) / kTile))
    {
    }

    T get(int x, int y) const
    {
        const T* row = tileRow(x / kTile, y);
        return row ? row[x % kTile] : T(0);
    }

    T& at(int x, int y)
    {
        const std::size_t i = index(x / kTile, y);
        std::unique_ptr<T[]>& tile = tiles_[i];
        if (!tile) {
            if (spare_.empty()) {
                tile.reset(new T[kTile * kTile]());
            } else {
                tile = std::move(spare_.back());
                spare_.pop_back();
            }
            written_.push_back(i);
        }
        return tile[(y % kTile) * kTile + x % kTile];
    }

    // Once every pixel written reads 0 again: keeps the tiles for the next
    // writes wherever they fall, so that memory is taken only once.
    void recycle()
    {
        for (std::size_t i : written_)
            spare_.push_back(std::move(tiles_[i]));
        written_.clear();
    }

    // Row y of the tile column tileX, or nullptr while that tile is unwritten.
    const T* tileRow(int tileX, int y) const
    {
        const std::unique_ptr<T[]>& tile = tiles_[index(tileX, y)];
        return tile ? tile.get() + (y % kTile) * kTile : nullptr;
    }

    int cols() const { return cols_; }
    int rows() const { return rows_; }

private:
    std::size_t index(int tileX, int y) const
    {
        return static_cast<std::size_t>(y / kTile) * tilesX_ + tileX;
    }

    int cols_, rows_, tilesX_;
    std::vector<std::unique_ptr<T[]>> tiles_;
    std::vector<std::size_t> written_;            // tiles holding memory
    std::vector<std::unique_ptr<T[]>> spare_;     // zeroed tiles to reuse
};

// The height map with filled discs of 0 stamped on it, without copying it:
// the discs are kept apart, and so are the maximum of every 64-pixel piece of
// every row and of every row, so that the highest pixel is found without a
// pass over the map.
class SpringHeights {
public:
    // Shares the pixels of height (8-bit, one channel), which must not change.
    explicit SpringHeights(const cv::Mat& height);

    uchar at(cv::Point p) const
    {
        return stamped_.get(p.x, p.y) ? 0 : height_.at<uchar>(p);
    }

    // Sets to 0 the pixels that cv::circle(..., radius, 0, cv::FILLED,
    // cv::LINE_8) would draw.
    void stamp(cv::Point centre, int radius);

    // The first pixel in row order holding the largest value.
    cv::Point highest() const;

private:
    static constexpr int kPiece = TiledMap<uchar>::kTile;
    void computeRow(int y, int firstPiece, int lastPiece);

    cv::Mat height_;
    TiledMap<uchar> stamped_;
    int pieces_;
    std::vector<uchar> pieceMax_; // rows x pieces_
    std::vector<uchar> rowMax_;
    cv::Mat disc_;                // scratch for one disc
};

// The borders of a province map: a pixel is on a border when a 4-neighbour
// inside the image has another colour. Read straight from the province map.
class ProvinceBorders {
public:
    // Shares the pixels of provinces (8-bit, three channels).
    explicit ProvinceBorders(const cv::Mat& provinces) : provinces_(provinces) {}

    bool onBorder(cv::Point p) const;

    // The border pixel nearest to p in city-block distance |dx| + |dy|, ties
    // to the first in row order; (0, 0) when there is none. Searches rows
    // outwards from p only as far as they can hold a pixel as near.
    cv::Point nearest(cv::Point p) const;

private:
    cv::Mat provinces_;
    mutable bool none_ = false; // a search found no border pixel at all
};

} // namespace vm
