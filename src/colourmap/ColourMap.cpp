/*
 * Builds the colour map, a four-channel image at half the land map's width and height, and saves
 * it. One handler looks each pixel up in a chart by height and moisture, the other shrinks an
 * image the user picks. Moisture combines contours around desert and wet terrain with two layers
 * of noise. The handlers share ColourMap and ColourMapValid in the Workspace: the flag drops when
 * a new map is allocated and rises once it is filled, and saving requires it.
 */
#include "colourmap/ColourMap.h"

#include "core/Handlers.h"
#include "core/Reference.h"
#include "gamefiles/Dds.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "relief/RowBands.h"
#include "relief/ValueNoise.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace vm {

namespace {

// Sea in the colour map: #4F668E with alpha 1.
const cv::Vec4b SeaColour(142, 102, 79, 1);

// Rows per band in the moisture pass; the chart lookup takes four times as many, 128.
constexpr int BandRows = 32;

bool AnyLand(const cv::Mat& land)
{
    for (int y = 0; y < land.rows; ++y) {
        const cv::Vec3b* l = land.ptr<cv::Vec3b>(y);
        for (int x = 0; x < land.cols; ++x)
            if (l[x] == colour::Land)
                return true;
    }
    return false;
}

// The moisture at the land map's pixels (step * y, step * x) for every (y, x)
// of a map of size out; 0 off land. Step 1 gives the whole moisture map.
cv::Mat MoistureSamples(Workspace& ws, double dMoisture, double fMoisture, int step, cv::Size out)
{
    // TerrainInput must match the land map's size, because its contours are read at land
    // coordinates. step * out must not exceed the land map either: halved dimensions with step 2
    // stay inside even when a side is odd.
    const cv::Mat& land = ws.LandMap;
    cv::Mat result(out, CV_8UC1, cv::Scalar(0));

    cv::Mat Dd, Df;
    RunJobs({
        [&] {
            Dd = ContourFromMask(MaskFromColour(ws.TerrainInput, {colour::Desert}), 60);
            cv::GaussianBlur(Dd, Dd, cv::Size(51, 51), 0);
        },
        [&] {
            Df = ContourFromMask(
                MaskFromColour(ws.TerrainInput, {colour::Forest, colour::Jungle, colour::Marsh}), 60);
        },
    });

    // The noise is sampled without reseeding; its first use in a run draws
    // the seed, which happens exactly when some pixel is land.
    if (!AnyLand(land))
        return result;
    const double seed = CurrentNoiseSeed(ws);

    // Both factors depend only on a contour byte, so they are tabulated. A contour of 0 leaves
    // moisture unchanged in both. At 60 the forest factor is 1 + fMoisture and the desert factor
    // is dMoisture; with dMoisture 0.2, a contour of 30 gives 0.2 + 0.8 * 0.25 = 0.4.
    std::array<double, 256> forestFactor{}, desertFactor{};
    for (int v = 0; v < 256; ++v) {
        const double F = v;
        const double D = v;
        forestFactor[v] = 1 + fMoisture * F / 60;
        const double q = 1 - D / 60;
        desertFactor[v] = dMoisture + (1 - dMoisture) * (q * q);
    }

    // Noise coordinates are land map pixels, not output columns, so step 2 yields the same values
    // the full map has there. Column 5 at step 2 is x = 10, sampled at 1.0 and 10.0.
    std::vector<double> wideX(out.width), fineX(out.width);
    for (int k = 0; k < out.width; ++k) {
        const int x = k * step;
        wideX[k] = x / 10.0;
        fineX[k] = static_cast<double>(x);
    }
    const NoiseColumns wide(seed, wideX);
    const NoiseColumns fine(seed, fineX);

    // setRow changes the row object, so each worker needs its own pair.
    WorkerNoiseRows ts(wide, WorkerCount()), us(fine, WorkerCount());
    ForRowBandsPerWorker(out.height, BandRows, [&](int r0, int r1, int worker) {
        NoiseRow& nt = ts[worker];
        NoiseRow& nu = us[worker];
        for (int r = r0; r < r1; ++r) {
            const int y = r * step;
            const cv::Vec3b* l = land.ptr<cv::Vec3b>(y);
            const uchar* dd = Dd.ptr<uchar>(y);
            const uchar* df = Df.ptr<uchar>(y);
            uchar* m = result.ptr<uchar>(r);
            int first = 0;
            while (first < out.width && l[first * step] != colour::Land)
                ++first;
            if (first == out.width)
                continue;
            // This scan needs no bounds check: the one from the left already found land, so it
            // stops at first at the latest.
            int last = out.width - 1;
            while (l[last * step] != colour::Land)
                --last;
            nt.setRow(y / 10.0, first, last);
            nu.setRow(static_cast<double>(y), first, last);
            for (int k = first; k <= last; ++k) {
                const int x = k * step;
                if (l[x] != colour::Land)
                    continue;
                // The wide noise gives a base from 88 to 168, the fine noise a detail from -15 to
                // 15 that the terrain factors do not scale. For example, noise 0.25 gives base
                // 148; with factors 1 and 0.4 and a detail of -3 the result is 56.2, stored as 56.
                const double t = 2 * nt.at(k);
                const double base = t > 1 ? 168 : (t < -1 ? 88 : 128 + 40 * t);
                const double u = 2 * nu.at(k);
                const double detail = u > 1 ? 15 : (u < -1 ? -15 : 15 * u);
                const double v = base * forestFactor[df[x]] * desertFactor[dd[x]] + detail;
                // Clamp before the cast, since a double outside the target's range has no defined
                // conversion.
                if (v < 0)
                    m[k] = 0;
                else if (v > 255)
                    m[k] = 255;
                else
                    m[k] = static_cast<uchar>(static_cast<int>(v));
            }
        }
    });
    return result;
}

// Both generate handlers call this on every exit, failures included, so the display gets the
// current validity flag.
void ShowColourMap(Workspace& ws)
{
    ws.ui.showMap(ws.ColourMap, Display::ColourMap, ws.ColourMapValid);
}

} // namespace

