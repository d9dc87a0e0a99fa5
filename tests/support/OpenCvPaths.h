#pragma once
#include <opencv2/core/utility.hpp>

namespace vm::test {

// Whether OpenCV's conversions with a scale run on a fused multiply-add here:
// its AVX2 path on x86-64 (unless switched off by OPENCV_CPU_DISABLE), its
// NEON path on 64-bit ARM. The library's results are only compared with ours
// where this holds.
inline bool OpenCvScalesWithFma()
{
#if defined(__aarch64__) || defined(_M_ARM64)
    return true;
#else
    return cv::checkHardwareSupport(CV_CPU_AVX2) && cv::checkHardwareSupport(CV_CPU_FMA3);
#endif
}

} // namespace vm::test
