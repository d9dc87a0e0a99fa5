/*
 * Computes smooth pseudo-random noise by hashing lattice points, averaging each with its
 * neighbours, blending between cells with a cosine weight and summing octaves. ValueNoise_2D does
 * this for one point and also manages the seed kept in the workspace. NoiseColumns and NoiseRow
 * produce the same values for whole rows: the first precomputes the horizontal cells and weights,
 * the second caches hashed and smoothed lattice rows as setRow moves down the map. Both routes
 * must keep the same operations in the same order, or their results drift apart in the last bits.
 */
#include "relief/ValueNoise.h"

#include "core/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vm {

namespace {

struct PrimeSet {
    std::uint32_t a, b, c;
};

const PrimeSet NoisePrimes[10] = {
    {995615039u, 600173719u, 701464987u}, {831731269u, 162318869u, 136250887u},
    {174329291u, 946737083u, 245679977u}, {362489573u, 795918041u, 350777237u},
    {457025711u, 880830799u, 909678923u}, {787070341u, 177340217u, 593320781u},
    {405493717u, 291031019u, 391950901u}, {458904767u, 676625681u, 424452397u},
    {531736441u, 939683957u, 810651871u}, {997169939u, 842027887u, 423882827u},
};

// The interpolation constant: this double, not full-precision pi.
constexpr double HalfTurn = 3.1415927;

// All steps in 32-bit unsigned arithmetic, i.e. two's complement wrap-around.
inline double Hash(const PrimeSet& p, int x, int y)
{
    // Only x + 57 * y enters the hash, so (57, 0) and (0, 1) share a value. The mask keeps 31
    // bits, which puts the result between just above -1 and exactly 1 (v = 0).
    std::uint32_t n = static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y) * 57u;
    n = (n << 13) ^ n;
    const std::uint32_t v = (n * (n * n * p.a + p.b) + p.c) & 0x7FFFFFFFu;
    return 1.0 - static_cast<double>(v) / 1073741824.0;
}

inline int PrimeIndex(int i)
{
    // In C++ the remainder of a negative number is negative: -3 % 10 is -3, which the added 10
    // turns into index 7.
    return ((i % 10) + 10) % 10;
}

// Weight of the far end for a fraction x, as Interpolate computes it.
inline double CosineWeight(double x)
{
    // Gives 0 at x = 0, about 0.5 halfway and about 1 at x = 1, with a flat slope at both ends so
    // that neighbouring cells join without a visible crease.
    const double ft = x * HalfTurn;
    return (1.0 - PortableCos(ft)) * 0.5;
}

} // namespace

double Noise(int i, int x, int y)
{
    return Hash(NoisePrimes[PrimeIndex(i)], x, y);
}

double SmoothedNoise(int i, int x, int y)
{
    const double corners = Noise(i, x - 1, y - 1) + Noise(i, x + 1, y - 1) + Noise(i, x - 1, y + 1) +
                           Noise(i, x + 1, y + 1);
    const double sides = Noise(i, x - 1, y) + Noise(i, x + 1, y) + Noise(i, x, y - 1) + Noise(i, x, y + 1);
    const double centre = Noise(i, x, y);
    // The weights add up to 4/16 + 4/8 + 1/4 = 1, so smoothing keeps the range of the hash.
    return corners / 16 + sides / 8 + centre / 4;
}

double Interpolate(double a, double b, double x)
{
    const double f = CosineWeight(x);
    return a * (1 - f) + b * f;
}

double InterpolatedNoise(int i, double x, double y)
{
    // The cast truncates toward zero, which is the cell's lower edge for non-negative coordinates.
    // NoiseColumns and setRow use the same cast and so pick the same cells.
    const int ix = static_cast<int>(x);
    const double fx = x - ix;
    const int iy = static_cast<int>(y);
    const double fy = y - iy;
    const double c00 = SmoothedNoise(i, ix, iy);
    const double c10 = SmoothedNoise(i, ix + 1, iy);
    const double c01 = SmoothedNoise(i, ix, iy + 1);
    const double c11 = SmoothedNoise(i, ix + 1, iy + 1);
    const double i1 = Interpolate(c00, c10, fx);
    const double i2 = Interpolate(c01, c11, fx);
    return Interpolate(i1, i2, fy);
}

int NoisePrimeSet(double seed, int octave)
{
    const double whole = std::trunc(seed);
    // fmod comes before the cast because a large seed would not fit an int. Example: seed 1239
    // gives k = 9, and octave 2 then uses set 11 % 10 = 1.
    const int k = std::isfinite(whole) ? static_cast<int>(std::fmod(whole, 10.0)) : 0;
    return ((k + octave) % 10 + 10) % 10;
}

