#pragma once
// One parsed view of a mod that every rule family reads and fills in turn
// (definitions, then the province map, then states and regions), and the
// reporter the families write their findings to. Internal to the checker.
#include "checker/Checker.h"
#include "checker/ModReaders.h"
#include "checker/Rules.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vm::check {

constexpr std::uint64_t kMaxTextBytes = 64ull << 20;
constexpr std::uint64_t kMaxBitmapBytes = 512ull << 20;
constexpr std::uint64_t kMaxArea = 13238272; // the engine's limit on map pixels
constexpr int kMinProvincePixels = 8;        // NGraphics.MINIMUM_PROVINCE_SIZE_IN_PIXELS
constexpr int kMaxProvinces = 21000;         // borders stop being drawn beyond these
constexpr std::size_t kMaxBorders = 65536;
constexpr int kBaseContinents = 7;
constexpr int kMaxUndefinedColours = 65536; // distinct undefined colours kept apart
constexpr int kMaxPixelsPerFinding = 4096;
constexpr int kWaterPlane = 95; // height 9.5

enum class Kind { Land, Sea, Lake, Other };

struct Province {
    long long id = -1; // -1: a colour without a definition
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

struct StateInfo {
    long long id = 0;
    std::string file;
    int line = 0;
    std::vector<int> provinces; // indices
    bool hasManpower = false;
    double manpower = 0;
    bool hasCategory = false;
    std::string category;
    bool duplicate = false; // its id was declared before: the first declaration counts
    // Its history block (dated blocks aside): owner, cores, victory points.
    std::string owner;
    int ownerLine = 0;
    std::vector<std::string> cores;
    std::vector<std::pair<long long, int>> victoryPoints; // province id, line
};

// A script file of a folder, read and parsed.
struct ScriptFile {
    std::string file;
    bool read = false;
    std::string readProblem; // why it was not read: "is too large to read (N bytes)", ...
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

// Where a finding is, while it is being made.
struct Loc {
    std::vector<int> provinces;
    int state = -1;
    std::string file;
    int line = 0;
    std::vector<cv::Point> pixels;
};

Loc InFile(const std::string& file, int line = 0);
Loc AtPixels(std::vector<cv::Point> pixels);

std::string Plural(long long n, const std::string& one, const std::string& many);
std::string At(cv::Point p);
std::string KindName(Kind k);
// What is wrong with the file at path, after a read gave s: "is missing", "is
// a FIFO, not a file", "is too large to read (80000000 bytes)", ...
std::string ReadError(ReadStatus s, const std::string& path);
// Lists numbers compactly for messages: "1, 2, 5 and 7 more".
std::string ListIds(const std::vector<long long>& ids, std::size_t shown = 8);
std::uint32_t ColourKey(const cv::Vec3b& c);

struct ModView {
    explicit ModView(std::string modDir) : dir(std::move(modDir)) {}

    std::string dir;
    CheckOptions options;
    std::set<std::string> replacePaths; // the launcher descriptor's replace_path folders
    std::string outerFile;              // the launcher's .mod, as findings name it ("../NAME.mod")
    bool dependent = false;             // the descriptor names mods it loads on top of

    // The game loads the base game's files under the mod: a base folder goes
    // when the descriptor names it in replace_path (its subfolders stay), a
    // base file when the mod has a file of the same name.
    bool replaced(const std::string& folder) const;
    // The base game's file at relative stays loaded under this mod.
    bool baseLoads(const std::string& relative) const;
    // The base game's files still loaded in a folder, by path, sorted.
    std::vector<std::string> baseFilesIn(const std::string& folder) const;
    // The mod's map keeps the base game's province ids: it has no
    // definition.csv of its own, or one that defines every base province.
    bool keepsBaseProvinces() const;
    // The level of a missing map file whose base copy then loads: an error,
    // unless the base copy fits (baseFits) or the mods this one depends on
    // may supply it. why says which, for the message.
    Level inheritedLevel(bool baseFits, std::string& why) const;

    // definition.csv and continent.txt
    int continents = 0;
    bool definitionsRead = true;
    std::vector<Province> provs;
    std::size_t defined = 0; // provs[0, defined) come from definition.csv
    int undefined = 0;
    std::unordered_map<long long, int> byId;
    std::unordered_map<std::uint32_t, int> byColour;
    std::unordered_set<int> duplicate;
    std::set<std::string> modTerrains;  // terrain categories of the mod's common/terrain
    std::set<std::string> modBuildings; // building and spawn point types of its common/buildings
    std::vector<std::pair<int, int>> ports;      // buildings.txt: port province, its sea (indices)
    std::vector<std::pair<int, int>> waterLinks; // adjacencies.csv rows joining two sea provinces (indices)

    // provinces.bmp
    int W = 0, H = 0;
    cv::Mat provinceMap;
    cv::Mat index;
    std::vector<int> wrapWidth;
    std::vector<int> adjStart;
    std::vector<int> adj;
    std::size_t borders = 0;
    cv::Mat heightMap; // heightmap.bmp when it matches the map, for the colour map's orientation

    // states and regions
    std::unordered_set<int> multiState; // provinces named by several states
    bool statesRead = true;
    std::vector<StateInfo> states;
    std::vector<RegionInfo> regions;
    std::set<long long> regionIds;

