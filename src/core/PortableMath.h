#pragma once
// Arithmetic whose every result is fixed bit for bit, whatever the CPU or the
// C library. The maps must be the same on every machine, and neither the C
// library's cos/sin/atan (which pick different code by CPU and differ in the
// last place) nor a fused multiply-add in a library's SIMD path can promise
// that. Everything here is built only from IEEE-754 additions,
// multiplications, divisions and square roots in double precision, which every
// 64-bit x86 and ARM machine rounds alike (the build turns contraction into
// fused multiply-adds off).

namespace vm {

// cos, sin and atan in radians, correctly rounded: evaluated to about 100 bits
// and rounded once, so a result can only differ from the exact rounding when
// the exact value lies within 2^-100 of a rounding boundary. cos and sin are
// that accurate for |x| < 2^23; beyond, their error grows to about |x| 2^-128
// (still a fixed value in [-1, 1]).
double PortableCos(double x);
double PortableSin(double x);
double PortableAtan(double x);

// a * b + c rounded once, as a fused multiply-add instruction computes it.
// Exact for finite arguments whose product and sum neither overflow nor fall
// below 2^-960 in magnitude (zero is fine).
double PortableFma(double a, double b, double c);
// The same in single precision (every finite float argument).
float PortableFmaFloat(float a, float b, float c);

} // namespace vm
