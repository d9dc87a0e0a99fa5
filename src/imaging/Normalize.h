#pragma once
#include <opencv2/core.hpp>

namespace vm {

// Min-max normalisation in place: the smallest value becomes min(a, b), the
// largest max(a, b), linear in between; a flat image becomes min(a, b).
// Gives exactly what OpenCV's NORM_MINMAX gives where its conversion uses a
// fused multiply-add (x86-64 with AVX2, ARM), but with every rounding our
// own, so the same on every machine.
//
// 8-bit, one channel: v * scale + shift in single precision, one rounding,
// then to the nearest byte (halves to even), saturated.
void NormalizeMinMax8U(cv::Mat& image, double a, double b);
// Double, one channel: v * scale + shift with one rounding.
void NormalizeMinMax64F(cv::Mat& image, double a, double b);

// The scale and shift of that normalisation for source range smin..smax,
// computed in double as the library computes them.
void MinMaxScaleShift(double smin, double smax, double a, double b, double& scale, double& shift);

// The byte each 8-bit value v becomes for that scale and shift.
uchar ScaledByte(int v, double scale, double shift);

} // namespace vm
