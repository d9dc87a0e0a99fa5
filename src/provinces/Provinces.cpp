/*
 * Carries out the generate, load and save commands for the province map. Generating checks the
 * inputs, builds the barrier mask, grows land, sea and lake provinces into one shared map, mends
 * crossings and counts the result; when fitting to the game it may repeat this with larger sizes.
 * Loading replaces the map and the three lists from a bitmap and a definitions file, and saving
 * writes both out. ProvinceMapValid is lowered before the map or lists are touched and raised only
 * after the last step succeeds, so an unfinished result cannot be saved.
 */
#include "provinces/Provinces.h"

#include "core/Handlers.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/Coast.h"
#include "provinces/Definitions.h"
#include "provinces/FitGame.h"
#include "provinces/GenValidColour.h"
#include "provinces/Generator.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace vm {

namespace {

void showProvinces(Workspace& ws)
{
    ws.ui.showMap(ws.ProvinceMap, Display::ProvinceMap, ws.ProvinceMapValid);
}

// The maps the generator reads beside the land map must all have its size.
bool inputsMatchLandMap(Workspace& ws)
{
    if (!RequireLandSize(ws, ws.ProvSizeMap, "Province Size Map", "Province Size Input"))
        return false;
    if (!RequireLandSize(ws, ws.TerrainInput, "Terrain Map", "Terrain Input"))
        return false;
    // Checked only when valid, because buildExpandMask ignores the boundary map otherwise.
    if (ws.BoundaryValid && !RequireLandSize(ws, ws.BoundaryMap, "Boundary Map", "Boundary Input"))
        return false;
    return true;
}

// ExpandMask: the boundary map when there is one, open everywhere otherwise;
// river pixels become barriers when the user asks for it and a river map of
// the land map's size exists.
void buildExpandMask(Workspace& ws)
{
    if (ws.BoundaryValid) {
        // The clone matters: a plain cv::Mat assignment shares pixels, and the river barriers
        // written below would end up in the user's boundary map.
        if (ws.BoundaryMap.channels() == 1)
            ws.ExpandMask = ws.BoundaryMap.clone();
        else
            cv::cvtColor(ws.BoundaryMap, ws.ExpandMask, cv::COLOR_BGR2GRAY);
    } else {
        // 255 is well above 9, the highest value that stops growth.
        ws.ExpandMask = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(255));
    }
    if (!ws.form.checked("ProvRiverCross"))
        return;
    // A river map that does not fit is passed over without a message, and the mask stays as it is.
    // The type is tested because the rows are read as three-byte pixels.
    if (!ws.RiverMapValid || ws.RiverMap.size() != ws.LandMap.size() || ws.RiverMap.type() != CV_8UC3)
        return;
    for (int y = 0; y < ws.RiverMap.rows; ++y) {
        const cv::Vec3b* river = ws.RiverMap.ptr<cv::Vec3b>(y);
        // The mask has the land map's size in both cases above, provided inputsMatchLandMap has
        // passed, so x and y stay inside it.
        uchar* mask = ws.ExpandMask.ptr<uchar>(y);
        for (int x = 0; x < ws.RiverMap.cols; ++x)
            if (river::IsRiver(river[x]))
                mask[x] = 0;
    }
}

void reportExhausted(Workspace& ws, const char* type)
{
    ws.ui.information("Province Colour Error",
                      std::string("Every colour for ") + type +
                          " provinces is already in use, so the provinces cannot all be coloured. Raise " + type +
                          " Province Min/Max on the Province Size Input tab and generate again.");
}

// What the estimate aims at, below the game's limits so that a map whose
// count comes out a little above the estimate still fits.
constexpr int kProvinceTarget = 18000;

