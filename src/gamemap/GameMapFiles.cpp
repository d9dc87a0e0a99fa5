/*
 * Writes a built GameMap into a mod folder as text files, flags and water textures.
 * WriteGameMapFiles builds the map once, then sends nearly all generated content through a local
 * write helper that notes each path that could not be written and carries on. With countries,
 * writeCountryFiles adds states, countries, flags and bookmarks through the same helpers; without
 * them, state files are redone only if there are edits. Folders have to be made, and old files
 * cleared, before the new files go in, because writeFile creates no folders.
 */
#include "gamemap/Internal.h"

#include "gamefiles/Dds.h"
#include "states/StateFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

namespace vm::gamemap {

namespace detail {

// The half pixel puts the point at the pixel's centre, and the row is flipped. With 2048 rows,
// pixel (10, 20) of height 120 gives 10.50;12.00;2027.50.
std::string coordinates(const Model& m, cv::Point p, bool atWater)
{
    // Heights under 95 are raised to it, so a point on low ground never lies below the 9.50 used
    // at ports.
    const int h = std::max<int>(m.height.at<uchar>(p.y, p.x), 95);
    return Fixed(p.x + 0.5, 2) + ";" + (atWater ? std::string("9.50") : Fixed(h / 10.0, 2)) + ";" +
           Fixed(m.rows - p.y - 0.5, 2);
}

// The ids index m.prov directly, so they must be valid.
std::vector<int> bySize(const Model& m, const std::vector<int>& ids)
{
    std::vector<int> out;
    for (int id : ids)
        if (m.prov[id].pixels > 0)
            out.push_back(id);
    // Equal sizes keep the order of ids, so the lower id comes first only if the caller passes ids
    // in ascending order.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return m.prov[a].pixels > m.prov[b].pixels; });
    return out;
}

bool writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffered bytes, so a full disk may show up only here; the state has to
    // be tested afterwards.
    out.close();
    return !out.fail();
}

} // namespace detail

// Rounds once to a whole number of the smallest decimal and then works on integers, so the
// separator is a point whatever the locale. Fixed(3.07, 2) goes through 307 to 3 and 07.
std::string Fixed(double value, int decimals)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    long long n = std::llround(value * static_cast<double>(scale));
    std::string out;
    // The sign is written first because the whole part alone could lose it: -0.5 with two decimals
    // is -50, and -50 / 100 is 0. A value that rounds to zero gets no sign.
    if (n < 0) {
        out += '-';
        n = -n;
    }
    out += std::to_string(n / scale);
    if (decimals > 0) {
        std::string frac = std::to_string(n % scale);
        out += '.';
        // Restores the leading zeros that to_string drops: a remainder of 7 with two decimals
        // becomes 07.
        out += std::string(decimals - frac.size(), '0') + frac;
    }
    return out;
}

// Each output pixel stands for a block of factor by factor height pixels. Rows and columns left
// over at the bottom and right that do not fill a block are ignored.
cv::Mat WaterColourMap(const cv::Mat& height, int factor)
{
    const int rows = height.rows / factor, cols = height.cols / factor;
    cv::Mat out(rows, cols, CV_8UC3);
    const int n = factor * factor;
    std::vector<int> sums(cols);
    for (int y = 0; y < rows; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int dy = 0; dy < factor; ++dy) {
            const uchar* h = height.ptr<uchar>(y * factor + dy);
            for (int x = 0; x < cols; ++x)
                for (int dx = 0; dx < factor; ++dx)
                    sums[x] += h[x * factor + dx];
        }
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < cols; ++x) {
            // Adding half of n rounds to the nearest value: a sum of 378 over 4 pixels gives 95,
            // where plain division would give 94.
            const int mean = (sums[x] + n / 2) / n;
            // Shallow water at the water plane (95) full tint, the deepest 40 %.
            const int shade = mean >= 95 ? 100 : 40 + 60 * mean / 95;
            // A mean of 38 gives shade 40 + 24 = 64, and so the channels 102, 76 and 38.
            o[x] = cv::Vec3b(static_cast<uchar>(160 * shade / 100), static_cast<uchar>(120 * shade / 100),
                             static_cast<uchar>(60 * shade / 100));
        }
    }
    return out;
}

} // namespace vm::gamemap