cv::Mat MoistureMapUpdate(Workspace& ws, double dMoisture, double fMoisture)
{
    // Maps of different sizes are never combined.
    if (ws.TerrainInput.size() != ws.LandMap.size())
        return cv::Mat(ws.LandMap.size(), CV_8UC1, cv::Scalar(0));
    return MoistureSamples(ws, dMoisture, fMoisture, 1, ws.LandMap.size());
}

// Rows climb from the bottom of the chart by one and a half per height unit above 89, in integer
// arithmetic. Height 100 gives k = 5 + 11 = 16, so row 239; anything up to 89 uses row 255, and
// height 255 reaches row 6.
cv::Vec3b ChartColour(const cv::Mat& chart, int height, int moisture)
{
    int k = height - 89;
    k = k / 2 + k;
    if (k < 0)
        k = 0;
    return chart.at<cv::Vec3b>(255 - k, moisture);
}

void ButtonGenerateColourMapTerrain_Pressed(Workspace& ws)
{
    // The size checks matter because the loop below reads all maps with the same indices. A
    // failure here leaves the previous colour map and its flag untouched.
    if (!RequireLandMap(ws) ||
        !Require(ws, ws.TerrainInputValid, "Terrain Map Error",
                 "Terrain map required. Go to the Terrain Input tab and load a valid file: the terrain input map is "
                 "missing (press Generate Plains World or Open Terrain Input Map there).") ||
        !Require(ws, ws.HeightMapValid, "Height Map Error",
                 "Height map required. Go to the Height Map tab and load/generate a valid file.") ||
        !RequireLandSize(ws, ws.TerrainInput, "Terrain Map", "Terrain Input") ||
        !RequireLandSize(ws, ws.HeightMap, "Height Map", "Height Map")) {
        ShowColourMap(ws);
        return;
    }
    const cv::Mat& land = ws.LandMap;
    const cv::Size size(land.cols / 2, land.rows / 2);
    // From here on the old map is gone, so a chart that fails to load leaves a blank map marked
    // invalid.
    ws.ColourMap = cv::Mat(size, CV_8UC4, cv::Scalar::all(0));
    ws.ColourMapValid = false;

    const std::string chartPath = ReferencePath("ColourChart.bmp");
    const cv::Mat chart = ReadColourImage(chartPath);
    if (chart.empty()) {
        ws.ui.information("Loading Error", "No image file could be found at:\n" + chartPath);
        ShowColourMap(ws);
        return;
    }
    // ChartColour indexes up to row 255 and column 255 without checking.
    if (chart.cols < 256 || chart.rows < 256) {
        ws.ui.information("Size Error", "The colour chart must be at least 256 x 256 pixels:\n" + chartPath);
        ShowColourMap(ws);
        return;
    }

    // Only every second pixel of every second row is looked up.
    const cv::Mat moisture = MoistureSamples(ws, ws.form.value("SliderDesertMoisture") / 100.0,
                                             ws.form.value("SliderForestMoisture") / 100.0, 2, size);
    cv::Mat& colourMap = ws.ColourMap;
    // Each band writes only its own output rows, so the bands need no locking.
    ForRowBands(size.height, BandRows * 4, [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
            const cv::Vec3b* l = land.ptr<cv::Vec3b>(2 * y);
            const uchar* h = ws.HeightMap.ptr<uchar>(2 * y);
            const uchar* m = moisture.ptr<uchar>(y);
            cv::Vec4b* out = colourMap.ptr<cv::Vec4b>(y);
            for (int x = 0; x < size.width; ++x) {
                if (l[2 * x] != colour::Land) {
                    out[x] = SeaColour;
                    continue;
                }
                const cv::Vec3b c = ChartColour(chart, h[2 * x], m[x]);
                out[x] = cv::Vec4b(c[0], c[1], c[2], 1);
            }
        }
    });
    ws.ColourMapValid = true;
    ShowColourMap(ws);
}

