/*
 * Turns the land and terrain maps, or a loaded image, into an 8-bit height map and a half-size
 * normal map. Generation and loading both fill HeightMapSource; HeightMapApplyScale then rebuilds
 * HeightMap from a copy of it with the form's current values and goes on to
 * WorldNormalUpdate_Pressed, which derives NormalMap. HeightMapValid must be set before that chain
 * runs, because the normal step refuses to work without it. Generation computes a land and a
 * mountain layer from noise, in row bands on several threads, and the highest value of each layer
 * decides how the two are combined.
 */
#include "relief/Relief.h"

#include "core/Handlers.h"
#include "core/PortableMath.h"
#include "imaging/Masks.h"
#include "imaging/Normalize.h"
#include "imaging/Palettes.h"
#include "relief/RowBands.h"
#include "relief/ValueNoise.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

namespace vm {

namespace {

const char* const HeightMapErrorText =
    "Height map required. Go to the Height Map tab and load/generate a valid file.";

// Rows per band when a map loop is spread over the cores.
constexpr int BandRows = 32;

// A table of f(v) for every 8-bit distance v, so that f runs once per value.
template <typename F>
std::array<double, 256> Tabulate(F f)
{
    // 256 entries cover the whole uchar range, so the distance pixels can index the table without
    // a bounds check.
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = f(static_cast<double>(v));
    return t;
}

inline double Clamp01(double v)
{
    if (v > 1)
        return 1;
    if (v < 0)
        return 0;
    return v;
}

// The running "if v > top, top = v truncated" of the generator; its result
// does not depend on the order of the values, so bands keep their own and
// the largest wins.
struct TopValue {
    std::mutex lock;
    // Starts at 0, so a layer in which no pixel was raised reports a top of 0.
    int top = 0;
    void merge(int bandTop)
    {
        // Bands finish on different threads. Each takes the lock once, after its last row, rather
        // than once per pixel.
        std::lock_guard<std::mutex> guard(lock);
        top = std::max(top, bandTop);
    }
};

inline void Raise(int& top, double v)
{
    // Example: with top = 120 a value of 120.56 passes the test but truncates back to 120; only
    // 121 or more moves the top.
    if (v > top)
        top = static_cast<int>(v);
}

// The divide flag exists because x / 10.0 and x * 0.1 can differ in the last bit (3 * 0.1 is not
// the double 0.3). The columns must use the same operation as the row coordinate given to setRow.
std::vector<double> Coordinates(int count, double scale, bool divide)
{
    std::vector<double> c(count);
    for (int x = 0; x < count; ++x)
        c[x] = divide ? static_cast<double>(x) / scale : static_cast<double>(x) * scale;
    return c;
}

} // namespace

cv::Mat CombineHeightLayers(Workspace& ws, cv::Mat& Base, cv::Mat& Mountain, int LandTop, int MountainTop)
{
    // Compress the mountain layer when land and mountains together overflow.
    if (LandTop + MountainTop > 255) {
        // LandTop is left alone and the mountains get what remains: 150 + 140 = 290 overflows, so
        // Mountain is squeezed into 0..105 and the two tops add up to 255 again.
        NormalizeMinMax64F(Mountain, 0, 255 - LandTop);
        ws.form.setValue("OutputMaxHeight", 255);
    } else {
        ws.form.setValue("OutputMaxHeight", LandTop + MountainTop);
    }

    // Sum, lift by one (open sea ends at 90) and round to 8 bits. The sum is
    // taken as the image arithmetic takes Base + Mountain + 1.0: the constant
    // joins the second term first.
    cv::Mat source(Base.rows, Base.cols, CV_8UC1);
    ForRowBands(Base.rows, BandRows * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const double* base = Base.ptr<double>(y);
            const double* mountain = Mountain.ptr<double>(y);
            uchar* out = source.ptr<uchar>(y);
            // The tops were truncated and 1 is added, so a sum can pass 255, e.g. 150.9 + 105 + 1
            // = 256.9. saturate_cast stores 255 there instead of wrapping to a low value.
            for (int x = 0; x < Base.cols; ++x)
                out[x] = cv::saturate_cast<uchar>(base[x] + (mountain[x] + 1.0));
        }
    });
    return source;
}

