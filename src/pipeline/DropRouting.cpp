/*
 * Routes files dropped on a tab to the loader of that tab. Tab 4 sorts up to two files by
 * extension, tabs 5, 7 and 11 refuse, and the other loading tabs take one image. LoaderOfTab gives
 * the same routing as a name without loading anything, which lets the pipeline book a drop under
 * its handler, so its table and the switch in DropFiles must be changed together.
 */
#include "pipeline/DropRouting.h"

#include "colourmap/ColourMap.h"
#include "gamefiles/GameFiles.h"
#include "inputs/Inputs.h"
#include "landmap/LandMap.h"
#include "provinces/Provinces.h"
#include "relief/Relief.h"

#include <algorithm>
#include <cctype>

namespace vm {

namespace {

bool contains(const std::string& name, const std::string& part)
{
    return name.find(part) != std::string::npos;
}

bool isImageName(std::string name)
{
    // Works on its own copy, so the caller's name keeps its case. The unsigned char matters:
    // std::tolower is undefined for negative values, which plain char can give for non-ASCII
    // bytes.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return contains(name, ".bmp") || contains(name, ".png") || contains(name, ".jpg");
}

void tooMany(Workspace& ws, int accepted)
{
    ws.ui.information("Too Many Files", "This tab only accepts " + std::to_string(accepted) + " file(s).");
}

} // namespace

std::string LoaderOfTab(int tab)
{
    static const char* const loaders[] = {
        "LandMapLoad_Pressed", "TerrainLoad_Pressed", "ProvSizeLoad_Pressed", "ButtonBoundaryMapLoad_Pressed",
        "LoadProvinces_Pressed", "", "HeightMapLoad_Pressed", "", "ButtonGenerateColourMapImage_Pressed",
        "ButtonLoadRiverMap_Pressed", "LoadTerrainTexture", "",
    };
    // The bound follows the table's length: -1 and 12 both give an empty name, as do the tabs with
    // an empty entry.
    if (tab < 0 || tab >= static_cast<int>(sizeof loaders / sizeof loaders[0]))
        return std::string();
    return loaders[tab];
}

void DropFiles(Workspace& ws, int tab, const std::vector<DroppedFile>& files)
{
    if (tab == 4) {
        if (files.size() > 2) {
            tooMany(ws, 2);
            return;
        }
        // A kind that was not dropped stays empty and reaches the loader that way; of two files of
        // one kind the later wins.
        std::string definitions;
        std::string bitmap;
        int invalid = 0;
        for (const DroppedFile& f : files) {
            if (contains(f.fileName, ".csv"))
                definitions = f.localPath;
            else if (contains(f.fileName, ".bmp"))
                bitmap = f.localPath;
            else
                ++invalid;
        }
        // One unknown file rejects the whole drop, even when the other file would do.
        if (invalid > 0) {
            ws.ui.information("Invalid File(s)", "Please load a 24-bit bitmap image and/or an csv file. This tab takes "
                                                 "the province map as .bmp and its definitions as .csv.");
            return;
        }
        LoadProvinces_Pressed(ws, definitions, bitmap);
        return;
    }
    if (tab == 5 || tab == 7 || tab == 11) {
        ws.ui.information("Cannot Load File", "This tab cannot load files");
        return;
    }
    if (files.size() > 1) {
        tooMany(ws, 1);
        return;
    }
    // A drop without files gets an empty name, which fails the image test, so files.front() below
    // is reached only with a file present.
    const std::string name = files.empty() ? std::string() : files.front().fileName;
    if (!isImageName(name)) {
        ws.ui.information("Invalid File", "Please load a 24-bit bitmap image. Vellmark loads BMP, PNG and JPG images "
                                          "(.bmp, .png, .jpg).");
        return;
    }
    const std::string& path = files.front().localPath;
    switch (tab) {
    case 0: LandMapLoad_Pressed(ws, path); break;
    case 1: TerrainLoad_Pressed(ws, path); break;
    case 2: ProvSizeLoad_Pressed(ws, path); break;
    case 3: ButtonBoundaryMapLoad_Pressed(ws, path); break;
    case 6: HeightMapLoad_Pressed(ws, path); break;
    case 8: ButtonGenerateColourMapImage_Pressed(ws, path); break;
    case 9: ButtonLoadRiverMap_Pressed(ws, path); break;
    case 10: LoadTerrainTexture(ws, path); break;
    default: break;
    }
}

} // namespace vm
