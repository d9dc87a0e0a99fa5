/*
 * Writes the three province lists as semicolon-separated text and reads such text back, one record
 * per line after a reserved first line. Export numbers the records by their place in the lists;
 * import ignores the number, and the order of the lines within each type becomes the list order.
 * Colours go through appendColourFields on the way out and readInteger on the way in, terrain
 * through LandTerrainWord and terrainFromWord.
 */
#include "provinces/Definitions.h"

#include "imaging/Palettes.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace vm {

namespace {

const char* const kReservedLine = "0;0;0;0;land;false;unknown;0";

// The colour a terrain word reads as; false for an unknown word.
bool terrainFromWord(const std::string& word, cv::Vec3b& t)
{
    struct Entry {
        const char* word;
        const cv::Vec3b* colour;
    };
    // The words plains and unknown both read as Plains, so a land record imported as unknown is
    // exported as plains.
    static const Entry table[] = {
        {"plains", &colour::Plains}, {"unknown", &colour::Plains},  {"hills", &colour::Hills},
        {"forest", &colour::Forest}, {"jungle", &colour::Jungle},   {"marsh", &colour::Marsh},
        {"mountain", &colour::Mountain}, {"desert", &colour::Desert}, {"urban", &colour::Urban},
        {"ocean", &colour::Ocean},   {"lakes", &colour::Lakes},
    };
    for (const Entry& e : table) {
        if (word == e.word) {
            t = *e.colour;
            return true;
        }
    }
    return false;
}

// cv::Vec3b holds blue, green, red while the file has red first: Vec3b(10, 20, 30) becomes
// 30;20;10; with the closing separator included.
void appendColourFields(std::string& out, const cv::Vec3b& c)
{
    out += std::to_string(c[2]);
    out += ';';
    out += std::to_string(c[1]);
    out += ';';
    out += std::to_string(c[0]);
    out += ';';
}

// A decimal integer with optional surrounding blanks and sign, as the
// definitions file's colour fields are read; text that is not one (or does
// not fit an int) reads as 0.
int readInteger(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end)
        return 0;
    long long value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
        // The bound is one above INT_MAX so that the digits of -2147483648 get through; the range
        // test after the sign is applied turns away the positive 2147483648. Stopping here also
        // keeps long digit strings from overflowing value.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return 0;
    return static_cast<int>(value);
}

// Empty fields are kept, so positions stay fixed: a;;b gives three fields, and an empty line gives
// one empty field.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = line.find(';', start);
        if (semi == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, semi - start));
        start = semi + 1;
    }
}

} // namespace

const char* LandTerrainWord(const cv::Vec3b& t)
{
    if (t == colour::Hills)
        return "hills";
    if (t == colour::Forest)
        return "forest";
    if (t == colour::Jungle)
        return "jungle";
    if (t == colour::Marsh)
        return "marsh";
    if (t == colour::Mountain)
        return "mountain";
    if (t == colour::Desert)
        return "desert";
    if (t == colour::Urban)
        return "urban";
    return "plains";
}

bool ExportDefinitions(const Workspace& ws, const std::string& Path)
{
    std::string out;
    const std::size_t count = ws.LandProvinces.size() + ws.SeaProvinces.size() + ws.LakeProvinces.size();
    out.reserve(48 * (count + 1));
    out += kReservedLine;
    out += '\n';
    // One counter runs through all three loops: with 3 land, 2 sea and 1 lake record the ids are 1
    // to 3, 4 to 5 and 6. ProvinceRuns in FitGame.cpp numbers provinces the same way.
    long long id = 1;
    for (const Prov& p : ws.LandProvinces) {
        out += std::to_string(id++);
        out += ';';
        appendColourFields(out, p.Colour);
        out += "land;";
        out += p.Coastal ? "true;" : "false;";
        out += LandTerrainWord(p.TerrainColour);
        out += ";1\n";
    }
    for (const Prov& p : ws.SeaProvinces) {
        out += std::to_string(id++);
        out += ';';
        appendColourFields(out, p.Colour);
        out += "sea;";
        out += p.Coastal ? "true;" : "false;";
        out += "ocean;0\n";
    }
    for (const Prov& p : ws.LakeProvinces) {
        out += std::to_string(id++);
        out += ';';
        appendColourFields(out, p.Colour);
        out += "lake;false;lakes;0\n";
    }

    // Text mode: each line ends with the platform's line end.
    std::ofstream file(Path, std::ios::out | std::ios::trunc);
    if (!file)
        return false;
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Closed before the state is tested, since buffered text may be written out only now and a
    // full disk would show up here.
    file.close();
    return !file.fail();
}

// Records are added behind whatever the lists already hold, and those read before a faulty line
// stay, so a caller wanting a fresh set must empty the lists first.
int ImportDefinitions(Workspace& ws, const std::string& Path)
{
    // A folder opens as a stream on some systems and fails on the first read.
    std::error_code ec;
    if (std::filesystem::is_directory(Path, ec))
        return 0;
    std::ifstream file(Path);
    if (!file)
        return 0;
    std::string line;
    if (!std::getline(file, line))
        return file.bad() ? 0 : -1; // the reserved line (or nothing at all)
    int number = 1;
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A blank line ends the reading with success; lines after it are not looked at.
        if (line.empty())
            return -1;

        const std::vector<std::string> fields = splitFields(line);
        // The fields at positions 1 to 6 are used, hence seven at least; the id in front and
        // anything past the seventh are not read.
        if (fields.size() < 7)
            return number;

        bool faulty = false;
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            rgb[i] = readInteger(fields[1 + i]);
            if (rgb[i] < 0 || rgb[i] > 255) {
                faulty = true;
                rgb[i] = 0;
            }
        }
        ProvList* list = nullptr;
        const std::string& type = fields[4];
        if (type == "land")
            list = &ws.LandProvinces;
        else if (type == "sea")
            list = &ws.SeaProvinces;
        else if (type == "lake")
            list = &ws.LakeProvinces;
        else
            faulty = true;

        bool coastal = false;
        if (fields[5] == "true")
            coastal = true;
        else if (fields[5] != "false")
            faulty = true;

        cv::Vec3b terrain(0, 0, 0);
        if (!terrainFromWord(fields[6], terrain))
            faulty = true;

        // A line with a known type leaves a record even when another field is faulty; its number
        // is returned after that. Position is only a placeholder here and gets its value from the
        // map in TerrainFromProv.
        if (list) {
            Prov p;
            p.Position = cv::Point(0, 0);
            p.Colour = cv::Vec3b(static_cast<uchar>(rgb[2]), static_cast<uchar>(rgb[1]), static_cast<uchar>(rgb[0]));
            p.Size = 0;
            p.Coastal = coastal;
            p.TerrainColour = terrain;
            list->push_back(p);
        }
        if (faulty)
            return number;
    }
    return -1;
}

} // namespace vm
