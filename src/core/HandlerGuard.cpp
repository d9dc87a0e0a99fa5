/*
 * Runs handlers inside a guard that turns a memory or image library failure into a message and
 * keeps the program going. RunHandler catches the exception, StepOfHandler looks up the tab and
 * validity flag that belong to the handler's name, and report clears that flag before telling the
 * user. MemoryShortfallText stands apart from this path: it estimates beforehand whether the work
 * on a land map of a given size fits in the machine's memory.
 */
#include "core/HandlerGuard.h"

#include <cstdio>
#include <map>
#include <new>

namespace vm {

namespace {

// Returns a reference to one shared object, so SetHandlerFaultHook replaces the very hook that
// RunHandler calls. It starts empty.
std::function<void(const std::string&)>& faultHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Empty without a land map, so that the report's sentence still reads properly.
std::string landSize(const Workspace& ws)
{
    if (ws.LandMap.empty())
        return std::string();
    return " on a " + std::to_string(ws.LandMap.cols) + " x " + std::to_string(ws.LandMap.rows) + " map";
}

void report(Workspace& ws, const HandlerStep& step, const std::string& cause)
{
    // The flag is a member pointer applied to this workspace; null means there is no flag to
    // clear. This comes before the message, so the map is already marked invalid while the user
    // reads.
    if (step.flag)
        ws.*step.flag = false;
    // A bar the stopped handler showed would otherwise stay up.
    for (ProgressBar bar : {ProgressBar::ProvMap, ProgressBar::LandMap, ProgressBar::River, ProgressBar::TerrainMap})
        ws.ui.hideProgress(bar);
    ws.ui.information("Memory Error", "The " + step.tab + " step stopped" + landSize(ws) + ": " + cause +
                                          "\nIts map has been left invalid; every other map is kept.");
}

} // namespace

HandlerStep StepOfHandler(const std::string& handler)
{
    using W = Workspace;
    // Keys must equal the names passed to RunHandler, letter for letter. With a misspelt or absent
    // key the failure is still reported, but the map's flag is not cleared.
    static const std::map<std::string, HandlerStep> table = {
        {"LandMapLoad_Pressed", {"Land Input", &W::LandMapValid}},
        {"LandMapSave_Pressed", {"Land Input", nullptr}},
        {"LandHeightMapOpenFile_Pressed", {"Land Input", nullptr}},
        {"LandHeightMapLoad_Pressed", {"Land Input", &W::LandMapValid}},
        {"TerrainLoad_Pressed", {"Terrain Input", &W::TerrainInputValid}},
        {"TerrainPlains_Pressed", {"Terrain Input", &W::TerrainInputValid}},
        {"TerrainSave_Pressed", {"Terrain Input", nullptr}},
        {"ProvSizeLoad_Pressed", {"Province Size Input", &W::ProvSizeValid}},
        {"ProvSizeMerc_Pressed", {"Province Size Input", &W::ProvSizeValid}},
        {"ProvSizeUni_Pressed", {"Province Size Input", &W::ProvSizeValid}},
        {"ProvSizeSave_Pressed", {"Province Size Input", nullptr}},
        {"ButtonBoundaryMapLoad_Pressed", {"Boundary Input", &W::BoundaryValid}},
        {"LoadProvinces_Pressed", {"Province Map", &W::ProvinceMapValid}},
        {"GenerateProvinces_Pressed", {"Province Map", &W::ProvinceMapValid}},
        {"ProvinceSave_Pressed", {"Province Map", nullptr}},
        {"ButtonGenerateStates_Pressed", {"State Output", &W::StatesValid}},
        {"ButtonStateOpenFile_Pressed", {"State Output", nullptr}},
        {"HeightMapLoad_Pressed", {"Height Map", &W::HeightMapValid}},
        {"HeightMapGenerate_Pressed", {"Height Map", &W::HeightMapValid}},
        {"HeightMapScaleUpdate_Pressed", {"Height Map", &W::HeightMapValid}},
        {"HeightMapUpdate", {"Height Map", &W::HeightMapValid}},
        {"HeightMapIndicator", {"Height Map", nullptr}},
        {"HeightMapSaveToFile_Pressed", {"Height Map", nullptr}},
        {"WorldNormalUpdate_Pressed", {"World Normal", nullptr}},
        {"WorldNormalSave_Pressed", {"World Normal", nullptr}},
        {"ButtonGenerateColourMapImage_Pressed", {"Colour Map", &W::ColourMapValid}},
        {"ButtonGenerateColourMapTerrain_Pressed", {"Colour Map", &W::ColourMapValid}},
        {"ButtonColourMapImageOutputFolder_Pressed", {"Colour Map", nullptr}},
        {"ButtonLoadRiverMap_Pressed", {"River Map", &W::RiverMapValid}},
        {"ButtonGenerateRiverMap_Pressed", {"River Map", &W::RiverMapValid}},
        {"ButtonRiverOutputOpenFile_Pressed", {"River Map", nullptr}},
        {"LoadTerrainTexture", {"Terrain Map", &W::TerrainMapValid}},
        {"ButtonGenerateTerrain_Pressed", {"Terrain Map", &W::TerrainMapValid}},
        {"ButtonTerrainMapOpenFile_Pressed", {"Terrain Map", nullptr}},
        {"ExportOpenFile_Pressed", {"Export to Game", nullptr}},
        {"ExportToGame_Pressed", {"Export to Game", nullptr}},
        {"CheckMod_Pressed", {"Check Mod", nullptr}},
        {"ShowCountries_Pressed", {"Show Countries", nullptr}},
    };
    const auto it = table.find(handler);
    if (it != table.end())
        return it->second;
    return {handler, nullptr};
}

// True means that neither kind of exception came out, not that the handler did its work: one that
// stopped at a guard message returns normally too. Other exceptions, such as the
// std::invalid_argument FormValues throws for an unknown name, pass through to the caller.
bool RunHandler(Workspace& ws, const std::string& handlerName, const std::function<void()>& handler)
{
    try {
        // Called inside the try, so that what the hook throws is reported like the handler's own
        // failure. The test comes first because calling an empty std::function throws.
        if (faultHook())
            faultHook()(handlerName);
        handler();
        return true;
    } catch (const std::bad_alloc&) {
        report(ws, StepOfHandler(handlerName), "there is not enough memory.");
    } catch (const cv::Exception& e) {
        // OpenCV marks its own failed allocations with StsNoMem, so that code gets the same
        // wording as bad_alloc.
        report(ws, StepOfHandler(handlerName),
               e.code == cv::Error::StsNoMem ? std::string("there is not enough memory.")
                                             : "the image library gave up (" + e.err + ").");
    }
    return false;
}

void SetHandlerFaultHook(std::function<void(const std::string& handler)> hook)
{
    // Setting an empty function switches the hook off again.
    faultHook() = std::move(hook);
}

std::string MemoryShortfallText(int cols, int rows, std::uint64_t machineBytes)
{
    // The double constant comes first, so the product is not worked out in int, where a huge map
    // could overflow. For 5632 x 2048 it is 56 x 11534336 = 645922816 bytes, shown as 0.6 GB.
    const double needed = kPeakBytesPerPixel * cols * rows;
    if (machineBytes == 0 || needed <= static_cast<double>(machineBytes))
        return std::string();
    auto gigabytes = [](double bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f GB", bytes / (1024.0 * 1024.0 * 1024.0));
        return std::string(text);
    };
    return "The land map is " + std::to_string(cols) + " x " + std::to_string(rows) +
           ". Generating every map at this size needs about " + gigabytes(needed) + " of memory, but this machine has " +
           gigabytes(static_cast<double>(machineBytes)) + ". Steps may stop with a memory error.";
}

} // namespace vm
