/*
 * Answers two questions about large maps by looking at few pixels: where the highest unstamped
 * pixel is, and which border pixel lies nearest a point. For heights, each row is cut into pieces
 * with a stored maximum, and each row stores the largest of these. Stamping marks pixels apart
 * from the height map and then refreshes only the pieces under the disc, so the maxima match what
 * at() reads. Borders have no stored index: colours are compared as the search spreads outwards.
 */
#include "rivers/RiverIndex.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vm {

SpringHeights::SpringHeights(const cv::Mat& height)
    : height_(height), stamped_(height.cols, height.rows), pieces_((height.cols + kPiece - 1) / kPiece)
{
    CV_Assert(height.type() == CV_8UC1);
    pieceMax_.assign(static_cast<std::size_t>(height.rows) * pieces_, 0);
    rowMax_.assign(height.rows, 0);
    for (int y = 0; y < height.rows; ++y)
        computeRow(y, 0, pieces_ - 1);
}

void SpringHeights::computeRow(int y, int firstPiece, int lastPiece)
{
    const uchar* row = height_.ptr<uchar>(y);
    uchar* piece = pieceMax_.data() + static_cast<std::size_t>(y) * pieces_;
    for (int p = firstPiece; p <= lastPiece; ++p) {
        const int x0 = p * kPiece;
        const int n = std::min(kPiece, height_.cols - x0);
        // A piece is exactly one tile wide, so a single pointer covers all its stamps; null means
        // nothing in this tile was stamped and the test per pixel can be skipped.
        const uchar* stamps = stamped_.tileRow(p, y);
        uchar m = 0;
        if (stamps) {
            for (int i = 0; i < n; ++i)
                if (!stamps[i])
                    m = std::max(m, row[x0 + i]);
        } else {
            for (int i = 0; i < n; ++i)
                m = std::max(m, row[x0 + i]);
        }
        piece[p] = m;
    }
    // Taken over the whole row, not just the recomputed pieces: a stamp can lower the old maximum,
    // and the new one may lie in a piece left untouched.
    rowMax_[y] = pieces_ ? *std::max_element(piece, piece + pieces_) : 0;
}

void SpringHeights::stamp(cv::Point centre, int radius)
{
    // The disc drawn on its own square, then copied where it meets the map.
    const int side = 2 * radius + 1;
    disc_.create(side, side, CV_8UC1);
    // create() keeps the old buffer when the size is unchanged, so the previous disc has to be
    // cleared.
    disc_.setTo(cv::Scalar(0));
    cv::circle(disc_, {radius, radius}, radius, cv::Scalar(255), cv::FILLED, cv::LINE_8);
    const int x0 = centre.x - radius;
    const int y0 = centre.y - radius;
    // The ends are exclusive. With centre.x = 2 and radius 5, x0 is -3 and side 11, so columns 0
    // to 7 are visited.
    const int ya = std::max(y0, 0), yb = std::min(y0 + side, height_.rows);
    const int xa = std::max(x0, 0), xb = std::min(x0 + side, height_.cols);
    if (ya >= yb || xa >= xb)
        return;
    for (int y = ya; y < yb; ++y) {
        const uchar* d = disc_.ptr<uchar>(y - y0);
        for (int x = xa; x < xb; ++x)
            if (d[x - x0])
                stamped_.at(x, y) = 1;
    }
    // Runs once all marks are set, since computeRow reads them. Columns 60 to 70 refresh pieces 0
    // and 1.
    for (int y = ya; y < yb; ++y)
        computeRow(y, xa / kPiece, (xb - 1) / kPiece);
}

cv::Point SpringHeights::highest() const
{
    if (rowMax_.empty() || pieces_ == 0)
        return {0, 0};
    const uchar top = *std::max_element(rowMax_.begin(), rowMax_.end());
    const int y = static_cast<int>(std::find(rowMax_.begin(), rowMax_.end(), top) - rowMax_.begin());
    const uchar* piece = pieceMax_.data() + static_cast<std::size_t>(y) * pieces_;
    const int p = static_cast<int>(std::find(piece, piece + pieces_, top) - piece);
    int x = p * kPiece;
    // Needs no bound: the piece's maximum came from an unstamped pixel in it, or is 0. Once
    // everything is stamped, top is 0 and the result is (0, 0).
    while (at({x, y}) != top)
        ++x;
    return {x, y};
}

bool ProvinceBorders::onBorder(cv::Point p) const
{
    const cv::Vec3b* row = provinces_.ptr<cv::Vec3b>(p.y);
    const cv::Vec3b c = row[p.x];
    return (p.x > 0 && row[p.x - 1] != c) || (p.x + 1 < provinces_.cols && row[p.x + 1] != c) ||
           (p.y > 0 && provinces_.ptr<cv::Vec3b>(p.y - 1)[p.x] != c) ||
           (p.y + 1 < provinces_.rows && provinces_.ptr<cv::Vec3b>(p.y + 1)[p.x] != c);
}

cv::Point ProvinceBorders::nearest(cv::Point p) const
{
    if (none_)
        return {0, 0};
    const int rows = provinces_.rows;
    const int cols = provinces_.cols;
    // Best so far as (distance, row, column): smaller wins, which is the
    // nearest with ties to the first in row order.
    long long best = LLONG_MAX;
    cv::Point found(0, 0);
    // The nearest border pixel of row y within reach columns of p.x, the left
    // one first at equal distance.
    auto searchRow = [&](int y, long long k) {
        // Columns farther out cannot beat best, but an equal distance still can on the tie rule.
        // With best 5 and k 3, dx stops at 2.
        const long long reach = best == LLONG_MAX ? LLONG_MAX : best - k;
        for (long long dx = 0; dx <= reach; ++dx) {
            const long long left = p.x - dx, right = p.x + dx;
            if (left < 0 && right >= cols)
                return;
            int x = -1;
            if (left >= 0 && onBorder({static_cast<int>(left), y}))
                x = static_cast<int>(left);
            else if (right < cols && onBorder({static_cast<int>(right), y}))
                x = static_cast<int>(right);
            if (x < 0)
                continue;
            const long long d = k + dx;
            // Rows are not visited in row order, so ties are settled here: a hit 4 columns away in
            // row p.y loses to one 2 rows up and 2 columns aside.
            if (d < best || (d == best && (y < found.y || (y == found.y && x < found.x)))) {
                best = d;
                found = {x, y};
            }
            return;
        }
    };
    for (long long k = 0; k <= best; ++k) {
        const long long up = p.y - k, down = p.y + k;
        if (up < 0 && down >= rows)
            break;
        if (up >= 0 && up < rows)
            searchRow(static_cast<int>(up), k);
        if (k > 0 && down >= 0 && down < rows)
            searchRow(static_cast<int>(down), k);
    }
    // Without a hit the loop has covered every row in full, so later calls can return at once.
    if (best == LLONG_MAX)
        none_ = true;
    return found;
}

} // namespace vm