    std::string path(const std::string& relative) const;
    // A regular file of the mod; anything else standing there is noted as an
    // access problem.
    bool exists(const std::string& relative) const;
    // False when the file is missing or cannot be read; the latter is noted.
    bool readText(const std::string& relative, std::string& text) const;
    // Files and folders that could not be read (unreadable, too large, a FIFO,
    // device or folder where a file belongs), each with what is wrong: the
    // reads that do not report on their own note them here. Thread-safe.
    void noteAccess(const std::string& relative, const std::string& problem) const;
    std::map<std::string, std::string> accessProblems() const;
    // The .txt files of a folder of the mod, in name order, each read and parsed.
    std::vector<ScriptFile> parseScripts(const std::string& folder) const;
    // The names of the types a folder of the mod's script files defines: every
    // NAME = { ... } inside a top-level block of one of the given keys.
    std::set<std::string> definedIn(const std::string& folder, std::initializer_list<const char*> blocks) const;
    // Sorted regular files with the extension in a folder of the mod; entries
    // of the extension that are no regular file, and folders that cannot be
    // read, are noted as access problems.
    std::vector<std::string> filesIn(const std::string& relative, const std::string& extension, bool recursive) const;

    int lookupId(long long id) const;
    Loc ofProvince(int idx) const;
    Loc regionPixels(int idx) const;
    std::string provinceName(int idx) const;
    std::string subject(int idx) const; // provinceName for the start of a sentence
    bool adjacent(int a, int b) const;
    template <class F> void forNeighbours(int a, F f) const
    {
        if (static_cast<std::size_t>(a) + 1 >= adjStart.size())
            return;
        for (int k = adjStart[a]; k < adjStart[a + 1]; ++k)
            f(adj[k]);
    }
    bool touchesSea(int idx) const; // a defined neighbour is a sea province
    // Province index under game coordinates x (column) and z (rows from the bottom); -1 outside.
    int provinceAt(double x, double z) const;
    // A province for a supply node or railway: land, in a state.
    bool onStateLand(int idx) const;
    // The base game's own files are 5632 x 2048: a missing file is drawn from
    // them, which breaks a map of another size.
    Level missingLevel() const;

private:
    mutable std::mutex accessMutex_;
    mutable std::map<std::string, std::string> access_;
};

// Collects findings; each rule lists at most options.listedPerRule and counts the rest.
class Reporter {
public:
    explicit Reporter(int listedPerRule) : listed_(listedPerRule) {}

    // At the rule's own level from the table.
    void report(const std::string& rule, const std::string& message, Loc loc = Loc());
    // At a level that depends on the case (the rule's table entry says it varies).
    void report(Level level, const std::string& rule, const std::string& message, Loc loc = Loc());
    // False once a rule has listed its share; the finding is then only counted.
    // Loops that may find millions call it before composing a message.
    bool room(const std::string& rule);
    bool room(Level level, const std::string& rule);

    // The findings, each rule's unlisted ones as its "... and N more" entry.
    std::vector<Finding> finish();

private:
    int listed_;
    std::vector<Finding> findings_;
    std::map<std::string, long long> perRule_;
    std::map<std::string, Level> overflowLevel_;
};

// Shared steps of several families.
// Reads a bitmap of the mod; a missing file is reported at missingLevel, an
// unreadable one at brokenLevel.
bool ReadModBitmap(const ModView& m, Reporter& r, const std::string& relative, Bmp& bmp, bool withPixels,
                   Level missingLevel, Level brokenLevel, const std::string& rule, const std::string& missingText);
bool SameSize(const ModView& m, Reporter& r, const std::string& file, const Bmp& bmp, Level level,
              const std::string& rule, int w, int h);
// Bitmaps the game reads only with the 40-byte information header.
void RequireShortHeader(Reporter& r, const std::string& file, const Bmp& bmp);
// One item of a provinces={ } list in a state or region file: its index, or -1
// after reporting an item that is no id (parseRule) or an id that
// definition.csv does not define. loc is where the item stands.
int ListedProvince(const ModView& m, Reporter& r, const ScriptNode& item, const std::string& file,
                   const char* parseRule, const std::string& owner, long long& pid, Loc& loc, int state = -1);

// ---- the families, in the order the checker runs them ----
void CheckDescriptor(ModView& m, Reporter& r);
void CheckDefaultMap(ModView& m, Reporter& r);
void ReadModTerrains(ModView& m);
void ReadModBuildings(ModView& m);
void ReadContinents(ModView& m);
void CheckDefinitions(ModView& m, Reporter& r);
void CheckReplacedStates(ModView& m, Reporter& r);
void ReadProvinceMap(ModView& m, Reporter& r);
void ScanRuns(ModView& m);
void ScanNeighbours(ModView& m, Reporter& r);
void CheckProvinces(ModView& m, Reporter& r);
void CheckHeightMap(ModView& m, Reporter& r);
void CheckRivers(ModView& m, Reporter& r);
void CheckOtherBitmaps(ModView& m, Reporter& r);
void CheckColourMap(ModView& m, Reporter& r);
void CheckStates(ModView& m, Reporter& r, const std::vector<ScriptFile>& files);
void CheckLocalisation(ModView& m, Reporter& r);
void CheckRegions(ModView& m, Reporter& r, const std::vector<ScriptFile>& files);
void CheckWeatherPositions(ModView& m, Reporter& r);
void CheckBuildings(ModView& m, Reporter& r);
void CheckSupply(ModView& m, Reporter& r);
void CheckAdjacencies(ModView& m, Reporter& r);
// Needs the ports of CheckBuildings and the sea rows of CheckAdjacencies.
void CheckEnclosedPorts(ModView& m, Reporter& r);
void CheckUnitStacks(ModView& m, Reporter& r);
void CheckAmbientObject(ModView& m, Reporter& r);
void CheckCountries(ModView& m, Reporter& r);
void CheckEconomy(ModView& m, Reporter& r);
void ReportAccessProblems(const ModView& m, Reporter& r);

} // namespace vm::check
