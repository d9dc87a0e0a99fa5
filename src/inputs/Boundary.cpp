#include "inputs/Inputs.h"

#include "core/Handlers.h"

namespace vm {

cv::Mat BoundaryGrey(const cv::Mat& colour)
{
    // Integer weights in thousandths keep the rounding exact: a fixed-point
    // approximation can land on the other side of the boundary threshold.
    int red[256], green[256], blue[256];
    for (int v = 0; v < 256; ++v) {
        red[v] = 299 * v;
        green[v] = 587 * v;
        blue[v] = 114 * v + 500;
    }
    cv::Mat grey(colour.rows, colour.cols, CV_8UC1);
    for (int y = 0; y < colour.rows; ++y) {
        const cv::Vec3b* in = colour.ptr<cv::Vec3b>(y);
        uchar* out = grey.ptr<uchar>(y);
        for (int x = 0; x < colour.cols; ++x)
            out[x] = static_cast<uchar>((blue[in[x][0]] + green[in[x][1]] + red[in[x][2]]) / 1000);
    }
    return grey;
}

void ButtonBoundaryMapLoad_Pressed(Workspace& ws, const std::string& DragPath)
{
    if (RequireLandMap(ws)) {
        const std::string path = PathOrAsk(ws, DragPath, "Open Boundary Map", kImageFilter);
        if (!path.empty()) {
            // A rejected file leaves the map as it was.
            cv::Mat loaded;
            if (LoadColourImage(ws, path, loaded) && CheckInputSize(ws, loaded)) {
                ws.BoundaryValid = false;
                ws.BoundaryMap = BoundaryGrey(loaded);
                ws.BoundaryValid = true;
            }
        }
    }
    ws.ui.showMap(ws.BoundaryMap, Display::BoundaryInput, ws.BoundaryValid);
}

} // namespace vm
