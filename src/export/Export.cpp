#include "export/Export.h"

#include "checker/Checker.h"
#include "core/Handlers.h"
#include "core/Reference.h"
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

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Removes a file, a folder with everything in it, or a link (never what it
// points to). True when nothing is left at path.
bool removePath(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return true;
    if (fs::is_directory(status))
        fs::remove_all(path, ec);
    else
        fs::remove(path, ec);
    return !exists(path);
}

bool createFolder(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool writeImage(const cv::Mat& map, const std::string& path)
{
    try {
        return !map.empty() && cv::imwrite(path, map);
    } catch (const cv::Exception&) {
        return false;
    }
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

bool copyReplacing(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return false;
    if (!removePath(to))
        return false;
    return fs::copy_file(from, to, ec) && !ec;
}

// The game's mod folder: the runner's choice, the platform's default, or the
// user's pick. Empty when there is none.
std::string findModFolder(Workspace& ws)
{
    const std::string autoText = "Your mod folder could not be found automatically, can you please find it manually.";
    std::error_code ec;
    if (!ws.ModFolder.empty()) {
        if (fs::is_directory(ws.ModFolder, ec))
            return ws.ModFolder;
        ws.ui.information("Auto Detect Error", autoText);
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
        if (exists(target)) {
            if (!replace_on_conflit)
                continue;
            if (!removePath(target))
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
    const std::string mod = join(modFolder, name);
    const std::string descriptor = join(modFolder, name + ".mod");
    std::vector<std::string> failed;

    if (exists(mod)) {
        if (!ws.ui.question("Mod Already Exists", "A mod of the same name already exists, do you wish to override?"))
            return false;
        if (!removePath(mod) || !removePath(descriptor)) {
            ws.ui.information("Export Error", "The existing mod could not be removed:\n" + mod);
            return false;
        }
    }
    if (!createFolder(mod)) {
        ws.ui.information("Export Error", "The mod folder could not be created:\n" + mod);
        return false;
    }
    const bool templateFailed = !CopyDirRecursive(ReferencePath("Blank Template"), mod, true);
    if (templateFailed)
        failed.push_back("the mod template (" + ReferencePath("Blank Template") + ")");

    // A link left where the descriptor goes must not be written through. The
    // launcher lists the descriptor beside the mod; the game also wants a copy
    // inside it.
    const bool countries = ws.form.checked("CheckBoxCountries");
    if (!removePath(descriptor) || !writeDescriptor(descriptor, name, countries))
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
    RunJobs({
        [&] {
            // With countries the states are filled and written with the countries.
            const std::string states = join(join(mod, "history"), "states");
            if (!countries) {
                removePath(states);
                if (!createFolder(states)) {
                    statesFailed.push_back(states);
                } else {
                    const int count = WriteStates(ws, (fs::path(states) / "").string());
                    if (count > 0)
                        statesFailed.push_back(std::to_string(count) + " of " + std::to_string(ws.StateList.size()) +
                                               " state file(s) in " + states);
                }
            }
            file("provinces.bmp", [&](const std::string& p) { return writeImage(ws.ProvinceMap, p); });
            file("definition.csv", [&](const std::string& p) { return ExportDefinitions(ws, p); });
            file("heightmap.bmp", [&](const std::string& p) { return writeImage(ws.HeightMap, p); });
            file("world_normal.bmp", [&](const std::string& p) { return writeImage(ws.NormalMap, p); });
            file("terrain.bmp", bitmap(WriteTerrainBmp, ws));
            file("rivers.bmp", bitmap(ws.RiverMapValid ? WriteRiverBmp : WriteBlankRiverMap, ws));
            file("cities.bmp", bitmap(WriteBlankCityMap, ws));
            // Forests from the terrain; the blank tree map stays the tree save's.
            file("trees.bmp", [&](const std::string& p) { return WriteTreeBmp(ws, p).ok(); });

            // The user's file, when given, replaces the template's; the generated
            // one carries the city lights in its alpha.
            const std::string colourMap = join(terrain, "colormap_rgb_cityemissivemask_a.dds");
            const bool colourWritten = colourPath.empty() ? WriteDds(ColourMapWithLights(ws), colourMap)
                                                          : copyReplacing(colourPath, colourMap);
            if (!colourWritten)
                mapFailed.push_back(colourMap + (colourPath.empty() ? std::string() : " (from " + colourPath + ")"));
        },
        // What else a new map needs to load: regions, weather, buildings, supply...
        [&] { gameFailed = WriteGameMapFiles(ws, mod, countries); },
    });
    // The states came first when written one after the other.
    failed.insert(failed.begin() + (templateFailed ? 1 : 0), statesFailed.begin(), statesFailed.end());
    failed.insert(failed.end(), mapFailed.begin(), mapFailed.end());
    failed.insert(failed.end(), gameFailed.begin(), gameFailed.end());

    if (!failed.empty()) {
        std::string text = "The mod was not installed completely. These could not be written:";
        for (const std::string& f : failed)
            text += "\n" + f;
        ws.ui.information("Export Error", text);
        return false;
    }
    // The game refuses a map that breaks its rules: read the mod back as the
    // game would before calling it a success.
    const std::vector<check::Finding> findings = check::CheckMod(mod);
    ws.LastExportedMod = mod;
    if (check::CountLevel(findings, check::Level::Error) > 0) {
        ws.ui.information("Mod Check Error", "The mod was installed, but the game will not load it as it is:\n" +
                                                 check::SummariseFindings(findings, 5) +
                                                 "\nUse \"Check Mod\" to see every finding on the map.");
        return false;
    }
    ws.ui.information("Success!", "Your mod has been installed. It is in\n" + mod + "\nThe check of the written mod: " +
                                      check::CountsLine(findings) + ".");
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