void HeightMapGenerate_Pressed(Workspace& ws)
{
    if (!RequireLandMap(ws))
        return;
    if (!Require(ws, ws.TerrainInputValid, "Terrain Map Error",
                 "Terrain map required. Go to the Terrain Input tab and load a valid file: the terrain input map is "
                 "missing (press Generate Plains World or Open Terrain Input Map there)."))
        return;
    // The passes below index both maps with the same x and y, so the sizes have to agree before
    // anything is computed.
    if (!RequireLandSize(ws, ws.TerrainInput, "Terrain Map", "Terrain Input"))
        return;

    const cv::Mat& land = ws.LandMap;
    const cv::Mat& terrain = ws.TerrainInput;
    const int rows = land.rows;
    const int cols = land.cols;

    // Distance maps with their blurs; independent of each other.
    cv::Mat Dmh, Dland, Dm, Dd;
    // Longest first: the land distance runs deepest.
    RunJobs({
        [&] { Dland = ContourFromMask(MaskFromColour(land, {colour::Land}), 180); },
        [&] {
            Dd = ContourFromMask(MaskFromColour(terrain, {colour::Desert}), 60);
            cv::GaussianBlur(Dd, Dd, cv::Size(51, 51), 0);
        },
        [&] {
            Dmh = ContourFromMask(MaskFromColour(terrain, {colour::Mountain, colour::Hills}), 20);
            cv::GaussianBlur(Dmh, Dmh, cv::Size(21, 21), 0);
        },
        [&] {
            Dm = ContourFromMask(MaskFromColour(terrain, {colour::Mountain}), 40);
            cv::GaussianBlur(Dm, Dm, cv::Size(21, 21), 0);
        },
    });

    // The two layers are 64-bit maps (about 90 MB each at the working size):
    // each band fills its own rows, so the pages are first touched on both
    // cores instead of in one serial fill.
    cv::Mat Base(rows, cols, CV_64FC1);

    const double DS = ws.form.value("SliderDesertSmooth");
    const double PR = ws.form.value("SliderPlainsRough");
    const double PN = ws.form.value("SliderPlainsNoise");
    const double HH = ws.form.value("SliderHillsHeight");
    const double MH = ws.form.value("SliderMountainHeight");
    const double MN = ws.form.value("SliderMountainNoise");

    // Land pass.
    ValueNoise_2D(ws, 0, 0, ws.Draw());
    TopValue landTop;
    {
        // The arctangents rise steeply near the coast and flatten inland, L / 5 much sooner than L
        // / 40. The desert factor is 1 at D = 0 and falls to (100 - DS) / 100 at D = 60; the hill
        // factor grows from 1, e.g. to 1.5 at H = 12 with HH = 50.
        const auto atanL40 = Tabulate([](double L) { return PortableAtan(L / 40); });
        const auto atanL5 = Tabulate([](double L) { return PortableAtan(L / 5); });
        const auto desertFactor = Tabulate([&](double D) { return (100 - DS) / 100 + DS * (1 - D / 60) / 100; });
        const auto hillFactor = Tabulate([&](double H) { return HH * (H / 12) / 100 + 1; });
        // The noise octaves have wavelengths 4, 2 and 1, so a step of 0.125 per pixel gives
        // features of 32, 16 and 8 pixels, and the fine layer has 4, 2 and 1.
        const NoiseColumns wide(ws.NoiseSeed, Coordinates(cols, 0.125, false));
        const NoiseColumns fine(ws.NoiseSeed, Coordinates(cols, 1.0, false));
        // setRow changes a NoiseRow's cached lines, so each worker needs its own pair; the column
        // tables are shared and only read.
        WorkerNoiseRows as(wide, WorkerCount()), bs(fine, WorkerCount());
        ForRowBandsPerWorker(rows, BandRows, [&](int y0, int y1, int worker) {
            NoiseRow& na = as[worker];
            NoiseRow& nb = bs[worker];
            int top = 0;
            // A new cv::Mat is uninitialised, and the loop below writes land pixels only. This
            // fill is what gives water its 89.
            Base.rowRange(y0, y1).setTo(cv::Scalar(89.0));
            for (int y = y0; y < y1; ++y) {
                const cv::Vec3b* l = land.ptr<cv::Vec3b>(y);
                int first = 0;
                // Finds the span from the first to the last land pixel, so that noise is prepared
                // for that stretch only. Rows without land skip the noise altogether.
                while (first < cols && l[first] != colour::Land)
                    ++first;
                if (first == cols)
                    continue;
                int last = cols - 1;
                // Needs no lower bound: the scan above has already found a land pixel in this row.
                while (l[last] != colour::Land)
                    --last;
                // The factor has to match the one given to Coordinates for the same layer, or the
                // noise would be stretched in one direction.
                na.setRow(y * 0.125, first, last);
                nb.setRow(static_cast<double>(y), first, last);
                const uchar* dland = Dland.ptr<uchar>(y);
                const uchar* dd = Dd.ptr<uchar>(y);
                const uchar* dmh = Dmh.ptr<uchar>(y);
                double* base = Base.ptr<double>(y);
                for (int x = first; x <= last; ++x) {
                    if (l[x] != colour::Land)
                        continue;
                    // Noise is centred on 0, so this maps -0.2..0.2 onto 0..1 and cuts off the
                    // rest: 0.1 gives 0.75, -0.3 gives 0.
                    const double a = Clamp01(2.5 * na.at(x) + 0.5);
                    const double b = Clamp01(2.5 * nb.at(x) + 0.5);
                    const int L = dland[x];
                    // Example with PR = 100, PN = 0, L = 40 and a = 1: atan(1) * 30 is about
                    // 23.56. Without desert or hills the pixel becomes 120.56 and the band's top
                    // 120. Near the coast both arctangents approach 0, so land starts from 97.
                    const double P = (PR * (atanL40[L] * a * 30)) / 100 + (PN * (atanL5[L] * b * 3)) / 100;
                    const double Df = desertFactor[dd[x]];
                    const double Hf = hillFactor[dmh[x]];
                    base[x] = Hf * Df * P + 97;
                    Raise(top, base[x]);
                }
            }
            landTop.merge(top);
        });
    }

    // Mountain pass, over the blurred mountain zone whatever lies beneath.
    ValueNoise_2D(ws, 0, 0, ws.Draw());
    cv::Mat Mountain(rows, cols, CV_64FC1);
    TopValue mountainTop;
    {
        const auto atanM40 = Tabulate([](double M) { return PortableAtan(M / 40); });
        const auto atanM10 = Tabulate([](double M) { return PortableAtan(M / 10); });
        // A slider value of 50 leaves the layer at its natural height and 100 doubles it.
        const double height = MH / 50;
        // Dividing by 10 gives features of 40, 20 and 10 pixels, slightly wider than those of the
        // land.
        const NoiseColumns wide(ws.NoiseSeed, Coordinates(cols, 10.0, true));
        const NoiseColumns fine(ws.NoiseSeed, Coordinates(cols, 1.0, false));
        WorkerNoiseRows as(wide, WorkerCount()), bs(fine, WorkerCount());
        ForRowBandsPerWorker(rows, BandRows, [&](int y0, int y1, int worker) {
            NoiseRow& na = as[worker];
            NoiseRow& nb = bs[worker];
            int top = 0;
            // Pixels outside the mountain zone are skipped below and must add nothing to the sum.
            Mountain.rowRange(y0, y1).setTo(cv::Scalar(0.0));
            for (int y = y0; y < y1; ++y) {
                const uchar* dm = Dm.ptr<uchar>(y);
                int first = 0;
                while (first < cols && dm[first] == 0)
                    ++first;
                if (first == cols)
                    continue;
                int last = cols - 1;
                while (dm[last] == 0)
                    --last;
                na.setRow(y / 10.0, first, last);
                nb.setRow(static_cast<double>(y), first, last);
                double* mountain = Mountain.ptr<double>(y);
                for (int x = first; x <= last; ++x) {
                    const int M = dm[x];
                    if (M == 0)
                        continue;
                    // The offset of 0.7 favours high ground: noise of 0 gives 0.7, and anything
                    // from 0.15 upwards is already 1.
                    const double a = Clamp01(2 * na.at(x) + 0.7);
                    const double b = Clamp01(2 * nb.at(x) + 0.5);
                    // Example with MH = 50, MN = 0, M = 40 and a = 1: atan(1) * 90 gives about
                    // 70.69 on top of the land.
                    mountain[x] = height * (atanM40[M] * a * 90 + (MN * (atanM10[M] * b * 4)) / 100);
                    Raise(top, mountain[x]);
                }
            }
            mountainTop.merge(top);
        });
    }

    // The tops can be read without the lock because the band loops return only after their threads
    // have been joined.
    ws.HeightMapSource = CombineHeightLayers(ws, Base, Mountain, landTop.top, mountainTop.top);

    ws.HeightMapValid = true;
    // Water leaves the sum as 89 + 0 + 1 = 90, so this sea level matches the new source. It has to
    // be set before HeightMapApplyScale reads it.
    ws.form.setValue("InputSeaLevel", 90);
    HeightMapApplyScale(ws);
    HeightMapIndicator(ws);
}