void ButtonGenerateColourMapImage_Pressed(Workspace& ws, const std::string& DragPath)
{
    if (!RequireLandMap(ws)) {
        ShowColourMap(ws);
        return;
    }
    // An empty path ends the handler before the existing map is replaced.
    const std::string path = PathOrAsk(ws, DragPath, "Open Image", kAnyImageFilter);
    if (path.empty()) {
        ShowColourMap(ws);
        return;
    }
    const cv::Mat& land = ws.LandMap;
    const cv::Size size(land.cols / 2, land.rows / 2);
    ws.ColourMap = cv::Mat(size, CV_8UC4, cv::Scalar::all(0));
    ws.ColourMapValid = false;
    ws.UpdateGlobalPath(path);

    cv::Mat image = ReadColourImage(path);
    if (image.empty()) {
        ws.ui.information("Loading Error", UnreadableImageText("No image file could be found at:\n", path));
        ShowColourMap(ws);
        return;
    }
    // cv::resize rejects an empty target, which a land map one pixel wide or high would produce.
    // The image is stretched to fit, so its proportions are not kept.
    if (size.width > 0 && size.height > 0)
        cv::resize(image, image, size, 0, 0, cv::INTER_AREA);

    const bool addSea = ws.ui.question("Land Mask", "Do you wish the sea to be added to this image?");
    for (int y = 0; y < size.height; ++y) {
        const cv::Vec3b* l = land.ptr<cv::Vec3b>(2 * y);
        const cv::Vec3b* in = image.ptr<cv::Vec3b>(y);
        cv::Vec4b* out = ws.ColourMap.ptr<cv::Vec4b>(y);
        for (int x = 0; x < size.width; ++x) {
            // Without the sea, the image's own pixels are kept everywhere and the land map has no
            // effect.
            if (addSea && l[2 * x] != colour::Land)
                out[x] = SeaColour;
            else
                out[x] = cv::Vec4b(in[x][0], in[x][1], in[x][2], 1);
        }
    }
    ws.ColourMapValid = true;
    ShowColourMap(ws);
}

void ButtonColourMapImageOutputFolder_Pressed(Workspace& ws)
{
    if (!Require(ws, ws.ColourMapValid, "Colour Map Error",
                 "Colour map required. Go to the Colour Map tab and load/generate a valid file."))
        return;
    const std::string path =
        ws.ui.saveFile("Save", ws.GlobalPath, "24-bit Bitmap (*.bmp);;DirectDraw Surface (*.dds)");
    if (path.empty())
        return;
    // A DDS is what the mod takes: written directly, nothing to convert.
    std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    // The extension is compared in lower case, so .DDS also matches. The unsigned char parameter
    // matters: std::tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".dds") {
        if (!WriteDds(ws.ColourMap, path))
            ws.ui.information("Save Error", "The file could not be written:\n" + path);
        ws.UpdateGlobalPath(path);
        return;
    }
    const std::string written = WriteMapImage(ws, ws.ColourMap, path);
    ws.UpdateGlobalPath(path);
    // An empty result ends here, so the conversion question follows only when a file name came
    // back.
    if (written.empty())
        return;
    if (ws.ui.question("Image Saved!",
                       "This image is to take place of colormap_rgb_cityemissivemask_a.dds in your mod, and must be "
                       "converted to a dds format, would you like to open an online convertion tool?"))
        ws.ui.openUrl(VELLMARK_CONVERTER_URL);
}

} // namespace vm
