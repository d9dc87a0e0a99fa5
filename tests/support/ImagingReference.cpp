/*
 * Labels the 255 pixels of a mask with their step distance from the nearest edge, spreading
 * inwards one ring at a time through all eight neighbours. Label 0 doubles as "not visited", so
 * the edge ring starts at 1. With maxDist 2 the row 0, 255, 255, 255, 255 gives 0, 1, 2, 2, 2.
 */
#include "support/ImagingReference.h"

#include <vector>

namespace vm::test {

cv::Mat ReferenceContourFromMask(const cv::Mat& mask, int maxDist)
{
    cv::Mat work(mask.rows, mask.cols, CV_16UC1, cv::Scalar(0));
    std::vector<cv::Point> frontier, next;
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x) {
            if (mask.at<uchar>(y, x) != 255)
                continue;
            // Only a 0 directly beside the pixel makes an edge; the image border and diagonals do
            // not count.
            const bool edge = (x > 0 && mask.at<uchar>(y, x - 1) == 0) ||
                              (x + 1 < mask.cols && mask.at<uchar>(y, x + 1) == 0) ||
                              (y > 0 && mask.at<uchar>(y - 1, x) == 0) ||
                              (y + 1 < mask.rows && mask.at<uchar>(y + 1, x) == 0);
            if (edge)
                frontier.emplace_back(x, y);
        }
    const int dx[8] = {-1, -1, -1, 1, 1, 1, 0, 0};
    const int dy[8] = {0, -1, 1, 0, -1, 1, -1, 1};
    int d = 0;
    while (!frontier.empty()) {
        // Past maxDist the fill goes on with the same label.
        if (d < maxDist)
            ++d;
        next.clear();
        for (const cv::Point& p : frontier) {
            // Several neighbours may have queued this pixel; the first visit counts.
            if (work.at<ushort>(p) != 0)
                continue;
            work.at<ushort>(p) = static_cast<ushort>(d);
            for (int k = 0; k < 8; ++k) {
                const cv::Point n(p.x + dx[k], p.y + dy[k]);
                if (n.x >= 0 && n.y >= 0 && n.x < mask.cols && n.y < mask.rows && mask.at<uchar>(n) == 255 &&
                    work.at<ushort>(n) == 0)
                    next.push_back(n);
            }
        }
        frontier.swap(next);
    }
    cv::Mat out;
    // Saturates, so labels above 255 become 255.
    work.convertTo(out, CV_8UC1);
    return out;
}

} // namespace vm::test
