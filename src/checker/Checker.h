#pragma once
// The mod checker: reads any map mod folder and lists what breaks the game's
// rules for map mods, each finding with its level and where it is.
#include <opencv2/core.hpp>

#include <functional>
#include <string>
#include <vector>

namespace vm::check {

// Error: the game crashes, hangs or refuses the map. Warn: it logs and goes on.
enum class Level { Error, Warn };

struct Finding {
    Level level = Level::Error;
    std::string rule;    // short id, e.g. "x-crossing"
    std::string message; // for the modder, with the place in words
    // Where it is (any may be empty):
    std::vector<int> provinces; // province ids
    int state = -1;             // state id
    std::string file;           // relative to the mod folder, "/" separated
    int line = 0;               // 1-based line in file
    std::vector<cv::Point> pixels;
    // Not 0 only for the entry that ends a rule's list: it stands for this many
    // further findings of the rule, which are counted but not listed.
    long long more = 0;
};

struct CheckOptions {
    // Findings listed per rule; the rest are counted in one "... and N more" entry.
    int listedPerRule = 100;
    // The launcher's .mod file to judge, instead of looking beside the folder
    // (a mod checked before it is moved into place).
    std::string outerDescriptor;
    // The name the folder has in the game's mod folder, when it is checked
    // under another name; path= and the .mod's name are judged against it.
    std::string folderName;
};

// Called with 0..100 as the check goes on.
using CheckProgress = std::function<void(int percent)>;

// A check and what the error map needs of the mod.
struct ModCheck {
    std::vector<Finding> findings;
    cv::Mat provinceMap;                 // provinces.bmp, top row first; empty when unreadable
    cv::Mat provinceIndex;               // CV_32S: index into provinceIds / boxes per pixel
    std::vector<int> provinceIds;        // province id of each index, -1 for an undefined colour
    std::vector<cv::Rect> provinceBoxes; // bounding box of each index (not wrapped)
};

// Checks the mod folder modDir (the folder holding descriptor.mod and map/;
// its .mod descriptor is looked for beside it).
ModCheck CheckModFolder(const std::string& modDir, const CheckProgress& progress = {});
ModCheck CheckModFolder(const std::string& modDir, const CheckOptions& options, const CheckProgress& progress = {});
std::vector<Finding> CheckMod(const std::string& modDir, const CheckProgress& progress = {});
std::vector<Finding> CheckMod(const std::string& modDir, const CheckOptions& options,
                              const CheckProgress& progress = {});

// "ERROR rule: message" / "WARN rule: message"; "... and N more" for the entry
// that ends a rule's list.
std::string FindingLine(const Finding& finding);
// Findings of the level, the unlisted ones included.
long long CountLevel(const std::vector<Finding>& findings, Level level);
// "N errors, M warnings".
std::string CountsLine(const std::vector<Finding>& findings);
// The counts line and the first maxShown findings (errors first), one per line,
// then "... and K more" when some are left out. For the export's message.
std::string SummariseFindings(const std::vector<Finding>& findings, int maxShown);
// Every finding, one line each, then the counts line.
std::string FindingsReport(const std::vector<Finding>& findings);
// For reading: the totals, then the findings grouped by rule (errors first,
// the commonest rule first), each rule with its count and description, and
// what to do for the three commonest rules.
std::string GroupedReport(const std::vector<Finding>& findings);
// Every finding as one JSON document: the counts and a list of
// {rule, level, message, file, line, x, y, provinces, state, more}.
std::string FindingsJson(const std::vector<Finding>& findings);
// The rule table: id, level and one line per rule, by family.
std::string RulesText();

// The province map dimmed to grey, each finding's pixels and provinces painted
// red (error) or yellow (warning), and a ring around every finding too small to
// see at a quarter of the size. Empty when the province map was unreadable.
cv::Mat DrawErrorMap(const ModCheck& check);

} // namespace vm::check