void HeightMapLoad_Pressed(Workspace& ws, const std::string& DragPath)
{
    if (!RequireLandMap(ws)) {
        HeightMapIndicator(ws);
        return;
    }
    const std::string path = PathOrAsk(ws, DragPath, "Open Height Map", kAnyImageFilter);
    if (path.empty()) {
        HeightMapIndicator(ws);
        return;
    }
    // A rejected file leaves the height map as it was.
    cv::Mat loaded = ReadColourImage(path);
    // Runs before the emptiness check, so an unreadable file updates the path too.
    ws.UpdateGlobalPath(path);
    if (loaded.empty()) {
        ws.ui.information("Loading Error", UnreadableImageText("No image file could be found at:\n", path));
        HeightMapIndicator(ws);
        return;
    }
    if (!CheckInputSize(ws, loaded)) {
        HeightMapIndicator(ws);
        return;
    }
    ws.HeightMapValid = false;
    ws.HeightMapSource = loaded;
    ws.HeightMapValid = true;
    // The scaling and the normal map read one byte per pixel, so the colour image is reduced to
    // one channel first. Unlike generation, loading does not set InputSeaLevel or OutputMaxHeight;
    // the form's current values apply.
    cv::cvtColor(ws.HeightMapSource, ws.HeightMapSource, cv::COLOR_BGR2GRAY);
    HeightMapApplyScale(ws);
    HeightMapIndicator(ws);
}

