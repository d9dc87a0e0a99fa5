#include "landmap/LandMap.h"

#include "core/Handlers.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "relief/Relief.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace vm {

namespace {

// Regions of this many pixels or fewer are too small for a province.
constexpr int SmallRegion = 8;

// Turns every 4-connected one-colour region of at most SmallRegion pixels
// into the colour around it. Regions are measured in a copy that keeps the
// thresholded colours, so a flip never changes what a later region measures,
// and each flip is limited to its region by a mask.
void RemoveSmallRegions(Workspace& ws)
{
    cv::Mat& land = ws.LandMap;
    cv::Mat work = land.clone();
    const cv::Vec3b black(0, 0, 0);
    const cv::Vec3b white(255, 255, 255);
    const int rows = work.rows;
    const int cols = work.cols;
    // A region of n pixels around (x, y) lies within n - 1 pixels of it.
    constexpr int reach = SmallRegion - 1;

    ws.ui.setProgress(ProgressBar::LandMap, 0);
    ws.ui.showProgress(ProgressBar::LandMap);
    for (int y = 0; y < rows; ++y) {
        ws.ui.setProgress(ProgressBar::LandMap, y * 100 / rows);
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b here = work.at<cv::Vec3b>(y, x);
            if (here == black)
                continue;
            const int n = FloodFill(work, cv::Point(x, y), here, white);
            if (n <= SmallRegion) {
                const cv::Rect box = cv::Rect(x - reach, y - reach, 2 * reach + 1, 2 * reach + 1) &
                                     cv::Rect(0, 0, cols, rows);
                const cv::Mat mask = MaskFromColour(work(box), {white});
                cv::Mat area = land(box);
                const cv::Point start(x - box.x, y - box.y);
                if (area.at<cv::Vec3b>(start) == colour::Land)
                    FloodFill(area, start, colour::Land, colour::Sea, mask);
                else
                    FloodFill(area, start, colour::Sea, colour::Land, mask);
            }
            FloodFill(work, cv::Point(x, y), white, black);
        }
    }
    ws.ui.hideProgress(ProgressBar::LandMap);
}

} // namespace

void LandHeightMapLoad_Pressed(Workspace& ws)
{
    ws.LandMapValid = false;
    const std::string path = ws.form.text("TextBoxLandHeightMapPath");
    cv::Mat H;
    if (!path.empty()) {
        H = ReadColourImage(path);
    }
    if (H.empty()) {
        ws.ui.information("Loading Error", UnreadableImageText("No image file could be found at:\n", path));
    } else if (H.cols % 64 != 0) {
        ws.ui.information("Size Error", "Height map width is not a multiple of 64 (as required by HOI4)");
    } else if (H.rows % 64 != 0) {
        ws.ui.information("Size Error", "Height map height is not a multiple of 64 (as required by HOI4)");
    } else {
        WarnAboveGameAreaLimit(ws, H);
        ws.LandMap = cv::Mat(H.size(), CV_8UC3, cv::Scalar::all(0));
        const int s = ws.form.value("CoastSmoothing");
        if (s > 0)
            cv::GaussianBlur(H, H, cv::Size(2 * s + 1, 2 * s + 1), 0);

        const int seaLevel = ws.form.value("HeightMapSeaLevel");
        const bool invert = ws.form.checked("HieghtMapInvert");
        for (int y = 0; y < H.rows; ++y) {
            const cv::Vec3b* h = H.ptr<cv::Vec3b>(y);
            cv::Vec3b* l = ws.LandMap.ptr<cv::Vec3b>(y);
            for (int x = 0; x < H.cols; ++x) {
                const bool isLand = (h[x][0] > seaLevel) != invert;
                l[x] = isLand ? colour::Land : colour::Sea;
            }
        }

        RemoveSmallRegions(ws);
        ws.LandMapValid = true;

        if (ws.ui.question("Height Map", "Do you wish to use this image as your height map too?")) {
            ws.form.setValue("InputSeaLevel", ws.form.value("HeightMapSeaLevel"));
            ws.form.setValue("OutputMaxHeight", 255);
            ws.form.setChecked("LandMapCoastAlign", true);
            HeightMapLoad_Pressed(ws, path);
        }
    }
    ws.ui.showMap(ws.LandMap, Display::LandInput, ws.LandMapValid);
}

void LandHeightMapOpenFile_Pressed(Workspace& ws)
{
    const std::string path = ws.ui.openFile("Open Height Map", ws.GlobalPath, kAnyImageFilter);
    if (path.empty())
        return;
    ws.form.setText("TextBoxLandHeightMapPath", path);
    ws.UpdateGlobalPath(path);
}

} // namespace vm