double CurrentNoiseSeed(Workspace& ws)
{
    if (!ws.NoiseSeeded) {
        ws.NoiseSeed = static_cast<double>(ws.Draw());
        ws.NoiseSeeded = true;
    }
    return ws.NoiseSeed;
}

double ValueNoise_2D(Workspace& ws, double x, double y, double s)
{
    // May take a draw on first use even when s is about to replace the seed, so this call affects
    // the sequence of later draws. A nonzero s stays in force for later calls too.
    CurrentNoiseSeed(ws);
    if (s != 0)
        ws.NoiseSeed = s;
    const double seed = ws.NoiseSeed;
    const double X = x + seed;
    const double Y = y + seed;
    double total = 0;
    double wavelength = 1;
    // Starts at 8 because the loop below halves before use, giving wavelengths 4, 2 and 1.
    for (int o = 0; o < NoiseOctaves; ++o)
        wavelength *= 2;
    double amplitude = 1;
    for (int o = 0; o < NoiseOctaves; ++o) {
        wavelength = wavelength / 2;
        amplitude = amplitude * NoisePersistence;
        total = total + InterpolatedNoise(NoisePrimeSet(seed, o), X / wavelength, Y / wavelength) * amplitude;
    }
    return total / wavelength;
}

// ---------------------------------------------------------------------------
// Row sampling. Every value below is computed by the same operations in the
// same order as ValueNoise_2D, only once instead of once per sample.

namespace {
// Wavelength and amplitude of octave o: 4, 2, 1 and 0.5, 0.25, 0.125.
double OctaveWavelength(int o)
{
    double w = 1;
    for (int i = 0; i < NoiseOctaves; ++i)
        w *= 2;
    for (int i = 0; i <= o; ++i)
        w = w / 2;
    return w;
}
double OctaveAmplitude(int o)
{
    double a = 1;
    for (int i = 0; i <= o; ++i)
        a = a * NoisePersistence;
    return a;
}
} // namespace

static_assert(NoiseOctaves == 3, "the final division by the last wavelength (1) is left out");

// Stores for each octave and column the lattice cell and both blend weights, since these do not
// depend on the row.
NoiseColumns::NoiseColumns(double seed, const std::vector<double>& columnCoords)
    : seed_(seed), columns_(static_cast<int>(columnCoords.size()))
{
    for (int o = 0; o < NoiseOctaves; ++o) {
        prime_[o] = NoisePrimeSet(seed, o);
        const double wavelength = OctaveWavelength(o);
        cell_[o].resize(columns_);
        f_[o].resize(columns_);
        omf_[o].resize(columns_);
        int lo = std::numeric_limits<int>::max();
        int hi = std::numeric_limits<int>::min();
        for (int k = 0; k < columns_; ++k) {
            // Written as a negated >= so that a NaN coordinate also clears the flag, which makes
            // setRow fall back to the full cell range.
            if (k > 0 && !(columnCoords[k] >= columnCoords[k - 1]))
                increasing_ = false;
            const double X = (columnCoords[k] + seed) / wavelength;
            const int ix = static_cast<int>(X);
            const double f = CosineWeight(X - ix);
            cell_[o][k] = ix;
            f_[o][k] = f;
            omf_[o][k] = 1 - f;
            lo = std::min(lo, ix);
            hi = std::max(hi, ix);
        }
        firstCell_[o] = columns_ > 0 ? lo : 0;
        // One cell more than the span, for the right-hand corner of the last cell: cells 10..14
        // need the 6 entries 10..15.
        cellCount_[o] = columns_ > 0 ? hi - lo + 2 : 0;
        for (int& c : cell_[o])
            c -= firstCell_[o];
    }
}

NoiseRow::NoiseRow(const NoiseColumns& columns) : cols_(columns)
{
    for (int o = 0; o < NoiseOctaves; ++o) {
        // These point into the vectors of cols_, which must not be resized while this row is in
        // use.
        cell_[o] = cols_.cell_[o].data();
        f_[o] = cols_.f_[o].data();
        omf_[o] = cols_.omf_[o].data();
        amplitude_[o] = OctaveAmplitude(o);
        for (Line& line : hash_[o])
            line.v.resize(static_cast<std::size_t>(cols_.cellCount_[o]) + 2);
        for (Line& line : smooth_[o])
            line.v.resize(cols_.cellCount_[o]);
    }
}

