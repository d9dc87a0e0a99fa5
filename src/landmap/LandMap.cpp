/*
 * Loads a land map into the workspace, checks it and saves it. The loader reads into a local image
 * and replaces the stored map only once the file is read and both sides fit. LandMapValid is down
 * while the colours are corrected and again while small islands are circled, and it stays down
 * when any were found. The area warning also serves the loader that makes land from a height map.
 */
#include "landmap/LandMap.h"

#include "core/HandlerGuard.h"
#include "core/Handlers.h"
#include "core/Platform.h"
#include "imaging/ColourCheck.h"
#include "imaging/Palettes.h"
#include "landmap/IslandCheck.h"

namespace vm {

namespace {

const char* const kLandMapTitle = "Land Map Error";
const char* const kLandMapText = "Land map required. Go to the Land Input tab and load a valid file.";

// The game needs map sides that are multiples of 64.
bool CheckLandSides(Workspace& ws, const cv::Mat& map)
{
    if (map.cols % 64 != 0) {
        ws.ui.information("Size Error", "Land map width is not a multiple of 64 (as required by HOI4)");
        return false;
    }
    if (map.rows % 64 != 0) {
        ws.ui.information("Size Error", "Land map height is not a multiple of 64 (as required by HOI4)");
        return false;
    }
    return true;
}

void WarnResolutionOnce(Workspace& ws, const cv::Mat& map)
{
    // The flag goes up only when the warning is shown, so a map of exactly 5632 x 2048 does not
    // use up the one warning.
    if (ws.LoadResolutionWarned || (map.cols == 5632 && map.rows == 2048))
        return;
    ws.ui.information("Warning", "Vellmark is designed to work at a resolution of (5632x2048). You may have mixed "
                                 "results otherwise.");
    ws.LoadResolutionWarned = true;
}

// Circles every enclosed area too small for a province on the land map itself.
// Returns the number of such areas.
int CircleSmallIslands(Workspace& ws)
{
    const int rows = ws.LandMap.rows;
    ws.ui.setProgress(ProgressBar::LandMap, 0);
    ws.ui.showProgress(ProgressBar::LandMap);
    const std::vector<cv::Point> small =
        FindSmallRegions(ws.LandMap, ws.form.value("MinIslandSize"),
                         [&](int y) { ws.ui.setProgress(ProgressBar::LandMap, y * 100 / rows); });
    // The rings are drawn after the search has finished: it tells areas apart by colour, so a ring
    // across rows still unread would split them.
    CircleRegions(ws.LandMap, small);
    ws.ui.hideProgress(ProgressBar::LandMap);
    return static_cast<int>(small.size());
}

// 13238272 -> "13,238,272".
std::string withThousands(long long n)
{
    std::string digits = std::to_string(n);
    // Commas go in from the right, so the positions still to come stay correct: 13238272 gets one
    // at 5, then one at 2. A number of three digits starts at 0 and gets none.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

} // namespace

void WarnAboveGameAreaLimit(Workspace& ws, const cv::Mat& land)
{
    // Widened before the multiplication so that large sides cannot overflow int. Exactly the limit
    // passes: 6464 x 2048 is 13238272, while 6528 x 2048 is 13369344 and warns.
    const long long area = static_cast<long long>(land.cols) * land.rows;
    if (area <= kGameMapAreaLimit)
        return;
    ws.ui.information("Map Size Warning", "This land map has " + withThousands(area) + " pixels (" +
                                              std::to_string(land.cols) + " x " + std::to_string(land.rows) +
                                              "), more than the game's map area limit of " +
                                              withThousands(kGameMapAreaLimit) +
                                              " pixels: the game will not load a map this large.");
}

void LandMapLoad_Pressed(Workspace& ws, const std::string& DragPath)
{
    bool showAsValid = false;
    const std::string path = PathOrAsk(ws, DragPath, "Open Land Map", kImageFilter);
    cv::Mat loaded;
    // A rejected file leaves the land map, and all made from it, as it was.
    if (!path.empty() && LoadColourImage(ws, path, loaded) && CheckLandSides(ws, loaded)) {
        ws.LandMapValid = false;
        ws.LandMap = loaded;
        // What stops the game comes before what only looks different.
        WarnAboveGameAreaLimit(ws, ws.LandMap);
        WarnResolutionOnce(ws, ws.LandMap);
        const std::string shortfall = MemoryShortfallText(ws.LandMap.cols, ws.LandMap.rows, MachineMemoryBytes());
        if (!shortfall.empty())
            ws.ui.information("Memory Warning", shortfall);
        CheckAndCorrectColours(ws.ui, ws.LandMap, LandPalette);
        ws.LandMapValid = true;
        if (ws.form.checked("checkBoxSmallIsland")) {
            // Down during the search because the rings are painted into the map itself; it goes up
            // again only when nothing was circled.
            ws.LandMapValid = false;
            const int found = CircleSmallIslands(ws);
            if (found == 0) {
                ws.LandMapValid = true;
            } else {
                // The circled map is shown although it is invalid.
                showAsValid = true;
                ws.ui.information("Invalid Islands",
                                  std::to_string(found) +
                                      " invalid island(s) detected, enclosed areas cannot be smaller than the "
                                      "HOI minimum province size (8 pixels).\nIslands have been circled in red.");
            }
        }
    }
    // Also reached after a rejected file, when it shows the map held before. showAsValid affects
    // the display alone: a circled map keeps LandMapValid false.
    ws.ui.showMap(ws.LandMap, Display::LandInput, showAsValid || ws.LandMapValid);
}

void LandMapSave_Pressed(Workspace& ws)
{
    SaveMapImage(ws, ws.LandMapValid, kLandMapTitle, kLandMapText, ws.LandMap);
}

} // namespace vm
