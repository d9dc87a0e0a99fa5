#include "provinces/Provinces.h"

#include "core/Handlers.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/Coast.h"
#include "provinces/Definitions.h"
#include "provinces/GenValidColour.h"
#include "provinces/Generator.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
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
        if (ws.BoundaryMap.channels() == 1)
            ws.ExpandMask = ws.BoundaryMap.clone();
        else
            cv::cvtColor(ws.BoundaryMap, ws.ExpandMask, cv::COLOR_BGR2GRAY);
    } else {
        ws.ExpandMask = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(255));
    }
    if (!ws.form.checked("ProvRiverCross"))
        return;
    if (!ws.RiverMapValid || ws.RiverMap.size() != ws.LandMap.size() || ws.RiverMap.type() != CV_8UC3)
        return;
    for (int y = 0; y < ws.RiverMap.rows; ++y) {
        const cv::Vec3b* river = ws.RiverMap.ptr<cv::Vec3b>(y);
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

} // namespace

int RemoveVanishedProvinces(Workspace& ws)
{
    // One bit per 24-bit colour: which colours the map still has.
    std::vector<bool> present(std::size_t(1) << 24, false);
    const cv::Mat& map = ws.ProvinceMap;
    for (int y = 0; y < map.rows; ++y) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        std::uint32_t previous = 0xFFFFFFFFu;
        for (int x = 0; x < map.cols; ++x) {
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
        const auto end = std::remove_if(list->begin(), list->end(), gone);
        removed += static_cast<int>(list->end() - end);
        list->erase(end, list->end());
    }
    return removed;
}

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

    ws.ProvinceMapValid = false;
    ws.LandProvinces.clear();
    ws.SeaProvinces.clear();
    ws.LakeProvinces.clear();
    buildExpandMask(ws);

    ws.ui.setProgress(ProgressBar::ProvMap, 0);
    ws.ui.showProgress(ProgressBar::ProvMap);
    ws.ProvinceMap = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    ws.ui.setProgress(ProgressBar::ProvMap, 10);

    // Water provinces are sized by their distance from the shore. It depends
    // on the land map alone and draws nothing, so it is worked out on a
    // second thread while the land provinces grow.
    cv::Mat distance3;
    std::exception_ptr shoreFailed;
    std::thread shore([&ws, &distance3, &shoreFailed] {
        try {
            const cv::Mat water = MaskFromColour(ws.LandMap, {colour::Sea, colour::Lake});
            cv::cvtColor(ContourFromMask(water), distance3, cv::COLOR_GRAY2BGR);
        } catch (...) {
            shoreFailed = std::current_exception(); // raised again on this thread
        }
    });
    const char* stage = "Land";
    try {
        try {
            GenerateProvinces(ws, ws.ProvinceMap, ws.ProvSizeMap, colour::Land, 500, 765,
                              ws.form.value("LandMinSize"), ws.form.value("LandMaxSize"), ws.LandProvinces);
        } catch (...) {
            shore.join();
            throw;
        }
        ws.ui.setProgress(ProgressBar::ProvMap, 40);
        shore.join();
        if (shoreFailed)
            std::rethrow_exception(shoreFailed);
        ws.ui.setProgress(ProgressBar::ProvMap, 60);

        stage = "Sea";
        GenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Sea, 1, 100, ws.form.value("SeaMinSize"),
                          ws.form.value("SeaMaxSize"), ws.SeaProvinces);
        ws.ui.setProgress(ProgressBar::ProvMap, 100);

        stage = "Lake";
        GenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Lake, 100, 150, ws.form.value("LakeMinSize"),
                          ws.form.value("LakeMaxSize"), ws.LakeProvinces);
    } catch (const ColourBandExhausted&) {
        ws.ui.hideProgress(ProgressBar::ProvMap);
        reportExhausted(ws, stage);
        showProvinces(ws);
        return;
    }
    ws.ui.setProgress(ProgressBar::ProvMap, 100);
    ws.ui.hideProgress(ProgressBar::ProvMap);

    CoastDetect(ws);
    while (FixXCrossings(ws.ProvinceMap, ws.random) != 0) {
    }
    // The game joins the last column to the first: crossings there count too.
    while (FixSeamCrossings(ws.ProvinceMap) != 0) {
        while (FixXCrossings(ws.ProvinceMap, ws.random) != 0) {
        }
    }
    RemoveVanishedProvinces(ws);

    ws.ProvinceMapValid = true;
    showProvinces(ws);
}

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