// The province sizes of the three types, min and max.
struct Sizes {
    int v[3][2];
    // Only ever scales up: a factor of 1 or less returns the sizes unchanged. Results are rounded
    // up and capped at 500, so with 1.25 a size of 41 becomes 52 and 450 becomes 500.
    Sizes scaled(double f) const
    {
        Sizes s = *this;
        if (f <= 1.0)
            return s;
        for (auto& t : s.v)
            for (int& k : t)
                k = std::min(500, static_cast<int>(std::ceil(k * f)));
        return s;
    }
    // Includes the minimums, since nothing here keeps a minimum below its maximum.
    int largest() const { return std::max({v[0][1], v[1][1], v[2][1], v[0][0], v[1][0], v[2][0]}); }
    std::string pair(int t) const { return std::to_string(v[t][0]) + "-" + std::to_string(v[t][1]); }
};

bool overLimits(const ProvinceCounts& c)
{
    return c.provinces > kMaxGameProvinces || c.borders > kMaxGameBorders;
}

// The row order land, sea, lake is what v[0] to v[2] and pair(0) to pair(2) rely on.
Sizes slidersSizes(const Workspace& ws)
{
    return {{{ws.form.value("LandMinSize"), ws.form.value("LandMaxSize")},
             {ws.form.value("SeaMinSize"), ws.form.value("SeaMaxSize")},
             {ws.form.value("LakeMinSize"), ws.form.value("LakeMaxSize")}}};
}

// Land, sea and lake provinces into a black ProvinceMap. With shoreDistance
// the distance map is worked out beside the land provinces; without, it must
// be there already. False after reporting an exhausted colour band.
bool growProvinces(Workspace& ws, const Sizes& sizes, cv::Mat& distance3, const std::function<void()>* shoreDistance,
                   std::exception_ptr& shoreFailed)
{
    // Stays empty on later attempts, when no task is passed; the joinable() tests below then skip
    // it.
    std::thread shore;
    if (shoreDistance)
        shore = std::thread(*shoreDistance);
    const char* stage = "Land";
    // The bar moves through each type's share of the work: land 10-40, the
    // shore distance 40-60, sea 60-95, lakes 95-100.
    auto share = [&ws](int from, int to) {
        // Maps a stage's own 0..100 onto its part of the bar: land at 50 percent shows 10 + 30 *
        // 50 / 100 = 25. The bounds are copied because the returned function outlives this call.
        return [&ws, from, to](int percent) {
            ws.ui.setProgress(ProgressBar::ProvMap, from + (to - from) * percent / 100);
        };
    };
    try {
        try {
            ws.ui.status("Seeding and growing the land provinces");
            GenerateProvinces(ws, ws.ProvinceMap, ws.ProvSizeMap, colour::Land, 500, 765, sizes.v[0][0],
                              sizes.v[0][1], ws.LandProvinces, share(10, 40));
        } catch (...) {
            // The thread must be joined before the exception leaves. Destroying a joinable
            // std::thread ends the program, and the task still writes to variables of the caller.
            if (shore.joinable())
                shore.join();
            throw;
        }
        ws.ui.setProgress(ProgressBar::ProvMap, 40);
        ws.ui.status("Measuring the distance from the shore");
        // shoreFailed and distance3 may be read only after this join, as the other thread writes
        // them.
        if (shore.joinable())
            shore.join();
        if (shoreFailed)
            std::rethrow_exception(shoreFailed);
        ws.ui.setProgress(ProgressBar::ProvMap, 60);

        // Set before each call, so that the handler below names the type whose colours ran out.
        stage = "Sea";
        ws.ui.status("Seeding and growing the sea provinces");
        GenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Sea, 1, 100, sizes.v[1][0], sizes.v[1][1],
                          ws.SeaProvinces, share(60, 95));
        ws.ui.setProgress(ProgressBar::ProvMap, 95);

        stage = "Lake";
        ws.ui.status("Seeding and growing the lake provinces");
        GenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Lake, 100, 150, sizes.v[2][0], sizes.v[2][1],
                          ws.LakeProvinces, share(95, 100));
    } catch (const ColourBandExhausted&) {
        // What has been drawn so far is still passed to the display, but ProvinceMapValid remains
        // false because the caller returns at once.
        ws.ui.hideProgress(ProgressBar::ProvMap);
        reportExhausted(ws, stage);
        showProvinces(ws);
        return false;
    }
    ws.ui.setProgress(ProgressBar::ProvMap, 100);
    ws.ui.hideProgress(ProgressBar::ProvMap);
    return true;
}

} // namespace

