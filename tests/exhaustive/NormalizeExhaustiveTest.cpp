// Every case of the height map's scale step: each source minimum and maximum
// (0 <= min <= max <= 255), each target maximum (0..255, the lower end 89)
// and each value in the source range, 724,238,336 cases in all. Our
// normalisation must give what OpenCV's gives on its fused multiply-add path.
// Too slow for the default test run: CI runs this executable on its own.
#include "imaging/Normalize.h"
#include "support/OpenCvPaths.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace vm {
namespace {

struct Mismatch {
    int smin, smax, target, value, ours, library;
};

// Target maxima target, target + step, ...; returns the cases checked.
long long CheckTargets(int first, int step, std::vector<Mismatch>& mismatches)
{
    long long cases = 0;
    // 256 pixels, a multiple of every vector width: the library's vector
    // loop covers every pixel, as it does on the maps (sides multiples of 64).
    cv::Mat library(1, 256, CV_8UC1);
    cv::Mat ours(1, 256, CV_8UC1);
    for (int target = first; target < 256; target += step)
        for (int smin = 0; smin < 256; ++smin)
            for (int smax = smin; smax < 256; ++smax) {
                const int n = smax - smin + 1;
                uchar* l = library.ptr<uchar>(0);
                for (int x = 0; x < 256; ++x)
                    l[x] = static_cast<uchar>(smin + (x < n ? x : 0));
                library.copyTo(ours);
                cv::normalize(library, library, 89, target, cv::NORM_MINMAX);
                NormalizeMinMax8U(ours, 89, target);
                const uchar* o = ours.ptr<uchar>(0);
                for (int x = 0; x < 256; ++x)
                    if (o[x] != l[x] && mismatches.size() < 10)
                        mismatches.push_back({smin, smax, target, smin + (x < n ? x : 0), o[x], l[x]});
                cases += n;
            }
    return cases;
}

TEST(NormalizeExhaustive, EveryRangeTargetAndValueMatchesTheFusedPath)
{
    if (!test::OpenCvScalesWithFma())
        GTEST_SKIP() << "OpenCV scales without a fused multiply-add here: nothing to compare with";
    const auto start = std::chrono::steady_clock::now();
    const int threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::vector<Mismatch>> mismatches(threads);
    std::vector<long long> cases(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { cases[t] = CheckTargets(t, threads, mismatches[t]); });
    for (std::thread& w : workers)
        w.join();

    long long total = 0;
    for (long long c : cases)
        total += c;
    EXPECT_EQ(total, 724238336);
    for (const auto& list : mismatches)
        for (const Mismatch& m : list)
            ADD_FAILURE() << m.smin << ".." << m.smax << " to 89.." << m.target << ": " << m.value << " gives "
                          << m.ours << ", the library " << m.library;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << total << " cases in " << seconds << " s on " << threads << " threads" << std::endl;
}

} // namespace
} // namespace vm
