#include "core/DisplayFrame.h"

#include <opencv2/imgproc.hpp>

namespace vm {

DisplayInfo DisplayInfoOf(Display display)
{
    switch (display) {
    case Display::LandInput: return {"LandInputDisplay", 1, 0};
    case Display::TerrainInput: return {"TerrainInputDisplay", 2, 0};
    case Display::ProvSizeInput: return {"ProvSizeInputDisplay", 3, 0};
    case Display::ProvinceMap: return {"ProvinceMapDisplay", 4, 0};
    case Display::BoundaryInput: return {"BoundaryInputDisplay", 5, 2};
    case Display::HeightMap: return {"HeightMapDisplay", 6, 0};
    case Display::WorldNormal: return {"WorldNormalDisplay", 7, 1};
    case Display::ColourMap: return {"ColourMapDisplay", 8, 0};
    case Display::RiverMap: return {"RiverMapDisplay", 9, 0};
    case Display::TerrainMap: return {"TerrainMapDisplay", 10, 0};
    case Display::StateMap: return {"StateMapDisplay", 11, 1};
    case Display::ExportMap: return {"ExportMapDisplay", 13, 3};
    }
    return {"", 0, 0};
}

cv::Mat ComposeDisplayFrame(cv::Mat src, int width, int height)
{
    if (src.empty() || width <= 0 || height <= 0)
        return cv::Mat();
    if (src.channels() == 1)
        cv::cvtColor(src, src, cv::COLOR_GRAY2BGR);
    if (src.channels() == 4)
        cv::cvtColor(src, src, cv::COLOR_BGRA2BGR);

    const float aspect = 2.75f;
    cv::Mat frame;
    int x = 0;
    int y = 0;
    if (static_cast<float>(src.rows) * aspect <= static_cast<float>(src.cols)) {
        const int frameRows = static_cast<int>(static_cast<float>(src.cols) / aspect);
        frame = cv::Mat(frameRows, src.cols, CV_8UC3, cv::Scalar(240, 240, 240));
        y = (frameRows - src.rows) / 2;
    } else {
        const int frameCols = static_cast<int>(static_cast<float>(src.rows) * aspect);
        frame = cv::Mat(src.rows, frameCols, CV_8UC3, cv::Scalar(240, 240, 240));
        x = (frameCols - src.cols) / 2;
    }
    src.copyTo(frame(cv::Rect(x, y, src.cols, src.rows)));

    cv::Mat shown;
    cv::resize(frame, shown, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return shown;
}

} // namespace vm
