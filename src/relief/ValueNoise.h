#pragma once
// Deterministic 2-D value noise: an integer hash on a lattice, 3 x 3 lattice
// smoothing, cosine interpolation, three octaves. Shared by the height map and
// the colour map generators.
#include "core/Workspace.h"

#include <vector>

namespace vm {

constexpr int NoiseOctaves = 3;
constexpr double NoisePersistence = 0.5;

// Lattice hash of (x, y) with prime set i (0..9); in (-1, 1].
double Noise(int i, int x, int y);
// 3 x 3 weighted lattice value at (x, y).
double SmoothedNoise(int i, int x, int y);
// Cosine interpolation from a (x = 0) to b (x = 1).
double Interpolate(double a, double b, double x);
// Smoothed lattice values interpolated at a real point.
double InterpolatedNoise(int i, double x, double y);

// The three-octave sum at (x, y). s != 0 first makes s the seed; the first
// call of a run draws the starting seed from the random source.
double ValueNoise_2D(Workspace& ws, double x, double y, double s = 0.0);

// The current seed; the first use in a run draws it, as ValueNoise_2D does.
double CurrentNoiseSeed(Workspace& ws);

// The prime set of octave o for a seed: the seed's integer part plus o,
// modulo 10 into 0..9 for any seed.
int NoisePrimeSet(double seed, int octave);

// ValueNoise_2D for whole rows of samples at once, bit for bit the same values.
// The columns' coordinates are fixed up front (their lattice cells and
// interpolation weights are computed once); a NoiseRow then serves one row
// coordinate after another, computing each smoothed lattice row once.
class NoiseColumns {
public:
    NoiseColumns(double seed, const std::vector<double>& columnCoords);

    int columns() const { return columns_; }

private:
    friend class NoiseRow;
    double seed_;
    int columns_;
    int prime_[NoiseOctaves];
    int firstCell_[NoiseOctaves]; // lattice column of cell offset 0
    int cellCount_[NoiseOctaves]; // lattice columns a row must hold
    std::vector<int> cell_[NoiseOctaves];
    std::vector<double> f_[NoiseOctaves];   // weight of the right lattice column
    std::vector<double> omf_[NoiseOctaves]; // 1 - that weight
};

// One thread's view of a NoiseColumns: the current row and its lattice rows.
// Rows are fastest in increasing order (consecutive rows share lattice rows).
class NoiseRow {
public:
    explicit NoiseRow(const NoiseColumns& columns);

    // Selects the row coordinate for the following at() calls.
    void setRow(double y);
    // ValueNoise_2D(columnCoords[k], y) with the columns' seed.
    double at(int k) const
    {
        double total = 0.0;
        for (int o = 0; o < NoiseOctaves; ++o) {
            const int c = cell_[o][k];
            const double* r0 = lower_[o].data();
            const double* r1 = upper_[o].data();
            const double f = f_[o][k];
            const double omf = omf_[o][k];
            const double i1 = r0[c] * omf + r0[c + 1] * f;
            const double i2 = r1[c] * omf + r1[c + 1] * f;
            total = total + (i1 * omfy_[o] + i2 * fy_[o]) * amplitude_[o];
        }
        return total;
    }

private:
    void fillRow(int o, int latticeRow, std::vector<double>& out);

    const NoiseColumns& cols_;
    const int* cell_[NoiseOctaves];
    const double* f_[NoiseOctaves];
    const double* omf_[NoiseOctaves];
    bool haveRow_[NoiseOctaves] = {};
    int latticeRow_[NoiseOctaves] = {};
    double fy_[NoiseOctaves] = {};
    double omfy_[NoiseOctaves] = {};
    double amplitude_[NoiseOctaves] = {};
    std::vector<double> lower_[NoiseOctaves]; // smoothed values of lattice row iy
    std::vector<double> upper_[NoiseOctaves]; // and of iy + 1
    // The last three hashed lattice rows of each octave, the newest last;
    // consecutive smoothed rows share two of them.
    std::vector<double> hash_[NoiseOctaves][3];
    bool haveHash_[NoiseOctaves] = {};
    int hashTop_[NoiseOctaves] = {}; // lattice row of hash_[o][2]
};

} // namespace vm
