#pragma once
// Structures the river generator builds once per run, so that each attempt
// costs only what it touches instead of a pass over the whole map.
#include <opencv2/core.hpp>
#include <vector>

namespace vm {

// 0 on every pixel of the province map that has a 4-neighbour (inside the
// image) of another colour, 255 elsewhere: both sides of every border.
cv::Mat BorderMask(const cv::Mat& provinceMap);

// The first maximum in row order of a one-channel 8-bit image that changes
// only in small areas. Keeps the maximum of every 64-pixel piece of every row
// and of every row; after a change, update() recomputes the pieces it covers.
class HighestPixel {
public:
    // Shares the image's pixels; changes are seen after update().
    explicit HighestPixel(const cv::Mat& image);

    // The first pixel in row order holding the image's largest value.
    cv::Point first() const;

    // Recomputes the maxima after pixels inside area changed.
    void update(const cv::Rect& area);

private:
    static constexpr int kPiece = 64;
    void computeRow(int y, int firstPiece, int lastPiece);

    cv::Mat image_;
    int pieces_ = 0;                 // per row
    std::vector<uchar> pieceMax_;    // rows x pieces_
    std::vector<uchar> rowMax_;
};

// The zero pixel of a fixed one-channel 8-bit mask nearest to a point in
// city-block distance |dx| + |dy|, ties to the first in row order. Keeps the
// columns of the zeros of every row in order and searches rows outwards from
// the point, as far as the best distance found allows.
class NearestZero {
public:
    explicit NearestZero(const cv::Mat& mask);

    // (0, 0) when the mask has no zero.
    cv::Point nearest(cv::Point p) const;

private:
    int rows_ = 0;
    std::vector<int> rowStart_; // rows_ + 1 offsets into columns_
    std::vector<int> columns_;
};

} // namespace vm
