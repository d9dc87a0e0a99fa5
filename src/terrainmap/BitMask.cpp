/*
 * Implements dilation, erosion and filled discs on masks that hold 64 pixels per word. A
 * structuring element is first broken into horizontal runs; dilation then ORs shifted copies of
 * whole source rows into the output, and erosion is a dilation of the inverted mask. The word-wise
 * steps rely on the bits beyond the last column being 0, so each operation that could set them
 * clears them again.
 */
#include "terrainmap/BitMask.h"

#include "relief/RowBands.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace vm {

// The word count is rounded up, so 65 columns take 2 words per row. The sizes are widened before
// multiplying so that large masks do not overflow int.
BitMask::BitMask(int rows_, int cols_)
    : rows(rows_), cols(cols_), words((cols_ + 63) / 64),
      bits(static_cast<std::size_t>(rows_) * static_cast<std::size_t>((cols_ + 63) / 64), 0)
{
}

std::uint64_t BitMask::lastWordMask() const
{
    // With 70 columns there are 2 words and 6 used bits, giving the mask 63. A full word is
    // handled apart because shifting a 64-bit value by 64 is undefined.
    const int used = cols - (words - 1) * 64;
    return used == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << used) - 1;
}

// Both ends are inclusive and must lie in the row with x0 <= x1. Filling 60..70 touches bits
// 60..63 of word 0 and bits 0..6 of word 1.
void BitMask::fill(int y, int x0, int x1, bool value)
{
    std::uint64_t* r = row(y);
    const int w0 = x0 >> 6, w1 = x1 >> 6;
    for (int w = w0; w <= w1; ++w) {
        const int lo = w == w0 ? (x0 & 63) : 0;
        const int hi = w == w1 ? (x1 & 63) : 63;
        const std::uint64_t m = (hi == 63 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (hi + 1)) - 1)) &
                                ~((std::uint64_t(1) << lo) - 1);
        if (value)
            r[w] |= m;
        else
            r[w] &= ~m;
    }
}

std::vector<KernelRun> KernelRuns(const cv::Mat& kernel, cv::Point anchor)
{
    CV_Assert(kernel.type() == CV_8UC1);
    // A negative anchor coordinate means the centre. For an even size that is the pixel right of
    // the middle: 30 columns give 15, so a full row reaches 15 to the left and 14 to the right.
    if (anchor.x < 0)
        anchor.x = kernel.cols / 2;
    if (anchor.y < 0)
        anchor.y = kernel.rows / 2;
    std::vector<KernelRun> runs;
    for (int i = 0; i < kernel.rows; ++i) {
        const uchar* k = kernel.ptr<uchar>(i);
        for (int j = 0; j < kernel.cols;) {
            if (!k[j]) {
                ++j;
                continue;
            }
            int e = j;
            while (e + 1 < kernel.cols && k[e + 1])
                ++e;
            // A row 0 1 1 0 1 with its anchor at column 2 gives the runs -1..0 and 2..2.
            runs.push_back({i - anchor.y, j - anchor.x, e - anchor.x});
            j = e + 1;
        }
    }
    return runs;
}

namespace {

// dst[x] |= src[x + k] for the dstWords words of dst, k >= 0; pixels beyond
// src's srcWords words read 0.
void ShiftOr(std::uint64_t* dst, int dstWords, const std::uint64_t* src, int srcWords, int k)
{
    // A shift of 70 is one whole word and 6 bits: each target word takes the next source word
    // moved down by 6, topped up with the low 6 bits of the word after it.
    const int q = k >> 6, b = k & 63;
    const int n = std::min(dstWords, srcWords - q); // words of dst with a source word
    if (n <= 0)
        return;
    // Handled apart because the general case would shift by 64 - 0 = 64, which is undefined.
    if (b == 0) {
        for (int j = 0; j < n; ++j)
            dst[j] |= src[j + q];
        return;
    }
    const int full = std::min(n, srcWords - q - 1); // words whose next source word exists too
    for (int j = 0; j < full; ++j)
        dst[j] |= (src[j + q] >> b) | (src[j + q + 1] << (64 - b));
    for (int j = std::max(full, 0); j < n; ++j)
        dst[j] |= src[j + q] >> b;
}

} // namespace

