#include "checker/Checker.h"

#include "checker/ModReaders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace vm::check {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxTextBytes = 64ull << 20;
constexpr std::uint64_t kMaxBitmapBytes = 512ull << 20;
constexpr std::uint64_t kMaxArea = 13238272;   // the engine's limit on map pixels
constexpr int kMinProvincePixels = 8;          // NGraphics.MINIMUM_PROVINCE_SIZE_IN_PIXELS
constexpr int kMaxProvinces = 21000;           // borders stop being drawn beyond these
constexpr std::size_t kMaxBorders = 65536;
constexpr int kBaseContinents = 7;
constexpr int kListedPerRule = 100;            // findings listed per rule, then counted
constexpr int kMaxUndefinedColours = 65536;    // distinct undefined colours kept apart
constexpr int kMaxPixelsPerFinding = 4096;
constexpr int kWaterPlane = 95;                // height 9.5

enum class Kind { Land, Sea, Lake, Other };

struct Province {
    long long id = -1;     // -1: a colour without a definition
    cv::Vec3b bgr;
    Kind kind = Kind::Other;
    std::string coastal, terrain;
    long long continent = 0;
    int line = 0;
    long long pixels = 0;
    int minX = INT_MAX, maxX = -1, minY = INT_MAX, maxY = -1;
    cv::Point first{-1, -1};
    int parts = 0;
    int state = -1;  // index into states
    int region = -1; // index into regions
};

struct Run {
    int x0, x1, idx;
};

struct StateInfo {
    long long id = 0;
    std::string file;
    int line = 0;
    std::vector<int> provinces; // indices
    bool hasManpower = false;
    double manpower = 0;
    bool hasCategory = false;
};

// A script file of a folder, read and parsed.
struct ScriptFile {
    std::string file;
    bool read = false;
    bool bom = false;
    std::string problem;
    ScriptNode root;
};

struct RegionInfo {
    long long id = 0;
    std::string file;
    int line = 0;
    std::vector<int> provinces; // indices
    bool weather = false;
};

const char* const kBuildingTypes[] = {
    "air_base", "anti_air_building", "arms_factory", "bunker", "coastal_bunker", "dockyard", "floating_harbor",
    "industrial_complex", "naval_base_spawn", "nuclear_reactor_spawn", "supply_node", "synthetic_refinery",
    "rocket_site_spawn", "radar_station", "fuel_silo", "special_project_facility_spawn", "landmark_spawn",
    "stronghold_network", "dam_spawn", "locks_spawn", "naval_supply_hub", "naval_headquarters"};
constexpr int kBuildingTypeCount = 22;

int buildingType(const std::string& name)
{
    for (int i = 0; i < kBuildingTypeCount; ++i)
        if (name == kBuildingTypes[i])
            return i;
    return -1;
}

