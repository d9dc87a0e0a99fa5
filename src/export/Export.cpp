#include "export/Export.h"

#include "checker/Checker.h"
#include "core/Handlers.h"
#include "core/Platform.h"
#include "core/Reference.h"
#include "core/Platform.h"
#include "export/StagedInstall.h"
#include "gamefiles/Dds.h"
#include "gamefiles/GameBitmaps.h"
#include "gamefiles/Scenery.h"
#include "gamemap/GameMap.h"
#include "provinces/Definitions.h"
#include "relief/RowBands.h"
#include "states/StateFiles.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace vm {

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string join(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / name).string();
}

bool createFolder(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    std::error_code isDir;
    if (fs::is_directory(path, isDir))
        return true;
    SetLastPathError(ec ? ec.message() : "something that is not a folder is there");
    return false;
}

// Why nothing can be written into folder (empty when it can): a folder is
// made there and taken away again, as the export's first write would.
std::string writeProblem(const std::string& folder, const std::string& probe)
{
    std::error_code ec;
    if (!fs::create_directory(probe, ec) || ec)
        return ec ? ec.message() : "the folder could not be written";
    fs::remove(probe, ec);
    return std::string();
}

bool writeDescriptor(const std::string& path, const std::string& name, bool countries)
{
    std::ofstream out(path, std::ios::trunc); // text mode: the platform's line ends
    if (!out)
        return false;
    out << "name=\"" << name << "\"\n";
    out << "path=\"mod/" << name << "\"\n";
    out << "replace_path=\"history/states\"\n";
    // Our regions name our provinces: the base game's must not load beside them.
    out << "replace_path=\"map/strategicregions\"\n";
    if (countries) {
        // The base game's country histories and armies act on its own states.
        out << "replace_path=\"history/countries\"\n";
        out << "replace_path=\"history/units\"\n";
    }
    out << "tags={\n";
    out << "\t\"Map\"\n";
    out << "\t\"Utilities\"\n";
    out << "}\n";
    out << "picture=\"blank_map_template_5632x2048.jpg\"\n";
    out << "supported_version=\"1.20.*\"\n";
    out.close();
    return !out.fail();
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

bool copyReplacing(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return false;
    if (!RemovePath(to))
        return false;
    return fs::copy_file(from, to, ec) && !ec;
}

// The game's mod folder: the runner's choice (made when it is not there yet:
// the user named it), the platform's default, or the user's pick. Empty when
// there is none.
std::string findModFolder(Workspace& ws)
{
    const std::string autoText = "Your mod folder could not be found automatically, can you please find it manually.";
    std::error_code ec;
    if (!ws.ModFolder.empty()) {
        if (createFolder(ws.ModFolder))
            return ws.ModFolder;
        ws.ui.information("Export Error",
                          "The mod folder could not be created:\n" + ws.ModFolder + "\n" + LastPathError());
        return std::string();
    }
    const std::string folder = DefaultModFolder();
    if (!folder.empty() && fs::is_directory(folder, ec))
        return folder;
    ws.ui.information("Auto Detect Error", autoText);
    return ws.ui.folder("Mod Folder", ws.GlobalPath);
}

} // namespace

std::string DefaultModFolder()
{
#if defined(_WIN32)
    // The Documents folder where the system says it is (it may have been moved,
    // to OneDrive for example), then the usual place under the user's name.
    const std::string documents = DocumentsFolder();
    if (!documents.empty()) {
        const std::string folder = documents + "\\Paradox Interactive\\Hearts of Iron IV\\mod";
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            return folder;
    }
    std::string user = environment("USER");
    if (user.empty())
        user = environment("USERNAME");
    if (user.empty())
        return std::string();
    return "C:\\Users\\" + user + "\\Documents\\Paradox Interactive\\Hearts of Iron IV\\mod";
#else
    const std::string home = environment("HOME");
#if defined(__APPLE__)
    if (home.empty())
        return std::string();
    return home + "/Documents/Paradox Interactive/Hearts of Iron IV/mod";
#else
    std::string data = environment("XDG_DATA_HOME");
    if (data.empty()) {
        if (home.empty())
            return std::string();
        data = home + "/.local/share";
    }
    return data + "/Paradox Interactive/Hearts of Iron IV/mod";
#endif
#endif
}

bool IsPlainFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.front() == ' ' || name.back() == ' ' || name.front() == '.' || name.back() == '.')
        return false;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || std::string("/\\:*?\"<>|").find(ch) != std::string::npos)
            return false;
    }
    return true;
}

