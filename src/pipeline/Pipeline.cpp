/*
 * Keeps account of which maps were made from which versions of other maps, so that an export of
 * maps that no longer fit together is refused. A press goes through run, which calls the handler
 * and then note; note compares fingerprints of the maps the handler may write, raises the version
 * of those that changed and records the input versions they were made from. The stale checks
 * follow these records back through the inputs. Handlers are known by name alone, so the strings
 * in the tables here must match those passed to run.
 */
#include "pipeline/Pipeline.h"

#include "core/HandlerGuard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace vm::pipeline {

namespace {

using S = MapSlot;

constexpr const char* kTabNames[] = {"Land Input",  "Terrain Input", "Province Size Input", "Boundary Input",
                                     "Province Map", "State Output", "Height Map",          "World Normal",
                                     "Colour Map",  "River Map",     "Terrain Map",         "Export to Game"};

// The maps a press may change, by handler; a handler not listed may change any.
const std::map<std::string, std::vector<MapSlot>>& writesTable()
{
    // An empty list is not the same as no entry: with an empty list note looks at no map, without
    // an entry it looks at all of them. For GenerateProvinces_Pressed the order counts too: note
    // goes through the slots in turn, and Land must have its new version before Provinces records
    // it.
    static const std::map<std::string, std::vector<MapSlot>> table = {
        {"LandMapLoad_Pressed", {S::Land}},
        {"LandHeightMapLoad_Pressed", {S::Land}},
        {"TerrainLoad_Pressed", {S::TerrainInput}},
        {"TerrainPlains_Pressed", {S::TerrainInput}},
        {"ProvSizeLoad_Pressed", {S::ProvSize}},
        {"ProvSizeMerc_Pressed", {S::ProvSize}},
        {"ProvSizeUni_Pressed", {S::ProvSize}},
        {"ButtonBoundaryMapLoad_Pressed", {S::Boundary}},
        {"LoadProvinces_Pressed", {S::Provinces, S::Land, S::TerrainInput}},
        // Fitting the game cleans the land map in place before the provinces.
        {"GenerateProvinces_Pressed", {S::Land, S::Provinces}},
        {"ButtonGenerateStates_Pressed", {S::States}},
        {"HeightMapLoad_Pressed", {S::Height, S::Normal}},
        {"HeightMapGenerate_Pressed", {S::Height, S::Normal}},
        {"HeightMapScaleUpdate_Pressed", {S::Height, S::Normal}},
        {"HeightMapUpdate", {S::Height, S::Normal}},
        {"WorldNormalUpdate_Pressed", {S::Normal}},
        {"ButtonGenerateColourMapImage_Pressed", {S::Colour}},
        {"ButtonGenerateColourMapTerrain_Pressed", {S::Colour}},
        {"ButtonLoadRiverMap_Pressed", {S::Rivers}},
        {"ButtonGenerateRiverMap_Pressed", {S::Rivers}},
        {"LoadTerrainTexture", {S::Terrain}},
        {"ButtonGenerateTerrain_Pressed", {S::Terrain}},
        // Presses that only save, show or check.
        {"LandMapSave_Pressed", {}},
        {"LandHeightMapOpenFile_Pressed", {}},
        {"TerrainSave_Pressed", {}},
        {"ProvSizeSave_Pressed", {}},
        {"ProvinceSave_Pressed", {}},
        {"ButtonStateOpenFile_Pressed", {}},
        {"HeightMapIndicator", {}},
        {"HeightMapSaveToFile_Pressed", {}},
        {"WorldNormalSave_Pressed", {}},
        {"ButtonColourMapImageOutputFolder_Pressed", {}},
        {"ButtonRiverOutputOpenFile_Pressed", {}},
        {"ButtonTerrainMapOpenFile_Pressed", {}},
        {"ExportOpenFile_Pressed", {}},
        {"ExportToGame_Pressed", {}},
        {"CheckMod_Pressed", {}},
        {"ShowCountries_Pressed", {}},
    };
    return table;
}

// Mixes the bytes of a map, row by row, in four lanes.
std::uint64_t hashMat(const cv::Mat& m)
{
    std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    // Counts pixel bytes only, without any padding at the end of a row, so a map hashes the same
    // however its rows are laid out in memory.
    const std::size_t rowBytes = m.cols * m.elemSize();
    for (int y = 0; y < m.rows; ++y) {
        const unsigned char* p = m.ptr<unsigned char>(y);
        std::size_t i = 0;
        // Whole blocks of 32 bytes feed the four lanes and the rest goes to the first: a row of
        // 100 bytes gives three blocks and 4 single bytes.
        for (; i + 32 <= rowBytes; i += 32)
            for (int k = 0; k < 4; ++k) {
                std::uint64_t w;
                // Copied rather than read through a cast pointer, since a row need not start at an
                // address aligned for 64-bit reads.
                std::memcpy(&w, p + i + 8 * k, 8);
                lane[k] = (lane[k] ^ w) * 0x100000001B3ull;
                // A multiplication carries changes only towards higher bits; the shift brings them
                // back down.
                lane[k] ^= lane[k] >> 29;
            }
        for (; i < rowBytes; ++i)
            lane[0] = (lane[0] ^ p[i]) * 0x100000001B3ull;
    }
    // The different factors keep equal lanes from cancelling out in the xor. The map's size and
    // type are not part of the hash; Print holds them beside it.
    return lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
}

} // namespace

