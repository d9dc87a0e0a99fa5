// ImportDefinitions on any bytes, loaded beside a fixed province map so that
// a readable table goes on to rebuild the land and terrain maps from it.
#include "provinces/Provinces.h"
#include "FuzzSupport.h"

#include <opencv2/imgcodecs.hpp>

namespace {

// Four provinces in a 128 x 64 map; the seed tables define their colours
// (red;green;blue) 200;100;10, 20;30;5, 50;30;40 and 70;7;7.
std::string provinceMap()
{
    static const std::string path = [] {
        cv::Mat map(vm::fuzz::kRows, vm::fuzz::kCols, CV_8UC3, cv::Scalar(10, 100, 200));
        map(cv::Rect(64, 0, 64, 32)).setTo(cv::Scalar(5, 30, 20));
        map(cv::Rect(0, 32, 64, 32)).setTo(cv::Scalar(40, 30, 50));
        map(cv::Rect(64, 32, 64, 32)).setTo(cv::Scalar(7, 7, 70));
        const std::string p = vm::fuzz::WriteInput(std::to_string(getpid()) + "-provinces.bmp", nullptr, 0);
        cv::imwrite(p, map);
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bitmap = provinceMap();
    vm::fuzz::RunLoader("LoadProvinces_Pressed", "definition.csv", data, size,
                        [&](vm::Workspace& ws, const std::string& path) { vm::LoadProvinces_Pressed(ws, path, bitmap); });
    return 0;
}
