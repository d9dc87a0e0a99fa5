/*
 * Pins the value noise down to exact results, from the integer hash at lattice points through
 * smoothing and interpolation to the sum of three octaves. Most comparisons ask for equal doubles
 * or equal bits, so reordering the arithmetic can fail a test even where the result looks the
 * same. The seed lives in the workspace: it is drawn on first use, replaced by a seeding call and
 * read by later calls. The row evaluator is checked against the single-point function under the
 * same seed.
 */
#include "relief/ValueNoise.h"
#include "support/FakeUserInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vm {
namespace {

// Stricter than ==, which treats 0.0 and -0.0 as equal.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// At the origin the mixed value n is 0, so all products vanish and just the last addend of set 0
// is left: 701464987 / 2^30 is about 0.6533, and 1 minus that is 0.3467.
TEST(Noise, OriginIsOneMinusTheThirdPrimeOverTwoToThe30)
{
    EXPECT_EQ(Noise(0, 0, 0), 1.0 - 701464987.0 / 1073741824.0);
    EXPECT_NEAR(Noise(0, 0, 0), 0.3467, 5e-5);
}

TEST(Noise, HashWrapsAroundIn32Bits)
{
    // The same hash computed in 64 bits and cut to 32 after every step.
    const std::int64_t primes[10][3] = {
        {995615039, 600173719, 701464987}, {831731269, 162318869, 136250887}, {174329291, 946737083, 245679977},
        {362489573, 795918041, 350777237}, {457025711, 880830799, 909678923}, {787070341, 177340217, 593320781},
        {405493717, 291031019, 391950901}, {458904767, 676625681, 424452397}, {531736441, 939683957, 810651871},
        {997169939, 842027887, 423882827}};
    const std::int64_t mask = 0xFFFFFFFFLL;
    struct Point {
        int x, y;
    };
    // Includes negative sums and one beyond the 32-bit range: 2147483647 + 9 * 57 is 2147484160.
    const Point points[] = {{0, 0}, {1, 0}, {0, 1}, {37000, 12}, {-5, 3}, {-70000, -40000}, {2147483647, 9}};
    for (int i = 0; i < 10; ++i) {
        for (const Point& p : points) {
            std::int64_t n = (static_cast<std::int64_t>(p.x) + static_cast<std::int64_t>(p.y) * 57) & mask;
            n = ((n << 13) ^ n) & mask;
            std::int64_t v = (n * n) & mask;
            v = (v * primes[i][0] + primes[i][1]) & mask;
            v = (n * v + primes[i][2]) & 0x7FFFFFFFLL;
            // v lies between 0 and 2^31 - 1, so the quotient runs from 0 to just under 2. The
            // result can therefore be exactly 1 but never reaches -1, which is why the two bounds
            // below differ.
            const double expected = 1.0 - static_cast<double>(v) / 1073741824.0;
            EXPECT_EQ(Noise(i, p.x, p.y), expected) << i << " " << p.x << " " << p.y;
            EXPECT_GT(Noise(i, p.x, p.y), -1.0);
            EXPECT_LE(Noise(i, p.x, p.y), 1.0);
        }
    }
}

TEST(Interpolate, EndsAndMiddle)
{
    struct Case {
        double a, b;
    };
    const Case cases[] = {{0.25, -0.75}, {-1.0, 1.0}, {0.3, 0.3}, {0.9, 0.1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Interpolate(c.a, c.b, 0), c.a);
        EXPECT_NEAR(Interpolate(c.a, c.b, 1), c.b, 1e-12);
        EXPECT_NEAR(Interpolate(c.a, c.b, 0.5), (c.a + c.b) / 2, 1e-7);
    }
    // The constant is 3.1415927, not pi: the far end is not reached exactly.
    EXPECT_NE(Interpolate(0.0, 1.0, 1), 1.0);
}

TEST(InterpolatedNoise, AtLatticePointsEqualsTheSmoothedValue)
{
    // Whole coordinates leave no fraction to interpolate over, and Interpolate returns its first
    // value unchanged at 0. That allows exact equality here.
    for (int i = 0; i < 10; ++i)
        for (int y = 0; y < 5; ++y)
            for (int x = 30000; x < 30005; ++x)
                EXPECT_EQ(InterpolatedNoise(i, x, y), SmoothedNoise(i, x, y));
}

TEST(SmoothedNoise, WeighsCornersSidesAndCentre)
{
    const int i = 3, x = 12, y = -7;
    // The weights add up to 1 (4/16 + 4/8 + 1/4), so smoothing keeps the value within the range of
    // Noise. The order of the additions counts, because the comparison is exact.
    const double corners = Noise(i, x - 1, y - 1) + Noise(i, x + 1, y - 1) + Noise(i, x - 1, y + 1) + Noise(i, x + 1, y + 1);
    const double sides = Noise(i, x - 1, y) + Noise(i, x + 1, y) + Noise(i, x, y - 1) + Noise(i, x, y + 1);
    EXPECT_EQ(SmoothedNoise(i, x, y), corners / 16 + sides / 8 + Noise(i, x, y) / 4);
}

TEST(ValueNoise, FirstCallDrawsTheSeedFromTheRandomSource)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    EXPECT_FALSE(ws.NoiseSeeded);
    ValueNoise_2D(ws, 1.5, 2.5);
    EXPECT_TRUE(ws.NoiseSeeded);
    EXPECT_EQ(ws.NoiseSeed, 41.0); // the first draw
    ValueNoise_2D(ws, 3.5, 2.5);
    // 18467 is the second number of the sequence, which shows that the second noise call took
    // none.
    EXPECT_EQ(ws.Draw(), 18467); // no further draw