// Returns the line already holding row, or recycles one that holds none of the rows in keep. There
// must be a line left over beside the kept ones, or spare stays null.
NoiseRow::Line& NoiseRow::pick(Line* lines, int count, int row, const int* keep, int keepCount)
{
    Line* spare = nullptr;
    for (int i = 0; i < count; ++i) {
        Line& line = lines[i];
        if (line.used && line.row == row)
            return line;
        bool kept = false;
        for (int j = 0; j < keepCount; ++j)
            kept = kept || (line.used && line.row == keep[j]);
        if (kept)
            continue;
        // Free lines first, then the one furthest up (rows mostly go downward).
        if (!spare || (spare->used && (!line.used || line.row < spare->row)))
            spare = &line;
    }
    spare->used = true;
    spare->row = row;
    // An empty span (lo > hi) marks the recycled contents as stale, so Cover refills them.
    spare->lo = 0;
    spare->hi = -1;
    return *spare;
}

namespace {
// Makes line valid over a..b, keeping its valid span one piece; fill(from,
// to) computes offsets from..to.
template <typename Fill>
void Cover(int& lo, int& hi, int a, int b, Fill fill)
{
    // Gaps are filled as well: with 10..20 valid, a request for 25..30 computes 21..30.
    if (lo > hi) {
        fill(a, b);
        lo = a;
        hi = b;
        return;
    }
    if (a < lo) {
        fill(a, lo - 1);
        lo = a;
    }
    if (b > hi) {
        fill(hi + 1, b);
        hi = b;
    }
}
} // namespace

NoiseRow::Line& NoiseRow::ensureHash(int o, int row, int a, int b, const int* keep)
{
    Line& line = pick(hash_[o], HashLines, row, keep, 3);
    const PrimeSet& p = NoisePrimes[cols_.prime_[o]];
    // Offset 0 is the point left of the first cell, so hashed offsets run one ahead of smoothed
    // ones.
    const int x0 = cols_.firstCell_[o] - 1;
    double* v = line.v.data();
    Cover(line.lo, line.hi, a, b, [&](int from, int to) {
        for (int t = from; t <= to; ++t)
            v[t] = Hash(p, x0 + t, row);
    });
    return line;
}

const double* NoiseRow::ensureSmooth(int o, int row, int a, int b, int keepRow)
{
    Line& line = pick(smooth_[o], SmoothLines, row, &keepRow, 1);
    const int rows[3] = {row - 1, row, row + 1};
    double* s = line.v.data();
    Cover(line.lo, line.hi, a, b, [&](int from, int to) {
        // Each call may recycle a line, so all three rows are passed as the ones to keep;
        // otherwise fetching below could overwrite above. Cells from..to need hashed offsets
        // from..to + 2.
        const double* above = ensureHash(o, row - 1, from, to + 2, rows).v.data();
        const double* mid = ensureHash(o, row, from, to + 2, rows).v.data();
        const double* below = ensureHash(o, row + 1, from, to + 2, rows).v.data();
        for (int c = from; c <= to; ++c) {
            const int t = c + 1;
            const double corners = above[t - 1] + above[t + 1] + below[t - 1] + below[t + 1];
            const double sides = mid[t - 1] + mid[t + 1] + above[t] + below[t];
            const double centre = mid[t];
            s[c] = corners / 16 + sides / 8 + centre / 4;
        }
    });
    return s;
}

void NoiseRow::setRow(double y)
{
    setRow(y, 0, cols_.columns_ - 1);
}

// Prepares the two smoothed lattice rows around y for columns first..last; samples outside that
// span may rest on cells that were not computed.
void NoiseRow::setRow(double y, int first, int last)
{
    if (cols_.columns_ == 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, cols_.columns_ - 1);
    for (int o = 0; o < NoiseOctaves; ++o) {
        const double Y = (y + cols_.seed_) / OctaveWavelength(o);
        const int iy = static_cast<int>(Y);
        const double f = CosineWeight(Y - iy);
        fy_[o] = f;
        omfy_[o] = 1 - f;
        int a = 0;
        int b = cols_.cellCount_[o] - 1;
        // With ordered columns the cells between the two ends suffice, plus one for the right-hand
        // corner. Otherwise a middle column could lie outside them, so the full range is kept.
        if (cols_.increasing_ && first <= last) {
            a = cell_[o][first];
            b = cell_[o][last] + 1;
        }
        // Each call names the other row as the one to keep, so the second cannot recycle the line
        // just returned. When y moves into the next cell, the old upper row is found again as the
        // lower one.
        lower_[o] = ensureSmooth(o, iy, a, b, iy + 1);
        upper_[o] = ensureSmooth(o, iy + 1, a, b, iy);
    }
}

} // namespace vm