void HeightMapApplyScale(Workspace& ws)
{
    const bool align = ws.form.checked("LandMapCoastAlign");
    // Alignment reads the land map at the height map's pixels.
    if (align && !RequireLandSize(ws, ws.HeightMapSource, "Height Map", "Height Map"))
        return;

    // Working on a copy keeps the source intact, so repeated slider changes each start from the
    // same data and do not compound.
    cv::Mat h = ws.HeightMapSource.clone();
    const int seaLevel = ws.form.value("InputSeaLevel");
    // Flattens everything under the sea level to that level, which makes it the minimum that the
    // next step moves to 89. Example: with sea level 90, a highest point of 190 and
    // OutputMaxHeight 239, a height of 140 becomes 89 + 50 * 1.5 = 164.
    h = cv::max(h, static_cast<double>(seaLevel));
    NormalizeMinMax8U(h, 89, ws.form.value("OutputMaxHeight"));

    if (align) {
        // Land never below 97, water never above 89.
        const cv::Mat& land = ws.LandMap;
        ForRowBands(h.rows, BandRows * 4, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const cv::Vec3b* l = land.ptr<cv::Vec3b>(y);
                uchar* v = h.ptr<uchar>(y);
                for (int x = 0; x < h.cols; ++x) {
                    // Rescaling can leave shore pixels on the wrong side of the waterline.
                    // Afterwards land and water are at least 8 levels apart; pixels of other
                    // colours keep their height.
                    if (l[x] == colour::Land) {
                        if (v[x] <= 96)
                            v[x] = 97;
                    } else if (l[x] == colour::Sea || l[x] == colour::Lake) {
                        if (v[x] > 89)
                            v[x] = 89;
                    }
                }
            }
        });
    }
    // Stored before the call because WorldNormalUpdate_Pressed reads ws.HeightMap.
    ws.HeightMap = h;
    WorldNormalUpdate_Pressed(ws);
}

void HeightMapScaleUpdate_Pressed(Workspace& ws)
{
    if (ws.HeightMapValid)
        HeightMapApplyScale(ws);
    HeightMapIndicator(ws);
}

// Rescales and rebuilds the normal map like HeightMapScaleUpdate_Pressed, but does not redraw the
// height map; a caller that wants it shown calls HeightMapIndicator afterwards.
void HeightMapUpdate(Workspace& ws)
{
    if (ws.HeightMapValid)
        HeightMapApplyScale(ws);
}

void HeightMapIndicator(Workspace& ws)
{
    if (!ws.HeightMapValid) {
        ws.ui.showMap(ws.HeightMap, Display::HeightMap, false);
        return;
    }
    if (!ws.form.checked("SeaLevelIndicator")) {
        ws.ui.showMap(ws.HeightMap, Display::HeightMap, true);
        return;
    }
    // The blue water goes into a separate colour copy, so saving and the normal map still work
    // from the plain grey heights. The threshold of 89 is the level that scaling gives to the sea.
    cv::Mat shown;
    cv::cvtColor(ws.HeightMap, shown, cv::COLOR_GRAY2BGR);
    shown.setTo(cv::Scalar(255, 0, 0), ws.HeightMap <= 89);
    ws.ui.showMap(shown, Display::HeightMap, true);
}

void HeightMapSaveToFile_Pressed(Workspace& ws)
{
    SaveMapImage(ws, ws.HeightMapValid, "Height Map Error", HeightMapErrorText, ws.HeightMap);
}

