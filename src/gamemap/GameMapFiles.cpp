#include "gamemap/GameMap.h"

#include "gamefiles/Dds.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vm::gamemap {

namespace {

double clamp01(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// -cos of the month's angle: -1 in January, 1 in July (north of the equator).
const double kSeason[12] = {-1.0, -0.866, -0.5, 0.0, 0.5, 0.866, 1.0, 0.866, 0.5, 0.0, -0.5, -0.866};
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Weather of one month from the latitude (degrees, north positive), the
// mean height above the water plane in metres and the desert share of the land.
Period period(int month, double lat, double metres, double desert, bool naval)
{
    const double a = std::fabs(lat) / 90;
    const double season = lat < 0 ? -kSeason[month] : kSeason[month];
    const double mean = 27 - 42 * a * a - 8 * a;
    const double amplitude = (2 + 16 * a) * (naval ? 0.5 : 1.0);
    const double t = mean + amplitude * season - metres * 0.0065;
    const double spread = naval ? 3 : 5 + 5 * desert;

    const double band = std::fabs(lat) - 50;
    double wet = 0.1 + 0.6 / (1 + (lat / 10) * (lat / 10)) + 0.35 / (1 + (band / 15) * (band / 15));
    if (std::fabs(lat) < 35)
        wet *= 1 + 0.25 * season; // tropical rains come in summer
    wet = clamp01(wet * (1 - 0.8 * desert));

    Period p{};
    p.tMin = t - spread;
    p.tMax = t + spread;
    const double frozen = clamp01((2 - t) / 6);
    p.rainLight = wet * 0.6 * (1 - frozen);
    p.rainHeavy = wet * 0.25 * (1 - frozen);
    p.snow = wet * 0.7 * frozen;
    p.blizzard = t < -5 ? wet * 0.3 * frozen * clamp01((-5 - t) / 10) : 0;
    p.mud = naval ? 0 : clamp01(0.5 * (p.rainLight + 2 * p.rainHeavy));
    p.sandstorm = !naval && desert > 0.5 ? (t > 20 ? 0.15 : 0.05) : 0;
    p.arcticWater = naval ? clamp01((-1.5 - t) / 8) : 0;
    p.noPhenomenon =
        clamp01(1 - (p.rainLight + p.rainHeavy + p.snow + p.blizzard + p.sandstorm + p.arcticWater));
    p.minSnowLevel = t < 0 ? clamp01(-t / 20) : 0;
    return p;
}

std::string coordinates(const Model& m, cv::Point p, bool atWater)
{
    const int h = std::max<int>(m.height.at<uchar>(p.y, p.x), 95);
    return Fixed(p.x + 0.5, 2) + ";" + (atWater ? std::string("9.50") : Fixed(h / 10.0, 2)) + ";" +
           Fixed(m.rows - p.y - 0.5, 2);
}

// Provinces of a region with pixels, largest first (ties: lower id).
std::vector<int> bySize(const Model& m, const std::vector<int>& ids)
{
    std::vector<int> out;
    for (int id : ids)
        if (m.prov[id].pixels > 0)
            out.push_back(id);
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return m.prov[a].pixels > m.prov[b].pixels; });
    return out;
}

bool writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    return !out.fail();
}

} // namespace

void BuildWeather(GameMap& gm)
{
    const Model& m = gm.model;
    for (Region& r : gm.regions) {
        double pixels = 0, rowSum = 0, landPixels = 0, height = 0, desert = 0;
        for (int id : r.provinces) {
            const ProvinceInfo& p = m.prov[id];
            pixels += static_cast<double>(p.pixels);
            rowSum += p.cy * static_cast<double>(p.pixels);
            if (p.type == ProvType::Land) {
                landPixels += static_cast<double>(p.pixels);
                height += static_cast<double>(p.heightSum);
                desert += static_cast<double>(p.desertPixels);
            }
        }
        const double row = pixels > 0 ? rowSum / pixels : m.rows / 2.0;
        const double lat = m.rows > 0 ? 80 - 140 * (row + 0.5) / m.rows : 0;
        const double meanHeight = landPixels > 0 ? height / landPixels : 95;
        const double metres = std::max(0.0, meanHeight - 95) * 25;
        const double desertShare = landPixels > 0 ? desert / landPixels : 0;
        for (int month = 0; month < 12; ++month)
            r.weather[month] = period(month, lat, metres, desertShare, r.naval);
    }
}

