/*
 * Builds and edits map images pixel by pixel: masks from colours, distance layers inside a mask, a
 * bounded recolouring, and a pass over 2 x 2 blocks whose edge neighbours all differ. The
 * functions share no state and read rows through typed pointers, so colour images must hold three
 * 8-bit channels and masks one. The two mask builders return a new image; the other functions
 * change Src in place and return a count. ContourFromMask and FloodFill both grow outward in
 * rounds, swapping a current list with a next one.
 */
#include "imaging/Masks.h"

#include "core/Random.h"

#include <cstdint>

namespace vm {

// Colours are compared for exact equality and the search stops at the first hit, so duplicates in
// the list change nothing. An empty list leaves the whole mask at the outside value: 0, or 255
// with Invert.
cv::Mat MaskFromColour(const cv::Mat& Src, const std::vector<cv::Vec3b>& ColourList, bool Invert)
{
    const uchar outside = Invert ? 255 : 0;
    const uchar inside = Invert ? 0 : 255;
    cv::Mat result(Src.rows, Src.cols, CV_8UC1, cv::Scalar(outside));
    if (ColourList.empty())
        return result;
    for (int y = 0; y < Src.rows; ++y) {
        const cv::Vec3b* in = Src.ptr<cv::Vec3b>(y);
        uchar* out = result.ptr<uchar>(y);
        for (int x = 0; x < Src.cols; ++x) {
            for (const cv::Vec3b& c : ColourList) {
                if (in[x] == c) {
                    out[x] = inside;
                    break;
                }
            }
        }
    }
    return result;
}

cv::Mat ContourFromMask(const cv::Mat& Mask, int maxDist)
{
    if (maxDist < 1)
        return cv::Mat();
    const int rows = Mask.rows;
    const int cols = Mask.cols;
    if (rows == 0 || cols == 0)
        return cv::Mat(rows, cols, CV_8UC1);

    // Breadth first over layers: a pixel's label is its first layer, capped at
    // maxDist. Labelling a pixel when it is queued gives the same labels as
    // labelling it when it is visited, and queues every pixel only once.
    // The work grid has a border of one pixel so neighbours need no bounds
    // tests; the border is marked as labelled.
    const int stride = cols + 2;
    // With 4 columns the stride is 6, so pixel x 0, y 0 sits at index 7 and the pixel below it at
    // 13. In this grid 0 means not yet labelled, so no layer may carry the label 0.
    std::vector<std::uint16_t> work(static_cast<std::size_t>(stride) * (rows + 2), 0);
    std::vector<std::uint8_t> inside(work.size(), 0);
    for (int x = 0; x < stride; ++x) {
        work[x] = 1;
        work[static_cast<std::size_t>(rows + 1) * stride + x] = 1;
    }
    for (int y = 0; y < rows; ++y) {
        const uchar* m = Mask.ptr<uchar>(y);
        const std::size_t base = static_cast<std::size_t>(y + 1) * stride + 1;
        work[base - 1] = 1;
        work[base + cols] = 1;
        for (int x = 0; x < cols; ++x)
            inside[base + x] = m[x] == 255;
    }

    std::vector<std::int32_t> frontier;
    std::vector<std::int32_t> next;
    for (int y = 0; y < rows; ++y) {
        const uchar* m = Mask.ptr<uchar>(y);
        const uchar* up = y > 0 ? Mask.ptr<uchar>(y - 1) : nullptr;
        const uchar* down = y + 1 < rows ? Mask.ptr<uchar>(y + 1) : nullptr;
        for (int x = 0; x < cols; ++x) {
            if (m[x] != 255)
                continue;
            // The first layer looks only at the four edge neighbours, and only for an exact 0. The
            // image's rim alone makes no edge, and a neighbour of another value, such as 128,
            // neither starts a layer nor lets one through.
            if ((x > 0 && m[x - 1] == 0) || (x + 1 < cols && m[x + 1] == 0) || (up && up[x] == 0) ||
                (down && down[x] == 0)) {
                const std::int32_t i = (y + 1) * stride + x + 1;
                work[i] = 1;
                frontier.push_back(i);
            }
        }
    }

    // Unlike the first layer, the spread also steps diagonally. The order of the offsets has no
    // effect on the labels, as one round hands out a single label.
    const std::int32_t offsets[8] = {-1, -stride - 1, stride - 1, 1, -stride + 1, stride + 1, -stride, stride};
    int d = 1;
    while (!frontier.empty()) {
        // With maxDist 3 the rounds hand out 2, 3, 3 and so on. The spread continues after the cap
        // is reached, otherwise deeper pixels would keep 0 and look like outside.
        if (d < maxDist)
            ++d;
        const std::uint16_t label = static_cast<std::uint16_t>(d > 65535 ? 65535 : d);
        next.clear();
        for (const std::int32_t i : frontier) {
            for (const std::int32_t o : offsets) {
                const std::int32_t n = i + o;
                if (inside[n] && work[n] == 0) {
                    work[n] = label;
                    next.push_back(n);
                }
            }
        }
        frontier.swap(next);
    }

    cv::Mat result(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        uchar* out = result.ptr<uchar>(y);
        const std::uint16_t* w = &work[static_cast<std::size_t>(y + 1) * stride + 1];
        const std::uint8_t* in = &inside[static_cast<std::size_t>(y + 1) * stride + 1];
        // Labels are clipped before the cast: 256 would wrap to 0 as a byte.
        for (int x = 0; x < cols; ++x)
            out[x] = in[x] ? static_cast<uchar>(w[x] > 255 ? 255 : w[x]) : 0;
    }
    return result;
}

int FloodFill(cv::Mat& Src, cv::Point Start, cv::Vec3b ColourOld, cv::Vec3b ColourNew, const cv::Mat& Mask)
{
    // Equal colours have to leave here: a recoloured pixel would still match, and the search would
    // never end.
    if (ColourOld == ColourNew || Src.empty())
        return 0;
    if (Start.x < 0 || Start.y < 0 || Start.x >= Src.cols || Start.y >= Src.rows)
        return 0;
    const bool useMask = Mask.rows > 0 || Mask.cols > 0;
    const int rows = Src.rows;
    const int cols = Src.cols;
    // Mask is read at Src's coordinates, so a mask in use must cover all of Src.
    auto matches = [&](int x, int y) {
        return Src.ptr<cv::Vec3b>(y)[x] == ColourOld && (!useMask || Mask.ptr<uchar>(y)[x] == 255);
    };

    // Only pixels that match when appended are queued; the others would be
    // dropped on their visit anyway, so the fill is the same.
    std::vector<cv::Point> frontier{Start};
    std::vector<cv::Point> next;
    int count = 0;
    while (!frontier.empty()) {
        next.clear();
        for (const cv::Point& p : frontier) {
            // Two neighbours can queue the same pixel in one round. Its second visit fails here
            // because it already holds ColourNew, so it is counted once. A Start of another
            // colour, or outside the mask, also ends here with a count of 0.
            if (!matches(p.x, p.y))
                continue;
            Src.ptr<cv::Vec3b>(p.y)[p.x] = ColourNew;
            ++count;
            if (p.x > 0 && matches(p.x - 1, p.y))
                next.emplace_back(p.x - 1, p.y);
            if (p.x + 1 < cols && matches(p.x + 1, p.y))
                next.emplace_back(p.x + 1, p.y);
            if (p.y > 0 && matches(p.x, p.y - 1))
                next.emplace_back(p.x, p.y - 1);
            if (p.y + 1 < rows && matches(p.x, p.y + 1))
                next.emplace_back(p.x, p.y + 1);
        }
        frontier.swap(next);
    }
    return count;
}

int FixXCrossings(cv::Mat& Src, RandomSource& random)
{
    if (Src.rows < 2)
        return 0;
    int count = 0;
    for (int y = 1; y < Src.rows; ++y) {
        cv::Vec3b* up = Src.ptr<cv::Vec3b>(y - 1);
        cv::Vec3b* down = Src.ptr<cv::Vec3b>(y);
        for (int x = 1; x < Src.cols; ++x) {
            // These refer to the image itself and blocks overlap, so a changed pixel is already
            // seen by the blocks that follow in this pass.
            cv::Vec3b& A = up[x - 1];
            cv::Vec3b& B = up[x];
            cv::Vec3b& C = down[x - 1];
            cv::Vec3b& D = down[x];
            if (A == B || C == D || A == C || B == D)
                continue;
            ++count;
            // A draw is taken only for a crossing, so the result depends on the order in which
            // blocks are visited. The eight cases are the four pixels times their two edge
            // neighbours; a diagonal colour is never copied.
            switch (random.next() % 8) {
            case 0: A = B; break;
            case 1: A = C; break;
            case 2: C = A; break;
            case 3: C = D; break;
            case 4: B = A; break;
            case 5: B = D; break;
            case 6: D = B; break;
            default: D = C; break;
            }
        }
    }
    return count;
}

int FixSeamCrossings(cv::Mat& Src)
{
    // With a single column the last and the first would be the same pixels.
    if (Src.rows < 2 || Src.cols < 2)
        return 0;
    const int last = Src.cols - 1;
    int count = 0;
    for (int y = 1; y < Src.rows; ++y) {
        const cv::Vec3b* up = Src.ptr<cv::Vec3b>(y - 1);
        cv::Vec3b* down = Src.ptr<cv::Vec3b>(y);
        const cv::Vec3b A = up[last];
        const cv::Vec3b B = up[0];
        const cv::Vec3b C = down[last];
        const cv::Vec3b D = down[0];
        if (A == B || C == D || A == C || B == D)
            continue;
        ++count;
        // This pixel is B of the next block, so the new colour takes part in the next row's test.
        down[0] = B;
    }
    return count;
}

} // namespace vm