namespace vm {

namespace {

// The filled states and every file of the countries.
void writeCountryFiles(const gamemap::GameMap& gm, const std::string& modDir,
                       const std::function<void(const std::string&)>& folder,
                       const std::function<void(const std::string&, const std::string&)>& write)
{
    namespace fs = std::filesystem;
    using namespace gamemap;
    {
        // Only our states: an earlier export's would name missing provinces.
        std::error_code ec;
        // With the error code, a folder that does not exist yet is no failure and nothing is
        // thrown.
        fs::remove_all(fs::u8path(modDir + "/history/states"), ec);
    }
    folder("history/states");
    for (std::size_t s = 0; s < gm.model.states.size(); ++s) {
        const std::string k = std::to_string(s + 1);
        // State numbers in files start at 1 while the index starts at 0, so state 0 goes to
        // 1-State_1.txt.
        write("history/states/" + k + "-State_" + k + ".txt", StateFile(gm, static_cast<int>(s)));
    }
    for (const char* f : {"common/country_tags", "common/countries", "common/characters", "common/names",
                          "common/bookmarks", "common/difficulty_settings", "history/countries", "history/units",
                          "tutorial", "gfx/flags/medium", "gfx/flags/small"})
        folder(f);
    // Sorts before the base game's zz_dynamic_countries.txt, as it must.
    write("common/country_tags/01_vellmark_countries.txt", CountryTagsFile(gm));
    write("common/countries/colors.txt", CountryColoursFile(gm));
    write("common/names/vellmark_names.txt", NamesFile(gm));
    for (std::size_t k = 0; k < gm.countries.size(); ++k) {
        const int c = static_cast<int>(k);
        const Country& country = gm.countries[k];
        // This file is named after the country's name, the ones below mostly after its tag, so
        // names have to be distinct too or a later country would overwrite an earlier one's file.
        write("common/countries/" + country.name + ".txt", CountryFile(gm, c));
        write("history/countries/" + CountryFileName(country), CountryHistoryFile(gm, c));
        write("common/characters/" + country.tag + ".txt", CharactersFile(gm, c));
        write("history/units/" + country.tag + "_1936.txt", UnitsFile(gm, c));
        write("gfx/flags/" + country.tag + ".tga", FlagTga(gm, c, 82, 52));
        write("gfx/flags/medium/" + country.tag + ".tga", FlagTga(gm, c, 41, 26));
        write("gfx/flags/small/" + country.tag + ".tga", FlagTga(gm, c, 10, 7));
    }
    // The base bookmarks and tutorial name countries, states and provinces of the base map.
    write("common/bookmarks/the_gathering_storm.txt", BookmarkFile(gm, 1936));
    write("common/bookmarks/blitzkrieg.txt", BookmarkFile(gm, 1939));
    write("tutorial/tutorial.txt", "tutorial = { window = \"tutorial_screen_1\" use_mil_fac = { textbox = \"obj_1\" } }\n");
    write("common/difficulty_settings/00_difficulty.txt", DifficultyFile(gm));
    for (const std::string& language : GameLanguages()) {
        write("localisation/" + language + "/vellmark_countries_l_" + language + ".yml",
              CountryLocalisationFile(gm, language));
        // Victory point names are base keys as well (the folder is made with the map's names).
        write("localisation/" + language + "/replace/vellmark_victory_points_l_" + language + ".yml",
              VictoryPointsLocalisationFile(gm, language));
    }
}

} // namespace

// Returns what could not be written; an empty list means no write reported a failure. The two
// output pointers may be null. The notes are replaced, while cities are appended to whatever the
// vector already holds.
std::vector<std::string> WriteGameMapFiles(Workspace& ws, const std::string& modDir, bool countries,
                                           std::vector<cv::Point>* cities, std::vector<std::string>* editNotes)
{
    namespace fs = std::filesystem;
    using namespace gamemap;
    using detail::writeFile;
    const GameMap gm = BuildGameMap(ws, countries);
    if (editNotes)
        *editNotes = gm.editNotes;
    if (cities)
        for (const StateFill& f : gm.fill)
            cities->push_back(gm.model.prov[f.victoryProvince].anchor[0]);
    std::vector<std::string> failed;
    // Errors are dropped here because a folder that could not be made shows up when a write into
    // it fails.
    auto folder = [&](const std::string& relative) {
        std::error_code ec;
        fs::create_directories(fs::u8path(modDir + "/" + relative), ec);
    };
    auto write = [&](const std::string& relative, const std::string& content) {
        const std::string path = modDir + "/" + relative;
        if (!writeFile(path, content))
            failed.push_back(path);
    };

    folder("map/strategicregions");
    folder("map/terrain");
    {
        // Regions of an earlier export would double-assign provinces.
        std::error_code ec;
        // If the folder cannot be opened, the iterator starts at its end and the loop does
        // nothing. Subfolders are left alone.
        for (const fs::directory_entry& e : fs::directory_iterator(fs::u8path(modDir + "/map/strategicregions"), ec))
            if (e.is_regular_file(ec))
                fs::remove(e.path(), ec);
    }
    for (std::size_t r = 0; r < gm.regions.size(); ++r) {
        const std::string id = std::to_string(r + 1);
        write("map/strategicregions/" + id + "-Region_" + id + ".txt", StrategicRegionFile(gm, static_cast<int>(r)));
    }
    write("map/weatherpositions.txt", WeatherPositionsFile(gm));
    write("map/buildings.txt", BuildingsFile(gm));
    write("map/supply_nodes.txt", SupplyNodesFile(gm));
    write("map/railways.txt", RailwaysFile(gm));
    write("map/adjacencies.csv", AdjacenciesFile(gm));
    // The default.map below names this file, so it is written although it holds no rules.
    write("map/adjacency_rules.txt", "");
    write("map/unitstacks.txt", "");
    // Most files named here, such as provinces.bmp and definition.csv, are not written by this
    // function and must reach the map folder by another step under exactly these names.
    write("map/default.map", "definitions = \"definition.csv\"\n"
                             "provinces = \"provinces.bmp\"\n"
                             "positions = \"positions.txt\"\n"
                             "terrain = \"terrain.bmp\"\n"
                             "rivers = \"rivers.bmp\"\n"
                             "heightmap = \"heightmap.bmp\"\n"
                             "tree_definition = \"trees.bmp\"\n"
                             "continent = \"continent.txt\"\n"
                             "adjacency_rules = \"adjacency_rules.txt\"\n"
                             "adjacencies = \"adjacencies.csv\"\n"
                             "ambient_object = \"ambient_object.txt\"\n"
                             "seasons = \"seasons.txt\"\n"
                             "tree = { 3 4 7 10 }\n");
    // The base game's frame sits at heights for 2048 rows; another height gets
    // the frame placed for its size, and water and wind over our sea.
    if (gm.model.rows != 2048)
        write("map/ambient_object.txt", AmbientObjectFile(gm));
    // The coarsest level shrinks by 8, so a smaller map would give an image with no rows or
    // columns.
    if (gm.model.rows >= 8 && gm.model.cols >= 8) {
        for (int level = 0; level < 3; ++level) {
            const std::string path = modDir + "/map/terrain/colormap_water_" + std::to_string(level) + ".dds";
            // The factors are 2, 4 and 8: a height map of 5632 by 2048 gives 2816 by 1024, 1408 by
            // 512 and 704 by 256. WriteDds does not go through the write helper, so its failures
            // are noted here.
            if (!WriteDds(WaterColourMap(gm.model.height, 2 << level), path))
                failed.push_back(path);
        }
    }
    for (const std::string& language : GameLanguages()) {
        // STATE_ and STRATEGICREGION_ keys are the base game's too: with countries,
        // in the replace folder, the one place sure to win over its names.
        const std::string where = "localisation/" + language + (countries ? "/replace" : "");
        // With countries this also creates the language's replace folder, which writeCountryFiles
        // relies on, so the loop has to run before it.
        folder(where);
        write(where + "/vellmark_map_l_" + language + ".yml", LocalisationFile(gm, language));
    }
    if (countries) {
        writeCountryFiles(gm, modDir, folder, write);
    } else if (!ws.Edits.empty()) {
        // The edited states, in place of the state list's (the export leaves them to us).
        std::error_code ec;
        // Reached only without countries and with edits; with neither, the existing state files
        // stay untouched.
        fs::remove_all(fs::u8path(modDir + "/history/states"), ec);
        folder("history/states");
        const int count = WriteStateFiles(gm.model.states, modDir + "/history/states/");
        // The failures are folded into one entry, so the returned list can hold a sentence as well
        // as plain paths.
        if (count > 0)
            failed.push_back(std::to_string(count) + " of " + std::to_string(gm.model.states.size()) +
                             " state file(s) in " + modDir + "/history/states");
    }
    return failed;
}

} // namespace vm