std::string Fixed(double value, int decimals)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    long long n = std::llround(value * static_cast<double>(scale));
    std::string out;
    if (n < 0) {
        out += '-';
        n = -n;
    }
    out += std::to_string(n / scale);
    if (decimals > 0) {
        std::string frac = std::to_string(n % scale);
        out += '.';
        out += std::string(decimals - frac.size(), '0') + frac;
    }
    return out;
}

std::string StrategicRegionFile(const GameMap& map, int regionIndex)
{
    const Region& r = map.regions[regionIndex];
    const int id = regionIndex + 1;
    std::string s = "strategic_region={\n\tid=" + std::to_string(id) + "\n\tname=\"STRATEGICREGION_" +
                    std::to_string(id) + "\"\n\tprovinces={\n\t\t";
    for (int p : r.provinces)
        s += std::to_string(p) + " ";
    s += "\n\t}\n\tweather={\n";
    for (int month = 0; month < 12; ++month) {
        const Period& p = r.weather[month];
        const std::string m = std::to_string(month);
        s += "\t\tperiod={\n";
        s += "\t\t\tbetween={ 0." + m + " " + std::to_string(kMonthDays[month] - 1) + "." + m + " }\n";
        s += "\t\t\ttemperature={ " + Fixed(p.tMin, 1) + " " + Fixed(p.tMax, 1) + " }\n";
        s += "\t\t\tno_phenomenon=" + Fixed(p.noPhenomenon, 3) + "\n";
        s += "\t\t\train_light=" + Fixed(p.rainLight, 3) + "\n";
        s += "\t\t\train_heavy=" + Fixed(p.rainHeavy, 3) + "\n";
        s += "\t\t\tsnow=" + Fixed(p.snow, 3) + "\n";
        s += "\t\t\tblizzard=" + Fixed(p.blizzard, 3) + "\n";
        s += "\t\t\tarctic_water=" + Fixed(p.arcticWater, 3) + "\n";
        s += "\t\t\tmud=" + Fixed(p.mud, 3) + "\n";
        s += "\t\t\tsandstorm=" + Fixed(p.sandstorm, 3) + "\n";
        s += "\t\t\tmin_snow_level=" + Fixed(p.minSnowLevel, 3) + "\n";
        s += "\t\t}\n";
    }
    s += "\t}\n}\n";
    return s;
}

std::string WeatherPositionsFile(const GameMap& map)
{
    const Model& m = map.model;
    std::string s;
    for (std::size_t r = 0; r < map.regions.size(); ++r) {
        const std::vector<int> ids = bySize(m, map.regions[r].provinces);
        if (ids.empty())
            continue;
        const std::string region = std::to_string(r + 1) + ";";
        const cv::Point small = ids.size() > 1 ? m.prov[ids[1]].anchor[0] : m.prov[ids[0]].anchor[1];
        s += region + coordinates(m, small, false) + ";small\n";
        s += region + coordinates(m, m.prov[ids[0]].anchor[0], false) + ";big\n";
    }
    return s;
}