// Drops the records whose colour no longer occurs in ProvinceMap and returns how many went. One
// sweep over the map sets a bit per colour found, then each list is filtered against those bits.
int RemoveVanishedProvinces(Workspace& ws)
{
    // One bit per 24-bit colour: which colours the map still has.
    std::vector<bool> present(std::size_t(1) << 24, false);
    const cv::Mat& map = ws.ProvinceMap;
    for (int y = 0; y < map.rows; ++y) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        // Larger than any 24-bit key, so the first pixel of a row always sets its bit. Within a
        // run of one colour the repeated writes are skipped.
        std::uint32_t previous = 0xFFFFFFFFu;
        for (int x = 0; x < map.cols; ++x) {
            // Pixels are stored blue, green, red: (3, 2, 1) becomes 0x010203. The key in gone
            // below must be packed the same way.
            const std::uint32_t key = (std::uint32_t(row[x][2]) << 16) | (std::uint32_t(row[x][1]) << 8) | row[x][0];
            if (key != previous) {
                present[key] = true;
                previous = key;
            }
        }
    }
    int removed = 0;
    for (ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
        const auto gone = [&](const Prov& p) {
            const std::uint32_t key = (std::uint32_t(p.Colour[2]) << 16) | (std::uint32_t(p.Colour[1]) << 8) | p.Colour[0];
            return !present[key];
        };
        // remove_if keeps the order of the remaining records, which their ids follow from.
        const auto end = std::remove_if(list->begin(), list->end(), gone);
        removed += static_cast<int>(list->end() - end);
        list->erase(end, list->end());
    }
    return removed;
}