int TabOfSlot(MapSlot slot)
{
    // Depends on the MapSlot values matching the positions in kTabNames.
    return static_cast<int>(slot); // one map per tab, in tab order
}

const char* TabName(int tab)
{
    return tab >= 0 && tab < 12 ? kTabNames[tab] : "";
}

std::vector<MapSlot> ReadsOf(const std::string& handler, const Workspace& ws)
{
    if (handler == "TerrainPlains_Pressed" || handler == "ProvSizeMerc_Pressed" || handler == "ProvSizeUni_Pressed")
        return {S::Land};
    if (handler == "GenerateProvinces_Pressed") {
        std::vector<MapSlot> reads = {S::Land, S::TerrainInput, S::ProvSize};
        // The boundary map is optional. It counts as an input only when valid, as note would
        // otherwise find an input missing on every run without one.
        if (ws.BoundaryValid)
            reads.push_back(S::Boundary);
        return reads;
    }
    if (handler == "ButtonGenerateStates_Pressed") {
        std::vector<MapSlot> reads = {S::Land, S::ProvSize, S::Provinces};
        if (ws.BoundaryValid)
            reads.push_back(S::Boundary);
        return reads;
    }
    if (handler == "HeightMapGenerate_Pressed")
        return {S::Land, S::TerrainInput};
    if (handler == "WorldNormalUpdate_Pressed")
        return {S::Height};
    if (handler == "ButtonGenerateColourMapTerrain_Pressed")
        return {S::Land, S::TerrainInput, S::Height};
    if (handler == "ButtonGenerateRiverMap_Pressed" || handler == "ButtonGenerateTerrain_Pressed")
        return {S::Land, S::TerrainInput, S::Height, S::Provinces};
    // Loaders end here: a map read from a file has no inputs among the maps.
    return {};
}

std::vector<MapSlot> WritesOf(const std::string& handler)
{
    const auto it = writesTable().find(handler);
    if (it != writesTable().end())
        return it->second;
    // Naming every slot for an unknown handler is harmless to the records: ReadsOf gives it no
    // inputs, so note passes over each slot whose print is unchanged.
    std::vector<MapSlot> all;
    for (int k = 0; k < kSlotCount; ++k)
        all.push_back(static_cast<MapSlot>(k));
    return all;
}

const std::vector<StepName>& StepOrder()
{
    // Each generating step comes after the steps that make its inputs, as ReadsOf lists them:
    // states after provinces, colour after height, rivers and terrain after both provinces and
    // height.
    static const std::vector<StepName> steps = {
        {"land", "LandMapLoad_Pressed", true},
        {"terrain-input", "TerrainLoad_Pressed", true},
        {"province-size", "ProvSizeLoad_Pressed", true},
        {"boundary", "ButtonBoundaryMapLoad_Pressed", true},
        {"river-input", "ButtonLoadRiverMap_Pressed", false},
        {"provinces", "GenerateProvinces_Pressed", true},
        {"states", "ButtonGenerateStates_Pressed", true},
        {"height", "HeightMapGenerate_Pressed", true},
        {"colour", "ButtonGenerateColourMapTerrain_Pressed", true},
        {"rivers", "ButtonGenerateRiverMap_Pressed", true},
        {"terrain", "ButtonGenerateTerrain_Pressed", true},
        {"export", "ExportToGame_Pressed", false},
    };
    return steps;
}

