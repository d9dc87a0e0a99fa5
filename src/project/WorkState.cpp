/*
 * Two tables of member pointers, one row per map and one per validity flag, drive the keeping and
 * restoring of a workspace. CaptureState copies everything but the maps into a WorkState and
 * ApplyState puts the same members back, so a member added to one has to be added to the other.
 * FieldsOfSlots turns pipeline slots into rows of the map table. ShowMaps sends the maps of such
 * slots to their displays and reads the flags to do so, so the flags must be right before it runs.
 */
#include "project/WorkState.h"

#include "provinces/FitGame.h"
#include "relief/Relief.h"

#include <algorithm>

namespace vm::project {

using S = pipeline::MapSlot;

// Callers get positions in this table from FieldsOfSlots, so those positions hold only for the
// order given here. ExpandMask, HeightMapSource and NormalMap carry a null flag pointer, to be
// tested before it is used.
const std::vector<MapField>& MapFields()
{
    static const std::vector<MapField> fields = {
        {"LandMap", "Land Map", &Workspace::LandMap, S::Land, &Workspace::LandMapValid},
        {"TerrainInput", "Terrain Input Map", &Workspace::TerrainInput, S::TerrainInput, &Workspace::TerrainInputValid},
        {"ProvSizeMap", "Province Size Map", &Workspace::ProvSizeMap, S::ProvSize, &Workspace::ProvSizeValid},
        {"BoundaryMap", "Boundary Map", &Workspace::BoundaryMap, S::Boundary, &Workspace::BoundaryValid},
        {"ProvinceMap", "Province Map", &Workspace::ProvinceMap, S::Provinces, &Workspace::ProvinceMapValid},
        {"ExpandMask", "province growth mask", &Workspace::ExpandMask, S::Provinces, nullptr},
        {"StateMap", "State Map", &Workspace::StateMap, S::States, &Workspace::StatesValid},
        {"HeightMapSource", "height map source", &Workspace::HeightMapSource, S::Height, nullptr},
        {"HeightMap", "Height Map", &Workspace::HeightMap, S::Height, &Workspace::HeightMapValid},
        {"NormalMap", "World Normal Map", &Workspace::NormalMap, S::Normal, nullptr},
        {"ColourMap", "Colour Map", &Workspace::ColourMap, S::Colour, &Workspace::ColourMapValid},
        {"RiverMap", "River Map", &Workspace::RiverMap, S::Rivers, &Workspace::RiverMapValid},
        {"TerrainMap", "Terrain Map", &Workspace::TerrainMap, S::Terrain, &Workspace::TerrainMapValid},
    };
    return fields;
}

// Position i here is position i of WorkState::flags, written by CaptureState and read back by
// ApplyState; a state kept under one order and applied under another would set the wrong flags.
const std::vector<FlagField>& FlagFields()
{
    static const std::vector<FlagField> fields = {
        {"LandMapValid", &Workspace::LandMapValid},
        {"TerrainInputValid", &Workspace::TerrainInputValid},
        {"ProvSizeValid", &Workspace::ProvSizeValid},
        {"BoundaryValid", &Workspace::BoundaryValid},
        {"ProvinceMapValid", &Workspace::ProvinceMapValid},
        {"StatesValid", &Workspace::StatesValid},
        {"HeightMapValid", &Workspace::HeightMapValid},
        {"ColourMapValid", &Workspace::ColourMapValid},
        {"RiverMapValid", &Workspace::RiverMapValid},
        {"TerrainMapValid", &Workspace::TerrainMapValid},
    };
    return fields;
}

WorkState CaptureState(const Workspace& ws, const pipeline::Pipeline& p)
{
    WorkState s;
    s.landProvinces = ws.LandProvinces;
    s.seaProvinces = ws.SeaProvinces;
    s.lakeProvinces = ws.LakeProvinces;
    s.states = ws.StateList;
    for (const FlagField& f : FlagFields())
        s.flags.push_back(ws.*f.flag);
    s.form = ws.form;
    s.random = ws.random.state();
    s.noiseSeeded = ws.NoiseSeeded;
    s.noiseSeed = ws.NoiseSeed;
    s.loadResolutionWarned = ws.LoadResolutionWarned;
    s.exportResolutionWarned = ws.ExportResolutionWarned;
    s.ages = p.ages();
    return s;
}

void ApplyState(WorkState&& s, Workspace& ws, pipeline::Pipeline& p)
{
    ws.LandProvinces = std::move(s.landProvinces);
    ws.SeaProvinces = std::move(s.seaProvinces);
    ws.LakeProvinces = std::move(s.lakeProvinces);
    ws.StateList = std::move(s.states);
    // Both lengths bound the loop: a state with fewer flags than the table leaves the remaining
    // flags of the workspace as they are, and surplus ones are ignored.
    for (std::size_t i = 0; i < FlagFields().size() && i < s.flags.size(); ++i)
        ws.*FlagFields()[i].flag = s.flags[i];
    ws.form = s.form;
    ws.random.setState(s.random);
    ws.NoiseSeeded = s.noiseSeeded;
    ws.NoiseSeed = s.noiseSeed;
    ws.LoadResolutionWarned = s.loadResolutionWarned;
    ws.ExportResolutionWarned = s.exportResolutionWarned;
    p.restore(s.ages);
}

// Walks the table and not mapSlots, so a slot named twice still gives its fields once. Two rows
// can share a slot: Provinces alone yields 4 and 5, the province map and its growth mask.
std::vector<int> FieldsOfSlots(const std::vector<pipeline::MapSlot>& mapSlots)
{
    std::vector<int> fields;
    for (std::size_t i = 0; i < MapFields().size(); ++i)
        if (std::find(mapSlots.begin(), mapSlots.end(), MapFields()[i].slot) != mapSlots.end())
            fields.push_back(static_cast<int>(i));
    return fields;
}

void ShowMaps(Workspace& ws, const std::vector<pipeline::MapSlot>& mapSlots)
{
    for (const S slot : mapSlots) {
        switch (slot) {
        case S::Land: ws.ui.showMap(ws.LandMap, Display::LandInput, ws.LandMapValid); break;
        case S::TerrainInput: ws.ui.showMap(ws.TerrainInput, Display::TerrainInput, ws.TerrainInputValid); break;
        case S::ProvSize: ws.ui.showMap(ws.ProvSizeMap, Display::ProvSizeInput, ws.ProvSizeValid); break;
        case S::Boundary: ws.ui.showMap(ws.BoundaryMap, Display::BoundaryInput, ws.BoundaryValid); break;
        case S::Provinces:
            ws.ui.showMap(ws.ProvinceMap, Display::ProvinceMap, ws.ProvinceMapValid);
            // Counting walks the whole province map, so it is done only for a valid one. The last
            // argument turns true above either limit; a count equal to the limit does not set it.
            if (ws.ProvinceMapValid) {
                const ProvinceCounts counts = CountProvinces(ws);
                ws.ui.note(Display::ProvinceMap, ProvinceCountsText(counts),
                           counts.provinces > kMaxGameProvinces || counts.borders > kMaxGameBorders);
            } else {
                ws.ui.note(Display::ProvinceMap, std::string(), false);
            }
            break;
        case S::States: ws.ui.showMap(ws.StateMap, Display::StateMap, ws.StatesValid); break;
        case S::Height: HeightMapIndicator(ws); break;
        case S::Normal:
            // The normal map has no flag of its own: it needs a valid height map and must itself
            // hold pixels.
            ws.ui.showMap(ws.NormalMap, Display::WorldNormal, ws.HeightMapValid && !ws.NormalMap.empty());
            break;
        case S::Colour: ws.ui.showMap(ws.ColourMap, Display::ColourMap, ws.ColourMapValid); break;
        case S::Rivers: ws.ui.showMap(ws.RiverMap, Display::RiverMap, ws.RiverMapValid); break;
        case S::Terrain: ws.ui.showMap(ws.TerrainMap, Display::TerrainMap, ws.TerrainMapValid); break;
        }
    }
}

} // namespace vm::project
