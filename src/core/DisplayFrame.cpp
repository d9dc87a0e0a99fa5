/*
 * Fits maps of differing shape into the fixed 2.75 : 1 display frame, and turns a point on the
 * display back into a map pixel. Drawing and picking both take their geometry from PlaceInFrame,
 * so a change there moves the picture and the picked pixel together.
 */
#include "core/DisplayFrame.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace vm {

// The numbers skip 12 (StateMap is 11, ExportMap 13), so they cannot be counted from the order of
// the cases.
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

// A wide map gets bars above and below: 1100 x 300 needs 400 rows, so y is 50. A tall one gets
// them at the sides: 1000 x 1000 needs 2750 columns, so x is 875.
FramePlacement PlaceInFrame(int cols, int rows)
{
    const float aspect = 2.75f;
    if (static_cast<float>(rows) * aspect <= static_cast<float>(cols)) {
        const int frameRows = static_cast<int>(static_cast<float>(cols) / aspect);
        return {cols, frameRows, 0, (frameRows - rows) / 2};
    }
    const int frameCols = static_cast<int>(static_cast<float>(rows) * aspect);
    return {frameCols, rows, (frameCols - cols) / 2, 0};
}

bool FramePointToMap(int cols, int rows, int width, int height, double px, double py, cv::Point& pixel)
{
    if (cols <= 0 || rows <= 0 || width <= 0 || height <= 0 || px < 0 || py < 0 || px >= width || py >= height)
        return false;
    const FramePlacement place = PlaceInFrame(cols, rows);
    // Scale to frame pixels, then take off the bar: for a 1000 x 1000 map shown 550 wide, px 275.5
    // is frame column 1377 and map column 502.
    const int x = static_cast<int>(std::floor(px * place.frameCols / width)) - place.x;
    const int y = static_cast<int>(std::floor(py * place.frameRows / height)) - place.y;
    if (x < 0 || y < 0 || x >= cols || y >= rows)
        return false;
    // The caller's pixel is set on success alone; a false result leaves it as it was.
    pixel = cv::Point(x, y);
    return true;
}

cv::Mat ComposeDisplayFrame(cv::Mat src, int width, int height)
{
    if (src.empty() || width <= 0 || height <= 0)
        return cv::Mat();
    // src is this function's own Mat header and the conversion gives it a new buffer, so the
    // caller's pixels stay as they were.
    if (src.channels() == 1)
        cv::cvtColor(src, src, cv::COLOR_GRAY2BGR);
    if (src.channels() == 4)
        cv::cvtColor(src, src, cv::COLOR_BGRA2BGR);

    const FramePlacement place = PlaceInFrame(src.cols, src.rows);
    cv::Mat frame(place.frameRows, place.frameCols, CV_8UC3, cv::Scalar(240, 240, 240));
    const int x = place.x;
    const int y = place.y;
    src.copyTo(frame(cv::Rect(x, y, src.cols, src.rows)));

    cv::Mat shown;
    cv::resize(frame, shown, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return shown;
}

} // namespace vm
