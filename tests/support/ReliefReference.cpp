/*
 * Computes the height, normal, moisture and colour maps one pixel at a time in plain loops.
 * ReferenceHeightMapGenerate adds plains and mountains into HeightMapSource,
 * ReferenceHeightMapApplyScale turns that into HeightMap, and ReferenceWorldNormalUpdate derives
 * NormalMap from it, each calling the next. ReferenceColourMapTerrain stands apart: it needs a
 * finished HeightMap and gets its moisture from ReferenceMoistureMapUpdate. Settings come from the
 * form in the Workspace.
 */
#include "support/ReliefReference.h"

#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "relief/ValueNoise.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace vm::test {

namespace {
double Clamp01(double v)
{
    return v > 1 ? 1 : (v < 0 ? 0 : v);
}
} // namespace

void ReferenceHeightMapGenerate(Workspace& ws)
{
    const cv::Mat& land = ws.LandMap;
    const cv::Mat& terrain = ws.TerrainInput;
    cv::Mat Dmh = ContourFromMask(MaskFromColour(terrain, {colour::Mountain, colour::Hills}), 20);
    cv::Mat Dland = ContourFromMask(MaskFromColour(land, {colour::Land}), 180);
    cv::Mat Dm = ContourFromMask(MaskFromColour(terrain, {colour::Mountain}), 40);
    cv::Mat Dd = ContourFromMask(MaskFromColour(terrain, {colour::Desert}), 60);
    // Water keeps 89 and ends at 90 through the + 1.0 below, which matches the InputSeaLevel set
    // at the end.
    cv::Mat Base(land.rows, land.cols, CV_64FC1, cv::Scalar(89.0));
    cv::GaussianBlur(Dd, Dd, cv::Size(51, 51), 0);
    cv::GaussianBlur(Dmh, Dmh, cv::Size(21, 21), 0);

    const double DS = ws.form.value("SliderDesertSmooth");
    const double PR = ws.form.value("SliderPlainsRough");
    const double PN = ws.form.value("SliderPlainsNoise");
    const double HH = ws.form.value("SliderHillsHeight");
    const double MH = ws.form.value("SliderMountainHeight");
    const double MN = ws.form.value("SliderMountainNoise");

    int r = ws.Draw();
    // Called for its effect on the noise with the fresh draw r, as the result is dropped; it must
    // precede the loop that samples the noise.
    ValueNoise_2D(ws, 0, 0, r);
    int LandTop = 0;
    for (int y = 0; y < land.rows; ++y) {
        for (int x = 0; x < land.cols; ++x) {
            if (land.at<cv::Vec3b>(y, x) != colour::Land)
                continue;
            const double a = Clamp01(2.5 * ValueNoise_2D(ws, x * 0.125, y * 0.125) + 0.5);
            const double b = Clamp01(2.5 * ValueNoise_2D(ws, x, y) + 0.5);
            const double L = Dland.at<uchar>(y, x);
            // Height rises from the coast and levels off inland, since atan stays below 1.571.
            // With PR, PN, a and b at full value, L = 40 gives 23.6 + 4.3.
            const double P = (PR * (std::atan(L / 40) * a * 30)) / 100 + (PN * (std::atan(L / 5) * b * 3)) / 100;
            // Df flattens deserts and Hf lifts hills: DS 50 at Dd 60 halves P, and HH 100 at Dmh
            // 12 doubles it.
            const double Df = (100 - DS) / 100 + DS * (1 - Dd.at<uchar>(y, x) / 60.0) / 100;
            const double Hf = HH * (Dmh.at<uchar>(y, x) / 12.0) / 100 + 1;
            Base.at<double>(y, x) = Hf * Df * P + 97;
            if (Base.at<double>(y, x) > LandTop)
                LandTop = static_cast<int>(Base.at<double>(y, x));
        }
    }

    r = ws.Draw();
    ValueNoise_2D(ws, 0, 0, r);
    cv::Mat Mountain(land.rows, land.cols, CV_64FC1, cv::Scalar(0.0));
    cv::GaussianBlur(Dm, Dm, cv::Size(21, 21), 0);
    int MountainTop = 0;
    for (int y = 0; y < land.rows; ++y) {
        for (int x = 0; x < land.cols; ++x) {
            // Only the blurred mountain mask is tested, not the land map, so mountains by the
            // coast can raise water too; the coast alignment in ReferenceHeightMapApplyScale sets
            // such pixels back to 89.
            if (Dm.at<uchar>(y, x) == 0)
                continue;
            const double a = Clamp01(2 * ValueNoise_2D(ws, x / 10.0, y / 10.0) + 0.7);
            const double b = Clamp01(2 * ValueNoise_2D(ws, x, y) + 0.5);
            const double M = Dm.at<uchar>(y, x);
            double& m = Mountain.at<double>(y, x);
            m = (MH / 50) * (std::atan(M / 40) * a * 90 + (MN * (std::atan(M / 10) * b * 4)) / 100);
            if (m > MountainTop)
                MountainTop = static_cast<int>(m);
        }
    }
    // The two tops may lie at different pixels, so their sum is an upper estimate. With 130 and
    // 150 the mountains are squeezed into 0..125.
    if (LandTop + MountainTop > 255) {
        cv::normalize(Mountain, Mountain, 0, 255 - LandTop, cv::NORM_MINMAX);
        ws.form.setValue("OutputMaxHeight", 255);
    } else {
        ws.form.setValue("OutputMaxHeight", LandTop + MountainTop);
    }
    Base = Base + Mountain + 1.0;
    // Rounds and saturates, so a sum of 256 after the added 1.0 is stored as 255.
    Base.convertTo(ws.HeightMapSource, CV_8U);
    ws.HeightMapValid = true;
    ws.form.setValue("InputSeaLevel", 90);
    ReferenceHeightMapApplyScale(ws);
}

