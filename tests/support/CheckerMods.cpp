/*
 * Builds complete little map mods on disk for tests. MakeBrickMod fills a spec with painted maps,
 * province definitions, states and regions; WriteMod then reads neighbours, coasts and positions
 * back from the painted pixels and writes the text files and images from them. Province ids are
 * positions in the spec's defs counted from one, so the order of defs ties the maps, states and
 * regions together. The image formats are put together byte by byte, and folders are created
 * before anything is written into them.
 */
#include "support/CheckerMods.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace vm::test {

namespace {

namespace fs = std::filesystem;

// Appends the low byte first, as the bitmap headers want it, whatever the byte order of the host:
// 0x1234 becomes 34 12.
void put16(std::string& s, std::uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Shifting out one byte at a time gives little-endian order on any host. The value 1078, or 0x436,
// becomes 36 04 00 00.
void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Packs a colour into one integer so it can serve as a map key. Blue 64, green 5, red 0 gives
// 0x540. The top byte stays zero, which WriteMod relies on for a start value that no colour can
// equal.
std::uint32_t key(const cv::Vec3b& c)
{
    return static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
           static_cast<std::uint32_t>(c[2]) << 16;
}

// Gives exactly two decimals, so 9.5 becomes 9.50. snprintf cuts off text that would not fit the
// buffer instead of writing past it.
std::string fixed2(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

void writeText(const fs::path& path, const std::string& text)
{
    WriteBytes(path.string(), text);
}

} // namespace

// Replaces an existing file. Binary mode keeps a line feed as one byte on every platform, which
// the text files share with the images. The folder must already exist, since the stream does not
// create it, and a failed open is not reported.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<cv::Vec3b> RiverPalette()
{
    // Entries are in blue, green, red order, the order in which BmpBytes writes them. Indices 0 to
    // 11 are the listed colours, 254 is grey and the rest are white; MakeBrickMod puts 254 on
    // water and 255 on land.
    std::vector<cv::Vec3b> p = {{0, 255, 0},   {0, 0, 255},   {0, 252, 255}, {255, 225, 0}, {255, 200, 0},
                                {255, 150, 0}, {255, 100, 0}, {255, 0, 0},   {225, 0, 0},   {200, 0, 0},
                                {150, 0, 0},   {100, 0, 0}};
    p.resize(256, cv::Vec3b(255, 255, 255));
    p[254] = cv::Vec3b(122, 122, 122);
    return p;
}

// Builds an uncompressed bitmap in memory: file header, info header, a palette for one-channel
// images, then the pixel rows. One channel gives 8 bits a pixel and three give 24.
std::string BmpBytes(const cv::Mat& image, const std::vector<cv::Vec3b>& palette, std::uint32_t coloursUsed,
                     std::uint32_t headerSize)
{
    const bool colour = image.channels() > 1;
    const int bpp = image.channels() * 8;
    // Bitmap rows are padded to a multiple of four bytes. Five pixels at 24 bits need 15 bytes,
    // and (120 + 31) / 32 = 4 words makes the stride 16.
    const std::uint32_t stride = ((static_cast<std::uint32_t>(image.cols) * bpp + 31) / 32) * 4;
    const std::uint32_t paletteBytes = colour ? 0 : 1024;
    // The pixels start after the 14-byte file header, the info header and the palette. An 8-bit
    // image with a 40-byte info header has them at 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + headerSize + paletteBytes;
    std::string s = "BM";
    put32(s, offset + stride * image.rows);
    put32(s, 0);
    put32(s, offset);
    put32(s, headerSize);
    put32(s, static_cast<std::uint32_t>(image.cols));
    // A positive height declares the rows to be stored from the bottom up, which the loop at the
    // end must match.
    put32(s, static_cast<std::uint32_t>(image.rows));
    put16(s, 1);
    put16(s, static_cast<std::uint16_t>(bpp));
    put32(s, 0);
    put32(s, stride * image.rows);
    put32(s, 2835);
    put32(s, 2835);
    // This goes into the header alone. The palette below always has 256 entries, so a different
    // count here does not move the pixels.
    put32(s, coloursUsed);
    put32(s, 0);
    // The fields written so far take 14 + 40 bytes. A longer info header is filled up with zeros,
    // while a size below 40 would cut fields off.
    s.resize(14 + headerSize, '\0');
    if (!colour)
        for (int i = 0; i < 256; ++i) {
            // Without a palette the index itself becomes a grey level. A palette of fewer than 256
            // colours is filled up with black, because the offset above counts on 1024 bytes.
            const cv::Vec3b c = palette.empty() ? cv::Vec3b(static_cast<uchar>(i), static_cast<uchar>(i),
                                                            static_cast<uchar>(i))
                                : i < static_cast<int>(palette.size()) ? palette[i]
                                                                       : cv::Vec3b(0, 0, 0);
            s += static_cast<char>(c[0]);
            s += static_cast<char>(c[1]);
            s += static_cast<char>(c[2]);
            s += '\0';
        }
    const std::size_t rowBytes = static_cast<std::size_t>(image.cols) * (bpp / 8);
    // The last image row goes out first. Taking each row through ptr also works for a matrix whose
    // rows are not contiguous in memory, and the padding of 0 to 3 bytes completes the stride.
    for (int y = image.rows - 1; y >= 0; --y) {
        s.append(reinterpret_cast<const char*>(image.ptr(y)), rowBytes);
        s.append(stride - rowBytes, '\0');
    }
    return s;
}

// Builds a texture with a 128-byte head, four bytes of magic and 124 of header, followed by zeroed
// pixels. The order and number of the fields are fixed by the format, so unused ones are still
// written as zero.
std::string DdsBytes(int width, int height, std::uint32_t mipCount, std::uint32_t fourCC)
{
    std::string s = "DDS ";
    put32(s, 124);
    put32(s, 0x1 | 0x2 | 0x4 | 0x1000 | (mipCount > 1 ? 0x20000 : 0));
    put32(s, static_cast<std::uint32_t>(height));
    put32(s, static_cast<std::uint32_t>(width));
    put32(s, static_cast<std::uint32_t>(width) * 4);
    put32(s, 0);
    put32(s, mipCount);
    for (int i = 0; i < 11; ++i)
        put32(s, 0);
    put32(s, 32);
    // A non-zero fourCC names the pixel format by itself, so the bit count and masks are zero.
    // Otherwise the pixels are declared as 32-bit, with masks that put blue in the lowest byte and
    // alpha in the highest.
    put32(s, fourCC != 0 ? 0x4 : 0x41);
    put32(s, fourCC);
    put32(s, fourCC != 0 ? 0 : 32);
    put32(s, fourCC != 0 ? 0 : 0x00FF0000);
    put32(s, fourCC != 0 ? 0 : 0x0000FF00);
    put32(s, fourCC != 0 ? 0 : 0x000000FF);
    put32(s, fourCC != 0 ? 0 : 0xFF000000);
    put32(s, 0x1000 | (mipCount > 1 ? 0x400008 : 0));
    for (int i = 0; i < 4; ++i)
        put32(s, 0);
    // One level takes four bytes a pixel. A mip chain adds up to less than twice its base, so
    // eight bytes a pixel always cover it: 16 x 8 gets 1024 bytes, of which the base level takes
    // 512.
    s.append(static_cast<std::size_t>(width) * height * (mipCount > 1 ? 8 : 4), '\0');
    return s;
}

// Lays the provinces out like bricks, every second row shifted by half a tile, so borders meet
// three at a time instead of four. The width should be a multiple of the tile width, or the column
// found for a pixel can lie past the last one. The river needs a map at least 101 pixels wide and
// 122 high.
ModSpec MakeBrickMod(int width, int height, cv::Size tile, int perState)
{
    ModSpec spec;
    const int rows = height / tile.height, cols = width / tile.width;
    // Ids run along the rows from one: with 8 columns, row 2 and column 3 give 2 * 8 + 3 + 1 = 20.
    auto idOf = [&](int r, int c) { return r * cols + c + 1; };
    // The two top rows are sea, one tile in row 5 is a lake and the rest is land.
    auto typeOf = [&](int r, int c) { return std::string(r < 2 ? "sea" : (r == 5 && c == 3) ? "lake" : "land"); };
    // Row and column of the tile under a pixel; the last row takes the rest.
    auto tileAt = [&](int x, int y) {
        // Adding the width before the remainder keeps the value from going negative at the left
        // edge. With width 256 and tile width 32, x = 5 in row 1 gives 5 - 16 + 256 = 245 and so
        // column 7: the last brick wraps round the map's edge.
        const int r = std::min(y / tile.height, rows - 1), offset = (r % 2) * (tile.width / 2);
        return std::make_pair(r, ((x - offset + width) % width) / tile.width);
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::string type = typeOf(r, c);
            const int k = r * cols + c; // distinct colours for up to 2^16 tiles
            // Each type has its own base for blue, while green and red hold the low and high byte
            // of k. Land tile 300 gets blue 64, green 44, red 1.
            const uchar blue = static_cast<uchar>((type == "sea" ? 128 : type == "lake" ? 192 : 64) + (k >> 16));
            // Tiles are added row by row, so a tile's place in defs is idOf minus one. The
            // painting below and WriteMod both depend on this order.
            spec.defs.push_back(
                {cv::Vec3b(blue, static_cast<uchar>(k & 0xFF), static_cast<uchar>((k >> 8) & 0xFF)), type});
        }
    spec.provinces.create(height, width, CV_8UC3);
    spec.heightmap.create(height, width, CV_8UC1);
    spec.rivers.create(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto [r, c] = tileAt(x, y);
            spec.provinces.at<cv::Vec3b>(y, x) = spec.defs[idOf(r, c) - 1].colour;
            const bool water = typeOf(r, c) != "land";
            spec.heightmap.at<uchar>(y, x) = water ? 89 : 120;
            spec.rivers.at<uchar>(y, x) = water ? 254 : 255;
        }
    // Draws one straight river down column 100, from row 101 to row 121. Its top pixel has index 0
    // and the others index 3.
    for (int y = 101; y < 122; ++y)
        spec.rivers.at<uchar>(y, 100) = y == 101 ? 0 : 3;
    // Each land row is cut into runs of perState tiles: 8 columns with perState 3 give columns
    // 0-2, 3-5 and 6-7. The lake tile is left out, so with perState 1 it yields an empty state,
    // which is still stored and keeps its number.
    for (int r = 2; r < rows; ++r)
        for (int b = 0; perState * b < cols; ++b) {
            std::vector<int> state;
            for (int c = perState * b; c < std::min(perState * (b + 1), cols); ++c)
                if (typeOf(r, c) == "land")
                    state.push_back(idOf(r, c));
            spec.states.push_back(state);
        }
    spec.regions.assign(3, {});
    // The first region holds the sea rows and the other two share the land rows. With 8 rows the
    // split is at 2 + 6 / 2 = 5, giving rows 2-4 and 5-7. The lake belongs to a region although it
    // is in no state.
    const int upperEnd = 2 + (rows - 2) / 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            spec.regions[r < 2 ? 0 : r < upperEnd ? 1 : 2].push_back(idOf(r, c));
    return spec;
}

// Finds which provinces touch by reading the painted map, so a spec changed after MakeBrickMod
// still gets the borders its pixels show.
std::vector<std::set<int>> Neighbours(const ModSpec& spec)
{
    std::map<std::uint32_t, int> idOfColour;
    for (std::size_t i = 0; i < spec.defs.size(); ++i)
        idOfColour[key(spec.defs[i].colour)] = static_cast<int>(i) + 1;
    const int W = spec.provinces.cols, H = spec.provinces.rows;
    cv::Mat ids(H, W, CV_32S);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto it = idOfColour.find(key(spec.provinces.at<cv::Vec3b>(y, x)));
            // A colour missing from defs becomes id 0, which the pass below ignores.
            ids.at<int>(y, x) = it == idOfColour.end() ? 0 : it->second;
        }
    // One slot more than there are provinces lets an id index the list directly; slot 0 stays
    // empty.
    std::vector<std::set<int>> next(spec.defs.size() + 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int a = ids.at<int>(y, x);
            // Looking right and down is enough because each border is stored for both sides. The
            // right neighbour wraps round to column 0, while the bottom row is compared with
            // itself and so adds nothing. Provinces that touch only at a corner do not count.
            for (int b : {ids.at<int>(y, (x + 1) % W), y + 1 < H ? ids.at<int>(y + 1, x) : a})
                if (a != 0 && b != 0 && a != b) {
                    next[a].insert(b);
                    next[b].insert(a);
                }
        }
    return next;
}

namespace {

// Splits the states in half by index: of five, 0 and 1 go to A01 and 2 to 4 to A02. writeCountries
// picks the second capital by the same division, so the two must change together.
std::string countryTag(const ModSpec& spec, std::size_t state)
{
    return state < spec.states.size() / 2 ? "A01" : "A02";
}

// A flag's bytes: a 32-bit uncompressed TGA of one colour.
std::string tga(int width, int height)
{
    // The header is 18 bytes, mostly zero. Only the low byte of each size is set, so width and
    // height must stay below 256; the largest flag written here is 82 x 52.
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = static_cast<char>(width);
    b[14] = static_cast<char>(height);
    b[16] = 32;
    b[17] = 8;
    b += std::string(static_cast<std::size_t>(width) * height * 4, '\x7F');
    return b;
}

// Writes two small countries whose files refer to one another by tag, so tags, characters, units,
// flags and localisation have to agree. The first state of each half must hold a province, because
// its front element is read for the starting division.
void writeCountries(const ModSpec& spec, const fs::path& mod)
{
    for (const char* sub : {"common/country_tags", "common/countries", "common/characters", "common/names",
                            "common/bookmarks", "common/difficulty_settings", "history/countries", "history/units",
                            "tutorial", "gfx/flags/medium", "gfx/flags/small"})
        fs::create_directories(mod / sub);
    // The localisation text begins with the UTF-8 byte order mark. The last escape ends at BF
    // because the l after it is not a hexadecimal digit.
    std::string tags, names, localisation = "\xEF\xBB\xBFl_english:\n", majors;
    for (int c = 0; c < 2; ++c) {
        const std::string tag = c == 0 ? "A01" : "A02";
        const std::string name = c == 0 ? "Northland" : "Southland";
        const std::size_t capital = c == 0 ? 0 : spec.states.size() / 2; // its first state
        tags += tag + " = \"countries/" + name + ".txt\"\n";
        writeText(mod / "common/countries" / (name + ".txt"),
                  "graphical_culture = western_european_gfx\ngraphical_culture_2d = western_european_2d\n"
                  "color = rgb { 200 " + std::to_string(40 + 100 * c) + " 40 }\n");
        writeText(mod / "history/countries" / (tag + " - " + name + ".txt"),
                  "capital = " + std::to_string(capital + 1) + "\noob = \"" + tag +
                      "_1936\"\nrecruit_character = " + tag +
                      "_leader\nset_politics = {\n\truling_party = neutrality\n}\nset_popularities = {\n"
                      "\tdemocratic = 20\n\tcommunism = 10\n\tfascism = 10\n\tneutrality = 60\n}\n"
                      "set_technology = {\n\tinfantry_weapons = 1\n}\n");
        writeText(mod / "common/characters" / (tag + ".txt"),
                  "characters = {\n\t" + tag + "_leader = {\n\t\tname = " + tag +
                      "_leader\n\t\tcountry_leader = {\n\t\t\tideology = despotism\n\t\t}\n\t}\n}\n");
        writeText(mod / "history/units" / (tag + "_1936.txt"),
                  "units = {\n\tdivision = {\n\t\tlocation = " + std::to_string(spec.states[capital].front()) +
                      "\n\t}\n}\n");
        names += tag + " = {\n\tmale = { names = { \"Arn\" } }\n\tsurnames = { \"Holt\" }\n}\n";
        writeText(mod / "gfx/flags" / (tag + ".tga"), tga(82, 52));
        writeText(mod / "gfx/flags/medium" / (tag + ".tga"), tga(41, 26));
        writeText(mod / "gfx/flags/small" / (tag + ".tga"), tga(10, 7));
        // These keys match names used elsewhere: the leader key is the character's name, and the
        // history key is the one the bookmarks point to.
        localisation += " " + tag + ":0 \"" + name + "\"\n " + tag + "_DEF:0 \"" + name + "\"\n " + tag + "_ADJ:0 \"" +
                        name + "ic\"\n " + tag + "_leader:0 \"Arn Holt\"\n " + tag + "_HISTORY:0 \"A land.\"\n";
        majors += "\t\t" + tag + " = {\n\t\t\thistory = \"" + tag + "_HISTORY\"\n\t\t\tideology = neutrality\n\t\t}\n";
    }
    // WriteMod gives victory points to the first province of each state that has one, so those
    // same provinces are named here.
    for (std::size_t s = 0; s < spec.states.size(); ++s)
        if (!spec.states[s].empty())
            localisation += " VICTORY_POINTS_" + std::to_string(spec.states[s].front()) + ":0 \"Town\"\n";
    writeText(mod / "common/country_tags/01_northmark_countries.txt", tags);
    writeText(mod / "common/names/northmark_names.txt", names);
    for (const char* file : {"the_gathering_storm", "blitzkrieg"})
        writeText(mod / "common/bookmarks" / (std::string(file) + ".txt"),
                  "bookmarks = {\n\tbookmark = {\n\t\tname = \"NORTHMARK_START\"\n\t\tdesc = \"NORTHMARK_START\"\n" +
                      majors + "\t\t\"---\" = {\n\t\t\thistory = \"NORTHMARK_START\"\n\t\t}\n\t}\n}\n");
    localisation += " NORTHMARK_START:0 \"A start\"\n";
    writeText(mod / "localisation/english/northmark_countries_l_english.yml", localisation);
    writeText(mod / "tutorial/tutorial.txt", "tutorial = { }\n");
    writeText(mod / "common/difficulty_settings/00_difficulty.txt", "difficulty_settings = { }\n");
}

} // namespace

// Writes the mod under root/mod with its descriptor beside it, and returns the mod's folder with
// forward slashes. Borders, coasts and positions are worked out first, since nearly all the text
// files draw on them.
std::string WriteMod(const ModSpec& spec, const std::string& root)
{
    const fs::path mod = fs::path(root) / "mod" / spec.name;
    for (const char* sub : {"map/strategicregions", "map/terrain", "history/states", "localisation/english"})
        fs::create_directories(mod / sub);
    const int W = spec.provinces.cols, H = spec.provinces.rows;

    // What the map says: each province's first pixel, its neighbours, coastal flags.
    std::map<std::uint32_t, int> idOfColour;
    for (std::size_t i = 0; i < spec.defs.size(); ++i)
        idOfColour[key(spec.defs[i].colour)] = static_cast<int>(i) + 1;
    const int n = static_cast<int>(spec.defs.size());
    // Indexed by id; a negative x means that the province has not been met yet.
    std::vector<cv::Point> first(n + 1, cv::Point(-1, -1));
    const std::vector<std::set<int>> next = Neighbours(spec);
    for (int y = 0; y < H; ++y) {
        const cv::Vec3b* row = spec.provinces.ptr<cv::Vec3b>(y);
        // A run of one colour is looked up once, when it begins. This start value cannot equal a
        // key, so the first pixel of a row is always looked up. Scanning from the top left makes
        // the stored pixel the topmost one, and the leftmost in that row.
        std::uint32_t last = 0xFFFFFFFFu;
        for (int x = 0; x < W; ++x) {
            if (key(row[x]) == last)
                continue;
            last = key(row[x]);
            const auto it = idOfColour.find(last);
            if (it != idOfColour.end() && first[it->second].x < 0)
                first[it->second] = cv::Point(x, y);
        }
    }
    auto type = [&](int id) { return spec.defs[id - 1].type; };
    // Land beside sea and sea beside land both count as coastal. A lake is not coastal, nor does
    // it make the land around it so.
    auto coastal = [&](int id) {
        if (type(id) == "lake")
            return false;
        for (int b : next[id])
            if ((type(id) == "land" && type(b) == "sea") || (type(id) == "sea" && type(b) == "land"))
                return true;
        return false;
    };
    // Gives the three coordinates of a province's first pixel, with the height in the middle.
    // Image rows count down from the top and the last coordinate counts up from the bottom: with H
    // = 128, row 10 becomes 117.00.
    auto position = [&](int id, double y) {
        return fixed2(first[id].x) + ";" + fixed2(y) + ";" + fixed2(H - 1 - first[id].y);
    };

    // The country folders are replaced only when the spec brings its own countries.
    const std::string descriptor = "name=\"" + spec.name + "\"\npath=\"mod/" + spec.name +
                                   "\"\nreplace_path=\"history/states\"\nreplace_path=\"map/strategicregions\"\n" +
                                   (spec.countries ? "replace_path=\"history/countries\"\nreplace_path=\"history/units\"\n"
                                                   : "") +
                                   "tags={\n\t\"Map\"\n}\nsupported_version=\"1.20.*\"\n";
    writeText(mod / "descriptor.mod", descriptor);
    writeText(fs::path(root) / "mod" / (spec.name + ".mod"), descriptor);

    std::string defs = "0;0;0;0;land;false;unknown;0\n";
    for (int id = 1; id <= n; ++id) {
        const cv::Vec3b c = spec.defs[id - 1].colour;
        const std::string t = type(id);
        // OpenCV keeps blue first, so the channels are written in reverse to give red, green,
        // blue.
        defs += std::to_string(id) + ";" + std::to_string(c[2]) + ";" + std::to_string(c[1]) + ";" +
                std::to_string(c[0]) + ";" + t + ";" + (coastal(id) ? "true" : "false") + ";" +
                (t == "land" ? "plains" : t == "sea" ? "ocean" : "lakes") + ";" + (t == "land" ? "1" : "0") + "\n";
    }
    writeText(mod / "map/definition.csv", defs);
    writeText(mod / "map/continent.txt", "continents = {\n\tnorthmark\n}\n");

    std::string names = "\xEF\xBB\xBFl_english:\n";
    for (std::size_t s = 0; s < spec.states.size(); ++s) {
        const std::string k = std::to_string(s + 1);
        std::string text = "state={\n\tid=" + k + "\n\tname=\"STATE_" + k + "\"\n\tmanpower=1000\n"
                           "\tstate_category=rural\n\tprovinces={\n\t\t";
        for (int id : spec.states[s])
            text += std::to_string(id) + " ";
        text += "\n\t}\n";
        // A state without provinces still gets its file but no history, since there would be no
        // first province to carry the victory points.
        if (spec.countries && !spec.states[s].empty()) {
            const std::string tag = countryTag(spec, s);
            text += "\thistory={\n\t\towner=" + tag + "\n\t\tadd_core_of=" + tag + "\n\t\tvictory_points={ " +
                    std::to_string(spec.states[s].front()) + " 5 }\n";
            // The first state, on the coast, with an economy: resources, a factory, a port.
            if (s == 0)
                text += "\t\tbuildings={\n\t\t\tinfrastructure=2\n\t\t\tindustrial_complex=1\n\t\t\tdockyard=1\n\t\t\t" +
                        std::to_string(spec.states[s].front()) + "={\n\t\t\t\tnaval_base=2\n\t\t\t}\n\t\t}\n";
            text += "\t}\n";
            if (s == 0)
                text += "\tresources={\n\t\tsteel=4\n\t\tcoal=2\n\t}\n";
        }
        text += "\tbuildings_max_level_factor=1.000\n}\n";
        writeText(mod / "history/states" / (k + "-State_" + k + ".txt"), text);
        names += " STATE_" + k + ":0 \"State " + k + "\"\n";
    }
    writeText(mod / "localisation/english/state_names_l_english.yml", names);
    if (spec.countries)
        writeCountries(spec, mod);

    std::string weather;
    for (std::size_t g = 0; g < spec.regions.size(); ++g) {
        const std::string k = std::to_string(g + 1);
        std::string text = "strategic_region={\n\tid=" + k + "\n\tname=\"STRATEGICREGION_" + k + "\"\n\tprovinces={\n\t\t";
        for (int id : spec.regions[g])
            text += std::to_string(id) + " ";
        text += "\n\t}\n\tweather={ period={ between={ 0.0 30.11 } temperature={ -5.0 20.0 } no_phenomenon=0.500 "
                "rain_light=0.500 rain_heavy=0.100 snow=0.100 blizzard=0.000 arctic_water=0.000 mud=0.100 "
                "sandstorm=0.000 min_snow_level=0.000 } }\n}\n";
        writeText(mod / "map/strategicregions" / (k + "-Region.txt"), text);
        // An empty region has no province to take a position from, so it gets no weather rows.
        if (!spec.regions[g].empty()) {
            const int id = spec.regions[g].front();
            weather += k + ";" + position(id, 9.9) + ";small\n" + k + ";" + position(id, 9.9) + ";big\n";
        }
    }
    writeText(mod / "map/weatherpositions.txt", weather);

    std::vector<std::string> rows;
    std::string nodes, rails;
    for (std::size_t s = 0; s < spec.states.size(); ++s) {
        const std::vector<int>& ids = spec.states[s];
        if (ids.empty())
            continue;
        const std::string k = std::to_string(s + 1);
        const std::pair<const char*, int> perState[] = {
            {"arms_factory", 6},      {"industrial_complex", 6}, {"anti_air_building", 3}, {"air_base", 1},
            {"rocket_site_spawn", 1}, {"nuclear_reactor_spawn", 1}, {"synthetic_refinery", 1}, {"fuel_silo", 1},
            {"radar_station", 1},     {"stronghold_network", 1}};
        // These rows all sit on the state's first province, 22 for each state that has provinces:
        // 6 + 6 + 3 and seven single ones.
        for (const auto& [name, count] : perState)
            for (int i = 0; i < count; ++i)
                rows.push_back(k + ";" + name + ";" + position(ids[0], 11.63) + ";0.00;0");
        for (int id : ids) {
            rows.push_back(k + ";bunker;" + position(id, 11.63) + ";0.00;0");
            rows.push_back(k + ";supply_node;" + position(id, 11.63) + ";0.00;0");
            if (coastal(id)) {
                int sea = 0;
                // The set is sorted, so this settles on the adjoining sea province with the lowest
                // id. For a land province, coastal has already established that there is one.
                for (int b : next[id])
                    if (type(b) == "sea") {
                        sea = b;
                        break;
                    }
                rows.push_back(k + ";naval_base_spawn;" + position(id, 9.5) + ";0.00;" + std::to_string(sea));
                rows.push_back(k + ";coastal_bunker;" + position(id, 11.63) + ";0.00;0");
                rows.push_back(k + ";naval_headquarters;" + position(id, 9.5) + ";0.00;0");
                rows.push_back(k + ";naval_supply_hub;" + position(id, 9.5) + ";0.00;0");
                // This row goes the other way round from the naval base: it is placed in the sea
                // province and ends with the land id, while the base stands on land and ends with
                // the sea id.
                rows.push_back(k + ";floating_harbor;" + position(sea, 9.5) + ";0.00;" + std::to_string(id));
            }
        }
        nodes += "1 " + std::to_string(ids[0]) + "\n";
        // A railway joins two consecutive provinces of a state only if they touch. For ids 20, 21
        // and 23 in a plain row this writes 1 2 20 21 and leaves the gap before 23 open.
        for (std::size_t i = 1; i < ids.size(); ++i)
            if (next[ids[i - 1]].count(ids[i]))
                rails += "1 2 " + std::to_string(ids[i - 1]) + " " + std::to_string(ids[i]) + "\n";
    }
    std::string buildings;
    // The line end goes in front of each row but the first, which is what leaves the last one
    // without.
    for (std::size_t i = 0; i < rows.size(); ++i)
        buildings += (i ? "\n" : "") + rows[i]; // no final line end
    writeText(mod / "map/buildings.txt", buildings);
    writeText(mod / "map/supply_nodes.txt", nodes);
    writeText(mod / "map/railways.txt", rails);
    writeText(mod / "map/adjacencies.csv",
              "From;To;Type;Through;start_x;start_y;stop_x;stop_y;adjacency_rule_name;Comment\n"
              "-1;-1;;-1;-1;-1;-1;-1;-1\n");
    writeText(mod / "map/adjacency_rules.txt", "");
    writeText(mod / "map/unitstacks.txt", "");
    if (H != 2048)
        writeText(mod / "map/ambient_object.txt", "");

    writeText(mod / "map/provinces.bmp", BmpBytes(spec.provinces));
    writeText(mod / "map/heightmap.bmp", BmpBytes(spec.heightmap));
    writeText(mod / "map/rivers.bmp", BmpBytes(spec.rivers, RiverPalette()));
    const cv::Mat zeros(H, W, CV_8UC1, cv::Scalar(0));
    writeText(mod / "map/terrain.bmp", BmpBytes(zeros));
    writeText(mod / "map/cities.bmp", BmpBytes(zeros));
    // The multiplication has to come first: 256 * 75 / 256 is 75, while 75 / 256 alone would be 0
    // in whole numbers.
    writeText(mod / "map/trees.bmp",
              BmpBytes(cv::Mat(H * 75 / 256, W * 75 / 256, CV_8UC1, cv::Scalar(0))));
    // Half the map's size and one colour throughout, that of a flat surface in a normal map, in
    // blue, green, red order.
    writeText(mod / "map/world_normal.bmp", BmpBytes(cv::Mat(H / 2, W / 2, CV_8UC3, cv::Scalar(255, 128, 128))));
    writeText(mod / "map/terrain/colormap_rgb_cityemissivemask_a.dds", DdsBytes(W / 2, H / 2));
    // Each file halves the size again: a map 256 wide gives widths of 128, 64 and 32.
    for (int k = 0; k < 3; ++k)
        writeText(mod / "map/terrain" / ("colormap_water_" + std::to_string(k) + ".dds"),
                  DdsBytes(W >> (k + 1), H >> (k + 1)));
    return mod.generic_string();
}

} // namespace vm::test