std::string BuildingsFile(const GameMap& map)
{
    const Model& m = map.model;
    static const std::pair<const char*, int> perState[] = {
        {"arms_factory", 6},       {"industrial_complex", 6},    {"anti_air_building", 3},
        {"air_base", 1},           {"rocket_site_spawn", 1},     {"nuclear_reactor_spawn", 1},
        {"synthetic_refinery", 1}, {"fuel_silo", 1},             {"radar_station", 1},
        {"stronghold_network", 1}};
    std::string s;
    auto row = [&](int state, const char* building, cv::Point p, bool atWater, int province) {
        if (!s.empty())
            s += '\n'; // no line break after the last row
        s += std::to_string(state) + ";" + building + ";" + coordinates(m, p, atWater) + ";0.00;" +
             std::to_string(province);
    };
    for (std::size_t st = 0; st < m.states.size(); ++st) {
        const std::vector<int>& ids = m.states[st];
        if (ids.empty())
            continue;
        const int state = static_cast<int>(st) + 1;
        // The state's buildings spread over its provinces' inner pixels.
        std::vector<cv::Point> spots;
        for (int k = 0; k < 5; ++k)
            for (int id : ids) {
                const cv::Point p = m.prov[id].anchor[k];
                if (std::find(spots.begin(), spots.end(), p) == spots.end())
                    spots.push_back(p);
            }
        std::size_t next = 0;
        for (const auto& [building, count] : perState)
            for (int i = 0; i < count; ++i)
                row(state, building, spots[next++ % spots.size()], false, 0);
        for (int id : ids) {
            const ProvinceInfo& p = m.prov[id];
            row(state, "bunker", p.anchor[1], false, 0);
            row(state, "supply_node", p.anchor[0], false, 0);
            row(state, "special_project_facility_spawn", p.anchor[2], false, 0);
            if (m.coastal(id)) {
                row(state, "naval_base_spawn", p.port, true, p.portSea);
                row(state, "coastal_bunker", p.port, false, 0);
            }
        }
    }
    return s;
}

std::string SupplyNodesFile(const GameMap& map)
{
    std::string s;
    for (int node : map.supplyNodes)
        if (node != 0)
            s += "1 " + std::to_string(node) + "\n";
    return s;
}

std::string RailwaysFile(const GameMap& map)
{
    std::string s;
    for (const Railway& r : map.railways) {
        s += "1 " + std::to_string(r.provinces.size());
        for (int id : r.provinces)
            s += " " + std::to_string(id);
        s += "\n";
    }
    return s;
}

const std::vector<std::string>& GameLanguages()
{
    static const std::vector<std::string> languages = {"braz_por", "english", "french",  "german",       "japanese",
                                                       "korean",   "polish",  "russian", "simp_chinese", "spanish"};
    return languages;
}

std::string LocalisationFile(const GameMap& map, const std::string& language)
{
    std::string s = "\xEF\xBB\xBFl_" + language + ":\n";
    for (std::size_t k = 0; k < map.stateNames.size(); ++k)
        s += " STATE_" + std::to_string(k + 1) + ":0 \"" + map.stateNames[k] + "\"\n";
    for (std::size_t k = 0; k < map.regionNames.size(); ++k)
        s += " STRATEGICREGION_" + std::to_string(k + 1) + ":0 \"" + map.regionNames[k] + "\"\n";
    return s;
}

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
            const int mean = (sums[x] + n / 2) / n;
            // Shallow water at the water plane (95) full tint, the deepest 40 %.
            const int shade = mean >= 95 ? 100 : 40 + 60 * mean / 95;
            o[x] = cv::Vec3b(static_cast<uchar>(160 * shade / 100), static_cast<uchar>(120 * shade / 100),
                             static_cast<uchar>(60 * shade / 100));
        }
    }
    return out;
}

} // namespace vm::gamemap

namespace vm {

std::vector<std::string> WriteGameMapFiles(Workspace& ws, const std::string& modDir)
{
    namespace fs = std::filesystem;
    using namespace gamemap;
    const GameMap gm = BuildGameMap(ws);
    std::vector<std::string> failed;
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
    write("map/adjacencies.csv",
          "From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n"
          "-1;-1;;-1;-1;-1;-1;-1;-1\n");
    write("map/adjacency_rules.txt", "");
    write("map/unitstacks.txt", "");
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
    // The base game's frame objects sit at heights for 2048 rows; another
    // height gets a file of its own without them.
    if (gm.model.rows != 2048)
        write("map/ambient_object.txt", "");
    if (gm.model.rows >= 8 && gm.model.cols >= 8) {
        for (int level = 0; level < 3; ++level) {
            const std::string path = modDir + "/map/terrain/colormap_water_" + std::to_string(level) + ".dds";
            if (!WriteDds(WaterColourMap(gm.model.height, 2 << level), path))
                failed.push_back(path);
        }
    }
    for (const std::string& language : GameLanguages()) {
        folder("localisation/" + language);
        write("localisation/" + language + "/vellmark_map_l_" + language + ".yml", LocalisationFile(gm, language));
    }
    return failed;
}

} // namespace vm