std::pair<const cv::Mat*, bool> Pipeline::mapOf(MapSlot slot) const
{
    const Workspace& w = ws_;
    switch (slot) {
    case S::Land: return {&w.LandMap, w.LandMapValid};
    case S::TerrainInput: return {&w.TerrainInput, w.TerrainInputValid};
    case S::ProvSize: return {&w.ProvSizeMap, w.ProvSizeValid};
    case S::Boundary: return {&w.BoundaryMap, w.BoundaryValid};
    case S::Provinces: return {&w.ProvinceMap, w.ProvinceMapValid};
    case S::States: return {&w.StateMap, w.StatesValid};
    case S::Height: return {&w.HeightMap, w.HeightMapValid};
    // The normal map has no flag of its own: it counts as valid while the height map is valid and
    // it holds pixels.
    case S::Normal: return {&w.NormalMap, w.HeightMapValid && !w.NormalMap.empty()};
    case S::Colour: return {&w.ColourMap, w.ColourMapValid};
    case S::Rivers: return {&w.RiverMap, w.RiverMapValid};
    case S::Terrain: return {&w.TerrainMap, w.TerrainMapValid};
    }
    return {nullptr, false};
}

Pipeline::Print Pipeline::print(MapSlot slot) const
{
    const auto [map, valid] = mapOf(slot);
    Print p;
    p.valid = valid;
    // An invalid map keeps the default print, so edits to its pixels go unnoticed until it is
    // valid again; losing or regaining validity is itself a change.
    if (valid && map) {
        p.rows = map->rows;
        p.cols = map->cols;
        p.type = map->type();
        p.hash = hashMat(*map);
    }
    return p;
}

void Pipeline::restore(const Ages& ages)
{
    // The three belong together: madeFrom_ holds version numbers that mean something only against
    // the version_ of the same moment.
    prints_ = ages.prints;
    version_ = ages.versions;
    madeFrom_ = ages.madeFrom;
}

void Pipeline::note(const std::string& handler)
{
    // Must run after the press, since it compares the maps as they are now with the prints kept
    // from before.
    const std::vector<MapSlot> slots = WritesOf(handler);
    const std::vector<MapSlot> reads = ReadsOf(handler, ws_);
    // Presses that rework the height map in place keep what it was made from.
    const bool inPlace = handler == "HeightMapScaleUpdate_Pressed" || handler == "HeightMapUpdate";
    // A press made a map when the map changed, or when it is valid and every
    // input was there (a map made again the same is made from today's inputs).
    bool inputsValid = !reads.empty();
    for (MapSlot r : reads)
        inputsValid = inputsValid && mapOf(r).second;
    for (MapSlot slot : slots) {
        const int k = static_cast<int>(slot);
        const Print now = print(slot);
        const bool changed = !(now == prints_[k]);
        // An unchanged map that is invalid, or whose inputs were not all valid, was not made by
        // this press and keeps its old record.
        if (!changed && !(now.valid && inputsValid))
            continue;
        if (changed) {
            prints_[k] = now;
            ++version_[k];
        }
        // The version has already gone up, so a colour map made from height version 2 turns stale
        // when a rescale makes it 3.
        if (inPlace)
            continue;
        // Example: land is at 3 and the province sizes were made from 3. Cleaning makes land 4 and
        // their record becomes 4, so they stay current. A height map made from land 3 is no input
        // here, keeps its 3 and turns stale.
        if (std::find(reads.begin(), reads.end(), slot) != reads.end()) {
            // An input the press refined in place (the land map cleaned for the
            // provinces): it keeps what it was made from, and the press's other
            // inputs, made from it before, count as made from it as it is now.
            if (changed)
                for (MapSlot other : reads)
                    for (auto& [input, version] : madeFrom_[static_cast<int>(other)])
                        if (input == slot)
                            version = version_[k];
            continue;
        }
        // The new record replaces the old one: a height map loaded over a generated one no longer
        // depends on the land map.
        madeFrom_[k].clear();
        for (MapSlot r : reads)
            if (r != slot)
                madeFrom_[k].emplace_back(r, version_[static_cast<int>(r)]);
    }
}