void ReferenceHeightMapApplyScale(Workspace& ws)
{
    // Works on a copy, so the scale can be applied again with other settings from the same source.
    cv::Mat h = ws.HeightMapSource.clone();
    const int seaLevel = ws.form.value("InputSeaLevel");
    for (int y = 0; y < h.rows; ++y)
        for (int x = 0; x < h.cols; ++x)
            if (h.at<uchar>(y, x) < seaLevel)
                h.at<uchar>(y, x) = static_cast<uchar>(seaLevel);
    cv::normalize(h, h, 89, ws.form.value("OutputMaxHeight"), cv::NORM_MINMAX);
    if (ws.form.checked("LandMapCoastAlign")) {
        for (int y = 0; y < h.rows; ++y) {
            for (int x = 0; x < h.cols; ++x) {
                const cv::Vec3b l = ws.LandMap.at<cv::Vec3b>(y, x);
                uchar& v = h.at<uchar>(y, x);
                // Keeps a gap at the coast: land is at least 97 and water at most 89, whatever the
                // scaling did.
                if (l == colour::Land && v <= 96)
                    v = 97;
                if ((l == colour::Sea || l == colour::Lake) && v > 89)
                    v = 89;
            }
        }
    }
    ws.HeightMap = h;
    ReferenceWorldNormalUpdate(ws);
}

void ReferenceWorldNormalUpdate(Workspace& ws)
{
    const cv::Mat& H = ws.HeightMap;
    const int GL = ws.form.value("SliderGradientLimit");
    cv::Mat normal(H.rows, H.cols, CV_8UC3, cv::Scalar::all(0));
    for (int y = 0; y < H.rows; ++y) {
        for (int x = 0; x < H.cols; ++x) {
            const int c = H.at<uchar>(y, x);
            // Outside the map the centre height stands in, so the edge adds no false cliff.
            auto at = [&](int dy, int dx) {
                const int yy = y + dy;
                const int xx = x + dx;
                if (yy < 0 || yy >= H.rows || xx < 0 || xx >= H.cols)
                    return c;
                return static_cast<int>(H.at<uchar>(yy, xx));
            };
            const int Gx = (at(-1, 1) + 2 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2 * at(0, -1) + at(1, -1));
            const int Gy = (at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1));
            // Flat ground gives 128 in both channels. Gx = 10 gives red 98, which GL 20 lifts to
            // 108. GL must not exceed 127, or 128 + GL no longer fits a uchar.
            int red = 128 - 3 * Gx;
            int green = 128 + 3 * Gy;
            if (red > 128 + GL)
                red = 128 + GL;
            if (green > 128 + GL)
                green = 128 + GL;
            if (red < 128 - GL)
                red = 128 - GL;
            if (green < 128 - GL)
                green = 128 - GL;
            normal.at<cv::Vec3b>(y, x) = cv::Vec3b(255, static_cast<uchar>(green), static_cast<uchar>(red));
        }
    }
    cv::resize(normal, normal, cv::Size(H.cols / 2, H.rows / 2), 0, 0, cv::INTER_LINEAR);
    const int s = ws.form.value("SliderNormalSmoothing");
    if (s > 0)
        cv::GaussianBlur(normal, normal, cv::Size(2 * s + 1, 2 * s + 1), 0);
    ws.NormalMap = normal;
}

