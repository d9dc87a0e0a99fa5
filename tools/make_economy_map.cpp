// Draws the economy of an exported mod with countries: every state coloured
// by its factories (civilian, military and dockyards), country borders dark,
// state borders faint, and a bar per resource at each state's centre, as
// tall as the square root of the amount. docs/economy.png is the sample world's.
//
//   make_economy_map MODDIR OUTFILE.png [SCALE]   (SCALE: 1/SCALE of the map, 4 by default)
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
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

namespace {

// The position in this list is the resource's index in kResourceColours and State::resources as
// well, and the loops below count to 7. A new resource has to be added in all of these places.
const char* const kResources[] = {"oil", "steel", "aluminium", "rubber", "tungsten", "chromium", "coal"};
// Blue, green, red.
const cv::Scalar kResourceColours[] = {{20, 20, 20},   {220, 130, 40}, {235, 235, 235}, {40, 170, 40},
                                       {210, 60, 170}, {30, 210, 240}, {110, 80, 60}};

// sx and sy are sums of pixel coordinates at full map size; divided by pixels they give the
// state's centre. A state with no pixel on the map keeps pixels at 0.
struct State {
    std::vector<int> provinces;
    std::string owner;
    int factories = 0;
    int resources[7] = {};
    double sx = 0, sy = 0;
    long long pixels = 0;
};

// A file that cannot be opened reads as an empty string, so without definition.csv no colour is
// known and the whole map is drawn as sea.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes the first match, or 0 when the key is absent. The word boundary keeps a key from matching
// the tail of a longer name, and a fraction is cut: "steel = 12.5" gives 12. The key goes into the
// pattern as it is, so it must be a plain word.
int intAfter(const std::string& text, const std::string& key)
{
    std::smatch m;
    if (std::regex_search(text, m, std::regex("\\b" + key + "\\s*=\\s*(\\d+)")))
        return std::stoi(m[1]);
    return 0;
}

// The factory colour: pale for none, through ochre to a deep red for the most.
cv::Vec3b ramp(int factories, int most)
{
    if (factories <= 0)
        return cv::Vec3b(200, 222, 226);
    // The square root spreads the low counts: 4 factories out of 16 give t = 0.5 and red 205,
    // green 125, blue 75.
    const double t = std::min(1.0, std::sqrt(static_cast<double>(factories) / std::max(1, most)));
    const double r = 250 - 90 * t, g = 220 - 190 * t, b = 120 - 90 * t;
    return cv::Vec3b(static_cast<uchar>(b), static_cast<uchar>(g), static_cast<uchar>(r));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_economy_map MODDIR OUTFILE.png [SCALE]\n");
        return 1;
    }
    const fs::path mod = argv[1];
    // Text that is not a number becomes 0 in atoi and is raised to 1, which draws the map at full
    // size.
    const int scale = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
    const cv::Mat provinces = cv::imread((mod / "map" / "provinces.bmp").string(), cv::IMREAD_COLOR);
    if (provinces.empty()) {
        std::fprintf(stderr, "no map/provinces.bmp in %s\n", argv[1]);
        return 1;
    }
    // Colour to province id, and which are land.
    std::map<int, int> idOf;
    // Filled together with idOf, so each id found there has an entry here.
    std::map<int, bool> isLand;
    {
        std::istringstream in(readFile(mod / "map" / "definition.csv"));
        for (std::string line; std::getline(in, line);) {
            int id, r, g, b;
            char type[16] = {};
            // Only lines with all five fields and an id above 0 count, which skips headings and
            // the 0 entry. The width 15 leaves room for the terminator in type.
            if (std::sscanf(line.c_str(), "%d;%d;%d;%d;%15[a-z]", &id, &r, &g, &b, type) == 5 && id > 0) {
                // Red, green and blue are packed into one number: 10, 20, 30 gives 660510. The
                // pixel lookup below has to pack them the same way.
                idOf[(r << 16) | (g << 8) | b] = id;
                isLand[id] = std::string(type) == "land";
            }
        }
    }
    std::vector<State> states;
    std::map<int, int> stateOf; // province id -> index
    // The order of the files is unspecified, so an index into states is only a position in this
    // run, not the state's id in the game.
    for (const auto& e : fs::directory_iterator(mod / "history" / "states")) {
        const std::string text = readFile(e.path());
        State s;
        std::smatch m;
        if (std::regex_search(text, m, std::regex("provinces\\s*=\\s*\\{([^}]*)\\}"))) {
            std::istringstream ids(m[1].str());
            for (int id; ids >> id;)
                s.provinces.push_back(id);
        }
        if (std::regex_search(text, m, std::regex("owner\\s*=\\s*(\\w+)")))
            s.owner = m[1];
        // The start's buildings, not the 1939 block.
        const std::size_t dated = text.find("1939.1.1");
        // When there is no such block, find returns npos and substr keeps the whole text.
        const std::string start = text.substr(0, dated);
        s.factories = intAfter(start, "industrial_complex") + intAfter(start, "arms_factory") + intAfter(start, "dockyard");
        if (std::regex_search(text, m, std::regex("resources\\s*=\\s*\\{([^}]*)\\}"))) {
            // The amounts are looked up only between the braces, so the same word elsewhere in the
            // file cannot match.
            const std::string list = m[1];
            for (int k = 0; k < 7; ++k)
                s.resources[k] = intAfter(list, kResources[k]);
        }
        // The index is taken before push_back, so it is the place s is about to get. A province
        // listed by two states goes to the one read last.
        for (int id : s.provinces)
            stateOf[id] = static_cast<int>(states.size());
        states.push_back(s);
    }
    if (states.empty()) {
        std::fprintf(stderr, "no states in %s/history/states\n", argv[1]);
        return 1;
    }
    // Starts at 1 so that a world without factories still has a valid ramp and legend.
    int most = 1;
    for (const State& s : states)
        most = std::max(most, s.factories);