bool Pipeline::run(const std::string& handler, const std::function<void()>& press)
{
    // Checked before the handler is called, so a refused export does not start at all.
    if (handler == "ExportToGame_Pressed") {
        const std::vector<int> tabs = staleForExport();
        if (!tabs.empty()) {
            ws_.ui.information("Stale Maps", StaleMessage(tabs));
            return false;
        }
    }
    const bool ran = RunHandler(ws_, handler, press);
    // Called whatever the handler returned, because a press that failed may still have changed a
    // map or its validity.
    note(handler);
    return ran;
}

bool Pipeline::drop(int tab, const std::vector<DroppedFile>& files)
{
    // A tab without a loader passes an empty name, which WritesOf treats as unknown: all maps are
    // compared and only changed ones are booked.
    return run(LoaderOfTab(tab), [&] { DropFiles(ws_, tab, files); });
}

bool Pipeline::stale(MapSlot slot) const
{
    // Made from an input that has changed since, or from one that is stale itself.
    std::set<int> seen;
    // Walks back through the inputs. Say the normal map was made from height 4, still current, but
    // that height from land 2 while land is now 3: the normal map's own record matches, and the
    // mismatch is found one step further back.
    std::vector<MapSlot> todo = {slot};
    while (!todo.empty()) {
        const int k = static_cast<int>(todo.back());
        todo.pop_back();
        // Inputs are often shared, as land is by most generated maps; each slot is expanded once,
        // which also ends the walk should records form a loop.
        if (!seen.insert(k).second)
            continue;
        for (const auto& [input, version] : madeFrom_[k]) {
            if (version_[static_cast<int>(input)] != version)
                return true;
            todo.push_back(input);
        }
    }
    return false;
}

std::vector<int> Pipeline::staleTabs() const
{
    std::vector<int> tabs;
    // Validity comes from the prints of the last note, not from the workspace as it is now.
    for (int k = 0; k < kSlotCount; ++k)
        if (prints_[k].valid && stale(static_cast<MapSlot>(k)))
            tabs.push_back(TabOfSlot(static_cast<MapSlot>(k)));
    std::sort(tabs.begin(), tabs.end());
    tabs.erase(std::unique(tabs.begin(), tabs.end()), tabs.end());
    return tabs;
}

std::vector<int> Pipeline::staleForExport() const
{
    // The maps the export writes; a colour map given as a DDS file replaces the made one.
    std::vector<MapSlot> used = {S::Provinces, S::States, S::Height, S::Normal, S::Rivers, S::Terrain};
    if (ws_.form.text("TextBoxExportPath").empty())
        used.push_back(S::Colour);
    std::vector<int> tabs;
    for (MapSlot slot : used)
        if (prints_[static_cast<int>(slot)].valid && stale(slot))
            tabs.push_back(TabOfSlot(slot));
    // StaleMessage presents the tabs as the order to redo them in, and Colour was appended last:
    // 10, 8 must become 8, 10.
    std::sort(tabs.begin(), tabs.end());
    tabs.erase(std::unique(tabs.begin(), tabs.end()), tabs.end());
    return tabs;
}

std::string Pipeline::StaleMessage(const std::vector<int>& tabs)
{
    std::string names;
    // The last name is joined differently: tabs 4, 6, 8 give "Province Map, Height Map and then
    // Colour Map", and a single tab stands alone.
    for (std::size_t i = 0; i < tabs.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == tabs.size() ? " and then " : ", ") + TabName(tabs[i]);
    return "Some maps were made from inputs that have changed since, so the mod would not fit together. "
           "Nothing has been written.\nRedo these tabs in this order: " +
           names + ".";
}

} // namespace vm::pipeline
