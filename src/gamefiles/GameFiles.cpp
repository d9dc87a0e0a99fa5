#include "gamefiles/GameFiles.h"

#include "core/Handlers.h"
#include "gamefiles/GameBitmaps.h"
#include "imaging/ColourCheck.h"
#include "imaging/Palettes.h"

namespace vm {

namespace {

// The province generator may keep provinces off rivers only while a valid
// river map exists.
void offerRiverCrossing(Workspace& ws)
{
    ws.form.setEnabled("ProvRiverCross", ws.RiverMapValid);
    ws.form.setChecked("ProvRiverCross", ws.RiverMapValid);
}

// Shared save pattern of the two indexed bitmaps: guard, dialog, remember the
// folder, write.
void saveIndexed(Workspace& ws, bool valid, const std::string& title, const std::string& text,
                 bool (*writer)(Workspace&, const std::string&))
{
    if (!Require(ws, valid, title, text))
        return;
    const std::string path = ws.ui.saveFile("Save", ws.GlobalPath, "24-bit Bitmap (*.bmp)");
    if (path.empty())
        return;
    ws.UpdateGlobalPath(path);
    writer(ws, path);
}

} // namespace

void ButtonLoadRiverMap_Pressed(Workspace& ws, const std::string& DragPath)
{
    if (RequireLandMap(ws)) {
        const std::string path = PathOrAsk(ws, DragPath, "Open River Map", kImageFilter);
        if (!path.empty()) {
            // A rejected file leaves the map as it was.
            cv::Mat loaded;
            if (LoadPaletteMap(ws, path, loaded, RiverPalette)) {
                ws.RiverMapValid = false;
                ws.RiverMap = loaded;
                ws.RiverMapValid = true;
            }
        }
    }
    ws.ui.showMap(ws.RiverMap, Display::RiverMap, ws.RiverMapValid);
    offerRiverCrossing(ws);
}

void LoadTerrainTexture(Workspace& ws, const std::string& DragPath)
{
    if (RequireLandMap(ws) && !DragPath.empty()) {
        // A rejected file leaves the map as it was.
        cv::Mat loaded;
        if (LoadPaletteMap(ws, DragPath, loaded, TerrainMapPalette)) {
            ws.TerrainMapValid = false;
            ws.TerrainMap = loaded;
            ws.TerrainMapValid = true;
        }
    }
    ws.ui.showMap(ws.TerrainMap, Display::TerrainMap, ws.TerrainMapValid);
}

void ButtonRiverOutputOpenFile_Pressed(Workspace& ws)
{
    saveIndexed(ws, ws.RiverMapValid, "River Map Error",
                "River map required. Go to the River Map tab and load/generate a valid file.", SaveRiverBmp);
}

void ButtonTerrainMapOpenFile_Pressed(Workspace& ws)
{
    saveIndexed(ws, ws.TerrainMapValid, "Terrain Map Error",
                "Terrain map required. Go to the Terrain Map tab and generate a valid file.", SaveTerrainBmp);
}

} // namespace vm