    // A seeding call on first use still draws first, then takes the seed.
    Workspace other(ui);
    // Each workspace has a sequence of its own: this one starts at 41 again although ws has
    // already drawn twice.
    const int r = other.Draw();
    ValueNoise_2D(other, 0, 0, r);
    EXPECT_EQ(r, 41);
    EXPECT_EQ(other.NoiseSeed, 41.0); // the seed draw (18467) was replaced by r
    EXPECT_EQ(other.Draw(), 6334);    // the third draw
}

TEST(ValueNoise, SeedCallChangesLaterResultsAndZeroKeepsTheSeed)
{
    test::FakeUserInterface ui;
    Workspace ws(ui);
    ValueNoise_2D(ws, 0, 0, 1234);
    const double before = ValueNoise_2D(ws, 10.25, 20.5);
    // A seed of 0 is taken as no new seed, so 1234 stays in force and the same point gives the
    // same bits.
    ValueNoise_2D(ws, 0, 0, 0);
    EXPECT_EQ(ws.NoiseSeed, 1234);
    EXPECT_TRUE(SameBits(ValueNoise_2D(ws, 10.25, 20.5), before));
    ValueNoise_2D(ws, 0, 0, 1235);
    EXPECT_NE(ValueNoise_2D(ws, 10.25, 20.5), before);

    // A fractional seed shifts the coordinates by its whole value; its integer
    // part picks the prime sets.
    ValueNoise_2D(ws, 0, 0, 7.5);
    const double fractional = ValueNoise_2D(ws, 1.0, 2.0);
    // Seed 7.5 moves (1, 2) to (8.5, 9.5). The octaves divide that by 4, 2 and 1, weigh 0.5, 0.25
    // and 0.125, and use prime sets 7, 8 and 9. The weights sum to 0.875, the bound checked below.
    const double expected = 0.5 * InterpolatedNoise(7, 8.5 / 4, 9.5 / 4) + 0.25 * InterpolatedNoise(8, 8.5 / 2, 9.5 / 2) +
                            0.125 * InterpolatedNoise(9, 8.5, 9.5);
    EXPECT_TRUE(SameBits(fractional, expected));
    EXPECT_LE(std::abs(fractional), 0.875);
}