cv::Mat ReferenceMoistureMapUpdate(Workspace& ws, double dMoisture, double fMoisture)
{
    const cv::Mat& land = ws.LandMap;
    cv::Mat result(land.rows, land.cols, CV_8UC1, cv::Scalar(0));
    cv::Mat Dd = ContourFromMask(MaskFromColour(ws.TerrainInput, {colour::Desert}), 60);
    cv::Mat Df = ContourFromMask(MaskFromColour(ws.TerrainInput, {colour::Forest, colour::Jungle, colour::Marsh}), 60);
    cv::GaussianBlur(Dd, Dd, cv::Size(51, 51), 0);
    for (int y = 0; y < land.rows; ++y) {
        for (int x = 0; x < land.cols; ++x) {
            if (land.at<cv::Vec3b>(y, x) != colour::Land)
                continue;
            const double t = 2 * ValueNoise_2D(ws, x / 10.0, y / 10.0);
            const double base = t > 1 ? 168 : (t < -1 ? 88 : 128 + 40 * t);
            const double u = 2 * ValueNoise_2D(ws, x, y);
            const double detail = u > 1 ? 15 : (u < -1 ? -15 : 15 * u);
            const double F = Df.at<uchar>(y, x);
            const double D = Dd.at<uchar>(y, x);
            // Forest raises the base and desert lowers it with the square of D: with dMoisture 0.2
            // the factor is 1 at D = 0, 0.4 at 30 and 0.2 at 60.
            const double v = base * (1 + fMoisture * F / 60) *
                                 (dMoisture + (1 - dMoisture) * ((1 - D / 60) * (1 - D / 60))) +
                             detail;
            result.at<uchar>(y, x) = v < 0 ? 0 : (v > 255 ? 255 : static_cast<uchar>(static_cast<int>(v)));
        }
    }
    return result;
}

void ReferenceColourMapTerrain(Workspace& ws, const cv::Mat& chart)
{
    const cv::Mat& land = ws.LandMap;
    // Half size, so each pixel here samples land, height and moisture at twice its coordinates.
    ws.ColourMap = cv::Mat(land.rows / 2, land.cols / 2, CV_8UC4, cv::Scalar::all(0));
    ws.ColourMapValid = false;
    const cv::Mat moisture = ReferenceMoistureMapUpdate(ws, ws.form.value("SliderDesertMoisture") / 100.0,
                                                        ws.form.value("SliderForestMoisture") / 100.0);
    for (int y = 0; y < ws.ColourMap.rows; ++y) {
        for (int x = 0; x < ws.ColourMap.cols; ++x) {
            cv::Vec4b& out = ws.ColourMap.at<cv::Vec4b>(y, x);
            if (land.at<cv::Vec3b>(2 * y, 2 * x) != colour::Land) {
                out = cv::Vec4b(142, 102, 79, 1);
                continue;
            }
            // Height above 89 times 1.5 picks the chart row, counted from the bottom, and moisture
            // picks the column. Height 200 gives 111 + 55 = 166, so row 89; height 255 gives row
            // 6. The chart needs 256 rows and columns.
            int k = ws.HeightMap.at<uchar>(2 * y, 2 * x) - 89;
            k = k / 2 + k;
            if (k < 0)
                k = 0;
            const cv::Vec3b c = chart.at<cv::Vec3b>(255 - k, moisture.at<uchar>(2 * y, 2 * x));
            out = cv::Vec4b(c[0], c[1], c[2], 1);
        }
    }
    ws.ColourMapValid = true;
}

} // namespace vm::test
