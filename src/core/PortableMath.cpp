#include "core/PortableMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Every operation below must be rounded on its own: no contraction into fused
// multiply-adds (the build says so too; this holds even where it does not).
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

namespace vm {

namespace {

// A double-double: the unevaluated sum hi + lo with |lo| <= half an ulp of hi,
// about 106 bits. The error-free steps are the classic ones of Knuth (TwoSum)
// and Dekker (FastTwoSum, TwoProd).
struct DD {
    double hi;
    double lo;
};

inline DD TwoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| or a == 0.
inline DD FastTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

inline DD Split(double a)
{
    const double t = 134217729.0 * a; // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

inline DD TwoProd(double a, double b)
{
    const double p = a * b;
    const DD x = Split(a);
    const DD y = Split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

DD Add(DD a, DD b)
{
    DD s = TwoSum(a.hi, b.hi);
    const DD t = TwoSum(a.lo, b.lo);
    s = FastTwoSum(s.hi, s.lo + t.hi);
    return FastTwoSum(s.hi, s.lo + t.lo);
}

DD Sub(DD a, DD b)
{
    return Add(a, {-b.hi, -b.lo});
}

DD Mul(DD a, DD b)
{
    const DD p = TwoProd(a.hi, b.hi);
    return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DD DivByDouble(DD a, double d)
{
    const double q1 = a.hi / d;
    const DD p = TwoProd(q1, d);
    const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / d;
    return FastTwoSum(q1, q2);
}

DD Div(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    DD r = Sub(a, Mul(b, {q1, 0}));
    const double q2 = r.hi / b.hi;
    r = Sub(r, Mul(b, {q2, 0}));
    const double q3 = r.hi / b.hi;
    return Add(FastTwoSum(q1, q2), {q3, 0});
}

DD Sqrt(DD a)
{
    const double s = std::sqrt(a.hi); // correctly rounded by IEEE-754
    const DD p = TwoProd(s, s);
    return FastTwoSum(s, (((a.hi - p.hi) - p.lo) + a.lo) / (2 * s));
}

inline double Round(DD a)
{
    return a.hi + a.lo;
}

const DD One = {1.0, 0.0};
const DD PiOver2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// pi / 2 in pieces of at most 30 significant bits, so that k times a piece is
// exact for any k of at most 23 significant bits; together about 210 bits.
const double PiOver2Pieces[] = {0x1.921fb54p+0,   0x1.10b46118p-30,  0x1.313198ap-61, 0x1.701b8398p-92,
                                0x1.129024ep-123, 0x1.114cf988p-156, 0x1.a0105dfp-186};

// x - k pi/2 with k the nearest whole number to x / (pi/2); quadrant is k mod
// 4. For |x| < 2^23 one step does it, and the remainder is good to about
// 2^-100. A larger x is reduced in steps, each taking off a k cut to its
// leading 23 bits; the remainder then carries an error of about |x| 2^-128,
// but still lies within pi/4.
DD ReduceHalfPi(double x, int& quadrant)
{
    DD r = {x, 0.0};
    int q = 0;
    for (;;) {
        double k = std::floor(r.hi * 0x1.45f306dc9c883p-1 + 0.5);
        if (k == 0)
            break;
        const int e = std::ilogb(k);
        const bool last = e <= 22;
        if (!last) {
            const double unit = std::ldexp(1.0, e - 22);
            k = std::floor(k / unit) * unit; // exact: unit is a power of two
        }
        for (double piece : PiOver2Pieces)
            r = Add(r, {-(k * piece), 0.0});
        const double m = std::fmod(k, 4.0); // exact
        q = (q + static_cast<int>(m < 0 ? m + 4 : m)) % 4;
        if (last)
            break;
    }
    quadrant = q;
    return r;
}

// Taylor series of cos and sin for |r| <= pi/4 (a little more is fine), by
// Horner's rule in r^2; the first left-out term is below 2^-120.
constexpr int SeriesTerms = 16;

struct SeriesCoefficients {
    DD cos[SeriesTerms]; // (-1)^n / (2n)!
    DD sin[SeriesTerms]; // (-1)^n / (2n + 1)!
    SeriesCoefficients()
    {
        DD f = One; // 1 / m!, built up by exact-as-can-be divisions
        for (int m = 0; m < 2 * SeriesTerms; ++m) {
            if (m > 0)
                f = DivByDouble(f, m);
            const DD signedF = (m / 2) % 2 == 0 ? f : DD{-f.hi, -f.lo};
            if (m % 2 == 0)
                cos[m / 2] = signedF;
            else
                sin[m / 2] = signedF;
        }
    }
};

const SeriesCoefficients& Coefficients()
{
    static const SeriesCoefficients c;
    return c;
}

DD Horner(const DD* c, DD r2)
{
    DD t = c[SeriesTerms - 1];
    for (int n = SeriesTerms - 2; n >= 0; --n)
        t = Add(c[n], Mul(r2, t));
    return t;
}

DD CosSeries(DD r)
{
    return Horner(Coefficients().cos, Mul(r, r));
}

DD SinSeries(DD r)
{
    return Mul(r, Horner(Coefficients().sin, Mul(r, r)));
}

DD Negate(DD a)
{
    return {-a.hi, -a.lo};
}

// atan(t) for 0 <= t <= 1: three halvings of the angle, t / (1 + sqrt(1 + t^2))
// each, bring t below tan(pi/32); the series then needs 17 terms.
DD AtanUpToOne(DD t)
{
    for (int i = 0; i < 3; ++i)
        t = Div(t, Add(One, Sqrt(Add(One, Mul(t, t)))));
    const DD t2 = Mul(t, t);
    constexpr int terms = 17;
    DD p = DivByDouble(One, 2 * terms + 1);
    for (int n = terms - 1; n >= 0; --n)
        p = Sub(DivByDouble(One, 2 * n + 1), Mul(t2, p));
    const DD a = Mul(t, p);
    return {a.hi * 8, a.lo * 8};
}

bool IsOdd(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 1) != 0;
}

// a + b rounded to odd: the exact sum when it is a double, otherwise the one
// of its two neighbouring doubles whose last bit is 1. Rounding that result
// again to nearest at two or more bits fewer gives the correctly rounded sum.
double AddRoundToOdd(double a, double b)
{
    const DD s = TwoSum(a, b);
    if (s.lo == 0 || IsOdd(s.hi))
        return s.hi;
    return std::nextafter(s.hi, s.lo > 0 ? std::numeric_limits<double>::infinity()
                                         : -std::numeric_limits<double>::infinity());
}

} // namespace

double PortableCos(double x)
{
    if (!std::isfinite(x))
        return x - x;
    int quadrant = 0;
    const DD r = ReduceHalfPi(x, quadrant);
    switch (quadrant) {
    case 0:
        return Round(CosSeries(r));
    case 1:
        return Round(Negate(SinSeries(r)));
    case 2:
        return Round(Negate(CosSeries(r)));
    default:
        return Round(SinSeries(r));
    }
}

double PortableSin(double x)
{
    if (!std::isfinite(x))
        return x - x;
    if (x == 0)
        return x;
    int quadrant = 0;
    const DD r = ReduceHalfPi(x, quadrant);
    switch (quadrant) {
    case 0:
        return Round(SinSeries(r));
    case 1:
        return Round(CosSeries(r));
    case 2:
        return Round(Negate(SinSeries(r)));
    default:
        return Round(Negate(CosSeries(r)));
    }
}

double PortableAtan(double x)
{
    if (std::isnan(x) || x == 0)
        return x;
    if (x < 0)
        return -PortableAtan(-x);
    if (std::isinf(x))
        return PiOver2.hi;
    // Beyond 2^60, atan(x) = pi/2 - 1/x to far more than double precision
    // (and 1/x would be too small to split exactly).
    if (x > 0x1p60)
        return Round(Sub(PiOver2, {1.0 / x, 0.0}));
    if (x > 1)
        return Round(Sub(PiOver2, AtanUpToOne(DivByDouble(One, x))));
    return Round(AtanUpToOne({x, 0.0}));
}

// Boldo and Melquiond's emulation: the exact product and the exact sum of its
// high part with c, then the two low parts added with rounding to odd, so the
// one final rounding to nearest sees the exact value's side of every tie.
double PortableFma(double a, double b, double c)
{
    const DD u = TwoProd(a, b);
    const DD t = TwoSum(c, u.hi);
    return t.hi + AddRoundToOdd(t.lo, u.lo);
}

// The product of two floats is exact in double; the sum rounded to odd in
// double (29 more bits than a float) then rounds to the nearest float exactly
// as the single rounding of a fused multiply-add does.
float PortableFmaFloat(float a, float b, float c)
{
    const double p = static_cast<double>(a) * static_cast<double>(b);
    return static_cast<float>(AddRoundToOdd(p, static_cast<double>(c)));
}

} // namespace vm
