/*
 * Fills the workspace's province size map from a file, from a grey that varies by row, or with one
 * uniform grey, and hands it over for saving. The load and paint handlers first require a land map
 * and size values in order, then store the map with its valid flag. They finish in ShowSizeMap
 * even after a refusal or a cancelled choice, so the display gets whatever the workspace then
 * holds.
 */
#include "inputs/Inputs.h"

#include "core/Handlers.h"
#include "core/PortableMath.h"
#include "imaging/Palettes.h"

#include <algorithm>
#include <cmath>

namespace vm {

namespace {

// Refuses a minimum province size above its maximum. The land pair is skipped
// by the uniform map, which gives every land province the minimum size.
bool SizeValuesInOrder(Workspace& ws, bool checkLand)
{
    const FormValues& f = ws.form;
    const bool inOrder = (!checkLand || f.value("LandMaxSize") >= f.value("LandMinSize")) &&
                         f.value("SeaMaxSize") >= f.value("SeaMinSize") &&
                         f.value("LakeMaxSize") >= f.value("LakeMinSize");
    return Require(ws, inOrder, "Size Values Error",
                   "A minimum province size value has been set higher than a maximum province size value.");
}

// A size map of the land map's size: land pixels take landGrey(y), every
// other pixel is blue.
template <typename LandGrey>
cv::Mat PaintSizeMap(const cv::Mat& land, LandGrey landGrey)
{
    cv::Mat map(land.rows, land.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Vec3b blue(255, 0, 0);
    for (int y = 0; y < land.rows; ++y) {
        const uchar g = static_cast<uchar>(landGrey(y));
        const cv::Vec3b grey(g, g, g);
        const cv::Vec3b* in = land.ptr<cv::Vec3b>(y);
        cv::Vec3b* out = map.ptr<cv::Vec3b>(y);
        for (int x = 0; x < land.cols; ++x)
            out[x] = in[x] == colour::Land ? grey : blue;
    }
    return map;
}

void ShowSizeMap(Workspace& ws)
{
    ws.ui.showMap(ws.ProvSizeMap, Display::ProvSizeInput, ws.ProvSizeValid);
}

} // namespace

int MercatorRowValue(int y, int rows)
{
    const double pi = 3.14159265;
    // With 1000 rows, row 500 has cosine 1 and gives 0, while row 250 has cosine 0.7071, truncated
    // to 180, and gives 75. rows must not be 0, as it is the divisor.
    const double c = std::trunc(255.0 * PortableCos(pi * static_cast<double>(y - rows / 2) / static_cast<double>(rows)));
    return 255 - static_cast<int>(std::clamp(c, 0.0, 255.0));
}

void ProvSizeLoad_Pressed(Workspace& ws, const std::string& DragPath)
{
    if (RequireLandMap(ws) && SizeValuesInOrder(ws, true)) {
        const std::string path = PathOrAsk(ws, DragPath, "Open Province Size Map", kImageFilter);
        if (!path.empty()) {
            // A rejected file leaves the map as it was.
            cv::Mat loaded;
            if (LoadColourImage(ws, path, loaded) && CheckInputSize(ws, loaded)) {
                ws.ProvSizeValid = false;
                // The assignment shares the pixels of the local image instead of copying them;
                // they live on after loaded goes out of scope.
                ws.ProvSizeMap = loaded;
                ws.ProvSizeValid = true;
            }
        }
    }
    ShowSizeMap(ws);
}

void ProvSizeMerc_Pressed(Workspace& ws)
{
    if (RequireLandMap(ws) && SizeValuesInOrder(ws, true)) {
        ws.ProvSizeValid = true;
        const int rows = ws.LandMap.rows;
        ws.ProvSizeMap = PaintSizeMap(ws.LandMap, [rows](int y) { return MercatorRowValue(y, rows); });
    }
    ShowSizeMap(ws);
}

void ProvSizeUni_Pressed(Workspace& ws)
{
    // The land size pair is left unchecked here, so a land minimum above its maximum does not stop
    // the uniform map.
    if (RequireLandMap(ws) && SizeValuesInOrder(ws, false)) {
        ws.ProvSizeValid = true;
        // Grey 0 is also what the Mercator map gives its middle row.
        ws.ProvSizeMap = PaintSizeMap(ws.LandMap, [](int) { return 0; });
    }
    ShowSizeMap(ws);
}

void ProvSizeSave_Pressed(Workspace& ws)
{
    SaveMapImage(ws, ws.ProvSizeValid, "Province Size Map Error",
                 "Province size map required. Go to the Province Size Input tab and load a valid file, or press "
                 "Mercator Distribution or Uniform Province Size there.",
                 ws.ProvSizeMap);
}

} // namespace vm