void WorldNormalSave_Pressed(Workspace& ws)
{
    // Guarded by the height map's flag, as the normal map has none of its own and is rebuilt from
    // the height map on each scaling.
    SaveMapImage(ws, ws.HeightMapValid, "Height Map Error", HeightMapErrorText, ws.NormalMap);
}

namespace {

// One row of the unscaled normal map. Neighbours outside the image take the
// centre value.
void NormalRow(const cv::Mat& H, int y, int limit, cv::Vec3b* out)
{
    const int cols = H.cols;
    const uchar* mid = H.ptr<uchar>(y);
    const uchar* up = y > 0 ? H.ptr<uchar>(y - 1) : nullptr;
    const uchar* down = y + 1 < H.rows ? H.ptr<uchar>(y + 1) : nullptr;
    // limit has to stay within 0..127, since 128 + limit is stored in a uchar.
    const int hi = 128 + limit;
    const int lo = 128 - limit;
    // Clamps while the values are still ints, before the narrowing cast. Example: Gx = 10 gives
    // red 98, which a limit of 20 raises to 108.
    auto store = [&](int x, int Gx, int Gy) {
        int red = 128 - 3 * Gx;
        int green = 128 + 3 * Gy;
        if (red > hi)
            red = hi;
        if (green > hi)
            green = hi;
        if (red < lo)
            red = lo;
        if (green < lo)
            green = lo;
        out[x] = cv::Vec3b(255, static_cast<uchar>(green), static_cast<uchar>(red));
    };
    auto general = [&](int x) {
        const int c = mid[x];
        const bool left = x > 0;
        const bool right = x + 1 < cols;
        // A corner counts as missing as soon as either its row or its column is outside, so at x =
        // 0 the whole left column equals the centre.
        const int tl = up && left ? up[x - 1] : c;
        const int t = up ? up[x] : c;
        const int tr = up && right ? up[x + 1] : c;
        const int l = left ? mid[x - 1] : c;
        const int r = right ? mid[x + 1] : c;
        const int bl = down && left ? down[x - 1] : c;
        const int b = down ? down[x] : c;
        const int br = down && right ? down[x + 1] : c;
        store(x, (tr + 2 * r + br) - (tl + 2 * l + bl), (bl + 2 * b + br) - (tl + 2 * t + tr));
    };
    // The direct loop further down reads all eight neighbours unchecked, so the first and last
    // rows and very narrow images take the checked path for each pixel.
    if (!up || !down || cols < 3) {
        for (int x = 0; x < cols; ++x)
            general(x);
        return;
    }
    general(0);
    for (int x = 1; x + 1 < cols; ++x) {
        const int Gx = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
        const int Gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
        store(x, Gx, Gy);
    }
    general(cols - 1);
}

} // namespace

cv::Mat NormalFromHeight(const cv::Mat& H, int limit)
{
    cv::Mat normal(H.rows, H.cols, CV_8UC3);
    // A band reads one row beyond each of its ends, but from H, which stays unchanged; it writes
    // only its own rows of the result.
    ForRowBands(H.rows, BandRows * 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            NormalRow(H, y, limit, normal.ptr<cv::Vec3b>(y));
    });
    return normal;
}

void WorldNormalUpdate_Pressed(Workspace& ws)
{
    if (!Require(ws, ws.HeightMapValid, "Height Map Error",
                 "Height Map required. Go to the Height Map tab and load a valid file.")) {
        ws.ui.showMap(ws.NormalMap, Display::WorldNormal, false);
        return;
    }
    const cv::Mat& H = ws.HeightMap;
    cv::Mat normal = NormalFromHeight(H, ws.form.value("SliderGradientLimit"));
    const cv::Size half(H.cols / 2, H.rows / 2);
    // Integer halving turns a side of 1 into 0, and cv::resize rejects an empty target size; such
    // maps get an empty image instead.
    if (half.width > 0 && half.height > 0) {
        cv::resize(normal, normal, half, 0, 0, cv::INTER_LINEAR);
        const int s = ws.form.value("SliderNormalSmoothing");
        // GaussianBlur needs an odd kernel size, hence 2 * s + 1: a smoothing of 3 blurs with 7 x
        // 7, and 0 skips the blur.
        if (s > 0)
            cv::GaussianBlur(normal, normal, cv::Size(2 * s + 1, 2 * s + 1), 0);
    } else {
        normal = cv::Mat(half, CV_8UC3);
    }
    ws.NormalMap = normal;
    ws.ui.showMap(ws.NormalMap, Display::WorldNormal, true);
}

} // namespace vm
