#pragma once
// Small helpers the map tests share.
#include <opencv2/core.hpp>

namespace vm::test {

// A colour as the scalar the drawing and fill calls take.
inline cv::Scalar S(const cv::Vec3b& c)
{
    return cv::Scalar(c[0], c[1], c[2]);
}

// Same size, type and every byte.
inline bool SameMat(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

} // namespace vm::test
