/*
 * Stretches the values of a one-channel image linearly onto a target range. Both normalisers first
 * scan for the smallest and largest value, then get scale and shift from MinMaxScaleShift and
 * rewrite the pixels in place. The 8-bit one goes through a table built with ScaledByte, while the
 * double one converts each pixel directly.
 */
#include "imaging/Normalize.h"

#include "core/PortableMath.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace vm {

namespace {

// A scale within DBL_EPSILON of 1 and a shift within DBL_EPSILON of 0 leave
// the values as they are: the library copies instead of converting.
bool LeavesUnchanged(double scale, double shift)
{
    return std::fabs(scale - 1) < DBL_EPSILON && std::fabs(shift) < DBL_EPSILON;
}

// Nearest whole number, halves to even, saturated to 0..255. Every value
// that reaches here lies well inside the range of an int.
uchar RoundToByte(float v)
{
    // Written as a negated test so that NaN also ends as 0.
    if (!(v > -0.5f))
        return 0;
    if (v >= 255.5f)
        return 255;
    const float whole = std::floor(v);
    const float part = v - whole; // exact
    int n = static_cast<int>(whole);
    // 2.5 stays 2 and 3.5 becomes 4. For -0.3 the floor is -1 and the part about 0.7, which gives
    // 0.
    if (part > 0.5f || (part == 0.5f && (n & 1) != 0))
        ++n;
    return static_cast<uchar>(std::clamp(n, 0, 255));
}

} // namespace

void MinMaxScaleShift(double smin, double smax, double a, double b, double& scale, double& shift)
{
    const double dmin = std::min(a, b);
    const double dmax = std::max(a, b);
    // Source 50..200 onto 0..255 gives a scale of 1.7 and a shift of -85. A flat source gets scale
    // 0, which avoids the division and leaves dmin as the shift.
    scale = (dmax - dmin) * (smax - smin > DBL_EPSILON ? 1. / (smax - smin) : 0);
    shift = dmin - smin * scale;
}

uchar ScaledByte(int v, double scale, double shift)
{
    // The plain cast needs v within 0..255.
    if (LeavesUnchanged(scale, shift))
        return static_cast<uchar>(v);
    return RoundToByte(PortableFmaFloat(static_cast<float>(v), static_cast<float>(scale), static_cast<float>(shift)));
}

void NormalizeMinMax8U(cv::Mat& image, double a, double b)
{
    CV_Assert(image.type() == CV_8UC1);
    if (image.empty())
        return;
    // The scan starts from the reversed range, so the first pixel sets both ends.
    int smin = 255, smax = 0;
    for (int y = 0; y < image.rows; ++y) {
        const uchar* p = image.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x) {
            smin = std::min<int>(smin, p[x]);
            smax = std::max<int>(smax, p[x]);
        }
    }
    double scale = 0, shift = 0;
    MinMaxScaleShift(smin, smax, a, b, scale, shift);
    std::array<uchar, 256> byte{};
    // Entries outside smin..smax stay unfilled, as no pixel can ask for them.
    for (int v = smin; v <= smax; ++v)
        byte[v] = ScaledByte(v, scale, shift);
    for (int y = 0; y < image.rows; ++y) {
        uchar* p = image.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x)
            p[x] = byte[p[x]];
    }
}

void NormalizeMinMax64F(cv::Mat& image, double a, double b)
{
    // The type is tested before emptiness, so an empty image of another type throws as well.
    CV_Assert(image.type() == CV_64FC1);
    if (image.empty())
        return;
    double smin = image.ptr<double>(0)[0], smax = smin;
    for (int y = 0; y < image.rows; ++y) {
        const double* p = image.ptr<double>(y);
        for (int x = 0; x < image.cols; ++x) {
            smin = std::min(smin, p[x]);
            smax = std::max(smax, p[x]);
        }
    }
    double scale = 0, shift = 0;
    MinMaxScaleShift(smin, smax, a, b, scale, shift);
    if (LeavesUnchanged(scale, shift))
        return;
    for (int y = 0; y < image.rows; ++y) {
        double* p = image.ptr<double>(y);
        for (int x = 0; x < image.cols; ++x)
            p[x] = PortableFma(p[x], scale, shift);
    }
}

} // namespace vm
