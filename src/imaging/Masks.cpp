#include "imaging/Masks.h"

#include "core/Random.h"
#include "relief/RowBands.h"

#include <algorithm>
#include <cstdint>

namespace vm {

namespace {

constexpr std::uint16_t kContourWall = 0xFFFE;      // not inside, and the work grid's border
constexpr std::uint16_t kContourUnreached = 0xFFFF; // inside, no label yet

// One raster pass of ContourFromMask: each inside pixel off the edge takes one
// more than the least of its four neighbours already passed (capped), when
// that is lower. Returns whether any label changed.
template <bool Forward>
bool contourPass(std::uint16_t* work, int rows, int cols, std::ptrdiff_t stride, int cap)
{
    const std::ptrdiff_t s = Forward ? -stride : stride;
    const std::ptrdiff_t h = Forward ? -1 : 1;
    bool changed = false;
    for (int r = 0; r < rows; ++r) {
        const int y = Forward ? r : rows - 1 - r;
        std::uint16_t* row = work + (y + 1) * stride + 1;
        for (int k = 0; k < cols; ++k) {
            std::uint16_t* p = Forward ? row + k : row + (cols - 1 - k);
            const std::uint16_t v = *p;
            if (v == kContourWall || v == 1)
                continue;
            std::uint16_t least = p[h];
            least = std::min(least, p[s + h]);
            least = std::min(least, p[s]);
            least = std::min(least, p[s - h]);
            if (least >= kContourWall)
                continue; // no labelled neighbour yet
            const std::uint16_t label = static_cast<std::uint16_t>(least + 1 < cap ? least + 1 : cap);
            if (label < v) {
                *p = label;
                changed = true;
            }
        }
    }
    return changed;
}

} // namespace

cv::Mat MaskFromColour(const cv::Mat& Src, const std::vector<cv::Vec3b>& ColourList, bool Invert)
{
    const uchar outside = Invert ? 255 : 0;
    const uchar inside = Invert ? 0 : 255;
    cv::Mat result(Src.rows, Src.cols, CV_8UC1, cv::Scalar(outside));
    if (ColourList.empty())
        return result;
    ForRowBands(Src.rows, 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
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
    });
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

    // A pixel's label is 1 on the edge (inside, next to an outside pixel) and
    // one more than its least labelled 8-neighbour elsewhere: its breadth
    // first layer from the edge through inside pixels. Raster passes forward
    // and backward lower the labels until a pair of passes changes nothing;
    // that fixed point is exactly the layer. Labels are capped at
    // min(maxDist, 255) as they go, which caps the fixed point the same way.
    // Pixels no edge reaches keep kContourUnreached and come out 0.
    const int cap = maxDist < 255 ? maxDist : 255;
    const std::ptrdiff_t stride = cols + 2;
    std::vector<std::uint16_t> work(static_cast<std::size_t>(stride) * (rows + 2), kContourWall);
    for (int y = 0; y < rows; ++y) {
        const uchar* m = Mask.ptr<uchar>(y);
        const uchar* up = y > 0 ? Mask.ptr<uchar>(y - 1) : nullptr;
        const uchar* down = y + 1 < rows ? Mask.ptr<uchar>(y + 1) : nullptr;
        std::uint16_t* w = &work[static_cast<std::size_t>(y + 1) * stride + 1];
        for (int x = 0; x < cols; ++x) {
            if (m[x] != 255)
                continue;
            const bool edge = (x > 0 && m[x - 1] == 0) || (x + 1 < cols && m[x + 1] == 0) || (up && up[x] == 0) ||
                              (down && down[x] == 0);
            w[x] = edge ? 1 : kContourUnreached;
        }
    }

    // Alternate passes until one changes nothing: the pass before it left
    // every pixel settled against its neighbours on one side, this one on the
    // other.
    contourPass<true>(work.data(), rows, cols, stride, cap);
    for (bool forward = false;; forward = !forward) {
        const bool changed = forward ? contourPass<true>(work.data(), rows, cols, stride, cap)
                                     : contourPass<false>(work.data(), rows, cols, stride, cap);
        if (!changed)
            break;
    }

    cv::Mat result(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y) {
        uchar* out = result.ptr<uchar>(y);
        const std::uint16_t* w = &work[static_cast<std::size_t>(y + 1) * stride + 1];
        for (int x = 0; x < cols; ++x)
            out[x] = w[x] >= kContourWall ? 0 : static_cast<uchar>(w[x]);
    }
    return result;
}

int FloodFill(cv::Mat& Src, cv::Point Start, cv::Vec3b ColourOld, cv::Vec3b ColourNew, const cv::Mat& Mask)
{
    if (ColourOld == ColourNew || Src.empty())
        return 0;
    if (Start.x < 0 || Start.y < 0 || Start.x >= Src.cols || Start.y >= Src.rows)
        return 0;
    const bool useMask = Mask.rows > 0 || Mask.cols > 0;
    const int rows = Src.rows;
    const int cols = Src.cols;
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
            cv::Vec3b& A = up[x - 1];
            cv::Vec3b& B = up[x];
            cv::Vec3b& C = down[x - 1];
            cv::Vec3b& D = down[x];
            if (A == B || C == D || A == C || B == D)
                continue;
            ++count;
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
        down[0] = B;
    }
    return count;
}

} // namespace vm