std::string plural(long long n, const std::string& one, const std::string& many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string at(cv::Point p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string kindName(Kind k)
{
    switch (k) {
    case Kind::Land: return "land";
    case Kind::Sea: return "sea";
    case Kind::Lake: return "lake";
    default: return "unknown";
    }
}

std::string readError(ReadStatus s)
{
    switch (s) {
    case ReadStatus::Missing: return "is missing";
    case ReadStatus::TooLarge: return "is too large to be a map file";
    default: return "cannot be read";
    }
}

// Lists numbers compactly for messages: "1, 2, 5 and 7 more".
std::string listIds(const std::vector<long long>& ids, std::size_t shown = 8)
{
    std::string s;
    for (std::size_t i = 0; i < ids.size() && i < shown; ++i)
        s += (i ? ", " : "") + std::to_string(ids[i]);
    if (ids.size() > shown)
        s += " and " + std::to_string(ids.size() - shown) + " more";
    return s;
}

// Where a finding is, while it is being made.
struct Loc {
    std::vector<int> provinces;
    int state = -1;
    std::string file;
    int line = 0;
    std::vector<cv::Point> pixels;
};

class Checker {
public:
    Checker(const std::string& modDir, const CheckProgress& progress) : dir_(modDir), progress_(progress) {}

    ModCheck run()
    {
        // The state and region files are read and parsed beside the bitmap
        // checks; what they hold is judged in the usual order afterwards.
        std::future<std::pair<std::vector<ScriptFile>, std::vector<ScriptFile>>> scripts = std::async([this] {
            return std::make_pair(parseScripts("history/states"), parseScripts("map/strategicregions"));
        });
        step(0);
        checkDescriptor();
        readContinents();
        readDefinitions();
        step(5);
        readProvinceMap();
        step(20);
        if (!index_.empty()) {
            scanRuns();
            step(35);
            scanNeighbours();
            step(55);
            checkProvinces();
        }
        step(60);
        checkHeightMap();
        step(70);
        checkRivers();
        step(80);
        checkOtherBitmaps();
        checkColourMap();
        step(85);
        auto [stateFiles, regionFiles] = scripts.get();
        readStates(stateFiles);
        checkLocalisation();
        readRegions(regionFiles);
        step(90);
        checkBuildings();
        checkWeatherPositions();
        checkSupply();
        checkAdjacencies();
        checkSmallFiles();
        flushOverflow();
        step(100);

        ModCheck result;
        result.findings = std::move(findings_);
        result.provinceMap = provinceMap_;
        result.provinceIndex = index_;
        for (const Province& p : provs_) {
            result.provinceIds.push_back(static_cast<int>(p.id));
            result.provinceBoxes.push_back(p.pixels > 0 ? cv::Rect(p.minX, p.minY, p.maxX - p.minX + 1,
                                                                     p.maxY - p.minY + 1)
                                                        : cv::Rect());
        }
        return result;
    }

private:
    // ---- reporting ----
    static Loc inFile(const std::string& file, int line = 0)
    {
        Loc l;
        l.file = file;
        l.line = line;
        return l;
    }
    Loc ofProvince(int idx) const
    {
        Loc l;
        if (provs_[idx].id >= 0)
            l.provinces.push_back(static_cast<int>(provs_[idx].id));
        else if (provs_[idx].first.x >= 0)
            l.pixels.push_back(provs_[idx].first);
        return l;
    }
    static Loc atPixels(std::vector<cv::Point> pixels)
    {
        Loc l;
        l.pixels = std::move(pixels);
        return l;
    }

    void report(Level level, const std::string& rule, const std::string& message, Loc loc = Loc())
    {
        int& count = perRule_[rule];
        if (++count > kListedPerRule) {
            overflowLevel_[rule] = level;
            return;
        }
        Finding f;
        f.level = level;
        f.rule = rule;
        f.message = message;
        f.provinces = std::move(loc.provinces);
        f.state = loc.state;
        f.file = std::move(loc.file);
        f.line = loc.line;
        f.pixels = std::move(loc.pixels);
        if (f.pixels.size() > static_cast<std::size_t>(kMaxPixelsPerFinding))
            f.pixels.resize(kMaxPixelsPerFinding);
        findings_.push_back(std::move(f));
    }

    // False once a rule has listed its share; the finding is then only counted.
    // Loops that may find millions call it before composing a message.
    bool room(Level level, const std::string& rule)
    {
        int& count = perRule_[rule];
        if (count < kListedPerRule)
            return true;
        ++count;
        overflowLevel_[rule] = level;
        return false;
    }

    void flushOverflow()
    {
        for (const auto& [rule, level] : overflowLevel_) {
            const int more = perRule_[rule] - kListedPerRule;
            report(level, rule, plural(more, "more finding", "more findings") + " of this kind not listed");
        }
    }

    void step(int percent)
    {
        if (progress_)
            progress_(percent);
    }

    std::string path(const std::string& relative) const { return (fs::path(dir_) / relative).string(); }

    bool exists(const std::string& relative) const
    {
        std::error_code ec;
        return fs::is_regular_file(fs::path(dir_) / relative, ec);
    }

    // Reads a text file of the mod; reports it under rule (missing) at level when absent.
    bool readText(const std::string& relative, std::string& text)
    {
        return ReadWholeFile(path(relative), text, kMaxTextBytes) == ReadStatus::Ok;
    }

    // The .txt files of a folder of the mod, in order, each read and parsed.
    std::vector<ScriptFile> parseScripts(const std::string& folder) const
    {
        std::vector<ScriptFile> out;
        for (const std::string& file : filesIn(folder, ".txt", false)) {
            ScriptFile f;
            f.file = file;
            std::string text;
            f.read = ReadWholeFile(path(file), text, kMaxTextBytes) == ReadStatus::Ok;
            if (f.read) {
                f.bom = HasUtf8Bom(text);
                f.problem = ParseScript(text, f.root);
            }
            out.push_back(std::move(f));
        }
        return out;
    }

    // Sorted regular files with the extension in a folder of the mod.
    std::vector<std::string> filesIn(const std::string& relative, const std::string& extension, bool recursive) const
    {
        std::vector<std::string> out;
        std::error_code ec;
        const fs::path base = fs::path(dir_) / relative;
        if (!fs::is_directory(base, ec))
            return out;
        auto take = [&](const fs::directory_entry& e) {
            std::error_code ec2;
            if (e.is_regular_file(ec2) && e.path().extension() == extension)
                out.push_back(fs::relative(e.path(), fs::path(dir_), ec2).generic_string());
        };
        if (recursive) {
            for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                take(*it);
        } else {
            for (auto it = fs::directory_iterator(base, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                take(*it);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    int lookupId(long long id) const
    {
        const auto it = byId_.find(id);
        return it == byId_.end() ? -1 : it->second;
    }

    // One item of a provinces={ } list in a state or region file: its index,
    // or -1 after reporting an item that is no id (parseRule) or an id that
    // definition.csv does not define. loc is where the item stands.
    int listedProvince(const ScriptNode& item, const std::string& file, const char* parseRule,
                       const std::string& owner, long long& pid, Loc& loc, int state = -1)
    {
        loc = inFile(file, item.line);
        if (!ParseInteger(item.value, pid) || !item.key.empty()) {
            report(Level::Error, parseRule, file + ": \"" + item.value + "\" in provinces={ } is not a province id", loc);
            return -1;
        }
        loc.state = state;
        loc.provinces = {static_cast<int>(pid)};
        const int idx = lookupId(pid);
        if (idx < 0)
            report(Level::Error, "province-unknown",
                   owner + " names province " + std::to_string(pid) + ", which definition.csv does not define", loc);
        return idx;
    }

    std::string provinceName(int idx) const
    {
        const Province& p = provs_[idx];
        if (p.id >= 0)
            return "province " + std::to_string(p.id);
        return "the area of undefined colour (" + std::to_string(p.bgr[2]) + ", " + std::to_string(p.bgr[1]) +
               ", " + std::to_string(p.bgr[0]) + ")";
    }

    // provinceName for the start of a sentence.
    std::string subject(int idx) const
    {
        std::string s = provinceName(idx);
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        return s;
    }

    bool adjacent(int a, int b) const
    {
        if (a < 0 || b < 0 || static_cast<std::size_t>(a) + 1 >= adjStart_.size())
            return false;
        return std::binary_search(adj_.begin() + adjStart_[a], adj_.begin() + adjStart_[a + 1], b);
    }

    template <class F> void forNeighbours(int a, F f) const
    {
        if (static_cast<std::size_t>(a) + 1 >= adjStart_.size())
            return;
        for (int k = adjStart_[a]; k < adjStart_[a + 1]; ++k)
            f(adj_[k]);
    }

    // Province index under game coordinates x (column) and z (rows from the bottom); -1 outside.
    int provinceAt(double x, double z) const
    {
        if (index_.empty() || !(x >= 0) || !(z >= 0) || x >= W_ || z >= H_)
            return -1;
        const int col = static_cast<int>(x);
        const int row = H_ - 1 - static_cast<int>(z);
        return index_.at<int>(row, col);
    }

    // ---- descriptor ----
    void checkDescriptor()
    {
        std::string inner;
        const ReadStatus s = ReadWholeFile(path("descriptor.mod"), inner, kMaxTextBytes);
        if (s != ReadStatus::Ok) {
            report(Level::Error, "descriptor-missing",
                   "descriptor.mod inside the mod folder " + readError(s) + ": the game does not load the mod",
                   inFile("descriptor.mod"));
        } else if (HasUtf8Bom(inner)) {
            report(Level::Error, "descriptor-bom",
                   "descriptor.mod starts with a UTF-8 byte order mark; save it without one", inFile("descriptor.mod"));
        } else {
            ScriptNode root;
            const std::string problem = ParseScript(inner, root);
            if (!problem.empty() || !root.find("name"))
                report(Level::Warn, "descriptor-inner",
                       "descriptor.mod inside the mod folder " +
                           (problem.empty() ? std::string("has no name= line") : "cannot be read: " + problem) +
                           "; it should hold the same lines as the .mod beside the folder",
                       inFile("descriptor.mod"));
        }

        // The launcher lists mod/NAME.mod beside mod/NAME/; any .mod there whose path
        // names this folder counts.
        std::error_code ec;
        fs::path folder = fs::absolute(fs::path(dir_), ec).lexically_normal();
        if (folder.has_filename() == false)
            folder = folder.parent_path();
        const fs::path parent = folder.parent_path();
        const std::string name = folder.filename().string();
        std::string outerText, outerName;
        const fs::path same = parent / (name + ".mod");
        if (ReadWholeFile(same.string(), outerText, kMaxTextBytes) == ReadStatus::Ok) {
            outerName = same.filename().string();
        } else {
            for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
                if (it->path().extension() != ".mod")
                    continue;
                std::string text;
                if (ReadWholeFile(it->path().string(), text, kMaxTextBytes) != ReadStatus::Ok)
                    continue;
                ScriptNode root;
                ParseScript(text, root);
                const ScriptNode* p = root.find("path");
                if (p && fs::path(p->value).lexically_normal().filename() == name) {
                    outerText = text;
                    outerName = it->path().filename().string();
                    break;
                }
            }
        }
        if (outerName.empty()) {
            report(Level::Error, "descriptor-outer-missing",
                   "No " + name + ".mod beside the mod folder: the launcher does not list the mod",
                   inFile("../" + name + ".mod"));
            return;
        }
        const std::string file = "../" + outerName;
        ScriptNode root;
        const std::string problem = ParseScript(outerText, root);
        if (!problem.empty()) {
            report(Level::Error, "descriptor-keys", outerName + " cannot be read: " + problem, inFile(file));
            return;
        }
        for (const char* key : {"name", "path"})
            if (!root.find(key))
                report(Level::Error, "descriptor-keys", outerName + " has no " + key + "= line", inFile(file));
        if (const ScriptNode* p = root.find("path")) {
            // Relative paths start at the game's user folder, two levels above
            // mod/NAME; a copy outside a mod/ folder can only be held to its name.
            fs::path target(p->value);
            bool leads = false;
            if (target.is_relative() && parent.filename() != "mod")
                leads = target.lexically_normal().filename() == name;
            else
                leads = fs::equivalent(target.is_relative() ? parent.parent_path() / target : target, folder, ec);
            if (!leads)
                report(Level::Error, "descriptor-path",
                       outerName + ": path=\"" + p->value + "\" does not lead to this mod folder", inFile(file, p->line));
        }
        bool states = false, regions = false;
        for (const ScriptNode& c : root.children) {
            if (c.key != "replace_path")
                continue;
            const std::string v = fs::path(c.value).lexically_normal().generic_string();
            states = states || v == "history/states";
            regions = regions || v == "map/strategicregions";
        }
        if (!states)
            report(Level::Error, "descriptor-replace-path",
                   outerName + " lacks replace_path=\"history/states\": the base game's states stay and name "
                               "provinces of the base map",
                   inFile(file));
        if (!regions)
            report(Level::Error, "descriptor-replace-path",
                   outerName + " lacks replace_path=\"map/strategicregions\": the base game's regions stay and "
                               "assign provinces twice",
                   inFile(file));
        const ScriptNode* version = root.find("supported_version");
        if (!version) {
            report(Level::Warn, "descriptor-version", outerName + " has no supported_version= line", inFile(file));
        } else {
            const std::vector<std::string> parts = SplitFields(version->value, '.');
            long long major = 0, minor = 0;
            const bool anyMinor = parts.size() >= 2 && parts[1] == "*";
            const bool ok = parts.size() >= 2 && ParseInteger(parts[0], major) &&
                            (anyMinor || ParseInteger(parts[1], minor));
            if (!ok || major != 1 || (!anyMinor && minor < 19))
                report(Level::Warn, "descriptor-version",
                       outerName + ": supported_version=\"" + version->value +
                           "\" is older than the current game; the launcher marks the mod out of date (use \"1.20.*\")",
                       inFile(file, version->line));
        }
    }

    // ---- definitions ----
    void readContinents()
    {
        std::string text;
        if (!readText("map/continent.txt", text))
            return;
        ScriptNode root;
        ParseScript(text, root);
        if (const ScriptNode* c = root.find("continents"))
            continents_ = static_cast<int>(c->children.size());
    }

    void readDefinitions()
    {
        std::string text;
        const ReadStatus s = ReadWholeFile(path("map/definition.csv"), text, kMaxTextBytes);
        if (s != ReadStatus::Ok) {
            report(Level::Error, "definition-missing", "map/definition.csv " + readError(s),
                   inFile("map/definition.csv"));
            definitionsRead_ = false;
            return;
        }
        const std::string file = "map/definition.csv";
        if (HasUtf8Bom(text))
            report(Level::Warn, "definition-bom", "definition.csv starts with a byte order mark; the game's own has none",
                   inFile(file, 1));
        std::vector<std::string> problems;
        const std::vector<DefinitionRow> rows = ParseDefinitions(text, problems);
        for (const std::string& p : problems) {
            long long line = 0;
            ParseInteger(p.substr(5, p.find(':') - 5), line);
            report(Level::Error, "definition-row", "definition.csv " + p, inFile(file, static_cast<int>(line)));
        }
        if (rows.empty() || rows[0].id != 0) {
            report(Level::Error, "definition-id-gap",
                   "definition.csv does not start with the line 0;0;0;0;land;false;unknown;0: every province "
                   "takes the next line's data",
                   inFile(file, rows.empty() ? 1 : rows[0].line));
        } else {
            for (std::size_t k = 0; k < rows.size(); ++k) {
                if (rows[k].id != static_cast<long long>(k)) {
                    report(Level::Error, "definition-id-gap",
                           "definition.csv line " + std::to_string(rows[k].line) + " has id " +
                               std::to_string(rows[k].id) + " where " + std::to_string(k) +
                               " is due: ids must run 0, 1, 2, ... in line order, or every later province takes "
                               "the next line's data",
                           inFile(file, rows[k].line));
                    break;
                }
            }
        }
        const int continents = continents_ > 0 ? continents_ : kBaseContinents;
        static const std::set<std::string> landTerrains = {"plains", "forest", "hills", "mountain",
                                                           "desert", "marsh",  "jungle", "urban"};
        for (const DefinitionRow& r : rows) {
            if (r.id == 0)
                continue;
            if (byId_.count(r.id)) {
                report(Level::Error, "definition-id-gap",
                       "definition.csv line " + std::to_string(r.line) + " repeats id " + std::to_string(r.id),
                       inFile(file, r.line));
                continue;
            }
            Province p;
            p.id = r.id;
            p.bgr = cv::Vec3b(static_cast<uchar>(r.b), static_cast<uchar>(r.g), static_cast<uchar>(r.r));
            p.kind = r.type == "land" ? Kind::Land : r.type == "sea" ? Kind::Sea : r.type == "lake" ? Kind::Lake
                                                                                                       : Kind::Other;
            p.coastal = r.coastal;
            p.terrain = r.terrain;
            p.continent = r.continent;
            p.line = r.line;
            const int idx = static_cast<int>(provs_.size());
            byId_[r.id] = idx;
            const std::uint32_t key = colourKey(p.bgr);
            const auto dup = byColour_.find(key);
            provs_.push_back(p);
            Loc loc = inFile(file, r.line);
            loc.provinces = {static_cast<int>(r.id)};
            if (dup != byColour_.end()) {
                duplicate_.insert(idx);
                report(Level::Error, "definition-duplicate-colour",
                       "Province " + std::to_string(r.id) + " has the same colour (" + std::to_string(r.r) + ", " +
                           std::to_string(r.g) + ", " + std::to_string(r.b) + ") as province " +
                           std::to_string(provs_[dup->second].id) + ": one of them gets all the pixels",
                       loc);
            } else {
                byColour_[key] = idx;
            }
            if (p.kind == Kind::Other) {
                report(Level::Error, "definition-type",
                       "Province " + std::to_string(r.id) + " has type \"" + r.type + "\" (land, sea or lake)", loc);
                continue;
            }
            const bool terrainOk = p.kind == Kind::Land  ? landTerrains.count(r.terrain) != 0
                                   : p.kind == Kind::Sea ? r.terrain == "ocean"
                                                         : r.terrain == "lakes";
            if (!terrainOk)
                report(Level::Warn, "definition-terrain",
                       "Province " + std::to_string(r.id) + " (" + r.type + ") has terrain \"" + r.terrain + "\"" +
                           (p.kind == Kind::Land ? " (one of plains, forest, hills, mountain, desert, marsh, "
                                                   "jungle, urban)"
                                                 : p.kind == Kind::Sea ? " (ocean)" : " (lakes)"),
                       loc);
            if ((p.kind == Kind::Land && (r.continent < 1 || r.continent > continents)) ||
                (p.kind == Kind::Lake && (r.continent < 0 || r.continent > continents)))
                report(Level::Error, "definition-continent",
                       "Province " + std::to_string(r.id) + " has continent " + std::to_string(r.continent) +
                           " but the map has continents 1 to " + std::to_string(continents) +
                           ": the game says it has no continent",
                       loc);
        }
        defined_ = provs_.size();
    }

    static std::uint32_t colourKey(const cv::Vec3b& c)
    {
        return static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
               static_cast<std::uint32_t>(c[2]) << 16;
    }

    // ---- province map ----
    // Reads a bitmap of the mod; a missing file is reported at missingLevel, an
    // unreadable one at brokenLevel.
    bool readBitmap(const std::string& relative, Bmp& bmp, bool withPixels, Level missingLevel, Level brokenLevel,
                    const std::string& rule, const std::string& missingText)
    {
        ReadStatus s = ReadStatus::Ok;
        const std::string problem = ReadBmpFile(path(relative), bmp, withPixels, kMaxBitmapBytes, s);
        if (s != ReadStatus::Ok) {
            report(s == ReadStatus::Missing ? missingLevel : brokenLevel, rule,
                   relative + " " + readError(s) + (s == ReadStatus::Missing ? missingText : ""), inFile(relative));
            return false;
        }
        if (!problem.empty()) {
            report(brokenLevel, rule, relative + " cannot be read: " + problem, inFile(relative));
            return false;
        }
        return true;
    }

    void readProvinceMap()
    {
        const std::string file = "map/provinces.bmp";
        Bmp bmp;
        if (!readBitmap(file, bmp, true, Level::Error, Level::Error, "provinces-format", ""))
            return;
        if (bmp.bitsPerPixel != 24 || bmp.compression != 0) {
            report(Level::Error, "provinces-format",
                   "provinces.bmp is " + std::to_string(bmp.bitsPerPixel) + " bit" +
                       (bmp.compression != 0 ? ", compressed" : "") +
                       ": the game takes only uncompressed 24-bit bitmaps",
                   inFile(file));
            return;
        }
        if (bmp.headerSize != 40)
            report(Level::Error, "bitmap-header",
                   file + " has a " + std::to_string(bmp.headerSize) +
                       "-byte header; the game reads only the 40-byte one (save without colour space information)",
                   inFile(file));
        W_ = bmp.width;
        H_ = bmp.height;
        provinceMap_ = bmp.pixels;
        if (W_ % 64 != 0 || H_ % 64 != 0)
            report(Level::Error, "map-size",
                   "The map is " + std::to_string(W_) + " x " + std::to_string(H_) + "; its sides must be multiples of 64",
                   inFile(file));
        else if (W_ % 256 != 0 || H_ % 256 != 0)
            report(Level::Warn, "map-size-256",
                   "The map is " + std::to_string(W_) + " x " + std::to_string(H_) +
                       "; the game's documentation asks for sides that are multiples of 256",
                   inFile(file));
        if (static_cast<std::uint64_t>(W_) * H_ > kMaxArea)
            report(Level::Error, "map-area",
                   "The map has " + std::to_string(static_cast<std::uint64_t>(W_) * H_) +
                       " pixels, more than the engine's limit of 13,238,272",
                   inFile(file));
        // Far beyond the limit the pixel checks would only cost memory.
        if (static_cast<std::uint64_t>(W_) * H_ > 2 * kMaxArea) {
            provinceMap_.release();
            W_ = H_ = 0;
            return;
        }

        index_.create(H_, W_, CV_32S);
        int undefinedCatchAll = -1;
        for (int y = 0; y < H_; ++y) {
            const cv::Vec3b* p = provinceMap_.ptr<cv::Vec3b>(y);
            int* out = index_.ptr<int>(y);
            std::uint32_t lastKey = 0xFFFFFFFFu;
            int last = -1;
            for (int x = 0; x < W_; ++x) {
                const std::uint32_t key = colourKey(p[x]);
                if (key != lastKey) {
                    lastKey = key;
                    const auto it = byColour_.find(key);
                    if (it != byColour_.end()) {
                        last = it->second;
                    } else if (undefined_ < kMaxUndefinedColours) {
                        Province u;
                        u.bgr = p[x];
                        last = static_cast<int>(provs_.size());
                        provs_.push_back(u);
                        byColour_[key] = last;
                        ++undefined_;
                    } else {
                        if (undefinedCatchAll < 0) {
                            undefinedCatchAll = static_cast<int>(provs_.size());
                            Province u;
                            u.bgr = p[x];
                            provs_.push_back(u);
                        }
                        last = undefinedCatchAll;
                    }
                }
                out[x] = last;
            }
        }
    }

    // Runs of one province along each row: sizes, boxes, and the parts of each
    // province (8-connected, wrapping at the left and right edges).
    void scanRuns()
    {
        std::vector<Run> runs;
        std::vector<std::size_t> rowStart(static_cast<std::size_t>(H_) + 1, 0);
        for (int y = 0; y < H_; ++y) {
            rowStart[y] = runs.size();
            const int* r = index_.ptr<int>(y);
            int x = 0;
            while (x < W_) {
                const int idx = r[x];
                int e = x;
                while (e + 1 < W_ && r[e + 1] == idx)
                    ++e;
                runs.push_back({x, e, idx});
                Province& p = provs_[idx];
                if (p.pixels == 0)
                    p.first = cv::Point(x, y);
                p.pixels += e - x + 1;
                p.minX = std::min(p.minX, x);
                p.maxX = std::max(p.maxX, e);
                p.minY = std::min(p.minY, y);
                p.maxY = std::max(p.maxY, y);
                x = e + 1;
            }
        }
        rowStart[H_] = runs.size();

        std::vector<int> parent(runs.size());
        for (std::size_t i = 0; i < parent.size(); ++i)
            parent[i] = static_cast<int>(i);
        auto find = [&](int a) {
            while (parent[a] != a) {
                parent[a] = parent[parent[a]];
                a = parent[a];
            }
            return a;
        };
        auto unite = [&](std::size_t a, std::size_t b) {
            const int ra = find(static_cast<int>(a)), rb = find(static_cast<int>(b));
            if (ra != rb)
                parent[std::max(ra, rb)] = std::min(ra, rb);
        };
        for (int y = 0; y < H_; ++y) {
            const std::size_t b0 = rowStart[y], b1 = rowStart[y + 1];
            if (b1 - b0 > 1 && runs[b0].idx == runs[b1 - 1].idx)
                unite(b0, b1 - 1); // across the seam
            if (y == 0)
                continue;
            const std::size_t a0 = rowStart[y - 1], a1 = rowStart[y];
            std::size_t i = a0;
            for (std::size_t j = b0; j < b1; ++j) {
                const Run& b = runs[j];
                while (i < a1 && runs[i].x1 < b.x0 - 1)
                    ++i;
                for (std::size_t k = i; k < a1 && runs[k].x0 <= b.x1 + 1; ++k)
                    if (runs[k].idx == b.idx)
                        unite(k, j);
            }
            // Diagonal neighbours across the seam.
            if (runs[a1 - 1].idx == runs[b0].idx)
                unite(a1 - 1, b0);
            if (runs[a0].idx == runs[b1 - 1].idx)
                unite(a0, b1 - 1);
        }
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (find(static_cast<int>(i)) == static_cast<int>(i))
                ++provs_[runs[i].idx].parts;

        // Width around the wrapping seam for the provinces whose plain box is too wide.
        wrapWidth_.assign(provs_.size(), 0);
        std::vector<int> wide;
        for (std::size_t i = 0; i < provs_.size(); ++i) {
            const Province& p = provs_[i];
            if (p.pixels > 0) {
                wrapWidth_[i] = p.maxX - p.minX + 1;
                if (wrapWidth_[i] * 8 > W_)
                    wide.push_back(static_cast<int>(i));
            }
        }
        if (!wide.empty()) {
            std::unordered_map<int, std::vector<char>> columns;
            for (int idx : wide)
                columns[idx].assign(static_cast<std::size_t>(W_), 0);
            for (const Run& r : runs) {
                const auto it = columns.find(r.idx);
                if (it != columns.end())
                    std::fill(it->second.begin() + r.x0, it->second.begin() + r.x1 + 1, 1);
            }
            for (auto& [idx, used] : columns) {
                // The widest empty stretch of columns, going round the seam.
                int gap = 0, best = 0;
                for (int k = 0; k < 2 * W_; ++k) {
                    gap = used[k % W_] ? 0 : gap + 1;
                    best = std::max(best, std::min(gap, W_));
                }
                wrapWidth_[idx] = W_ - best;
            }
        }
    }

    // Neighbouring provinces (wrapping at x) and X-crossings in one pass.
    void scanNeighbours()
    {
        std::vector<std::uint64_t> pairs;
        std::uint64_t last = ~0ull;
        auto link = [&](int a, int b) {
            const std::uint64_t key = a < b ? (static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint32_t>(b))
                                            : (static_cast<std::uint64_t>(b) << 32 | static_cast<std::uint32_t>(a));
            if (key != last) {
                pairs.push_back(key);
                last = key;
            }
        };
        for (int y = 0; y < H_; ++y) {
            const int* r0 = index_.ptr<int>(y);
            const int* r1 = y + 1 < H_ ? index_.ptr<int>(y + 1) : nullptr;
            for (int x = 0; x < W_; ++x) {
                const int xn = x + 1 == W_ ? 0 : x + 1;
                const int a = r0[x], b = r0[xn];
                if (a != b)
                    link(a, b);
                if (!r1)
                    continue;
                const int c = r1[x];
                if (a != c)
                    link(a, c);
                if (a != b && c != a && c != b) {
                    const int d = r1[xn];
                    if (d != a && d != b && d != c && room(Level::Error, "x-crossing"))
                        report(Level::Error, "x-crossing",
                               "Map invalid X crossing: four provinces meet at the corner of " + at({x, y}) + ", " +
                                   at({xn, y}) + ", " + at({x, y + 1}) + " and " + at({xn, y + 1}) +
                                   "; repaint one of the four pixels",
                               atPixels({{x, y}, {xn, y}, {x, y + 1}, {xn, y + 1}}));
                }
            }
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        std::vector<int> degree(provs_.size() + 1, 0);
        for (std::uint64_t k : pairs) {
            ++degree[k >> 32];
            ++degree[k & 0xFFFFFFFFu];
        }
        adjStart_.assign(provs_.size() + 1, 0);
        for (std::size_t i = 0; i < provs_.size(); ++i)
            adjStart_[i + 1] = adjStart_[i] + degree[i];
        adj_.assign(static_cast<std::size_t>(adjStart_.back()), 0);
        std::vector<int> fill(adjStart_.begin(), adjStart_.end() - 1);
        for (std::uint64_t k : pairs) {
            const int a = static_cast<int>(k >> 32), b = static_cast<int>(k & 0xFFFFFFFFu);
            adj_[fill[a]++] = b;
            adj_[fill[b]++] = a;
        }
        for (std::size_t i = 0; i < provs_.size(); ++i)
            std::sort(adj_.begin() + adjStart_[i], adj_.begin() + adjStart_[i + 1]);
        for (std::uint64_t k : pairs)
            if (static_cast<std::size_t>(k >> 32) < defined_ && static_cast<std::size_t>(k & 0xFFFFFFFFu) < defined_)
                ++borders_;
    }

    void checkProvinces()
    {
        const std::string file = "map/provinces.bmp";
        for (std::size_t i = defined_; i < provs_.size(); ++i) {
            const Province& p = provs_[i];
            if (!definitionsRead_)
                break;
            if (!room(Level::Error, "colour-undefined"))
                continue;
            report(Level::Error, "colour-undefined",
                   "The colour (" + std::to_string(p.bgr[2]) + ", " + std::to_string(p.bgr[1]) + ", " +
                       std::to_string(p.bgr[0]) + ") covers " + plural(p.pixels, "pixel", "pixels") + " from " +
                       at(p.first) + " but has no line in definition.csv: the game invents a province without "
                       "a continent",
                   regionPixels(static_cast<int>(i)));
        }
        int count = 0;
        for (std::size_t i = 0; i < provs_.size(); ++i) {
            const Province& p = provs_[i];
            const int idx = static_cast<int>(i);
            if (i < defined_) {
                ++count;
                if (p.pixels == 0) {
                    if (!duplicate_.count(idx)) {
                        Loc loc = inFile("map/definition.csv", p.line);
                        loc.provinces = {static_cast<int>(p.id)};
                        report(Level::Error, "definition-no-pixels",
                               "Province " + std::to_string(p.id) + " has no pixels in provinces.bmp", loc);
                    }
                    continue;
                }
                checkCoastal(idx);
            }
            if (p.pixels == 0)
                continue;
            const std::string name = subject(idx);
            if (p.pixels < kMinProvincePixels)
                report(Level::Warn, "province-small",
                       name + " at " + at(p.first) + " has only " +
                           plural(p.pixels, "pixel", "pixels") + " (at least 8)",
                       ofProvince(idx));
            const bool tooLarge = wrapWidth_[i] * 8 > W_ || (p.maxY - p.minY + 1) * 8 > H_;
            const std::string box = std::to_string(wrapWidth_[i]) + " x " + std::to_string(p.maxY - p.minY + 1);
            if (p.parts > 1 && tooLarge)
                report(Level::Error, "province-split-far",
                       name + " is in " + std::to_string(p.parts) + " parts spread over " + box +
                           " pixels: large gaps crash the game",
                       ofProvince(idx));
            else if (p.parts > 1)
                report(Level::Warn, "province-split",
                       name + " is in " + std::to_string(p.parts) + " separate parts (near " + at(p.first) +
                           ")",
                       ofProvince(idx));
            else if (tooLarge)
                report(Level::Warn, "province-box",
                       name + " spans " + box + " pixels, more than an eighth of the map: TOO LARGE BOX",
                       ofProvince(idx));
        }
        if (count > kMaxProvinces)
            report(Level::Warn, "province-count",
                   "The map has " + std::to_string(count) + " provinces; beyond about 21,000 borders stop being drawn",
                   inFile(file));
        if (borders_ > kMaxBorders)
            report(Level::Warn, "border-count",
                   "The map has " + std::to_string(borders_) +
                       " borders between provinces; beyond 65,536 they stop being drawn",
                   inFile(file));
    }

    Loc regionPixels(int idx) const
    {
        Loc loc;
        const Province& p = provs_[idx];
        for (int y = p.minY; y <= p.maxY && loc.pixels.size() < static_cast<std::size_t>(kMaxPixelsPerFinding); ++y) {
            const int* r = index_.ptr<int>(y);
            for (int x = p.minX; x <= p.maxX && loc.pixels.size() < static_cast<std::size_t>(kMaxPixelsPerFinding); ++x)
                if (r[x] == idx)
                    loc.pixels.emplace_back(x, y);
        }
        return loc;
    }

    void checkCoastal(int idx)
    {
        const Province& p = provs_[idx];
        if (p.kind != Kind::Land && p.kind != Kind::Sea)
            return;
        bool touches = false;
        forNeighbours(idx, [&](int n) {
            if (static_cast<std::size_t>(n) < defined_)
                touches = touches || (p.kind == Kind::Land ? provs_[n].kind == Kind::Sea : provs_[n].kind == Kind::Land);
        });
        const std::string expected = touches ? "true" : "false";
        if (p.coastal != expected) {
            Loc loc = inFile("map/definition.csv", p.line);
            loc.provinces = {static_cast<int>(p.id)};
            report(Level::Warn, "coastal-flag",
                   "Province " + std::to_string(p.id) + " is marked coastal=" + p.coastal + " but " +
                       (touches ? "touches " : "does not touch ") + (p.kind == Kind::Land ? "the sea" : "land") +
                       " in the bitmap (the bitmap wins)",
                   loc);
        }
    }

    // ---- the other bitmaps ----
    bool sameSize(const std::string& file, const Bmp& bmp, Level level, const std::string& rule, int w, int h)
    {
        if (W_ == 0 || (bmp.width == w && bmp.height == h))
            return true;
        report(level, rule,
               file + " is " + std::to_string(bmp.width) + " x " + std::to_string(bmp.height) + " but must be " +
                   std::to_string(w) + " x " + std::to_string(h),
               inFile(file));
        return false;
    }

    // Bitmaps the game reads only with the 40-byte information header.
    void requireShortHeader(const std::string& file, const Bmp& bmp)
    {
        if (bmp.headerSize != 40)
            report(Level::Error, "bitmap-header",
                   file + " has a " + std::to_string(bmp.headerSize) + "-byte header; the game reads only the 40-byte one",
                   inFile(file));
    }

    // The base game's own files are 5632 x 2048: a missing file is drawn from them,
    // which breaks a map of another size.
    Level missingLevel() const { return W_ != 0 && (W_ != 5632 || H_ != 2048) ? Level::Error : Level::Warn; }

    void checkHeightMap()
    {
        const std::string file = "map/heightmap.bmp";
        Bmp bmp;
        if (!readBitmap(file, bmp, true, missingLevel(), Level::Error, "heightmap-format", ": the base game's relief is drawn"))
            return;
        if (bmp.bitsPerPixel != 8 || bmp.compression != 0) {
            report(Level::Error, "heightmap-format",
                   "heightmap.bmp is " + std::to_string(bmp.bitsPerPixel) + " bit; it must be 8-bit grey",
                   inFile(file));
            return;
        }
        requireShortHeader(file, bmp);
        if (!sameSize(file, bmp, Level::Error, "heightmap-format", W_, H_) || index_.empty())
            return;
        bool grey = bmp.palette.size() == 256;
        for (std::size_t i = 0; grey && i < bmp.palette.size(); ++i)
            grey = bmp.palette[i] == cv::Vec3b(static_cast<uchar>(i), static_cast<uchar>(i), static_cast<uchar>(i));
        if (!grey)
            report(Level::Warn, "heightmap-palette",
                   "heightmap.bmp's palette is not the grey ramp 0..255: heights are read from the index", inFile(file));
        // Sea pixels at or above the water plane show as land.
        std::vector<long long> dry(provs_.size(), 0);
        for (int y = 0; y < H_; ++y) {
            const int* r = index_.ptr<int>(y);
            const uchar* h = bmp.pixels.ptr<uchar>(y);
            for (int x = 0; x < W_; ++x)
                if (h[x] >= kWaterPlane)
                    ++dry[r[x]];
        }
        for (std::size_t i = 0; i < defined_; ++i)
            if (provs_[i].kind == Kind::Sea && dry[i] > 0)
                report(Level::Warn, "heightmap-sea",
                       "Sea province " + std::to_string(provs_[i].id) + " has " + plural(dry[i], "pixel", "pixels") +
                           " at height 95 or more in heightmap.bmp, above the water plane (9.5)",
                       ofProvince(static_cast<int>(i)));
    }

    void checkRivers()
    {
        const std::string file = "map/rivers.bmp";
        Bmp bmp;
        if (!readBitmap(file, bmp, true, missingLevel(), Level::Error, "rivers-format", ": the base game's rivers are drawn"))
            return;
        if (bmp.bitsPerPixel != 8 || bmp.compression != 0) {
            report(Level::Error, "rivers-format",
                   "Bitdepth of rivers.bmp is " + std::to_string(bmp.bitsPerPixel) + ", not 8", inFile(file));
            return;
        }
        requireShortHeader(file, bmp);
        if (!sameSize(file, bmp, Level::Error, "rivers-format", W_, H_))
            return;
        static const cv::Vec3b kRiverPalette[12] = {
            {0, 255, 0},   {0, 0, 255},   {0, 252, 255}, {255, 225, 0}, {255, 200, 0}, {255, 150, 0},
            {255, 100, 0}, {255, 0, 0},   {225, 0, 0},   {200, 0, 0},   {150, 0, 0},   {100, 0, 0}};
        bool paletteOk = bmp.palette.size() >= 12;
        for (int i = 0; paletteOk && i < 12; ++i)
            paletteOk = bmp.palette[i] == kRiverPalette[i];
        if (!paletteOk || bmp.coloursUsed != 0)
            report(Level::Warn, "rivers-palette",
                   std::string("Palette in rivers.bmp is probably not correct: ") +
                       (paletteOk ? "the header's colour count is " + std::to_string(bmp.coloursUsed) + ", not 0"
                                  : "its first 12 colours are not the game's river colours"),
                   inFile(file));
        if (W_ == 0)
            return;
        cv::Mat& m = bmp.pixels;
        // 2x2 blocks: rivers must be one pixel wide.
        for (int y = 0; y + 1 < H_; ++y) {
            const uchar* r0 = m.ptr<uchar>(y);
            const uchar* r1 = m.ptr<uchar>(y + 1);
            for (int x = 0; x + 1 < W_; ++x)
                if (r0[x] <= 11 && r0[x + 1] <= 11 && r1[x] <= 11 && r1[x + 1] <= 11 &&
                    room(Level::Warn, "river-width"))
                    report(Level::Warn, "river-width",
                           "rivers.bmp has a river 2 pixels wide at " + at({x, y}) + ": rivers must be 1 pixel wide",
                           atPixels({{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}));
        }
        // Each 4-connected river needs exactly one green source. A pixel taken
        // into a river is marked by its high bit, which no river index has.
        std::vector<cv::Point> stack, part;
        for (int y = 0; y < H_; ++y) {
            for (int x = 0; x < W_; ++x) {
                if (m.at<uchar>(y, x) > 11)
                    continue;
                part.clear();
                stack.assign(1, {x, y});
                int sources = m.at<uchar>(y, x) == 0 ? 1 : 0;
                m.at<uchar>(y, x) |= 0x80;
                long long pixels = 0;
                while (!stack.empty()) {
                    const cv::Point p = stack.back();
                    stack.pop_back();
                    if (++pixels <= kMaxPixelsPerFinding)
                        part.push_back(p);
                    const cv::Point next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
                    for (const cv::Point& q : next)
                        if (q.x >= 0 && q.y >= 0 && q.x < W_ && q.y < H_ && m.at<uchar>(q) <= 11) {
                            sources += m.at<uchar>(q) == 0 ? 1 : 0;
                            m.at<uchar>(q) |= 0x80;
                            stack.push_back(q);
                        }
                }
                if (sources != 1 && room(Level::Warn, "river-source"))
                    report(Level::Warn, "river-source",
                           "The river at " + at(part.front()) + " (" + plural(pixels, "pixel", "pixels") +
                               ") has " + plural(sources, "green source", "green sources") + " instead of one",
                           atPixels(part));
            }
        }
    }

    void checkIndexed(const std::string& file, const std::string& rule, int w, int h, bool headerStrict,
                      Level level, const std::string& missingText)
    {
        Bmp bmp;
        if (!readBitmap(file, bmp, false, level == Level::Error ? missingLevel() : Level::Warn, level, rule, missingText))
            return;
        if (bmp.bitsPerPixel != 8 || bmp.compression != 0) {
            report(level, rule, file + " is " + std::to_string(bmp.bitsPerPixel) + " bit; it must be 8-bit indexed",
                   inFile(file));
            return;
        }
        if (headerStrict)
            requireShortHeader(file, bmp);
        else if (bmp.headerSize != 40 && bmp.headerSize != 124)
            report(Level::Error, "bitmap-header",
                   file + " has a " + std::to_string(bmp.headerSize) + "-byte header (40 or 124)", inFile(file));
        sameSize(file, bmp, level, rule, w, h);
    }

    void checkOtherBitmaps()
    {
        checkIndexed("map/terrain.bmp", "terrain-format", W_, H_, false, Level::Error,
                     ": the base game's terrain is drawn");
        checkIndexed("map/cities.bmp", "cities-format", W_, H_, true, Level::Warn, ": the base game's cities are drawn");
        checkIndexed("map/trees.bmp", "trees-format", (W_ * 75 + 128) / 256, (H_ * 75 + 128) / 256, false, Level::Warn,
                     ": the base game's forests are drawn");
        const std::string normal = "map/world_normal.bmp";
        Bmp bmp;
        if (readBitmap(normal, bmp, false, Level::Warn, Level::Warn, "normal-format", ": the base game's shading is drawn")) {
            if (bmp.bitsPerPixel != 24 || bmp.compression != 0)
                report(Level::Warn, "normal-format",
                       "world_normal.bmp is " + std::to_string(bmp.bitsPerPixel) + " bit; it must be 24 bit",
                       inFile(normal));
            else
                sameSize(normal, bmp, Level::Warn, "normal-format", W_ / 2, H_ / 2);
        }
    }

    void checkColourMap()
    {
        const std::string file = "map/terrain/colormap_rgb_cityemissivemask_a.dds";
        std::string start;
        std::uint64_t size = 0;
        const ReadStatus s = ReadFileStart(path(file), start, 148, size);
        if (s != ReadStatus::Ok) {
            report(s == ReadStatus::Missing ? missingLevel() : Level::Error, "colormap-dds",
                   file + " " + readError(s) + (s == ReadStatus::Missing ? ": the base game's colours are painted" : ""),
                   inFile(file));
        } else {
            Dds dds;
            const std::string problem = ParseDds(start, size, dds);
            if (!problem.empty()) {
                report(Level::Error, "colormap-dds", file + " cannot be read: " + problem, inFile(file));
            } else {
                const bool legacy = !dds.dx10 && (dds.pixelFlags & 0x40) != 0 && dds.bitCount == 32 &&
                                    dds.rMask == 0x00FF0000u && dds.gMask == 0x0000FF00u && dds.bMask == 0x000000FFu;
                const bool modern = dds.dx10 && (dds.dxgiFormat == 87 || dds.dxgiFormat == 88);
                if (!legacy && !modern)
                    report(Level::Warn, "colormap-pixel-format",
                           "The colour map is not uncompressed 32-bit 8.8.8.8 ARGB as the game's own", inFile(file));
                else if (legacy && dds.aMask != 0xFF000000u)
                    report(Level::Warn, "colormap-pixel-format",
                           "The colour map has no alpha channel: its alpha holds the city lights", inFile(file));
                if (dds.mipCount > 1)
                    report(Level::Warn, "colormap-mips",
                           "The colour map has " + std::to_string(dds.mipCount) + " mip levels; the game's own has one",
                           inFile(file));
                if (W_ != 0 && (static_cast<int>(dds.width) != W_ / 2 || static_cast<int>(dds.height) != H_ / 2))
                    report(Level::Error, "colormap-size",
                           "The colour map is " + std::to_string(dds.width) + " x " + std::to_string(dds.height) +
                               " but must be half the province map, " + std::to_string(W_ / 2) + " x " +
                               std::to_string(H_ / 2),
                           inFile(file));
            }
        }
        for (int k = 0; k < 3; ++k) {
            const std::string water = "map/terrain/colormap_water_" + std::to_string(k) + ".dds";
            const ReadStatus ws = ReadFileStart(path(water), start, 148, size);
            Dds dds;
            const std::string problem = ws == ReadStatus::Ok ? ParseDds(start, size, dds) : readError(ws);
            const int w = W_ >> (k + 1), h = H_ >> (k + 1);
            if (!problem.empty())
                report(Level::Warn, "colormap-water",
                       water + (ws == ReadStatus::Ok ? " cannot be read: " : " ") + problem +
                           ": the base game's sea tint is drawn",
                       inFile(water));
            else if (W_ != 0 && (static_cast<int>(dds.width) != w || static_cast<int>(dds.height) != h))
                report(Level::Warn, "colormap-water",
                       water + " is " + std::to_string(dds.width) + " x " + std::to_string(dds.height) + ", not " +
                           std::to_string(w) + " x " + std::to_string(h),
                       inFile(water));
        }
    }

    // ---- states ----
    void readStates(const std::vector<ScriptFile>& files)
    {
        if (files.empty()) {
            report(Level::Error, "states-missing", "history/states holds no state files", inFile("history/states"));
            statesRead_ = false;
            return;
        }
        std::map<long long, int> byId;
        for (const ScriptFile& f : files) {
            const std::string& file = f.file;
            if (!f.read) {
                report(Level::Error, "state-parse", file + " cannot be read", inFile(file));
                continue;
            }
            if (f.bom)
                report(Level::Error, "state-bom",
                       file + " starts with a UTF-8 byte order mark: the game discards it (\"Unexpected token\")",
                       inFile(file, 1));
            if (!f.problem.empty())
                report(Level::Error, "state-parse", file + ": " + f.problem, inFile(file));
            bool any = false;
            for (const ScriptNode& node : f.root.children) {
                if (node.key != "state" || !node.block)
                    continue;
                any = true;
                readState(file, node, byId);
            }
            if (!any && f.problem.empty())
                report(Level::Error, "state-parse", file + " holds no state={ } block", inFile(file));
        }
        // Ids 1..S without gaps.
        std::vector<long long> missing;
        const long long highest = byId.empty() ? 0 : byId.rbegin()->first;
        for (long long id = 1; id <= highest && missing.size() < 1000; ++id)
            if (!byId.count(id))
                missing.push_back(id);
        if (!missing.empty())
            report(Level::Error, "state-id-gap",
                   "State ids must run 1 to " + std::to_string(byId.size()) + " without gaps; missing: " +
                       listIds(missing) + " (\"Missing State ID\")",
                   inFile("history/states"));

        for (std::size_t i = 0; i < defined_; ++i) {
            const Province& p = provs_[i];
            if (p.kind == Kind::Land && p.state < 0 && (index_.empty() || p.pixels > 0))
                report(Level::Error, "province-no-state", "The land province " + std::to_string(p.id) + " has no state",
                       ofProvince(static_cast<int>(i)));
        }
    }

    void readState(const std::string& file, const ScriptNode& node, std::map<long long, int>& byId)
    {
        StateInfo s;
        s.file = file;
        s.line = node.line;
        const ScriptNode* id = node.find("id");
        if (!id || !ParseInteger(id->value, s.id) || s.id < 1) {
            report(Level::Error, "state-parse", file + ": the state has no valid id=", inFile(file, node.line));
            return;
        }
        const int si = static_cast<int>(states_.size());
        if (byId.count(s.id))
            report(Level::Error, "state-id-duplicate",
                   "State id " + std::to_string(s.id) + " is used again in " + file + " (first in " +
                       states_[byId[s.id]].file + ")",
                   inFile(file, node.line));
        else
            byId[s.id] = si;
        if (const ScriptNode* m = node.find("manpower"))
            s.hasManpower = ParseDecimal(m->value, s.manpower);
        s.hasCategory = node.find("state_category") != nullptr;
        if (!s.hasManpower || s.manpower <= 0) {
            Loc loc = inFile(file, node.line);
            loc.state = static_cast<int>(s.id);
            report(Level::Warn, "state-manpower",
                   "State #" + std::to_string(s.id) + " has no people living in it (manpower 0 or missing)", loc);
        }
        if (!s.hasCategory) {
            Loc loc = inFile(file, node.line);
            loc.state = static_cast<int>(s.id);
            report(Level::Warn, "state-category",
                   "State " + std::to_string(s.id) + " has no state_category: it gets no building slots", loc);
        }
        const ScriptNode* provinces = definitionsRead_ ? node.find("provinces") : nullptr;
        if (provinces)
            for (const ScriptNode& item : provinces->children) {
                long long pid = 0;
                Loc loc;
                const int idx = listedProvince(item, file, "state-parse", "State " + std::to_string(s.id), pid, loc,
                                               static_cast<int>(s.id));
                if (idx < 0)
                    continue;
                Province& p = provs_[idx];
                if (p.state >= 0) {
                    multiState_.insert(idx);
                    report(Level::Error, "province-two-states",
                           "Province " + std::to_string(pid) + " is in state " + std::to_string(states_[p.state].id) +
                               " and in state " + std::to_string(s.id),
                           loc);
                    continue;
                }
                if (p.kind == Kind::Sea)
                    report(Level::Error, "sea-in-state",
                           "Sea province " + std::to_string(pid) + " is in state " + std::to_string(s.id), loc);
                p.state = si;
                s.provinces.push_back(idx);
            }
        states_.push_back(std::move(s));
    }

    void checkLocalisation()
    {
        if (states_.empty())
            return;
        std::unordered_set<std::string> keys;
        for (const std::string& file : filesIn("localisation", ".yml", true)) {
            std::string text;
            if (!readText(file, text))
                continue;
            if (!HasUtf8Bom(text))
                report(Level::Warn, "localisation-bom",
                       file + " has no UTF-8 byte order mark: the game ignores localisation files without one",
                       inFile(file));
            for (const std::string& line : SplitLines(text)) {
                std::size_t i = line.find_first_not_of(" \t");
                if (i == std::string::npos || line.compare(i, 6, "STATE_") != 0)
                    continue;
                const std::size_t colon = line.find(':', i);
                if (colon != std::string::npos)
                    keys.insert(line.substr(i, colon - i));
            }
        }
        std::vector<long long> missing;
        for (const StateInfo& s : states_)
            if (!keys.count("STATE_" + std::to_string(s.id)))
                missing.push_back(s.id);
        std::sort(missing.begin(), missing.end());
        if (!missing.empty())
            report(Level::Warn, "state-name",
                   plural(static_cast<long long>(missing.size()), "state has", "states have") +
                       " no STATE_<id> name in localisation/ (the base game's name or the key shows): " +
                       listIds(missing),
                   inFile("localisation"));
    }

    // ---- strategic regions ----
    void readRegions(const std::vector<ScriptFile>& files)
    {
        if (files.empty())
            report(Level::Error, "regions-missing", "map/strategicregions holds no strategic region files",
                   inFile("map/strategicregions"));
        std::map<long long, int> byId;
        for (const ScriptFile& f : files) {
            if (!f.read) {
                report(Level::Error, "region-parse", f.file + " cannot be read", inFile(f.file));
                continue;
            }
            if (!f.problem.empty())
                report(Level::Error, "region-parse", f.file + ": " + f.problem, inFile(f.file));
            for (const ScriptNode& node : f.root.children)
                if (node.key == "strategic_region" && node.block)
                    readRegion(f.file, node, byId);
        }
        if (files.empty() && !definitionsRead_)
            return;
        for (std::size_t i = 0; i < defined_; ++i) {
            const Province& p = provs_[i];
            if (p.region < 0 && !files.empty() && (index_.empty() || p.pixels > 0))
                report(Level::Error, "province-no-region",
                       "The " + kindName(p.kind) + " province " + std::to_string(p.id) +
                           " has no strategic region assigned",
                       ofProvince(static_cast<int>(i)));
        }
        // Every state inside one region.
        for (const StateInfo& s : states_) {
            std::set<long long> regions;
            for (int idx : s.provinces)
                if (provs_[idx].region >= 0 && provs_[idx].kind != Kind::Sea)
                    regions.insert(regions_[provs_[idx].region].id);
            if (regions.size() > 1) {
                Loc loc = inFile(s.file, s.line);
                loc.state = static_cast<int>(s.id);
                for (int idx : s.provinces)
                    loc.provinces.push_back(static_cast<int>(provs_[idx].id));
                report(Level::Error, "state-two-regions",
                       "State " + std::to_string(s.id) + " has provinces belonging to different strategic areas: " +
                           listIds(std::vector<long long>(regions.begin(), regions.end())),
                       loc);
            }
        }
        // The sea provinces of each region connected.
        if (index_.empty())
            return;
        std::vector<int> mark(provs_.size(), -1);
        for (std::size_t r = 0; r < regions_.size(); ++r) {
            std::vector<int> sea;
            for (int idx : regions_[r].provinces)
                if (provs_[idx].kind == Kind::Sea && provs_[idx].pixels > 0 && provs_[idx].region == static_cast<int>(r))
                    sea.push_back(idx);
            if (sea.size() < 2)
                continue;
            std::vector<int> stack{sea[0]};
            mark[sea[0]] = static_cast<int>(r);
            std::size_t reached = 1;
            while (!stack.empty()) {
                const int a = stack.back();
                stack.pop_back();
                forNeighbours(a, [&](int n) {
                    if (mark[n] != static_cast<int>(r) && static_cast<std::size_t>(n) < defined_ &&
                        provs_[n].kind == Kind::Sea && provs_[n].region == static_cast<int>(r)) {
                        mark[n] = static_cast<int>(r);
                        ++reached;
                        stack.push_back(n);
                    }
                });
            }
            if (reached < sea.size()) {
                Loc loc = inFile(regions_[r].file, regions_[r].line);
                for (int idx : sea)
                    if (mark[idx] != static_cast<int>(r))
                        loc.provinces.push_back(static_cast<int>(provs_[idx].id));
                report(Level::Error, "naval-region-split",
                       "Naval strategic region " + std::to_string(regions_[r].id) + " is fractioned! " +
                           plural(static_cast<long long>(loc.provinces.size()), "sea province is",
                                  "sea provinces are") +
                           " cut off from province " + std::to_string(provs_[sea[0]].id),
                       loc);
            }
        }
    }

    void readRegion(const std::string& file, const ScriptNode& node, std::map<long long, int>& byId)
    {
        RegionInfo g;
        g.file = file;
        g.line = node.line;
        const ScriptNode* id = node.find("id");
        if (!id || !ParseInteger(id->value, g.id)) {
            report(Level::Error, "region-parse", file + ": the strategic region has no valid id=", inFile(file, node.line));
            return;
        }
        if (byId.count(g.id)) {
            report(Level::Error, "region-parse",
                   "Strategic region id " + std::to_string(g.id) + " is used again in " + file, inFile(file, node.line));
            return;
        }
        const int gi = static_cast<int>(regions_.size());
        byId[g.id] = gi;
        regionIds_.insert(g.id);
        const ScriptNode* weather = node.find("weather");
        g.weather = weather && weather->find("period");
        if (!g.weather)
            report(Level::Warn, "region-weather",
                   "Strategic region " + std::to_string(g.id) + " has no weather = { period = { ... } }",
                   inFile(file, node.line));
        if (const ScriptNode* provinces = definitionsRead_ ? node.find("provinces") : nullptr)
            for (const ScriptNode& item : provinces->children) {
                long long pid = 0;
                Loc loc;
                const int idx = listedProvince(item, file, "region-parse", "Strategic region " + std::to_string(g.id),
                                               pid, loc);
                if (idx < 0)
                    continue;
                Province& p = provs_[idx];
                if (p.region >= 0) {
                    report(Level::Error, "province-two-regions",
                           "Province " + std::to_string(pid) + " is in strategic regions " +
                               std::to_string(regions_[p.region].id) + " and " + std::to_string(g.id),
                           loc);
                    continue;
                }
                p.region = gi;
                g.provinces.push_back(idx);
            }
        regions_.push_back(std::move(g));
    }

    // ---- buildings ----
    void checkBuildings()
    {
        const std::string file = "map/buildings.txt";
        std::string text;
        const ReadStatus s = ReadWholeFile(path(file), text, kMaxTextBytes);
        if (s != ReadStatus::Ok) {
            report(Level::Error, "buildings-missing",
                   file + " " + readError(s) + ": the base game's rows name base states and crash the game",
                   inFile(file));
            return;
        }
        const std::vector<std::string> lines = SplitLines(text);
        std::map<long long, int> stateById;
        for (std::size_t i = 0; i < states_.size(); ++i)
            stateById.emplace(states_[i].id, static_cast<int>(i)); // a repeated id is already an error
        std::vector<std::array<int, kBuildingTypeCount>> counts(states_.size());
        for (auto& c : counts)
            c.fill(0);
        std::vector<char> port(provs_.size(), 0);
        int rows = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int line = static_cast<int>(i) + 1;
            if (lines[i].empty())
                continue;
            const std::vector<std::string> f = SplitFields(lines[i], ';');
            long long state = 0, target = 0;
            double x = 0, y = 0, z = 0, rot = 0;
            if (f.size() != 7 || !ParseInteger(f[0], state) || !ParseDecimal(f[2], x) || !ParseDecimal(f[3], y) ||
                !ParseDecimal(f[4], z) || !ParseDecimal(f[5], rot) || !ParseInteger(f[6], target)) {
                report(Level::Warn, "buildings-row",
                       "buildings.txt line " + std::to_string(line) + " is not state;building;x;y;z;rotation;province "
                       "(\"invalid arguments count\"): the row is ignored",
                       inFile(file, line));
                continue;
            }
            ++rows;
            const int type = buildingType(f[1]);
            if (type < 0) {
                report(Level::Warn, "building-type",
                       "buildings.txt line " + std::to_string(line) + " names the unknown building \"" + f[1] + "\"",
                       inFile(file, line));
                continue;
            }
            if (!statesRead_)
                continue;
            const auto st = stateById.find(state);
            if (st == stateById.end()) {
                report(Level::Warn, "building-position",
                       "buildings.txt line " + std::to_string(line) + " names state " + std::to_string(state) +
                           ", which does not exist: the row is ignored",
                       inFile(file, line));
                continue;
            }
            if (index_.empty() || !definitionsRead_) {
                ++counts[st->second][type];
                continue;
            }
            const int idx = provinceAt(x, z);
            Loc loc = inFile(file, line);
            loc.state = static_cast<int>(state);
            if (idx >= 0 && x >= 0 && z >= 0)
                loc.pixels = {{static_cast<int>(x), H_ - 1 - static_cast<int>(z)}};
            const std::string where = "buildings.txt line " + std::to_string(line) + " (" + f[1] + " of state " +
                                      std::to_string(state) + ")";
            if (idx < 0) {
                report(Level::Warn, "building-position", where + " lies outside the map", loc);
                continue;
            }
            const bool floating = f[1] == "floating_harbor";
            if (!floating && provs_[idx].kind != Kind::Land) {
                report(Level::Warn, "building-position",
                       where + ": map building location is not over the land - ignoring instance", loc);
                continue;
            }
            if (!floating && provs_[idx].state != st->second && !multiState_.count(idx)) {
                report(Level::Warn, "building-position",
                       where + " stands in " + provinceName(idx) + ", which is not in that state: BUILDING IGNORED", loc);
                continue;
            }
            if (f[1] == "naval_base_spawn") {
                const int sea = lookupId(target);
                if (sea < 0 || provs_[sea].kind != Kind::Sea || !adjacent(idx, sea)) {
                    report(Level::Warn, "building-port-sea",
                           where + ": its last column " + std::to_string(target) + " must be a sea province next to " +
                               provinceName(idx),
                           loc);
                    continue;
                }
                port[idx] = 1;
            }
            ++counts[st->second][type];
        }
        if (rows == 0) {
            report(Level::Error, "buildings-empty", "buildings.txt has no rows: the game crashes", inFile(file));
            return;
        }
        if (!text.empty() && text.back() == '\n')
            report(Level::Warn, "buildings-final-newline",
                   "buildings.txt ends with a line end: the empty last line logs \"invalid arguments count\"",
                   inFile(file, static_cast<int>(lines.size()) + 1));
        for (std::size_t i = 0; i < states_.size(); ++i) {
            const StateInfo& s = states_[i];
            if (stateById[s.id] != static_cast<int>(i))
                continue;
            Loc loc = inFile(s.file, s.line);
            loc.state = static_cast<int>(s.id);
            for (int idx : s.provinces)
                loc.provinces.push_back(static_cast<int>(provs_[idx].id));
            std::string lacking;
            for (const char* name : {"arms_factory", "industrial_complex", "anti_air_building"})
                if (counts[i][buildingType(name)] == 0)
                    lacking += std::string(lacking.empty() ? "" : ", ") + name;
            if (!lacking.empty())
                report(Level::Error, "state-buildings",
                       "State " + std::to_string(s.id) + " has no " + lacking + " rows in buildings.txt: the game "
                       "crashes on Start Game",
                       loc);
            lacking.clear();
            for (const char* name : {"air_base", "rocket_site_spawn"})
                if (counts[i][buildingType(name)] == 0)
                    lacking += std::string(lacking.empty() ? "" : ", ") + name;
            if (!lacking.empty())
                report(Level::Warn, "state-air-rocket",
                       "State " + std::to_string(s.id) + " has no " + lacking + " row in buildings.txt (MAP_ERROR: no " +
                           "air base site / no rocket site defined for state)",
                       loc);
        }
        if (index_.empty())
            return;
        for (std::size_t i = 0; i < defined_; ++i) {
            const Province& p = provs_[i];
            if (p.kind != Kind::Land || p.pixels == 0 || p.state < 0 || port[i])
                continue;
            bool coastal = false;
            forNeighbours(static_cast<int>(i), [&](int n) {
                coastal = coastal || (static_cast<std::size_t>(n) < defined_ && provs_[n].kind == Kind::Sea);
            });
            if (coastal)
                report(Level::Error, "port-missing",
                       "Coastal province " + std::to_string(p.id) + " has no naval_base_spawn row in buildings.txt: "
                       "it is set up as coastal but has no port building, which crashes the game",
                       ofProvince(static_cast<int>(i)));
        }
    }

    void checkWeatherPositions()
    {
        const std::string file = "map/weatherpositions.txt";
        std::string text;
        const ReadStatus s = ReadWholeFile(path(file), text, kMaxTextBytes);
        if (s != ReadStatus::Ok) {
            report(Level::Error, "weatherpositions-missing", file + " " + readError(s) + ": the game crashes",
                   inFile(file));
            return;
        }
        const std::vector<std::string> lines = SplitLines(text);
        int rows = 0;
        bool small = false, big = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int line = static_cast<int>(i) + 1;
            if (lines[i].empty())
                continue;
            const std::vector<std::string> f = SplitFields(lines[i], ';');
            long long region = 0;
            double x = 0, y = 0, z = 0;
            if (f.size() != 5 || !ParseInteger(f[0], region) || !ParseDecimal(f[1], x) || !ParseDecimal(f[2], y) ||
                !ParseDecimal(f[3], z) || (f[4] != "small" && f[4] != "big")) {
                report(Level::Warn, "weatherpositions-row",
                       "weatherpositions.txt line " + std::to_string(line) + " is not region;x;y;z;small|big",
                       inFile(file, line));
                continue;
            }
            ++rows;
            small = small || f[4] == "small";
            big = big || f[4] == "big";
            if (!regionIds_.empty() && !regionIds_.count(region))
                report(Level::Warn, "weatherpositions-row",
                       "weatherpositions.txt line " + std::to_string(line) + " names strategic region " +
                           std::to_string(region) + ", which does not exist",
                       inFile(file, line));
        }
        if (rows == 0)
            report(Level::Error, "weatherpositions-missing", "weatherpositions.txt has no rows: the game crashes",
                   inFile(file));
        else if (!small || !big)
            report(Level::Warn, "weatherpositions-size",
                   std::string("weatherpositions.txt has no ") + (small ? "big" : "small") +
                       " row; the game wants at least one of each size",
                   inFile(file));
    }

    // A province for a supply node or railway: land, in a state.
    bool onStateLand(int idx) const
    {
        return !definitionsRead_ || !statesRead_ ||
               (idx >= 0 && provs_[idx].kind == Kind::Land && provs_[idx].state >= 0);
    }

    void checkSupply()
    {
        const std::string nodes = "map/supply_nodes.txt";
        std::string text;
        ReadStatus s = ReadWholeFile(path(nodes), text, kMaxTextBytes);
        if (s != ReadStatus::Ok) {
            report(Level::Error, "supply-nodes-missing",
                   nodes + " " + readError(s) + ": the base game's nodes crash a new map", inFile(nodes));
        } else {
            const std::vector<std::string> lines = SplitLines(text);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const int line = static_cast<int>(i) + 1;
                const std::vector<std::string> w = SplitWords(lines[i]);
                if (w.empty())
                    continue;
                long long level = 0, pid = 0;
                if (w.size() != 2 || !ParseInteger(w[0], level) || !ParseInteger(w[1], pid) || level != 1) {
                    report(Level::Error, "supply-node-row",
                           "supply_nodes.txt line " + std::to_string(line) + " is not \"1 PROVINCE\"", inFile(nodes, line));
                    continue;
                }
                const int idx = lookupId(pid);
                if (!onStateLand(idx)) {
                    Loc loc = inFile(nodes, line);
                    loc.provinces = {static_cast<int>(pid)};
                    report(Level::Error, "supply-node-state",
                           "supply_nodes.txt line " + std::to_string(line) + ": province " + std::to_string(pid) +
                               " is not a land province in a state",
                           loc);
                }
            }
        }
        const std::string rails = "map/railways.txt";
        s = ReadWholeFile(path(rails), text, kMaxTextBytes);
        if (s != ReadStatus::Ok) {
            report(Level::Error, "railways-missing",
                   rails + " " + readError(s) + ": the base game's railways crash a new map", inFile(rails));
            return;
        }
        const std::vector<std::string> lines = SplitLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int line = static_cast<int>(i) + 1;
            const std::vector<std::string> w = SplitWords(lines[i]);
            if (w.empty())
                continue;
            long long level = 0, count = 0;
            std::vector<long long> ids;
            bool ok = w.size() >= 4 && ParseInteger(w[0], level) && ParseInteger(w[1], count) && level >= 1 &&
                      level <= 5 && count == static_cast<long long>(w.size()) - 2;
            for (std::size_t k = 2; ok && k < w.size(); ++k) {
                long long id = 0;
                ok = ParseInteger(w[k], id);
                ids.push_back(id);
            }
            if (!ok) {
                report(Level::Error, "railway-row",
                       "railways.txt line " + std::to_string(line) +
                           " is not \"LEVEL COUNT P1 ... Pn\" (level 1-5, COUNT = n, at least two provinces)",
                       inFile(rails, line));
                continue;
            }
            Loc loc = inFile(rails, line);
            std::vector<int> idx;
            bool bad = false;
            for (long long id : ids) {
                idx.push_back(lookupId(id));
                if (!onStateLand(idx.back()) && !bad) {
                    bad = true;
                    loc.provinces = {static_cast<int>(id)};
                    report(Level::Error, "railway-state",
                           "railways.txt line " + std::to_string(line) + ": province " + std::to_string(id) +
                               " is not a land province in a state",
                           loc);
                }
            }
            if (bad || index_.empty() || !definitionsRead_)
                continue;
            for (std::size_t k = 1; k < idx.size(); ++k)
                if (!adjacent(idx[k - 1], idx[k])) {
                    loc.provinces = {static_cast<int>(ids[k - 1]), static_cast<int>(ids[k])};
                    report(Level::Error, "railway-disjoint",
                           "railways.txt line " + std::to_string(line) + ": provinces " + std::to_string(ids[k - 1]) +
                               " and " + std::to_string(ids[k]) + " follow each other but are not neighbours",
                           loc);
                    break;
                }
        }
    }

    void checkAdjacencies()
    {
        std::set<std::string> ruleNames;
        const std::string rulesFile = "map/adjacency_rules.txt";
        std::string text;
        if (ReadWholeFile(path(rulesFile), text, kMaxTextBytes) != ReadStatus::Ok) {
            report(Level::Warn, "adjacency-rules-missing",
                   rulesFile + " is missing: the base game's rules name provinces of the base map (an empty file is "
                               "enough)",
                   inFile(rulesFile));
        } else {
            if (HasUtf8Bom(text))
                report(Level::Warn, "adjacency-rules-bom", "adjacency_rules.txt must be UTF-8 without a byte order mark",
                       inFile(rulesFile, 1));
            ScriptNode root;
            const std::string problem = ParseScript(text, root);
            if (!problem.empty())
                report(Level::Warn, "adjacency-rules-parse", "adjacency_rules.txt: " + problem, inFile(rulesFile));
            for (const ScriptNode& n : root.children)
                if (n.key == "adjacency_rule")
                    if (const ScriptNode* name = n.find("name"))
                        ruleNames.insert(name->value);
        }

        const std::string file = "map/adjacencies.csv";
        const ReadStatus s = ReadWholeFile(path(file), text, kMaxTextBytes);
        if (s != ReadStatus::Ok) {
            report(Level::Warn, "adjacencies-missing",
                   file + " " + readError(s) + ": the base game's straits join provinces of the base map",
                   inFile(file));
            return;
        }
        const std::vector<std::string> lines = SplitLines(text);
        bool closed = false;
        for (std::size_t i = 1; i < lines.size() && !closed; ++i) {
            const int line = static_cast<int>(i) + 1;
            if (lines[i].empty())
                continue;
            const std::vector<std::string> f = SplitFields(lines[i], ';');
            long long from = 0, to = 0;
            if (f.size() >= 1 && f[0] == "-1") {
                closed = true;
                break;
            }
            if (f.size() < 9 || !ParseInteger(f[0], from) || !ParseInteger(f[1], to)) {
                report(Level::Warn, "adjacency-row",
                       "adjacencies.csv line " + std::to_string(line) +
                           " is not From;To;Type;Through;start_x;start_y;stop_x;stop_y;rule;Comment",
                       inFile(file, line));
                continue;
            }
            for (long long id : {from, to})
                if (definitionsRead_ && lookupId(id) < 0) {
                    Loc loc = inFile(file, line);
                    loc.provinces = {static_cast<int>(id)};
                    report(Level::Warn, "adjacency-row",
                           "adjacencies.csv line " + std::to_string(line) + " names province " + std::to_string(id) +
                               ", which does not exist",
                           loc);
                }
            if (!f[8].empty() && !ruleNames.count(f[8]))
                report(Level::Warn, "adjacency-rule",
                       "adjacencies.csv line " + std::to_string(line) + ": Invalid adjacency rule name \"" + f[8] + "\"",
                       inFile(file, line));
        }
        if (!closed)
            report(Level::Error, "adjacencies-closing",
                   "adjacencies.csv lacks the closing line -1;-1;;-1;-1;-1;-1;-1;-1: the game hangs while loading",
                   inFile(file, static_cast<int>(lines.size())));
    }

    void checkSmallFiles()
    {
        if (!exists("map/unitstacks.txt"))
            report(Level::Warn, "unitstacks-missing",
                   "map/unitstacks.txt is missing: the base game's positions place units and victory points wrongly "
                   "(an empty file is enough)",
                   inFile("map/unitstacks.txt"));
        if (H_ != 0 && H_ != 2048 && !exists("map/ambient_object.txt"))
            report(Level::Warn, "ambient-object",
                   "The map is " + std::to_string(H_) + " pixels high but has no map/ambient_object.txt of its own: "
                   "the map frame stands where a 2048-pixel map ends",
                   inFile("map/ambient_object.txt"));
        std::string text;
        if (readText("map/default.map", text)) {
            ScriptNode root;
            const std::string problem = ParseScript(text, root);
            std::string lacking;
            for (const char* key : {"definitions", "provinces", "positions", "terrain", "rivers", "heightmap",
                                    "tree_definition", "continent", "adjacency_rules", "adjacencies", "ambient_object",
                                    "seasons", "tree"})
                if (!root.find(key))
                    lacking += std::string(lacking.empty() ? "" : ", ") + key;
            if (!problem.empty() || !lacking.empty())
                report(Level::Warn, "default-map",
                       "map/default.map " + (problem.empty() ? "lacks " + lacking : "cannot be read: " + problem) +
                           " (leave the file out to use the standard names)",
                       inFile("map/default.map"));
        }
    }

    std::string dir_;
    CheckProgress progress_;
    std::vector<Finding> findings_;
    std::map<std::string, int> perRule_;
    std::map<std::string, Level> overflowLevel_;

    int continents_ = 0;
    bool definitionsRead_ = true;
    std::vector<Province> provs_;
    std::size_t defined_ = 0; // provs_[0, defined_) come from definition.csv
    int undefined_ = 0;
    std::unordered_map<long long, int> byId_;
    std::unordered_map<std::uint32_t, int> byColour_;
    std::unordered_set<int> duplicate_;
    std::unordered_set<int> multiState_; // provinces named by several states
    bool statesRead_ = true;

    int W_ = 0, H_ = 0;
    cv::Mat provinceMap_;
    cv::Mat index_;
    std::vector<int> wrapWidth_;
    std::vector<int> adjStart_;
    std::vector<int> adj_;
    std::size_t borders_ = 0;

    std::vector<StateInfo> states_;
    std::vector<RegionInfo> regions_;
    std::set<long long> regionIds_;
};

} // namespace

ModCheck CheckModFolder(const std::string& modDir, const CheckProgress& progress)
{
    Checker checker(modDir, progress);
    return checker.run();
}

std::vector<Finding> CheckMod(const std::string& modDir, const CheckProgress& progress)
{
    return CheckModFolder(modDir, progress).findings;
}

std::string FindingLine(const Finding& finding)
{
    return std::string(finding.level == Level::Error ? "ERROR " : "WARN ") + finding.rule + ": " + finding.message;
}

int CountLevel(const std::vector<Finding>& findings, Level level)
{
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [&](const Finding& f) { return f.level == level; }));
}

std::string CountsLine(const std::vector<Finding>& findings)
{
    const int errors = CountLevel(findings, Level::Error), warnings = CountLevel(findings, Level::Warn);
    return plural(errors, "error", "errors") + ", " + plural(warnings, "warning", "warnings");
}

std::string SummariseFindings(const std::vector<Finding>& findings, int maxShown)
{
    std::string text = CountsLine(findings);
    int shown = 0;
    for (Level level : {Level::Error, Level::Warn})
        for (const Finding& f : findings)
            if (f.level == level && shown < maxShown) {
                text += "\n" + FindingLine(f);
                ++shown;
            }
    if (static_cast<std::size_t>(shown) < findings.size())
        text += "\n... and " + std::to_string(findings.size() - shown) + " more";
    return text;
}

std::string FindingsReport(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& f : findings)
        text += FindingLine(f) + "\n";
    return text + CountsLine(findings) + "\n";
}

} // namespace vm::check
