/*
 * Turns the workspace's colour maps, or one constant index, into indexed bitmaps that all go
 * through writeIndexed. That function takes the size from the land map, loads and patches the
 * template header, lets a callback fill the pixel buffer, and only then opens the output file.
 * writeMap and writeBlank supply the callbacks. Problems travel back as a BitmapProblem; the Save
 * functions pass theirs to report, which shows it to the user and reduces it to a bool.
 */
#include "gamefiles/GameBitmaps.h"

#include "core/Reference.h"
#include "imaging/Palettes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <functional>
#include <vector>

namespace vm {

// The first number must equal the pixel offset stored in the template file itself, or writeIndexed
// refuses the template; replacing a template may therefore mean changing its entry here.
const BitmapTemplate TerrainTemplate{"terrain.bmp", 1074, 1076};
const BitmapTemplate RiverTemplate{"rivers.bmp", 1078, 1080};
const BitmapTemplate CityTemplate{"cities.bmp", 1074, 1074};
const BitmapTemplate TreeTemplate{"trees.bmp", 1078, 1078};

namespace {

// These indices go straight into the pixels without a colour lookup, so they refer to the palette
// inside the matching template.
constexpr unsigned char CityIndex = 15;
constexpr unsigned char TreeIndex = 0;
constexpr unsigned char BlankRiverIndex = 254;

// Packs the three channels into one number so that two pixels can be compared at once. Different
// colours always give different keys: (1, 2, 3) becomes 0x030201.
std::uint32_t key(const cv::Vec3b& c)
{
    return static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
           (static_cast<std::uint32_t>(c[2]) << 16);
}

// The first match wins if a colour is listed twice. A result of 0 can mean either an unknown
// colour or the entry that has index 0; callers cannot tell which.
unsigned char lookup(const std::vector<IndexedColour>& table, const cv::Vec3b& colour)
{
    for (const IndexedColour& c : table)
        if (c.colour == colour)
            return c.index;
    return 0;
}

void put32(std::vector<char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// Reads the lowest byte first, the reverse of put32: 32 04 00 00 gives 0x432, which is 1074. The
// cast to unsigned char keeps bytes above 0x7F from being sign-extended into the higher bits.
std::uint32_t get32(const std::vector<char>& bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

BitmapProblem writeFailed(const std::string& path)
{
    return {"Save Error", "The file could not be written:\n" + path};
}

// The shared layout. fill receives the pixel bytes (width x height, bottom row
// first) to set.
BitmapProblem writeIndexed(const Workspace& ws, const BitmapTemplate& t, const std::string& path,
                           const std::function<void(std::vector<unsigned char>&)>& fill)
{
    // The land map sets the size of every bitmap, including the blank ones.
    const int width = ws.LandMap.cols;
    const int height = ws.LandMap.rows;
    // Rows are written without padding, which a bitmap reader only accepts when
    // they are already a multiple of 4 bytes long.
    if (width % 4 != 0)
        return {"Bitmap Width Error",
                "The game's indexed bitmaps need a map width that is a multiple of 4, but this map is " +
                    std::to_string(width) + " pixels wide. Nothing was written to:\n" + path};

    const std::string templatePath = ReferencePath(t.file);
    std::vector<char> header(t.headerLength);
    {
        std::ifstream in(templatePath, std::ios::binary);
        if (in)
            in.read(header.data(), static_cast<std::streamsize>(header.size()));
        // A file that is absent or too short leaves the stream failed, so the header bytes are
        // examined only after a full read. Offset 10 is where a bitmap states the start of its
        // pixels; it must agree with the number of bytes copied, because the pixels follow
        // directly after them.
        if (!in || static_cast<std::size_t>(in.gcount()) != header.size() ||
            get32(header, 10) != t.headerLength)
            return {"Template Error", "The bitmap template is missing or damaged:\n" + templatePath +
                                          "\nNothing was written to:\n" + path};
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Only file size, width and height are patched; the rest stays as in the template. The size
    // uses sizeExtra, not headerLength: a 4 x 2 terrain map gets 8 + 1076 = 1084. The positive
    // height marks the rows as stored bottom up.
    put32(header, 2, static_cast<std::uint32_t>(pixels + t.sizeExtra));
    put32(header, 18, static_cast<std::uint32_t>(width));
    put32(header, 22, static_cast<std::uint32_t>(height));

    std::vector<unsigned char> data;
    // The buffer is allocated and filled before the output is opened, so running out of memory
    // here leaves an existing file as it was.
    try {
        data.resize(pixels);
    } catch (const std::bad_alloc&) {
        return {"Memory Error", "There is not enough memory to write the " + std::to_string(width) + " x " +
                                    std::to_string(height) + " map. Nothing was written to:\n" + path};
    }
    fill(data);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return writeFailed(path);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (out.fail()) {
        // Opening has already emptied any earlier file, so the partial one is removed rather than
        // left to pass for a complete bitmap.
        std::remove(path.c_str());
        return writeFailed(path);
    }
    return {};
}

// A map is written only at the land map's size, which its header states.
BitmapProblem sizeMismatch(const Workspace& ws, const cv::Mat& map, const std::string& name,
                           const std::string& path)
{
    return {name + " Error", "The " + name + " is " + std::to_string(map.cols) + " x " + std::to_string(map.rows) +
                                 " but the land map is " + std::to_string(ws.LandMap.cols) + " x " +
                                 std::to_string(ws.LandMap.rows) + ". Nothing was written to:\n" + path};
}

BitmapProblem writeMap(const Workspace& ws, const BitmapTemplate& t, const cv::Mat& map,
                       const std::vector<IndexedColour>& table, const std::string& name, const std::string& path)
{
    // The callback below writes one index per map pixel into a buffer sized from the land map, so
    // the sizes must agree or it would run past the end. The type must be CV_8UC3 for the rows to
    // be read as Vec3b.
    if (map.size() != ws.LandMap.size() || map.type() != CV_8UC3)
        return sizeMismatch(ws, map, name, path);
    // Capturing by reference is fine because writeIndexed calls the callback before it returns and
    // does not keep it.
    return writeIndexed(ws, t, path, [&](std::vector<unsigned char>& data) {
        // Maps are long runs of one colour: remember the last lookup.
        std::uint32_t lastKey = key(table.front().colour);
        // Key and index start as a matching pair from the first table entry, so the first pixel
        // needs no special case. The table must not be empty.
        unsigned char lastIndex = table.front().index;
        std::size_t i = 0;
        // y runs down while i runs up: in a 4 x 2 map, data[0] to data[3] come from row 1 and
        // data[4] to data[7] from row 0.
        for (int y = map.rows - 1; y >= 0; --y) {
            const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
            for (int x = 0; x < map.cols; ++x, ++i) {
                const std::uint32_t k = key(row[x]);
                if (k != lastKey) {
                    lastKey = k;
                    lastIndex = lookup(table, row[x]);
                }
                data[i] = lastIndex;
            }
        }
    });
}

BitmapProblem writeBlank(const Workspace& ws, const BitmapTemplate& t, unsigned char index, const std::string& path)
{
    return writeIndexed(ws, t, path, [index](std::vector<unsigned char>& data) {
        std::fill(data.begin(), data.end(), index);
    });
}

// Shows a message only when there is a problem; success is silent.
bool report(Workspace& ws, const BitmapProblem& problem)
{
    if (!problem.ok())
        ws.ui.information(problem.title, problem.text);
    return problem.ok();
}

} // namespace

unsigned char TerrainIndex(const cv::Vec3b& colour)
{
    return lookup(TerrainMapColours, colour);
}

unsigned char RiverIndex(const cv::Vec3b& colour)
{
    return lookup(RiverColours, colour);
}

BitmapProblem WriteTerrainBmp(const Workspace& ws, const std::string& Path)
{
    return writeMap(ws, TerrainTemplate, ws.TerrainMap, TerrainMapColours, "Terrain Map", Path);
}

BitmapProblem WriteRiverBmp(const Workspace& ws, const std::string& Path)
{
    return writeMap(ws, RiverTemplate, ws.RiverMap, RiverColours, "River Map", Path);
}

BitmapProblem WriteBlankCityMap(const Workspace& ws, const std::string& Path)
{
    return writeBlank(ws, CityTemplate, CityIndex, Path);
}

BitmapProblem WriteBlankTreeMap(const Workspace& ws, const std::string& Path)
{
    return writeBlank(ws, TreeTemplate, TreeIndex, Path);
}

// Shares the template with WriteRiverBmp, so a blank river map has the same header and palette as
// a drawn one of that size.
BitmapProblem WriteBlankRiverMap(const Workspace& ws, const std::string& Path)
{
    return writeBlank(ws, RiverTemplate, BlankRiverIndex, Path);
}

bool SaveTerrainBmp(Workspace& ws, const std::string& Path) { return report(ws, WriteTerrainBmp(ws, Path)); }
bool SaveRiverBmp(Workspace& ws, const std::string& Path) { return report(ws, WriteRiverBmp(ws, Path)); }
bool SaveBlankCityMap(Workspace& ws, const std::string& Path) { return report(ws, WriteBlankCityMap(ws, Path)); }
bool SaveBlankTreeMap(Workspace& ws, const std::string& Path) { return report(ws, WriteBlankTreeMap(ws, Path)); }
bool SaveBlankRiverMap(Workspace& ws, const std::string& Path) { return report(ws, WriteBlankRiverMap(ws, Path)); }

} // namespace vm