namespace {

bool AllZero(const std::uint64_t* row, int words)
{
    for (int j = 0; j < words; ++j)
        if (row[j])
            return false;
    return true;
}

bool AllOnes(const std::uint64_t* row, int words, std::uint64_t lastMask)
{
    for (int j = 0; j + 1 < words; ++j)
        if (~row[j])
            return false;
    // The last word is compared with its mask, as its unused bits are 0 even in a full row.
    return row[words - 1] == lastMask;
}

void Invert(BitMask& m)
{
    const std::uint64_t lastMask = m.lastWordMask();
    for (int y = 0; y < m.rows; ++y) {
        std::uint64_t* r = m.row(y);
        for (int j = 0; j < m.words; ++j)
            r[j] = ~r[j];
        // The inversion has set the unused bits, so they are cleared again here.
        r[m.words - 1] &= lastMask;
    }
}

// out = the dilation of src; out has src's size.
void DilateInto(const BitMask& src, const std::vector<KernelRun>& runs, BitMask& out)
{
    std::fill(out.bits.begin(), out.bits.end(), 0);
    if (runs.empty() || src.rows == 0 || src.cols == 0)
        return;
    // minL starts at 0 so that the padding computed from it cannot be negative.
    int minDy = runs[0].dy, maxDy = runs[0].dy, maxW = 1, minL = 0;
    bool centred = true; // every run covers its own column
    for (const KernelRun& r : runs) {
        minDy = std::min(minDy, r.dy);
        maxDy = std::max(maxDy, r.dy);
        maxW = std::max(maxW, r.R - r.L + 1);
        minL = std::min(minL, r.L);
        centred = centred && r.L <= 0 && r.R >= 0;
    }
    // Grouping the runs by width lets one window, widened step by step, serve all of them.
    std::vector<std::vector<KernelRun>> byWidth(maxW + 1);
    for (const KernelRun& r : runs)
        byWidth[r.R - r.L + 1].push_back(r);

    const int words = src.words;
    const std::uint64_t lastMask = src.lastWordMask();
    // The windows are kept from pad words left of the row on, so that a
    // window starting left of the image still sees the pixels inside it.
    const int pad = (-minL + 63) / 64;
    const int extWords = pad + words;
    // Few large bands: each band reads maxDy - minDy rows beyond its own.
    const int bandRows = std::max(64, (src.rows + 2 * WorkerCount() - 1) / (2 * WorkerCount()));
    // Bands share the source rows for reading, but each writes just its own output rows, so they
    // need no locking.
    ForRowBands(src.rows, bandRows, [&](int y0, int y1) {
        std::vector<std::uint64_t> S(extWords, 0), G(extWords);
        // Output row y reads source row y + dy, so the band needs the rows from y0 + minDy to y1 -
        // 1 + maxDy, cut to the image.
        const int s0 = std::max(0, y0 + minDy), s1 = std::min(src.rows, y1 + maxDy);
        // 0: nothing set, 1: some, 2: everything set.
        std::vector<char> kind(s1 - s0);
        // Output rows that a full source row fills completely.
        std::vector<char> full(y1 - y0, 0);
        for (int s = s0; s < s1; ++s) {
            const std::uint64_t* row = src.row(s);
            kind[s - s0] = AllZero(row, words) ? 0 : (centred && AllOnes(row, words, lastMask) ? 2 : 1);
            if (kind[s - s0] == 2)
                for (const KernelRun& r : runs) {
                    const int y = s - r.dy;
                    if (y >= y0 && y < y1)
                        full[y - y0] = 1;
                }
        }
        for (int s = s0; s < s1; ++s) {
            if (kind[s - s0] != 1)
                continue;
            // A row whose targets all lie outside the band or are already full is skipped before
            // the costly window work.
            bool needed = false;
            for (const KernelRun& r : runs) {
                const int y = s - r.dy;
                needed = needed || (y >= y0 && y < y1 && !full[y - y0]);
            }
            if (!needed)
                continue;
            const std::uint64_t* row = src.row(s);
            std::copy(row, row + words, S.begin() + pad);
            // G holds the OR of S over the window [x, x + w - 1].
            std::copy(S.begin(), S.end(), G.begin());
            for (int w = 1; w <= maxW; ++w) {
                // G already covers w - 1 pixels from x on, so adding the pixel at x + w - 1 is
                // enough.
                if (w > 1)
                    ShiftOr(G.data(), extWords, S.data(), extWords, w - 1);
                // A run starts at x + L, which the padding turns into a shift that is not
                // negative: L = -15 needs one word of padding and gives 64 - 15 = 49.
                for (const KernelRun& r : byWidth[w]) {
                    const int y = s - r.dy;
                    if (y >= y0 && y < y1 && !full[y - y0])
                        ShiftOr(out.row(y), words, G.data(), extWords, r.L + 64 * pad);
                }
            }
        }
        for (int y = y0; y < y1; ++y) {
            std::uint64_t* r = out.row(y);
            if (full[y - y0])
                std::fill(r, r + words, ~std::uint64_t(0));
            // Needed for partly filled rows too, since a run reaching left can set bits just past
            // the last column.
            r[words - 1] &= lastMask;
        }
    });
}

} // namespace

