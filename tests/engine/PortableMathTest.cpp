#include "core/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#if defined(VELLMARK_HAVE_QUADMATH)
#include <quadmath.h>
#endif

namespace vm {
namespace {

// Simple fixed generator for test arguments (the program's own random source
// is not touched).
struct Lcg {
    std::uint64_t state = 88172645463325252ull;
    double uniform(double lo, double hi)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1p-53;
    }
};

#if defined(VELLMARK_HAVE_QUADMATH)
// The correctly rounded double of a 113-bit reference value, and whether it
// is unambiguous: the reference lies clearly away from the midpoint between
// two doubles, so its own last-place error cannot decide the rounding.
bool Rounded(__float128 exact, double& out)
{
    out = static_cast<double>(exact);
    const double other = exact > out ? std::nextafter(out, INFINITY) : std::nextafter(out, -INFINITY);
    const __float128 mid = (static_cast<__float128>(out) + static_cast<__float128>(other)) / 2;
    const __float128 gap = fabsq(exact - mid);
    return gap > fabsq(exact) * static_cast<__float128>(0x1p-104);
}

struct Function {
    const char* name;
    std::function<double(double)> portable;
    std::function<__float128(__float128)> reference;
};

void ExpectCorrectlyRounded(const Function& f, const std::vector<double>& args)
{
    int wrong = 0;
    for (double x : args) {
        double expected = 0;
        if (!Rounded(f.reference(x), expected))
            continue;
        const double got = f.portable(x);
        if (got != expected && ++wrong <= 5)
            ADD_FAILURE() << f.name << "(" << std::hexfloat << x << ") = " << got << ", not " << expected;
    }
}
#endif

// Every argument the program passes: the atan tables of the height map, the
// Mercator rows of every map height up to 4096, the terrain map's rotation
// angles, the noise's interpolation fractions and a spread of ordinary
// arguments.
TEST(PortableMath, CorrectlyRoundedOnTheArgumentsTheMapsUse)
{
#if !defined(VELLMARK_HAVE_QUADMATH)
    GTEST_SKIP() << "needs a 113-bit reference (libquadmath)";
#else
    const Function atanF{"atan", PortableAtan, [](__float128 x) { return atanq(x); }};
    const Function cosF{"cos", PortableCos, [](__float128 x) { return cosq(x); }};
    const Function sinF{"sin", PortableSin, [](__float128 x) { return sinq(x); }};

    std::vector<double> tables;
    for (int v = 0; v < 256; ++v)
        for (double d : {40.0, 5.0, 10.0})
            tables.push_back(v / d);
    ExpectCorrectlyRounded(atanF, tables);

    std::vector<double> mercator;
    for (int rows = 64; rows <= 4096; rows += 64)
        for (int y = 0; y < rows; ++y)
            mercator.push_back(3.14159265 * static_cast<double>(y - rows / 2) / static_cast<double>(rows));
    ExpectCorrectlyRounded(cosF, mercator);

    // The terrain map's displacement table: every whole degree.
    std::vector<double> degrees;
    for (int a = 0; a < 360; ++a)
        degrees.push_back(a * 3.14159265 / 180);
    ExpectCorrectlyRounded(cosF, degrees);
    ExpectCorrectlyRounded(sinF, degrees);

    std::vector<double> fractions;
    for (double seed : {0.0, 41.0, 18467.0, 32767.0})
        for (int x = 0; x < 6000; ++x)
            for (double coordinate : {x * 0.125 + seed, x / 10.0 + seed, x + 0.0 + seed})
                for (double wavelength : {4.0, 2.0, 1.0}) {
                    const double c = coordinate / wavelength;
                    fractions.push_back((c - static_cast<int>(c)) * 3.1415927);
                }
    ExpectCorrectlyRounded(cosF, fractions);

    Lcg lcg;
    std::vector<double> spread;
    for (int i = 0; i < 100000; ++i)
        spread.push_back(lcg.uniform(-1000, 1000) * std::ldexp(1.0, static_cast<int>(lcg.uniform(-30, 12))));
    for (double x : {0x1.921fb54442d18p+0, -0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 1.0, -1.0, 1e-300,
                     0x1.fffffep22, -0x1.fffffep22})
        spread.push_back(x);
    ExpectCorrectlyRounded(atanF, spread);
    ExpectCorrectlyRounded(cosF, spread);
    ExpectCorrectlyRounded(sinF, spread);
#endif
}

TEST(PortableMath, SpecialArguments)
{
    EXPECT_EQ(PortableCos(0.0), 1.0);
    EXPECT_EQ(PortableSin(-0.0), -0.0);
    EXPECT_TRUE(std::signbit(PortableSin(-0.0)));
    EXPECT_EQ(PortableAtan(0.0), 0.0);
    EXPECT_EQ(PortableAtan(INFINITY), 0x1.921fb54442d18p+0);
    EXPECT_EQ(PortableAtan(-INFINITY), -0x1.921fb54442d18p+0);
    EXPECT_EQ(PortableAtan(1e308), 0x1.921fb54442d18p+0);
    EXPECT_EQ(PortableAtan(1e30), 0x1.921fb54442d18p+0);
    // Far beyond the accurate range: still a cosine-sized value.
    for (double x : {0x1p60, 1e30, -1e300})
        EXPECT_LE(std::fabs(PortableCos(x)), 1.0) << x;
    EXPECT_EQ(PortableAtan(1.0), 0x1.921fb54442d18p-1);
    EXPECT_TRUE(std::isnan(PortableCos(INFINITY)));
    EXPECT_TRUE(std::isnan(PortableAtan(NAN)));
}

// std::fma rounds once by definition; the emulation must agree everywhere,
// above all where the product nearly cancels the addend and where the exact
// result lies on or next to a tie.
TEST(PortableMath, FusedMultiplyAddRoundsOnce)
{
    Lcg lcg;
    int wrong = 0;
    for (int i = 0; i < 300000 && wrong < 5; ++i) {
        const double a = lcg.uniform(-1000, 1000) * std::ldexp(1.0, static_cast<int>(lcg.uniform(-30, 30)));
        const double b = lcg.uniform(-1000, 1000);
        double c = lcg.uniform(-1000, 1000) * std::ldexp(1.0, static_cast<int>(lcg.uniform(-60, 40)));
        switch (i % 4) {
        case 0:
            c = -(a * b); // cancellation: the result is the product's rounding error
            break;
        case 1:
            c = std::ldexp(1.0, static_cast<int>(std::ilogb(a * b)) - 53); // half an ulp of the product
            break;
        default:
            break;
        }
        if (PortableFma(a, b, c) != std::fma(a, b, c)) {
            ++wrong;
            ADD_FAILURE() << std::hexfloat << "fma(" << a << ", " << b << ", " << c << ")";
        }
        const float fa = static_cast<float>(a), fb = static_cast<float>(b);
        const float fc = i % 4 == 0 ? -(fa * fb) : static_cast<float>(c);
        if (PortableFmaFloat(fa, fb, fc) != std::fma(fa, fb, fc)) {
            ++wrong;
            ADD_FAILURE() << std::hexfloat << "fmaf(" << fa << ", " << fb << ", " << fc << ")";
        }
    }
    EXPECT_EQ(PortableFma(0.0, 5.0, 0.0), 0.0);
    EXPECT_EQ(PortableFma(1.0 + 0x1p-52, 1.0 - 0x1p-53, -1.0), 0x1p-53 - 0x1p-105);
}

} // namespace
} // namespace vm
