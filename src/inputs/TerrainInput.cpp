/*
 * Fills the workspace's terrain input map, either from an image checked against
 * TerrainInputPalette or from the land map, and hands it over for saving. Loading and generating
 * both need a land map, and both end by showing the stored map with its flag, changed or not.
 */
#include "inputs/Inputs.h"

#include "core/Handlers.h"
#include "imaging/ColourCheck.h"
#include "imaging/Palettes.h"

namespace vm {

void TerrainLoad_Pressed(Workspace& ws, const std::string& DragPath)
{
    if (RequireLandMap(ws)) {
        const std::string path = PathOrAsk(ws, DragPath, "Open Terrain Map", kImageFilter);
        if (!path.empty()) {
            // A rejected file leaves the map as it was.
            cv::Mat loaded;
            if (LoadPaletteMap(ws, path, loaded, TerrainInputPalette)) {
                // The flag is down while the map is replaced and goes up only once the new one is
                // in place.
                ws.TerrainInputValid = false;
                ws.TerrainInput = loaded;
                ws.TerrainInputValid = true;
            }
        }
    }
    ws.ui.showMap(ws.TerrainInput, Display::TerrainInput, ws.TerrainInputValid);
}

void TerrainPlains_Pressed(Workspace& ws)
{
    if (RequireLandMap(ws)) {
        ws.TerrainInputValid = true;
        const cv::Mat& land = ws.LandMap;
        cv::Mat terrain(land.rows, land.cols, CV_8UC3);
        for (int y = 0; y < land.rows; ++y) {
            const cv::Vec3b* in = land.ptr<cv::Vec3b>(y);
            cv::Vec3b* out = terrain.ptr<cv::Vec3b>(y);
            // Every pixel is written, so the new image needs no initial fill. Lakes become Ocean
            // too, as only the exact land colour is told apart.
            for (int x = 0; x < land.cols; ++x)
                out[x] = in[x] == colour::Land ? colour::Plains : colour::Ocean;
        }
        ws.TerrainInput = terrain;
    }
    ws.ui.showMap(ws.TerrainInput, Display::TerrainInput, ws.TerrainInputValid);
}

void TerrainSave_Pressed(Workspace& ws)
{
    SaveMapImage(ws, ws.TerrainInputValid, "Terrain Map Error",
                 "Terrain map required. Go to the Terrain Input tab and load a valid file: the terrain input map is "
                 "missing (press Generate Plains World or Open Terrain Input Map there).", ws.TerrainInput);
}

} // namespace vm
