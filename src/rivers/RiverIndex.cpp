#include "rivers/RiverIndex.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vm {

cv::Mat BorderMask(const cv::Mat& provinceMap)
{
    CV_Assert(provinceMap.type() == CV_8UC3);
    const int rows = provinceMap.rows;
    const int cols = provinceMap.cols;
    cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(255));
    auto differ = [](const uchar* a, const uchar* b) {
        return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) != 0;
    };
    for (int y = 0; y < rows; ++y) {
        const uchar* row = provinceMap.ptr<uchar>(y);
        const uchar* below = y + 1 < rows ? provinceMap.ptr<uchar>(y + 1) : nullptr;
        uchar* m = mask.ptr<uchar>(y);
        uchar* mBelow = below ? mask.ptr<uchar>(y + 1) : nullptr;
        for (int x = 0; x + 1 < cols; ++x)
            if (differ(row + 3 * x, row + 3 * x + 3))
                m[x] = m[x + 1] = 0;
        if (below)
            for (int x = 0; x < cols; ++x)
                if (differ(row + 3 * x, below + 3 * x))
                    m[x] = mBelow[x] = 0;
    }
    return mask;
}

HighestPixel::HighestPixel(const cv::Mat& image) : image_(image)
{
    CV_Assert(image.type() == CV_8UC1);
    pieces_ = (image.cols + kPiece - 1) / kPiece;
    pieceMax_.assign(static_cast<std::size_t>(image.rows) * pieces_, 0);
    rowMax_.assign(image.rows, 0);
    for (int y = 0; y < image.rows; ++y)
        computeRow(y, 0, pieces_ - 1);
}

void HighestPixel::computeRow(int y, int firstPiece, int lastPiece)
{
    const uchar* row = image_.ptr<uchar>(y);
    uchar* piece = pieceMax_.data() + static_cast<std::size_t>(y) * pieces_;
    for (int p = firstPiece; p <= lastPiece; ++p) {
        const int x0 = p * kPiece;
        const int x1 = std::min(x0 + kPiece, image_.cols);
        uchar m = 0;
        for (int x = x0; x < x1; ++x)
            m = std::max(m, row[x]);
        piece[p] = m;
    }
    uchar m = 0;
    for (int p = 0; p < pieces_; ++p)
        m = std::max(m, piece[p]);
    rowMax_[y] = m;
}

void HighestPixel::update(const cv::Rect& area)
{
    const cv::Rect r = area & cv::Rect(0, 0, image_.cols, image_.rows);
    if (r.empty())
        return;
    const int firstPiece = r.x / kPiece;
    const int lastPiece = (r.x + r.width - 1) / kPiece;
    for (int y = r.y; y < r.y + r.height; ++y)
        computeRow(y, firstPiece, lastPiece);
}

cv::Point HighestPixel::first() const
{
    if (rowMax_.empty())
        return {0, 0};
    const uchar top = *std::max_element(rowMax_.begin(), rowMax_.end());
    const int y = static_cast<int>(std::find(rowMax_.begin(), rowMax_.end(), top) - rowMax_.begin());
    const uchar* piece = pieceMax_.data() + static_cast<std::size_t>(y) * pieces_;
    const int p = static_cast<int>(std::find(piece, piece + pieces_, top) - piece);
    const uchar* row = image_.ptr<uchar>(y);
    int x = p * kPiece;
    while (row[x] != top)
        ++x;
    return {x, y};
}

NearestZero::NearestZero(const cv::Mat& mask) : rows_(mask.rows)
{
    CV_Assert(mask.type() == CV_8UC1);
    rowStart_.assign(rows_ + 1, 0);
    for (int y = 0; y < rows_; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        int count = 0;
        for (int x = 0; x < mask.cols; ++x)
            count += m[x] == 0;
        rowStart_[y + 1] = rowStart_[y] + count;
    }
    columns_.resize(rowStart_[rows_]);
    for (int y = 0; y < rows_; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        int* out = columns_.data() + rowStart_[y];
        for (int x = 0; x < mask.cols; ++x)
            if (m[x] == 0)
                *out++ = x;
    }
}

cv::Point NearestZero::nearest(cv::Point p) const
{
    // Best so far as (distance, row, column): smaller wins, which is the
    // nearest with ties to the first in row order.
    long long bestDistance = LLONG_MAX;
    cv::Point best(0, 0);
    auto consider = [&](int y) {
        const int* begin = columns_.data() + rowStart_[y];
        const int* end = columns_.data() + rowStart_[y + 1];
        if (begin == end)
            return;
        const int* right = std::lower_bound(begin, end, p.x);
        // The nearest column on the left beats an equally near one on the right.
        int x = -1;
        long long dx = LLONG_MAX;
        if (right != begin) {
            x = right[-1];
            dx = p.x - x;
        }
        if (right != end && right[0] - p.x < dx) {
            x = right[0];
            dx = right[0] - p.x;
        }
        const long long d = dx + std::abs(y - p.y);
        if (d < bestDistance || (d == bestDistance && (y < best.y || (y == best.y && x < best.x)))) {
            bestDistance = d;
            best = {x, y};
        }
    };
    for (long long k = 0; k <= bestDistance; ++k) {
        const long long up = p.y - k;
        const long long down = p.y + k;
        if (up < 0 && down >= rows_)
            break;
        if (up >= 0 && up < rows_)
            consider(static_cast<int>(up));
        if (k > 0 && down >= 0 && down < rows_)
            consider(static_cast<int>(down));
    }
    return best;
}

} // namespace vm