// Runs a whole generation. The checks stop at the first failure, and nothing is cleared before
// they pass, so a refused press leaves the earlier provinces in place.
void GenerateProvinces_Pressed(Workspace& ws)
{
    if (!RequireLandMap(ws) ||
        !Require(ws, ws.ProvSizeValid, "Province Size Map Error",
                 "Province size map required. Go to the Province Size Input tab and load a valid file, or press "
                 "Mercator Distribution or Uniform Province Size there.") ||
        !Require(ws, ws.TerrainInputValid, "Terrain Map Error",
                 "Terrain map required. Go to the Terrain Input tab and load a valid file: the terrain input map is "
                 "missing (press Generate Plains World or Open Terrain Input Map there).") ||
        !inputsMatchLandMap(ws)) {
        showProvinces(ws);
        return;
    }

    const bool fit = ws.form.checked("CheckBoxFitGame");
    ws.ProvinceMapValid = false;
    ws.LandProvinces.clear();
    ws.SeaProvinces.clear();
    ws.LakeProvinces.clear();
    if (fit)
        ws.ui.status("Fitting the land map to the game");
    // Has to come before the shore distance and the growth, since both work from the land map it
    // may change.
    if (fit && FitLandMap(ws.LandMap).changed())
        ws.ui.showMap(ws.LandMap, Display::LandInput, ws.LandMapValid);
    buildExpandMask(ws);

    ws.ui.setProgress(ProgressBar::ProvMap, 0);
    ws.ui.showProgress(ProgressBar::ProvMap);

    // Water provinces are sized by their distance from the shore. It depends
    // on the land map alone and draws nothing, so it is worked out on a
    // second thread while the land provinces grow.
    cv::Mat distance3;
    std::exception_ptr shoreFailed;
    auto shoreDistance = [&ws, &distance3, &shoreFailed] {
        try {
            const cv::Mat water = MaskFromColour(ws.LandMap, {colour::Sea, colour::Lake});
            cv::cvtColor(ContourFromMask(water), distance3, cv::COLOR_GRAY2BGR);
        } catch (...) {
            // An exception that leaves a thread's function ends the program, so it is stored and
            // rethrown after the join in growProvinces.
            shoreFailed = std::current_exception(); // raised again on this thread
        }
    };
    // The task refers to local variables here. That holds because growProvinces joins the thread
    // before it returns or throws.
    const std::function<void()> shoreTask = shoreDistance;
    Sizes sizes = slidersSizes(ws);
    // Without fitting, the factor 1.0 makes scaled() return the slider values as they are.
    double factor = fit ? ProvinceSizeFactor(ws, kProvinceTarget) : 1.0;
    ProvinceCounts counts;
    for (int attempt = 0;; ++attempt) {
        // GenerateProvinces adds to the lists, so records of the previous attempt have to go
        // first.
        if (attempt > 0) {
            ws.LandProvinces.clear();
            ws.SeaProvinces.clear();
            ws.LakeProvinces.clear();
        }
        // Scaled from the slider values each time, not from the last attempt's sizes, because
        // factor already carries all the raises.
        sizes = slidersSizes(ws).scaled(factor);
        // Black means not yet taken: growth enters black pixels only.
        ws.ProvinceMap = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC3, cv::Scalar(0, 0, 0));
        ws.ui.setProgress(ProgressBar::ProvMap, 10);
        // Only the first attempt measures the shore distance; later ones reuse distance3.
        if (!growProvinces(ws, sizes, distance3, attempt == 0 ? &shoreTask : nullptr, shoreFailed))
            return;
        ws.ui.status("Finding coasts and mending corners where four provinces meet");
        if (!fit)
            CoastDetect(ws);
        // Mending one corner can create another, so passes repeat until one returns 0.
        while (FixXCrossings(ws.ProvinceMap, ws.random) != 0) {
        }
        // The game joins the last column to the first: crossings there count too.
        while (FixSeamCrossings(ws.ProvinceMap) != 0) {
            // A seam repair can bring back crossings inside the map. The outer loop therefore ends
            // only when the seam pass returns 0 straight after an inner pass that did.
            while (FixXCrossings(ws.ProvinceMap, ws.random) != 0) {
            }
        }
        // Mending can take the last pixel of a small province, and its record must not be counted.
        RemoveVanishedProvinces(ws);
        ws.ui.status(fit ? "Joining fragments and counting against the game's limits" : "Counting the borders");
        counts = fit ? FitProvincesForGame(ws) : CountProvinces(ws);
        // At most three attempts, numbered 0 to 2. It also stops once any size has reached 500,
        // the cap in scaled().
        if (!fit || !overLimits(counts) || attempt == 2 || sizes.largest() >= 500)
            break;
        // Over the limits after all: once more with the sizes raised by what was missed.
        const double missed = std::max(counts.provinces / double(kProvinceTarget),
                                       static_cast<double>(counts.borders) / (3.0 * kProvinceTarget));
        // Sizes set seed radii, so the number of provinces falls roughly with their square, hence
        // the root; 5 percent is added on top. With 21780 provinces and few borders, missed is
        // 1.21 and the factor grows by 1.1 * 1.05 = 1.155.
        factor *= std::sqrt(missed) * 1.05;
    }

    ws.ProvinceMapValid = true;
    showProvinces(ws);
    ws.ui.note(Display::ProvinceMap, ProvinceCountsText(counts), overLimits(counts));
    // No message box when fitting is off, or when it neither raised the sizes nor left the map
    // over the limits.
    if (!fit || (factor <= 1.0 && !overLimits(counts)))
        return;
    // The slider values before scaling, to set against sizes, which holds those of the last
    // attempt.
    const Sizes asked = slidersSizes(ws);
    std::string text;
    if (factor > 1.0)
        text = "The province sizes were raised by " + std::to_string(std::lround((factor - 1) * 100)) +
               "% so that the map stays within the game's limits: land " + asked.pair(0) + " became " +
               sizes.pair(0) + ", sea " + asked.pair(1) + " became " + sizes.pair(1) + ", lakes " + asked.pair(2) +
               " became " + sizes.pair(2) + ".\n";
    text += "The map has " + ProvinceCountsText(counts) + ".";
    if (overLimits(counts))
        text += "\nIt is over the game's limits even so: its islands and water bodies need more provinces than the "
                "game draws borders for. Join small islands and lakes on the land map, or make the map smaller.";
    ws.ui.information(factor > 1.0 ? "Province Sizes Raised" : "Province Limits", text);
}

