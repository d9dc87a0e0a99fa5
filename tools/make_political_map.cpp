// Draws the political map of an exported mod with countries, as the engine
// draws it (gamemap/PoliticalMap.h): every land province in its owner's
// colour, country borders dark, the sea blue, each capital a ringed dot and
// the larger countries' names at their middle, the whole map scaled to WIDTH
// pixels across (1408 by default). docs/political.png is the sample world's.
//
//   make_political_map MODDIR OUTFILE.png [WIDTH]
#include "gamemap/PoliticalMap.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so the searches on it simply find nothing.
static std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One record per tag, filled in by several passes over the mod's files and then by the pixel
// count. A field that no pass sets keeps its default, such as the grey colour.
struct Country {
    cv::Vec3b colour{128, 128, 128};
    std::string name;
    int capitalState = 0;
    long long pixels = 0;
    // Sums of x and y over the country's land pixels; dividing by pixels gives the mean position.
    // Pixels at x = 10, 11 and 15 sum to 36, so the middle is 12.
    double sx = 0, sy = 0; // sums for its middle
};

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_political_map MODDIR OUTFILE.png [WIDTH]\n");
        return 1;
    }
    const fs::path mod = argv[1];
    // Text that is not a number becomes 0 here and is turned away by the minimum width below.
    const int width = argc == 4 ? std::atoi(argv[3]) : 1408;
    const cv::Mat provinces = cv::imread((mod / "map" / "provinces.bmp").string(), cv::IMREAD_COLOR);
    if (provinces.empty() || width < 16) {
        std::fprintf(stderr, "no map/provinces.bmp in %s\n", argv[1]);
        return 1;
    }

    // Province colours to ids, and which are land.
    std::map<std::uint32_t, int> idOf;
    // Index 0 stays "not land": id 0 is what pixels of an unlisted colour get later.
    std::vector<char> land(1, 0);
    {
        std::istringstream in(readAll(mod / "map" / "definition.csv"));
        std::string line;
        while (std::getline(in, line)) {
            int id, r, g, b;
            char type[16] = {0};
            // The type stops at the first character outside a-z, and the limit of 15 leaves room
            // for the closing null. Lines without all five fields, such as a heading, are skipped.
            if (std::sscanf(line.c_str(), "%d;%d;%d;%d;%15[a-z]", &id, &r, &g, &b, type) != 5 || id <= 0)
                continue;
            // Red, green and blue are packed into one key: 10, 20, 30 becomes 0x0A141E. The pixel
            // lookup below must build it in the same order.
            idOf[(std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b)] = id;
            // Ids may come in any order or with gaps; the ids between count as not land.
            if (static_cast<int>(land.size()) <= id)
                land.resize(id + 1, 0);
            land[id] = std::string(type) == "land";
        }
    }

    // Owners and victory points of the states.
    std::map<std::string, Country> countries;
    // Sized only once all definitions are read, so that it and the land table share the same
    // indices.
    std::vector<std::string> ownerOf(land.size());
    std::map<int, int> cityOfState; // state id -> its victory point's province
    // The word boundary keeps a longer key that ends in "id" from matching. The province list may
    // run over several lines, since the class matches everything up to the closing brace.
    const std::regex idRe(R"(\bid=(\d+))"), provRe(R"(provinces=\{([^}]*)\})"), ownerRe(R"(owner=(\w+))"),
        vpRe(R"(victory_points=\{\s*(\d+))");
    for (const auto& e : fs::directory_iterator(mod / "history" / "states")) {
        const std::string text = readAll(e.path());
        std::smatch id, prov, owner, vp;
        // A state without an owner is passed over whole, so its provinces stay unowned.
        if (!std::regex_search(text, id, idRe) || !std::regex_search(text, prov, provRe) ||
            !std::regex_search(text, owner, ownerRe))
            continue;
        std::istringstream ids(prov[1].str());
        for (int p; ids >> p;)
            if (p > 0 && p < static_cast<int>(ownerOf.size()))
                ownerOf[p] = owner[1];
        // The bare lookup creates the record, so every owner has an entry even if no colour is
        // found for it. The index lookup at the end relies on this.
        countries[owner[1]];
        if (std::regex_search(text, vp, vpRe))
            cityOfState[std::stoi(id[1])] = std::stoi(vp[1]);
    }
    {
        const std::string text = readAll(mod / "common" / "countries" / "colors.txt");
        const std::regex re(R"((\w+) = \{\s*color = rgb \{ (\d+) (\d+) (\d+) \})");
        // The file gives red, green, blue, while OpenCV wants blue first, hence groups 4, 3, 2.
        // Tags that own no state are added here too, with no pixels.
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
            countries[(*it)[1]].colour = cv::Vec3b(static_cast<uchar>(std::stoi((*it)[4])),
                                                   static_cast<uchar>(std::stoi((*it)[3])),
                                                   static_cast<uchar>(std::stoi((*it)[2])));
    }
    for (const auto& e : fs::directory_iterator(mod / "history" / "countries")) {
        const std::string file = e.path().filename().string();
        std::smatch capital;
        const std::string text = readAll(e.path());
        // The first three characters of the file name are the tag.
        if (file.size() > 3 && std::regex_search(text, capital, std::regex(R"(capital = (\d+))")))
            countries[file.substr(0, 3)].capitalState = std::stoi(capital[1]);
    }
    {
        const std::string text = readAll(mod / "localisation" / "english" / "vellmark_countries_l_english.yml");
        const std::regex re(R"( (\w{3}):0 \"([^\"]*)\")");
        // Exactly three word characters must stand between the space and the colon, so longer keys
        // do not match. The count test stops a three-letter key that is no country from creating
        // one.
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
            if (countries.count((*it)[1]))
                countries[(*it)[1]].name = (*it)[2];
    }

    // Province ids per pixel, and the layers the engine draws.
    const int cols = provinces.cols, rows = provinces.rows;
    cv::Mat idMap(rows, cols, CV_32SC1, cv::Scalar(0));
    std::vector<cv::Point2d> provinceSum(land.size());
    std::vector<long long> provinceCount(land.size(), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b c = provinces.at<cv::Vec3b>(y, x);
            // The pixel holds blue, green, red, so c[2] is the red part of the key.
            const auto it = idOf.find((std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0]);
            const int id = it == idOf.end() ? 0 : it->second;
            idMap.at<int>(y, x) = id;
            // Only land counts, so a sea province listed in a state does not pull its country's
            // middle out to sea.
            if (id > 0 && id < static_cast<int>(land.size()) && land[id]) {
                provinceSum[id] += cv::Point2d(x, y);
                ++provinceCount[id];
                const std::string& owner = ownerOf[id];
                if (!owner.empty()) {
                    Country& k = countries[owner];
                    ++k.pixels;
                    k.sx += x;
                    k.sy += y;
                }
            }
        }
    vm::gamemap::PoliticalLayers layers;
    layers.land = land;
    std::map<std::string, int> index;
    // Each country adds one entry to every list, so a single index serves them all. Countries must
    // be complete by now, since the indices follow the map's tag order.
    for (const auto& [tag, k] : countries) {
        index[tag] = static_cast<int>(layers.colours.size());
        layers.colours.push_back(k.colour);
        layers.names.push_back(k.name);
        layers.pixels.push_back(k.pixels);
        // The test avoids dividing by zero for a country without land.
        layers.middles.push_back(k.pixels > 0 ? cv::Point2d(k.sx / k.pixels, k.sy / k.pixels) : cv::Point2d(0, 0));
        // A ringed dot on the capital's victory point.
        const auto city = cityOfState.find(k.capitalState);
        // The dot needs the whole chain: capital state, its victory point's province, and at least
        // one land pixel of that province. If a link is missing, (-1, -1) is stored instead.
        const bool known = city != cityOfState.end() && city->second > 0 &&
                           city->second < static_cast<int>(provinceCount.size()) && provinceCount[city->second] > 0;
        layers.capitals.push_back(known ? provinceSum[city->second] / static_cast<double>(provinceCount[city->second])
                                        : cv::Point2d(-1, -1));
    }
    // -1 marks no owner, because 0 is a valid country index.
    layers.owner.assign(land.size(), -1);
    for (std::size_t id = 0; id < land.size(); ++id)
        if (!ownerOf[id].empty())
            layers.owner[id] = index[ownerOf[id]];
    const cv::Mat small = vm::gamemap::DrawPoliticalMap(idMap, layers, width);
    return cv::imwrite(argv[2], small) ? 0 : 1;
}
