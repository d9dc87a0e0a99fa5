#include "relief/ValueNoise.h"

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
    std::uint32_t n = static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(y) * 57u;
    n = (n << 13) ^ n;
    const std::uint32_t v = (n * (n * n * p.a + p.b) + p.c) & 0x7FFFFFFFu;
    return 1.0 - static_cast<double>(v) / 1073741824.0;
}

inline int PrimeIndex(int i)
{
    return ((i % 10) + 10) % 10;
}

// Weight of the far end for a fraction x, as Interpolate computes it.
inline double CosineWeight(double x)
{
    const double ft = x * HalfTurn;
    return (1.0 - std::cos(ft)) * 0.5;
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
    return corners / 16 + sides / 8 + centre / 4;
}

double Interpolate(double a, double b, double x)
{
    const double f = CosineWeight(x);
    return a * (1 - f) + b * f;
}

double InterpolatedNoise(int i, double x, double y)
{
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
    const int k = std::isfinite(whole) ? static_cast<int>(std::fmod(whole, 10.0)) : 0;
    return ((k + octave) % 10 + 10) % 10;
}

double CurrentNoiseSeed(Workspace& ws)
{
    if (!ws.NoiseSeeded) {
        ws.NoiseSeed = static_cast<double>(ws.rand());
        ws.NoiseSeeded = true;
    }
    return ws.NoiseSeed;
}

double ValueNoise_2D(Workspace& ws, double x, double y, double s)
{
    CurrentNoiseSeed(ws);
    if (s != 0)
        ws.NoiseSeed = s;
    const double seed = ws.NoiseSeed;
    const double X = x + seed;
    const double Y = y + seed;
    double total = 0;
    double wavelength = 1;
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
        cellCount_[o] = columns_ > 0 ? hi - lo + 2 : 0;
        for (int& c : cell_[o])
            c -= firstCell_[o];
    }
}

NoiseRow::NoiseRow(const NoiseColumns& columns) : cols_(columns)
{
    for (int o = 0; o < NoiseOctaves; ++o) {
        cell_[o] = cols_.cell_[o].data();
        f_[o] = cols_.f_[o].data();
        omf_[o] = cols_.omf_[o].data();
        amplitude_[o] = OctaveAmplitude(o);
        lower_[o].resize(cols_.cellCount_[o]);
        upper_[o].resize(cols_.cellCount_[o]);
        for (auto& h : hash_[o])
            h.resize(static_cast<std::size_t>(cols_.cellCount_[o]) + 2);
    }
}

void NoiseRow::fillRow(int o, int latticeRow, std::vector<double>& out)
{
    const PrimeSet& p = NoisePrimes[cols_.prime_[o]];
    const int n = cols_.cellCount_[o];
    const int x0 = cols_.firstCell_[o] - 1;
    std::vector<double>* h = hash_[o];
    auto hashRow = [&](std::vector<double>& row, int y) {
        double* v = row.data();
        for (int t = 0; t < n + 2; ++t)
            v[t] = Hash(p, x0 + t, y);
    };
    // Lattice rows latticeRow - 1 .. latticeRow + 1, reusing what is held.
    const int top = latticeRow + 1;
    if (!(haveHash_[o] && hashTop_[o] == top)) {
        if (haveHash_[o] && hashTop_[o] == top - 1) {
            h[0].swap(h[1]);
            h[1].swap(h[2]);
            hashRow(h[2], top);
        } else {
            for (int r = 0; r < 3; ++r)
                hashRow(h[r], top - 2 + r);
        }
        haveHash_[o] = true;
        hashTop_[o] = top;
    }
    const double* above = h[0].data();
    const double* row = h[1].data();
    const double* below = h[2].data();
    double* s = out.data();
    for (int c = 0; c < n; ++c) {
        const int t = c + 1;
        const double corners = above[t - 1] + above[t + 1] + below[t - 1] + below[t + 1];
        const double sides = row[t - 1] + row[t + 1] + above[t] + below[t];
        const double centre = row[t];
        s[c] = corners / 16 + sides / 8 + centre / 4;
    }
}

void NoiseRow::setRow(double y)
{
    for (int o = 0; o < NoiseOctaves; ++o) {
        const double Y = (y + cols_.seed_) / OctaveWavelength(o);
        const int iy = static_cast<int>(Y);
        const double f = CosineWeight(Y - iy);
        fy_[o] = f;
        omfy_[o] = 1 - f;
        if (haveRow_[o] && iy == latticeRow_[o])
            continue;
        if (haveRow_[o] && iy == latticeRow_[o] + 1) {
            lower_[o].swap(upper_[o]);
            fillRow(o, iy + 1, upper_[o]);
        } else {
            fillRow(o, iy, lower_[o]);
            fillRow(o, iy + 1, upper_[o]);
        }
        haveRow_[o] = true;
        latticeRow_[o] = iy;
    }
}

} // namespace vm