bool CopyDirRecursive(const std::string& from_dir, const std::string& to_dir, bool replace_on_conflit)
{
    std::error_code ec;
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(from_dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            folders.push_back(it->path());
        else if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    if (ec)
        return false;
    for (const fs::path& source : files) {
        const std::string target = join(to_dir, source.filename().string());
        if (PathExists(target)) {
            if (!replace_on_conflit)
                continue;
            if (!RemovePath(target))
                return false;
        }
        if (!fs::copy_file(source, target, ec) || ec)
            return false;
    }
    for (const fs::path& source : folders) {
        const std::string target = join(to_dir, source.filename().string());
        if (!createFolder(target))
            return false;
        if (!CopyDirRecursive(source.string(), target, replace_on_conflit))
            return false;
    }
    return true;
}

std::vector<std::string> WriteMod(Workspace& ws, const std::string& mod, const std::string& descriptor,
                                  const std::string& name)
{
    const std::string colourPath = ws.form.text("TextBoxExportPath");
    std::vector<std::string> failed;
    if (!createFolder(mod)) {
        failed.push_back(mod);
        return failed;
    }
    const bool templateFailed = !CopyDirRecursive(ReferencePath("Blank Template"), mod, true);
    if (templateFailed)
        failed.push_back("the mod template (" + ReferencePath("Blank Template") + ")");

    // A link left where the descriptor goes must not be written through. The
    // launcher lists the descriptor beside the mod; the game also wants a copy
    // inside it.
    const bool countries = ws.form.checked("CheckBoxCountries");
    if (!RemovePath(descriptor) || !writeDescriptor(descriptor, name, countries))
        failed.push_back(descriptor);
    const std::string innerDescriptor = join(mod, "descriptor.mod");
    if (!writeDescriptor(innerDescriptor, name, countries))
        failed.push_back(innerDescriptor);

    const std::string map = join(mod, "map");
    const std::string terrain = join(map, "terrain");
    if (!createFolder(terrain))
        failed.push_back(terrain);
    // The state files and map bitmaps, and the files worked out from the maps,
    // draw nothing and write different files: they are written side by side,
    // and what failed is listed in the same order as one after the other.
    std::vector<std::string> statesFailed;
    std::vector<std::string> mapFailed;
    std::vector<std::string> gameFailed;
    auto file = [&](const std::string& fileName, const std::function<bool(const std::string&)>& write) {
        const std::string path = join(map, fileName);
        if (!write(path))
            mapFailed.push_back(path);
    };
    auto bitmap = [](BitmapProblem (*writer)(const Workspace&, const std::string&), const Workspace& w) {
        return [writer, &w](const std::string& path) { return writer(w, path).ok(); };
    };
    // The user's file, when given, replaces the template's; the generated one
    // carries the city lights in its alpha: on urban terrain, or, for a world
    // with countries and no urban terrain, on the countries' cities (known
    // once the countries are, so then written after them).
    const std::string colourMap = join(terrain, "colormap_rgb_cityemissivemask_a.dds");
    auto writeColourMap = [&](const std::vector<cv::Point>& lights) {
        const bool colourWritten = colourPath.empty() ? WriteDds(ColourMapWithLights(ws, lights), colourMap)
                                                      : copyReplacing(colourPath, colourMap);
        if (!colourWritten)
            mapFailed.push_back(colourMap + (colourPath.empty() ? std::string() : " (from " + colourPath + ")"));
    };
    const bool lightsFromCities = countries && colourPath.empty() && !HasUrbanTerrain(ws);
    std::vector<cv::Point> cities;
    std::vector<std::string> editNotes;
    RunJobs({
        [&] {
            // With countries the states are filled and written with the
            // countries; edited states are written with the map's files.
            const std::string states = join(join(mod, "history"), "states");
            if (!countries && ws.Edits.empty()) {
                RemovePath(states);
                if (!createFolder(states)) {
                    statesFailed.push_back(states);
                } else {
                    const int count = WriteStates(ws, (fs::path(states) / "").string());
                    if (count > 0)
                        statesFailed.push_back(std::to_string(count) + " of " + std::to_string(ws.StateList.size()) +
                                               " state file(s) in " + states);
                }
            }
            file("provinces.bmp", [&](const std::string& p) { return WriteImageFile(ws.ProvinceMap, p); });
            file("definition.csv", [&](const std::string& p) { return ExportDefinitions(ws, p); });
            file("heightmap.bmp", [&](const std::string& p) { return WriteImageFile(ws.HeightMap, p); });
            file("world_normal.bmp", [&](const std::string& p) { return WriteImageFile(ws.NormalMap, p); });
            file("terrain.bmp", bitmap(WriteTerrainBmp, ws));
            file("rivers.bmp", bitmap(ws.RiverMapValid ? WriteRiverBmp : WriteBlankRiverMap, ws));
            file("cities.bmp", bitmap(WriteBlankCityMap, ws));
            // Forests from the terrain; the blank tree map stays the tree save's.
            file("trees.bmp", [&](const std::string& p) { return WriteTreeBmp(ws, p).ok(); });

            if (!lightsFromCities)
                writeColourMap({});
        },
        // What else a new map needs to load: regions, weather, buildings, supply...
        [&] { gameFailed = WriteGameMapFiles(ws, mod, countries, lightsFromCities ? &cities : nullptr, &editNotes); },
    });
    if (!editNotes.empty()) {
        std::string text = "These edits no longer fit the world and were left out:";
        for (const std::string& note : editNotes)
            text += "\n" + note;
        ws.ui.information("World Edits", text);
    }
    if (lightsFromCities)
        writeColourMap(cities);
    // The states came first when written one after the other.
    failed.insert(failed.begin() + (templateFailed ? 1 : 0), statesFailed.begin(), statesFailed.end());
    failed.insert(failed.end(), mapFailed.begin(), mapFailed.end());
    failed.insert(failed.end(), gameFailed.begin(), gameFailed.end());
    return failed;
}

bool ExportToGame(Workspace& ws)
{
    // What is missing comes first: a size warning about maps that are not
    // there yet would only mislead.
    if (!Require(ws, ws.ProvinceMapValid, "Province Map Error",
                 "Province map required. Go to the Province Map tab and load/generate a valid file.") ||
        !Require(ws, ws.StatesValid, "State Map Error", "State map required, click generate to create a valid map") ||
        !Require(ws, ws.HeightMapValid, "Height Map Error",
                 "Height map required. Go to the Height Map tab and load/generate a valid file.") ||
        !Require(ws, ws.TerrainMapValid, "Terrain Map Error",
                 "Terrain map required. Go to the Terrain Map tab and load a valid file."))
        return false;
    if (!ws.ExportResolutionWarned && (ws.LandMap.cols != 5632 || ws.LandMap.rows != 2048)) {
        ws.ui.information("Warning", "Mod exporting is designed to work at a resolution of (5632x2048). You may have "
                                     "mixed results otherwise.");
        ws.ExportResolutionWarned = true;
    }

    const std::string colourPath = ws.form.text("TextBoxExportPath");
    const std::string name = ws.form.text("TextBoxExportName");
    // Without a file of the user's, the generated colour map is written as DDS.
    if (colourPath.empty() && !ws.ColourMapValid) {
        ws.ui.information("Colour Map Error",
                          "Colour map required. Please save your colour map as a bmp, then convert it to DDS.");
        return false;
    }
    if (name.find_first_not_of(" \t") == std::string::npos) {
        ws.ui.information("Name Error", "Please name your mod.");
        return false;
    }
    // The name becomes a folder and a file inside the game's mod folder:
    // nothing may lead outside it.
    if (!IsPlainFolderName(name)) {
        ws.ui.information("Name Error",
                          "The mod name must be a plain folder name: no / \\ : * ? \" < > | or control characters, "
                          "not \".\" or \"..\", and no space or dot at its start or end.");
        return false;
    }

    const std::string modFolder = findModFolder(ws);
    if (modFolder.empty())
        return false;
    const ModPlaces places(modFolder, name);

    // One export of a mod at a time, from any window or runner. A folder where
    // no lock can be taken is still tried: writing there fails on its own.
    FileLock::Status lockStatus = FileLock::Status::Unavailable;
    std::unique_ptr<FileLock> lock = FileLock::Take(places.lock, lockStatus);
    if (lockStatus == FileLock::Status::Busy) {
        ws.ui.information("Export Error", "Another export of \"" + name +
                                              "\" is running, from another window or from vellmark-cli. Wait until "
                                              "it has finished, then export again.");
        return false;
    }
    const std::vector<std::string> repaired = RepairLeftovers(places);
    if (!repaired.empty())
        ws.ui.information("Interrupted Export", joinLines(repaired));
    if (PathExists(places.staging) || PathExists(places.ready)) {
        ws.ui.information("Export Error", "The export cannot start while the staging folder is there:\n" +
                                              (PathExists(places.ready) ? places.ready : places.staging));
        return false;
    }

    // An unwritable mod folder is named with the system's reason before
    // anything is asked or moved.
    const std::string problem = writeProblem(modFolder, places.staging);
    if (!problem.empty()) {
        ws.ui.information("Export Error", "Nothing can be written into the mod folder:\n" + modFolder + "\n" + problem +
                                              "\nPick another mod folder, or make this one writable.");
        return false;
    }

    const bool replacing = PathExists(places.mod);
    if (replacing &&
        !ws.ui.question("Mod Already Exists", "A mod of the same name already exists, do you wish to override?"))
        return false;
    const bool keepPrevious = replacing && ws.form.checked("ExportKeepPrevious");
    if (keepPrevious) {
        // NAME.previous.mod would make the launcher list it as a mod of its own.
        if (PathExists(places.previous + ".mod")) {
            ws.ui.information("Export Error", places.previous + " is a mod of its own (" + places.previous +
                                                  ".mod lists it), so the replaced mod cannot be kept under that "
                                                  "name. Rename that mod, or export without keeping the previous mod.");
            return false;
        }
        // Only one previous version is kept; the older one goes first, so the
        // export never needs room for three versions of the mod.
        if (PathExists(places.previous) &&
            (!MovePath(places.previous, places.trash) || !RemovePath(places.trash))) {
            ws.ui.information("Export Error", "The older previous version could not be removed:\n" +
                                                  (PathExists(places.previous) ? places.previous : places.trash) +
                                                  "\n" + LastPathError());
            return false;
        }
    }

    // The new mod is written and checked beside the old one, which stays as
    // it is until the new one is complete.
    const std::vector<std::string> failed = WriteMod(ws, places.staging, places.stagedDescriptor, name);
    if (!failed.empty()) {
        const bool full = DiskIsFull(modFolder);
        std::string text = "The mod was not installed. These could not be written:";
        for (const std::string& f : failed)
            text += "\n" + f;
        if (replacing)
            text += "\nThe mod that was there is unchanged.";
        if (full) {
            text += "\nThe disk is full. What was written is in " + places.staging +
                    "; the next export of this mod removes it.";
        } else {
            RemovePath(places.staging);
            RemovePath(places.stagedDescriptor);
        }
        ws.ui.information("Export Error", text);
        return false;
    }
    // The game refuses a map that breaks its rules: read the mod back as the
    // game would, judging the descriptor it gets and the name it will have.
    check::CheckOptions options;
    options.outerDescriptor = places.stagedDescriptor;
    options.folderName = name;
    const std::vector<check::Finding> findings = check::CheckMod(places.staging, options);

    for (const SwapStep& step : SwapPlan(places, keepPrevious)) {
        SetLastPathError(std::string());
        if (!step.run()) {
            const std::string reason = LastPathError();
            std::string text = "The new mod could not be put in place: " + step.what + " failed" +
                               (reason.empty() ? std::string() : " (" + reason + ")") +
                               ". Is a file of the mod open in another program?";
            const std::vector<std::string> tidied = RepairLeftovers(places);
            if (PathExists(places.mod))
                text += "\n" + places.mod + " is the whole mod as it was or the whole new one.";
            for (const std::string& line : tidied)
                text += "\n" + line;
            ws.ui.information("Export Error", text);
            return false;
        }
    }
    lock.reset();
    ws.LastExportedMod = places.mod;

    const std::string kept = keepPrevious ? "\nThe mod it replaced is kept as " + places.previous +
                                                " (its descriptor as " + places.previousDescriptor + ")."
                                          : std::string();
    if (check::CountLevel(findings, check::Level::Error) > 0) {
        ws.ui.information("Mod Check Error", "The mod was installed, but the game will not load it as it is:\n" +
                                                 check::SummariseFindings(findings, 5) +
                                                 "\nUse \"Check Mod\" to see every finding on the map." + kept);
        return false;
    }
    ws.ui.information("Success!", "Your mod has been installed. It is in\n" + places.mod +
                                      "\nThe check of the written mod: " + check::CountsLine(findings) + "." + kept);
    return true;
}

void ExportToGame_Pressed(Workspace& ws)
{
    ExportToGame(ws);
}

void ExportOpenFile_Pressed(Workspace& ws)
{
    const std::string path = ws.ui.openFile("Open Colour Map", ws.GlobalPath, "DDS-DX5 (*.dds)");
    if (path.empty())
        return;
    ws.form.setText("TextBoxExportPath", path);
    ws.UpdateGlobalPath(path);
}

} // namespace vm
