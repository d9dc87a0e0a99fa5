/*
 * Holds the window's fixed layout as constant tables of pages, group boxes, push buttons, notes,
 * figures and progress bars. Rows refer to each other by value: a tab number is a row index in the
 * page table, and a group is given by its object name in the group table, so a moved page or
 * renamed box has to be followed through the other tables by hand. Each table is a function-local
 * static, built on the first call and handed out by const reference, so callers may keep the
 * reference and need no set-up call.
 */
#include "app/FormLayout.h"

namespace app {

using vm::Display;
using vm::ProgressBar;

// Row order is the page index, counted from 0: Province Map is row 4, so its boxes, buttons,
// figures and progress bar carry tab 4. The twelve rows match kTabCount; adding or moving a page
// means changing that constant or the tab numbers in the other tables as well.
const std::vector<PageSpec>& PageTable()
{
    static const std::vector<PageSpec> table = {
        {"TabLandInput", "Land Input", Display::LandInput},
        {"TabTerrainInput", "Terrain Input", Display::TerrainInput},
        {"TabProvinceSizeInput", "Province Size Input", Display::ProvSizeInput},
        {"BoundaryInputMap", "Boundary Input", Display::BoundaryInput},
        {"TabProvinceMap", "Province Map", Display::ProvinceMap},
        {"StateOutput", "State Output", Display::StateMap},
        {"HeightMap", "Height Map", Display::HeightMap},
        {"WorldNormal", "World Normal", Display::WorldNormal},
        {"tab", "Colour Map", Display::ColourMap},
        {"tab_2", "River Map", Display::RiverMap},
        {"tab_3", "Terrain Map", Display::TerrainMap},
        {"tab_4", "Export to Game", Display::ExportMap},
    };
    return table;
}

// The display ends at y 5 + 512 = 517, so boxes below it start at 520 and a full-height one ends
// at 651. Where a column is split, the lower box starts at 600 and still ends at 651 (600 + 51).
// The Height Map key at 10, 10 lies over the picture instead, which is why it alone has
// filledBackground set.
const std::vector<GroupSpec>& GroupTable()
{
    // groupBox_2 is the one row with a layoutArea, because its buttons have no geometry of their
    // own and are stacked inside that area.
    static const std::vector<GroupSpec> table = {
        {"groupBox", 0, "Save Land Map", {10, 600, 691, 51}, {}, false},
        {"groupBox_3", 0, "Generate From Height Map", {710, 520, 701, 131}, {}, false},
        {"groupBox_6", 0, "Drag and Drop Settings", {10, 520, 691, 71}, {}, false},
        {"groupBox_13", 1, "Terrain Map Load/Generate/Save", {10, 520, 691, 131}, {}, false},
        {"groupBox_2", 2, "Province Size Map Source", {10, 520, 691, 131}, {9, 17, 671, 110}, false},
        {"groupBox_4", 2, "Province Size", {710, 520, 701, 131}, {}, false},
        {"groupBox_5", 4, "Province Map Load/Generate/Save", {10, 520, 691, 131}, {}, false},
        {"groupBoxFitGame", 4, "Game Limits", {710, 520, 701, 131}, {}, false},
        {"groupBoxBoundaryLoad", 3, "Boundary Map Load", {10, 520, 691, 131}, {}, false},
        {"groupBox_19", 5, "Generate State Files", {10, 520, 691, 131}, {}, false},
        {"groupBox_23", 6, "Key", {10, 10, 131, 41}, {}, true},
        {"groupBox_22", 6, "Generate Height Map", {10, 520, 691, 131}, {}, false},
        {"groupBox_17", 6, "Adjust Height Map Scale", {710, 520, 701, 76}, {}, false},
        {"groupBox_16", 6, "Save Height Map", {710, 600, 701, 51}, {}, false},
        {"groupBox_18", 7, "World Normal Adjustments", {10, 520, 691, 131}, {}, false},
        {"groupBox_9", 8, "Generate Colour Map From Terrain", {10, 520, 691, 131}, {}, false},
        {"groupBox_11", 9, "Generate River Map", {10, 520, 691, 131}, {}, false},
        {"groupBox_12", 10, "Generate Terrain Map", {10, 520, 691, 131}, {}, false},
        {"groupBox_7", 11, "Mod Export", {10, 520, 701, 131}, {}, false},
        {"groupBox_8", 11, "Check Mod", {710, 520, 701, 131}, {}, false},
    };
    return table;
}

// Geometry counts from the parent's corner: {12, 20, 667, 22} in the box at 10, 600 lands at 22,
// 620 on the page. A button's tab has to agree with the tab of its group's row, and the group name
// has to match that row letter for letter.
const std::vector<ButtonSpec>& ButtonTable()
{
    // Two buttons on one line span the same width as a full one: 12 + 440 = 452, a gap of 8, then
    // 460 + 219 = 679, which is also 12 + 667.
    static const std::vector<ButtonSpec> table = {
        {"HelpButton01_2", kCentralWidget, nullptr, "Join Our Discord!", {1118, 0, 101, 21}},
        {"HelpButton01_3", kCentralWidget, nullptr, "Donations", {1220, 0, 101, 21}},
        {"HelpButton01", kCentralWidget, nullptr, "Help", {1322, 0, 101, 21}},
        // Land Input
        {"ButtonLandMapSave", 0, "groupBox", "Save", {12, 20, 667, 22}},
        {"ButtonLandHeightMapOpenFile", 0, "groupBox_3", "Open File", {608, 19, 81, 22}},
        {"ButtonLandHeightMapLoad", 0, "groupBox_3", "Generate", {10, 100, 679, 22}},
        {"ButtonLandMapOpen", 0, "groupBox_6", "Open Land Map...", {360, 28, 319, 24}},
        // Terrain Input
        {"ButtonTerrainPlains", 1, "groupBox_13", "Generate Plains World", {12, 30, 667, 22}},
        {"ButtonTerrainOpen", 1, "groupBox_13", "Open Terrain Input Map...", {12, 60, 667, 22}},
        {"ButtonTerrainSave", 1, "groupBox_13", "Save", {12, 90, 667, 22}},
        // Province Size Input: top to bottom in the group's layout
        {"ButtonProvSizeOpen", 2, "groupBox_2", "Open Province Size Map...", {}},
        {"ButtonProvSizeMerc", 2, "groupBox_2", "Mercator Distribution", {}},
        {"ButtonProvSizeUni", 2, "groupBox_2", "Uniform Province Size", {}},
        {"ButtonProvSizeSave", 2, "groupBox_2", "Save", {}},
        // Boundary Input
        {"ButtonBoundaryOpen", 3, "groupBoxBoundaryLoad", "Open Boundary Map...", {12, 30, 667, 22}},
        // Province Map
        {"ButtonGenerateProvinces", 4, "groupBox_5", "Generate", {12, 47, 667, 22}},
        {"ButtonProvincesOpen", 4, "groupBox_5", "Open Province Map and Definitions...", {12, 74, 667, 22}},
        {"ButtonProvinceSave", 4, "groupBox_5", "Save", {12, 100, 667, 22}},
        // State Output
        {"ButtonGenerateStates", 5, "groupBox_19", "Generate", {12, 73, 667, 22}},
        {"ButtonStateOpenFile", 5, "groupBox_19", "Save State Files", {12, 100, 667, 22}},
        // Height Map
        {"HeightMapGenerate", 6, "groupBox_22", "Generate", {12, 100, 667, 22}},
        {"HeightMapScaleUpdate", 6, "groupBox_17", "Update", {12, 46, 677, 22}},
        {"HeightMapSaveToFile", 6, "groupBox_16", "Save to File", {12, 18, 335, 22}},
        {"ButtonHeightMapOpen", 6, "groupBox_16", "Open Height Map...", {354, 18, 335, 22}},
        // World Normal
        {"ButtonWorldNormalUpdate", 7, "groupBox_18", "Update", {12, 70, 667, 22}},
        {"ButtonWorldNormalSave", 7, "groupBox_18", "Save", {12, 100, 667, 22}},
        // Colour Map
        {"ButtonGenerateColourMapTerrain", 8, "groupBox_9", "Generate", {12, 70, 440, 22}},
        {"ButtonColourMapOpen", 8, "groupBox_9", "Open Colour Image...", {460, 70, 219, 22}},
        {"ButtonColourMapImageOutputFolder", 8, "groupBox_9", "Save to File", {12, 100, 667, 22}},
        // River Map
        {"ButtonGenerateRiverMap", 9, "groupBox_11", "Generate", {12, 70, 440, 22}},
        {"ButtonRiverMapOpen", 9, "groupBox_11", "Open River Map...", {460, 70, 219, 22}},
        {"ButtonRiverOutputOpenFile", 9, "groupBox_11", "Save to File", {12, 100, 667, 22}},
        // Terrain Map
        {"ButtonGenerateTerrain", 10, "groupBox_12", "Generate", {12, 20, 667, 22}},
        {"ButtonTerrainMapOpen", 10, "groupBox_12", "Open Terrain Map...", {12, 72, 667, 22}},
        {"ButtonTerrainMapOpenFile", 10, "groupBox_12", "Save", {12, 100, 667, 22}},
        // Export to Game
        {"ButtonExportOpenFile", 11, "groupBox_7", "Open File", {608, 60, 81, 22}},
        {"ButtonExportToGame", 11, "groupBox_7", "Export To Game", {10, 100, 679, 22}},
        {"ButtonCheckMod", 11, "groupBox_8", "Check Mod", {12, 100, 677, 22}},
    };
    return table;
}

// With a null group the geometry counts from the page's corner: the two State Output notes at x
// 710 stand to the right of that tab's group box, which ends at 701. Some notes are repeated in
// the help pages, such as the one on the old terrain algorithm, so both texts have to change
// together.
const std::vector<NoteSpec>& NoteTable()
{
    static const std::vector<NoteSpec> table = {
        {3, "groupBoxBoundaryLoad",
         "*Optional: black lines on white where countries meet; provinces and states never cross them",
         {12, 65, 667, 16}},
        {5, nullptr, "*Please ensure the output folder is empty.", {710, 530, 511, 16}},
        {5, nullptr, "*Keep in mind this can generate 1000's of files, so double check your folder path.",
         {710, 550, 511, 16}},
        {4, "groupBoxFitGame",
         "*Enclosed seas become lakes, pixel islands, lakes and provinces are joined, sizes raised to the limits",
         {160, 22, 529, 16}},
        {10, "groupBox_12",
         "*This is using the old algorithm, and may crash. A better system will replace this one in a coming update",
         {20, 50, 511, 16}},
        {11, "groupBox_7",
         "*Leave the path empty to export the generated colour map, or link a DDS colour map of your own above",
         {130, 80, 561, 16}},
        {11, "groupBox_8",
         "*Checks any mod folder against the game's map rules: errors in red, warnings in yellow on the map above",
         {12, 30, 677, 16}},
    };
    return table;
}

// The figures share their box with a note that ends at y 22 + 16 = 38; they take 50 to 90 of the
// box's 131. The display and the tab have to name the same page, here row 4 of the page table.
const std::vector<FiguresSpec>& FiguresTable()
{
    static const std::vector<FiguresSpec> table = {
        {Display::ProvinceMap, 4, "groupBoxFitGame", {12, 50, 677, 40}},
    };
    return table;
}

// Rows carry no geometry because the bars share kProgressGeometry, so two bars on one tab would
// cover each other; the five rows use five different tabs. The strip runs from y 490 to 513, over
// the bottom of the display.
const std::vector<ProgressSpec>& ProgressTable()
{
    static const std::vector<ProgressSpec> table = {
        {"ProgressBarLandMap", 0, ProgressBar::LandMap},
        {"ProgressBarProvMap", 4, ProgressBar::ProvMap},
        {"ProgressBarRiver", 9, ProgressBar::River},
        {"ProgressBarTerrainMap", 10, ProgressBar::TerrainMap},
        {"ProgressBarExport", 11, ProgressBar::Export},
    };
    return table;
}

} // namespace app
