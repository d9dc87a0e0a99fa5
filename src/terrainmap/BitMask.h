#pragma once
// Binary masks packed 64 pixels to a word, with the morphology and the filled
// discs of the terrain map generator. Dilate and Erode give exactly what
// cv::dilate and cv::erode give on a 0/255 mask (one iteration, default
// border: pixels outside the image never take part), at a fraction of the
// cost for large structuring elements.
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace vm {

struct BitMask {
    BitMask() = default;
    BitMask(int rows, int cols);

    int rows = 0;
    int cols = 0;
    int words = 0; // per row; bits beyond cols are always 0
    std::vector<std::uint64_t> bits;

    std::uint64_t* row(int y) { return bits.data() + static_cast<std::size_t>(y) * words; }
    const std::uint64_t* row(int y) const { return bits.data() + static_cast<std::size_t>(y) * words; }
    bool get(int x, int y) const { return (row(y)[x >> 6] >> (x & 63)) & 1u; }
    void set(int x, int y) { row(y)[x >> 6] |= std::uint64_t(1) << (x & 63); }
    void clear(int x, int y) { row(y)[x >> 6] &= ~(std::uint64_t(1) << (x & 63)); }
    // Sets (value true) or clears pixels x0..x1 of row y.
    void fill(int y, int x0, int x1, bool value);
    // The mask of the last word of a row.
    std::uint64_t lastWordMask() const;
};

// A structuring element as horizontal runs: a dilation ORs src(x + L .. x + R, y + dy)
// into dst(x, y) for every run.
struct KernelRun {
    int dy;
    int L;
    int R;
};
std::vector<KernelRun> KernelRuns(const cv::Mat& kernel, cv::Point anchor = cv::Point(-1, -1));

BitMask Dilate(const BitMask& src, const std::vector<KernelRun>& runs);
BitMask Erode(const BitMask& src, const std::vector<KernelRun>& runs);

// The same in place, keeping one working mask across calls.
class Morphology {
public:
    void dilate(BitMask& mask, const std::vector<KernelRun>& runs);
    void erode(BitMask& mask, const std::vector<KernelRun>& runs);

private:
    BitMask work_;
};

// The runs of cv::getStructuringElement(cv::MORPH_ELLIPSE, {size, size}).
std::vector<KernelRun> EllipseRuns(int size);

// The pixels cv::circle paints for a filled 8-connected disc of the given
// radius (0..63), as rows of offsets from the centre.
struct DiscRow {
    int dy;
    int x0;
    int x1;
};
const std::vector<DiscRow>& DiscRows(int radius);

// Calls span(y, x0, x1) for each row of the disc at (cx, cy), clipped to rows x cols.
template <class Span>
void ForDiscSpans(int cx, int cy, int radius, int rows, int cols, Span span)
{
    for (const DiscRow& r : DiscRows(radius)) {
        const int y = cy + r.dy;
        if (y < 0 || y >= rows)
            continue;
        const int x0 = std::max(cx + r.x0, 0);
        const int x1 = std::min(cx + r.x1, cols - 1);
        if (x0 <= x1)
            span(y, x0, x1);
    }
}

} // namespace vm