    // State of every pixel, then the picture at 1/scale.
    const int W = provinces.cols, H = provinces.rows;
    // Stays -1 for sea, unknown colours and land that belongs to no state.
    cv::Mat stateMap(H, W, CV_32S, cv::Scalar(-1));
    std::vector<std::string> owner(1, "");
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const cv::Vec3b c = provinces.at<cv::Vec3b>(y, x);
            const auto it = idOf.find((c[2] << 16) | (c[1] << 8) | c[0]);
            if (it == idOf.end() || !isLand[it->second])
                continue;
            const auto st = stateOf.find(it->second);
            if (st == stateOf.end())
                continue;
            stateMap.at<int>(y, x) = st->second;
            State& s = states[st->second];
            s.sx += x;
            s.sy += y;
            ++s.pixels;
        }
    // Whole blocks only: at scale 4 a map 1001 pixels wide gives 250 columns and the last pixel is
    // left out. The legend strip goes below the map.
    const int w = W / scale, h = H / scale, legend = 70;
    cv::Mat out(h + legend, w, CV_8UC3, cv::Scalar(245, 245, 245));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Takes the middle pixel of each block, because state indices cannot be averaged.
            const int s = stateMap.at<int>(y * scale + scale / 2, x * scale + scale / 2);
            out.at<cv::Vec3b>(y, x) = s < 0 ? cv::Vec3b(150, 120, 90) : ramp(states[s].factories, most);
        }
    // Borders: faint between states, dark between countries.
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const int a = stateMap.at<int>(y * scale + scale / 2, x * scale + scale / 2);
            // Only the right and lower neighbours are compared, so each border is drawn once and
            // one pixel wide. The loops stop a row and a column early to keep these reads inside
            // the map.
            const int b = stateMap.at<int>(y * scale + scale / 2, (x + 1) * scale + scale / 2);
            const int c = stateMap.at<int>((y + 1) * scale + scale / 2, x * scale + scale / 2);
            for (int n : {b, c}) {
                // No border is drawn along the sea or along land without a state.
                if (a == n || a < 0 || n < 0)
                    continue;
                const bool country = states[a].owner != states[n].owner;
                cv::Vec3b& p = out.at<cv::Vec3b>(y, x);
                // With a different state of the same country on both sides the pixel fades twice,
                // for example 200 to 160 to 128.
                p = country ? cv::Vec3b(40, 40, 40) : cv::Vec3b(p[0] * 4 / 5, p[1] * 4 / 5, p[2] * 4 / 5);
            }
        }
    // Resource bars at each state's centre, as tall as the amount (square root).
    int largest = 1;
    // One maximum for all resources, so bars of different kinds can be compared with each other.
    for (const State& s : states)
        for (int v : s.resources)
            largest = std::max(largest, v);
    for (const State& s : states) {
        // A state that never appears on the map has no centre, and dividing by its pixel count
        // would fail.
        if (s.pixels == 0)
            continue;
        int kinds = 0;
        for (int v : s.resources)
            kinds += v > 0;
        if (kinds == 0)
            continue;
        const int cx = static_cast<int>(s.sx / s.pixels / scale), cy = static_cast<int>(s.sy / s.pixels / scale);
        // Bars are 6 pixels wide, so half the group is 3 per kind: four kinds start 12 pixels left
        // of the centre.
        int x = cx - kinds * 3;
        for (int k = 0; k < 7; ++k) {
            if (s.resources[k] <= 0)
                continue;
            // Heights run from 5 to 35, so even the smallest amount shows: 25 with a largest of
            // 100 gives 20.
            const int tall = 5 + static_cast<int>(30 * std::sqrt(static_cast<double>(s.resources[k]) / largest));
            // A rectangle is placed by its top, so subtracting the height puts all bars of a state
            // on the same foot line.
            const cv::Rect bar(x, cy - tall + 2, 6, tall);
            cv::rectangle(out, bar, kResourceColours[k], cv::FILLED);
            cv::rectangle(out, bar, cv::Scalar(30, 30, 30), 1);
            x += 6;
        }
    }
    // The legend: the factory ramp, then the resources.
    const int top = h + 12;
    cv::putText(out, "Factories per state", cv::Point(10, top + 12), cv::FONT_HERSHEY_SIMPLEX, 0.45,
                cv::Scalar(30, 30, 30), 1, cv::LINE_AA);
    for (int i = 0; i <= most; ++i) {
        // Both ends use the same formula, so neighbouring swatches meet without gaps. With most =
        // 8, nine swatches share 180 pixels, 20 each; with very many, max keeps them at least one
        // pixel wide.
        const int x0 = 10 + i * 180 / (most + 1), x1 = 10 + (i + 1) * 180 / (most + 1);
        const cv::Vec3b c = ramp(i, most);
        cv::rectangle(out, cv::Rect(x0, top + 20, std::max(1, x1 - x0), 14), cv::Scalar(c[0], c[1], c[2]), cv::FILLED);
    }
    cv::putText(out, "0", cv::Point(10, top + 50), cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar(30, 30, 30), 1, cv::LINE_AA);
    cv::putText(out, std::to_string(most), cv::Point(178, top + 50), cv::FONT_HERSHEY_SIMPLEX, 0.4,
                cv::Scalar(30, 30, 30), 1, cv::LINE_AA);
    for (int k = 0; k < 7; ++k) {
        // Fixed pixel positions that do not follow the scale: the first resource stands right of
        // the ramp, which ends at 190, and the last starts at 900.
        const int x = 240 + k * 110;
        cv::rectangle(out, cv::Rect(x, top + 14, 8, 22), kResourceColours[k], cv::FILLED);
        cv::rectangle(out, cv::Rect(x, top + 14, 8, 22), cv::Scalar(30, 30, 30), 1);
        cv::putText(out, kResources[k], cv::Point(x + 14, top + 31), cv::FONT_HERSHEY_SIMPLEX, 0.45,
                    cv::Scalar(30, 30, 30), 1, cv::LINE_AA);
    }
    return cv::imwrite(argv[2], out) ? 0 : 1;
}
