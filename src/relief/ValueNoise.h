#pragma once
// Deterministic 2-D value noise: an integer hash on a lattice, 3 x 3 lattice
// smoothing, cosine interpolation, three octaves. Shared by the height map and
// the colour map generators.
#include "core/Workspace.h"

#include <optional>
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
    bool increasing_ = true; // coordinates never decrease: a column span maps to a cell span
    int prime_[NoiseOctaves];
    int firstCell_[NoiseOctaves]; // lattice column of cell offset 0
    int cellCount_[NoiseOctaves]; // lattice columns a row must hold
    std::vector<int> cell_[NoiseOctaves];
    std::vector<double> f_[NoiseOctaves];   // weight of the right lattice column
    std::vector<double> omf_[NoiseOctaves]; // 1 - that weight
};

// One thread's view of a NoiseColumns: the current row and its lattice rows.
// Lattice rows are computed only over the cells that the requested columns
// use and kept for the following rows, which mostly share them.
class NoiseRow {
public:
    explicit NoiseRow(const NoiseColumns& columns);

    // Selects the row coordinate for the following at() calls, for every
    // column, or only for columns first..last.
    void setRow(double y);
    void setRow(double y, int first, int last);
    // ValueNoise_2D(columnCoords[k], y) with the columns' seed.
    double at(int k) const
    {
        double total = 0.0;
        for (int o = 0; o < NoiseOctaves; ++o) {
            const int c = cell_[o][k];
            const double* r0 = lower_[o];
            const double* r1 = upper_[o];
            const double f = f_[o][k];
            const double omf = omf_[o][k];
            const double i1 = r0[c] * omf + r0[c + 1] * f;
            const double i2 = r1[c] * omf + r1[c + 1] * f;
            total = total + (i1 * omfy_[o] + i2 * fy_[o]) * amplitude_[o];
        }
        return total;
    }

private:
    // One lattice row of an octave, valid over the offsets lo..hi.
    struct Line {
        bool used = false;
        int row = 0;
        int lo = 0;
        int hi = -1;
        std::vector<double> v;
    };
    static constexpr int HashLines = 4;  // hashed rows iy - 1 .. iy + 2
    static constexpr int SmoothLines = 2; // smoothed rows iy and iy + 1

    // The line holding `row`, or a fresh one for it that replaces a line
    // holding none of the rows keep[0..keepCount) (there always is one).
    static Line& pick(Line* lines, int count, int row, const int* keep, int keepCount);
    // The hashed lattice row `row` of octave o over hash offsets a..b, keeping
    // the rows keep[0..2].
    Line& ensureHash(int o, int row, int a, int b, const int* keep);
    // The smoothed lattice row `row` of octave o over cell offsets a..b,
    // keeping the smoothed row keepRow.
    const double* ensureSmooth(int o, int row, int a, int b, int keepRow);

    const NoiseColumns& cols_;
    const int* cell_[NoiseOctaves];
    const double* f_[NoiseOctaves];
    const double* omf_[NoiseOctaves];
    double fy_[NoiseOctaves] = {};
    double omfy_[NoiseOctaves] = {};
    double amplitude_[NoiseOctaves] = {};
    const double* lower_[NoiseOctaves] = {}; // smoothed values of lattice row iy
    const double* upper_[NoiseOctaves] = {}; // and of iy + 1
    Line hash_[NoiseOctaves][HashLines];
    Line smooth_[NoiseOctaves][SmoothLines];
};

// One NoiseRow per worker thread, made on the worker's first use, so that
// each thread keeps its own row cache.
class WorkerNoiseRows {
public:
    WorkerNoiseRows(const NoiseColumns& columns, int workers) : columns_(columns), rows_(workers) {}
    NoiseRow& operator[](int worker)
    {
        std::optional<NoiseRow>& row = rows_[worker];
        return row ? *row : row.emplace(columns_);
    }

private:
    const NoiseColumns& columns_;
    std::vector<std::optional<NoiseRow>> rows_;
};

} // namespace vm
