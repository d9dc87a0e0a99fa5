#pragma once
#include "core/Controls.h"
#include "core/Random.h"
#include "core/UserInterface.h"
#include "core/WorldEdit.h"
#include "provinces/Prov.h"
#include "states/State.h"

#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace vm {

// Everything one run of the program works on: the map store with its flags,
// the province and state lists, the form's values, the random source and the
// once-per-run flags. Handlers reach the user only through `ui`.
struct Workspace {
    explicit Workspace(UserInterface& userInterface) : ui(userInterface) {}
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    UserInterface& ui;

    // Map store.
    cv::Mat LandMap;
    cv::Mat ProvSizeMap;
    cv::Mat ProvinceMap;
    ProvList LandProvinces;
    ProvList SeaProvinces;
    ProvList LakeProvinces;
    cv::Mat TerrainInput;
    cv::Mat BoundaryMap;
    cv::Mat ExpandMask;
    cv::Mat HeightMapSource;
    cv::Mat HeightMap;
    cv::Mat NormalMap;
    cv::Mat RiverMap;
    cv::Mat StateMap;
    std::vector<State> StateList;
    cv::Mat ColourMap;
    cv::Mat TerrainMap;

    bool LandMapValid = false;
    bool TerrainInputValid = false;
    bool ProvSizeValid = false;
    bool BoundaryValid = false;
    bool ProvinceMapValid = false;
    bool StatesValid = false;
    bool HeightMapValid = false;
    bool ColourMapValid = false;
    bool RiverMapValid = false;
    bool TerrainMapValid = false;

    // The modder's changes to the generated states and countries, applied in
    // order after every generation (BuildGameMap); empty: the world as made.
    std::vector<WorldEdit> Edits;

    // The game's mod folder for the export; empty: the platform's default,
    // else a folder the user picks.
    std::string ModFolder;
    // The mod folder the last export wrote (Check Mod starts there).
    std::string LastExportedMod;

    // Start folder of every file dialog.
    std::string GlobalPath = "C://";
    // Sets GlobalPath to the folder part of Path (up to and with its last "/");
    // a path without "/" leaves it unchanged.
    void UpdateGlobalPath(const std::string& Path);

    FormValues form;

    RandomSource random;
    // One draw of the random source, 0..32767.
    int Draw() { return random.next(); }

    // Value noise seed: drawn from the random source by the first noise call
    // of the run, replaced by every seeding call.
    bool NoiseSeeded = false;
    double NoiseSeed = 0.0;

    // Warnings shown at most once per run.
    bool LoadResolutionWarned = false;
    bool ExportResolutionWarned = false;
};

} // namespace vm