// Both paths are settled before anything is cleared, so cancelling either dialog keeps the current
// provinces.
void LoadProvinces_Pressed(Workspace& ws, const std::string& DefDragPath, const std::string& PrvDragPath)
{
    const std::string bitmapPath = PathOrAsk(ws, PrvDragPath, "Open Provinces", "24-bit Bitmap (*.bmp)");
    if (bitmapPath.empty()) {
        showProvinces(ws);
        return;
    }
    const std::string definitionsPath = PathOrAsk(ws, DefDragPath, "Open Definitions", "CSV (*.csv)");
    if (definitionsPath.empty()) {
        showProvinces(ws);
        return;
    }

    ws.ProvinceMapValid = false;
    ws.LandProvinces.clear();
    ws.SeaProvinces.clear();
    ws.LakeProvinces.clear();
    ws.ProvinceMap = ReadColourImage(bitmapPath);
    ws.UpdateGlobalPath(definitionsPath);
    if (ws.ProvinceMap.empty()) {
        ws.ui.information("Loading Error", UnreadableImageText("No bitmap file could be found at:\n", bitmapPath));
        showProvinces(ws);
        return;
    }

    // The result is -1 for success, 0 for a file that could not be read, and otherwise the number
    // of the faulty line.
    const int line = ImportDefinitions(ws, definitionsPath);
    if (line == 0) {
        ws.ui.information("Definition Error", "Definitions file could not be read:\n" + definitionsPath);
        showProvinces(ws);
        return;
    }
    if (line != -1) {
        ws.ui.information("Definition Error", "Error in definition file on line: " + std::to_string(line));
        showProvinces(ws);
        return;
    }

    // Success validates terrain, land and province map together. Otherwise ProvinceMapValid keeps
    // the false set above.
    if (TerrainFromProv(ws) == 0) {
        ws.TerrainInputValid = true;
        ws.LandMapValid = true;
        ws.ProvinceMapValid = true;
    } else {
        ws.TerrainInputValid = false;
        ws.LandMapValid = false;
    }
    ws.ui.showMap(ws.TerrainInput, Display::TerrainInput, ws.TerrainInputValid);
    ws.ui.showMap(ws.LandMap, Display::LandInput, ws.LandMapValid);
    ws.ui.showMap(ws.LandMap, Display::ProvSizeInput, false);
    ws.ui.showMap(ws.LandMap, Display::BoundaryInput, false);
    showProvinces(ws);
}

void ProvinceSave_Pressed(Workspace& ws)
{
    if (!Require(ws, ws.ProvinceMapValid, "Province Map Error",
                 "Province map required. Go to the Province Map tab and load/generate a valid file."))
        return;
    // Both names are asked for before the first write, so cancelling the second dialog leaves no
    // bitmap without its definitions.
    const std::string bitmapPath = ws.ui.saveFile("Save Provinces", ws.GlobalPath, "24-bit Bitmap (*.bmp)");
    if (bitmapPath.empty())
        return;
    const std::string definitionsPath = ws.ui.saveFile("Save Definitions", ws.GlobalPath, "CSV (*.csv)");
    if (definitionsPath.empty())
        return;
    WriteMapImage(ws, ws.ProvinceMap, bitmapPath);
    if (!ExportDefinitions(ws, definitionsPath))
        ws.ui.information("Save Error", "The file could not be written:\n" + definitionsPath);
    ws.UpdateGlobalPath(definitionsPath);
}

} // namespace vm