void Morphology::dilate(BitMask& mask, const std::vector<KernelRun>& runs)
{
    if (work_.rows != mask.rows || work_.cols != mask.cols)
        work_ = BitMask(mask.rows, mask.cols);
    DilateInto(mask, runs, work_);
    // Swapping avoids a copy: mask gets the result and its old buffer becomes the scratch space
    // for the next call.
    std::swap(mask.bits, work_.bits);
}

void Morphology::erode(BitMask& mask, const std::vector<KernelRun>& runs)
{
    // A pixel survives unless some in-image pixel under the kernel is out.
    Invert(mask);
    // Pixels beyond the image do not count as out, so the image edge alone does not wear the mask
    // away.
    dilate(mask, runs);
    Invert(mask);
}

BitMask Dilate(const BitMask& src, const std::vector<KernelRun>& runs)
{
    BitMask out = src;
    Morphology().dilate(out, runs);
    return out;
}

BitMask Erode(const BitMask& src, const std::vector<KernelRun>& runs)
{
    BitMask out = src;
    Morphology().erode(out, runs);
    return out;
}

std::vector<KernelRun> EllipseRuns(int size)
{
    return KernelRuns(cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(size, size)));
}

const std::vector<DiscRow>& DiscRows(int radius)
{
    constexpr int Radii = 64;
    // Built once, on first use, for all radii; the returned reference stays valid until the
    // program ends.
    static const std::array<std::vector<DiscRow>, Radii> table = [] {
        std::array<std::vector<DiscRow>, Radii> t;
        for (int r = 0; r < Radii; ++r) {
            // A side of 2r + 1 with the centre at (r, r) just holds the disc, and subtracting r
            // turns columns into offsets.
            cv::Mat disc(2 * r + 1, 2 * r + 1, CV_8UC1, cv::Scalar(0));
            cv::circle(disc, cv::Point(r, r), r, cv::Scalar(255), cv::FILLED, cv::LINE_8);
            for (int y = 0; y < disc.rows; ++y) {
                const uchar* d = disc.ptr<uchar>(y);
                for (int x = 0; x < disc.cols;) {
                    if (!d[x]) {
                        ++x;
                        continue;
                    }
                    int e = x;
                    while (e + 1 < disc.cols && d[e + 1])
                        ++e;
                    t[r].push_back({y - r, x - r, e - r});
                    x = e + 1;
                }
            }
        }
        return t;
    }();
    CV_Assert(radius >= 0 && radius < Radii);
    return table[radius];
}

} // namespace vm