TEST(ValueNoise, PrimeSetIsTheSeedModuloTenForAnySeed)
{
    struct Case {
        double seed;
        int octave;
        int expected;
    };
    // The fraction is dropped towards zero, the octave added, and the last digit kept in 0 to 9:
    // seed 9 with octave 2 gives 11 and so 1, while -3.9 becomes -3, counts as 7, and gives 8 with
    // octave 1. Some seeds lie outside the int range on purpose.
    const Case cases[] = {{0, 0, 0},     {9, 2, 1},        {32767, 0, 7},   {32767, 2, 9},
                          {-3, 0, 7},    {-3.9, 1, 8},     {-10, 0, 0},     {7.99, 0, 7},
                          {1e300, 0, 0}, {-2147483650.0, 0, 0}, {2147483657.0, 1, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(NoisePrimeSet(c.seed, c.octave), c.expected) << c.seed << " octave " << c.octave;
    }
    test::FakeUserInterface ui;
    Workspace ws(ui);
    const double v = ValueNoise_2D(ws, 0.5, 0.5, -123456.0);
    EXPECT_TRUE(std::isfinite(v));
}

TEST(NoiseRow, GivesValueNoiseBitForBit)
{
    struct Case {
        double seed;
        double scale; // column coordinate = first + x * scale, or first + x / divisor
        double divisor;
        double first;
        double rowStep;
    };
    const Case cases[] = {
        {41, 0.125, 0, 0, 0.125}, {41, 1, 0, 0, 1},          {18467, 0, 10, 0, 0.1}, {7.5, 0.37, 0, -20, 0.61},
        {32767, 1, 0, -9, -1.0},  {500, -0.7, 0, 40, 1}, // decreasing columns
    };
    for (const Case& c : cases) {
        std::vector<double> xs;
        // A divisor of 0 selects the multiplying form. Both forms are needed because their bits
        // differ: 3 / 10.0 and 3 * 0.1 are not the same double.
        for (int x = 0; x < 150; ++x)
            xs.push_back(c.divisor != 0 ? c.first + x / c.divisor : c.first + x * c.scale);
        const NoiseColumns columns(c.seed, xs);
        NoiseRow row(columns);
        test::FakeUserInterface ui;
        Workspace ws(ui);
        // Gives the workspace the seed that columns was built with. None of the seeds in the table
        // is 0, which would leave the drawn seed in place.
        ValueNoise_2D(ws, 0, 0, c.seed);
        // Rows forward, then a jump back, then forward again, over the whole
        // width or over spans that grow, shrink and move.
        struct Span {
            double y;
            int first, last;
        };
        const Span spans[] = {{0, 0, 149},
                              {c.rowStep, 40, 60},
                              {2 * c.rowStep, 10, 45},
                              {3 * c.rowStep, 55, 149},
                              {4 * c.rowStep, 0, 5},
                              {4.5 * c.rowStep, 100, 100},
                              {40 * c.rowStep, 0, 149},
                              {41 * c.rowStep, 70, 80},
                              {-3.7, 20, 130},
                              {5 * c.rowStep, 0, 149}};
        for (const Span& span : spans) {
            // Values are read only inside the span just set. Later spans reach columns that
            // earlier ones left out, so results kept from a previous row must not be used for
            // them.
            row.setRow(span.y, span.first, span.last);
            for (int k = span.first; k <= span.last; ++k)
                ASSERT_TRUE(SameBits(row.at(k), ValueNoise_2D(ws, xs[k], span.y)))
                    << "seed " << c.seed << " x " << xs[k] << " y " << span.y;
        }
        // Without a span the row covers all columns.
        row.setRow(7 * c.rowStep);
        for (int k = 0; k < columns.columns(); ++k)
            ASSERT_TRUE(SameBits(row.at(k), ValueNoise_2D(ws, xs[k], 7 * c.rowStep)));
    }
}

} // namespace
} // namespace vm
