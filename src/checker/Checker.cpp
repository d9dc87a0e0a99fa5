/*
 * Runs the rule checks over one mod folder and turns the findings into text, JSON and map data.
 * CheckModFolder builds a ModView and a Reporter, passes them through the checks in a fixed order
 * and copies out what the error map needs; the other check entry points end in it. Later steps
 * read what earlier ones left in the ModView, so the order of calls matters. The formatting
 * functions work on the finished list, where one entry may stand for many findings: weight gives
 * its share of a count.
 */
#include "checker/Checker.h"

#include "checker/ModView.h"
#include "checker/Rules.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>

namespace vm::check {

ModCheck CheckModFolder(const std::string& modDir, const CheckOptions& options, const CheckProgress& progress)
{
    auto step = [&](int percent) {
        if (progress)
            progress(percent);
    };
    ModView m(modDir);
    m.options = options;
    // A limit of 0 or less is raised to 1, so a rule that was broken still lists one finding.
    Reporter r(std::max(1, options.listedPerRule));
    // The state and region files are read and parsed beside the bitmap
    // checks; what they hold is judged in the usual order afterwards.
    std::future<std::pair<std::vector<ScriptFile>, std::vector<ScriptFile>>> scripts = std::async(
        [&m] { return std::make_pair(m.parseScripts("history/states"), m.parseScripts("map/strategicregions")); });
    step(0);
    CheckDescriptor(m, r);
    ReadContinents(m);
    ReadModTerrains(m);
    CheckDefinitions(m, r);
    CheckReplacedStates(m, r);
    step(5);
    ReadProvinceMap(m, r);
    step(20);
    // Without a province index there are no pixels to scan, so the three scans are skipped while
    // the checks after them still run.
    if (!m.index.empty()) {
        ScanRuns(m);
        step(35);
        ScanNeighbours(m, r);
        step(55);
        CheckProvinces(m, r);
    }
    step(60);
    CheckHeightMap(m, r);
    step(70);
    CheckRivers(m, r);
    step(80);
    CheckOtherBitmaps(m, r);
    CheckColourMap(m, r);
    // The height map is dropped here, so a check that needs heights has to run above this line.
    m.heightMap.release();
    step(85);
    // Waits for the parsing started above, or runs it now if std::async deferred it. The future is
    // declared after m and so is destroyed first, which keeps m alive for the task if a check
    // throws.
    auto [stateFiles, regionFiles] = scripts.get();
    CheckStates(m, r, stateFiles);
    CheckLocalisation(m, r);
    CheckRegions(m, r, regionFiles);
    step(90);
    ReadModBuildings(m);
    CheckBuildings(m, r);
    CheckWeatherPositions(m, r);
    CheckSupply(m, r);
    CheckAdjacencies(m, r);
    CheckEnclosedPorts(m, r);
    CheckUnitStacks(m, r);
    CheckAmbientObject(m, r);
    CheckDefaultMap(m, r);
    CheckCountries(m, r);
    CheckEconomy(m, r);
    ReportAccessProblems(m, r);
    step(100);

    ModCheck result;
    result.findings = r.finish();
    result.provinceMap = m.provinceMap;
    result.provinceIndex = m.index;
    // Both lists get one entry per province in the order of m.provs, because provinceIndex holds
    // positions in them. A province without pixels therefore gets an empty box and is not left
    // out. The maximum is inclusive, hence the + 1: minX 10 and maxX 12 give a width of 3.
    for (const Province& p : m.provs) {
        result.provinceIds.push_back(static_cast<int>(p.id));
        result.provinceBoxes.push_back(p.pixels > 0 ? cv::Rect(p.minX, p.minY, p.maxX - p.minX + 1, p.maxY - p.minY + 1)
                                                    : cv::Rect());
    }
    return result;
}

ModCheck CheckModFolder(const std::string& modDir, const CheckProgress& progress)
{
    return CheckModFolder(modDir, CheckOptions(), progress);
}

std::vector<Finding> CheckMod(const std::string& modDir, const CheckOptions& options, const CheckProgress& progress)
{
    return CheckModFolder(modDir, options, progress).findings;
}

std::vector<Finding> CheckMod(const std::string& modDir, const CheckProgress& progress)
{
    return CheckModFolder(modDir, CheckOptions(), progress).findings;
}

namespace {

long long weight(const Finding& f)
{
    // An ordinary finding counts once, a closing entry for all it stands for: 100 listed findings
    // and an entry with more = 37 make 137.
    return f.more > 0 ? f.more : 1;
}

const char* levelWord(Level level)
{
    return level == Level::Error ? "ERROR" : "WARN";
}

// The length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t utf8Length(const std::string& s, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    // The narrowed second-byte ranges follow the UTF-8 definition: after E0 and F0 they shut out
    // overlong forms, after ED the surrogates, after F4 anything above U+10FFFF. C0, C1 and F5 to
    // FF match no branch and leave n at 0.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    }
    // The size test has to come before at(i + 1), so that a sequence cut off at the end of the
    // string is turned down without reading past it.
    if (n == 0 || i + n > s.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return n;
}

// A JSON string of any bytes: well-formed UTF-8 stays as it is; any other byte
// (Windows-1252 text, raw bytes of a garbage file, a file name in another
// encoding) is written as the character of that number (Latin-1), so the
// document is always valid UTF-8.
std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8Length(s, i);
            if (n > 0) {
                out.append(s, i, n);
                // The loop's own ++i takes the last step: for a two-byte character i moves by 1
                // here and by 1 there.
                i += n - 1;
            } else {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace

std::string FindingLine(const Finding& finding)
{
    if (finding.more > 0)
        return "... and " + std::to_string(finding.more) + " more";
    return std::string(finding.level == Level::Error ? "ERROR " : "WARN ") + finding.rule + ": " + finding.message;
}

long long CountLevel(const std::vector<Finding>& findings, Level level)
{
    long long n = 0;
    for (const Finding& f : findings)
        if (f.level == level)
            n += weight(f);
    return n;
}

std::string CountsLine(const std::vector<Finding>& findings)
{
    const long long errors = CountLevel(findings, Level::Error), warnings = CountLevel(findings, Level::Warn);
    return Plural(errors, "error", "errors") + ", " + Plural(warnings, "warning", "warnings");
}

std::string SummariseFindings(const std::vector<Finding>& findings, int maxShown)
{
    std::string text = CountsLine(findings);
    // Closing entries add to total but are never listed. With three findings, an entry with more =
    // 7 and maxShown 2, total is 10 and shown is 2, so the last line says 8 more.
    long long shown = 0, total = 0;
    for (const Finding& f : findings)
        total += weight(f);
    for (Level level : {Level::Error, Level::Warn})
        for (const Finding& f : findings)
            if (f.level == level && f.more == 0 && shown < maxShown) {
                text += "\n" + FindingLine(f);
                ++shown;
            }
    if (shown < total)
        text += "\n... and " + std::to_string(total - shown) + " more";
    return text;
}

std::string FindingsReport(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& f : findings)
        text += FindingLine(f) + "\n";
    return text + CountsLine(findings) + "\n";
}

std::string GroupedReport(const std::vector<Finding>& findings)
{
    struct Group {
        std::string rule;
        Level level = Level::Warn;
        long long count = 0;
        std::vector<const Finding*> items;
    };
    // The map orders the groups by rule id, and its nodes stay put, so the pointers taken below
    // remain valid. The items point into the caller's list, which has to outlive this call.
    std::map<std::string, Group> byRule;
    for (const Finding& f : findings) {
        Group& g = byRule[f.rule];
        g.rule = f.rule;
        // One error lifts the whole group to error, even if its other findings are warnings.
        if (f.level == Level::Error)
            g.level = Level::Error;
        g.count += weight(f);
        g.items.push_back(&f);
    }
    std::vector<const Group*> groups;
    for (const auto& [rule, g] : byRule)
        groups.push_back(&g);
    // The sort is stable, so rules of equal level and count keep the id order of the map.
    std::stable_sort(groups.begin(), groups.end(), [](const Group* a, const Group* b) {
        if (a->level != b->level)
            return a->level == Level::Error;
        return a->count > b->count;
    });
    // Advice for the three commonest rules, whatever their level.
    std::vector<const Group*> commonest = groups;
    std::stable_sort(commonest.begin(), commonest.end(),
                     [](const Group* a, const Group* b) { return a->count > b->count; });
    if (commonest.size() > 3)
        commonest.erase(commonest.begin() + 3, commonest.end());

    std::string text = CountsLine(findings) + "\n";
    for (const Group* g : groups) {
        // A rule that is not in the table still gets its heading and findings, without summary or
        // advice.
        const Rule* rule = FindRule(g->rule);
        text += "\n" + std::string(levelWord(g->level)) + " " + g->rule + " (" + std::to_string(g->count) + ")";
        if (rule)
            text += ": " + std::string(rule->summary) + " (the game: " + rule->reaction + ")";
        text += "\n";
        if (rule && std::find(commonest.begin(), commonest.end(), g) != commonest.end())
            text += "  What to do: " + std::string(rule->advice) + "\n";
        for (const Finding* f : g->items)
            text += "  " + (f->more > 0 ? FindingLine(*f) : f->message) + "\n";
    }
    return text;
}

std::string FindingsJson(const std::vector<Finding>& findings)
{
    std::string text = "{\"errors\": " + std::to_string(CountLevel(findings, Level::Error)) +
                       ", \"warnings\": " + std::to_string(CountLevel(findings, Level::Warn)) + ", \"findings\": [";
    bool first = true;
    for (const Finding& f : findings) {
        // The separator goes in front of each entry but the first, which leaves no trailing comma.
        // The same flag picks the ending, so an empty list closes as [] on one line.
        text += first ? "\n  {" : ",\n  {";
        first = false;
        text += "\"rule\": " + jsonString(f.rule) + ", \"level\": \"" + (f.level == Level::Error ? "error" : "warn") +
                "\", \"message\": " + jsonString(f.more > 0 ? FindingLine(f) : f.message);
        if (f.more > 0)
            text += ", \"more\": " + std::to_string(f.more);
        if (!f.file.empty())
            text += ", \"file\": " + jsonString(f.file);
        if (f.line > 0)
            text += ", \"line\": " + std::to_string(f.line);
        // Only the first pixel is written, as one place to look at; the fields around it are left
        // out when they hold nothing.
        if (!f.pixels.empty())
            text += ", \"x\": " + std::to_string(f.pixels.front().x) + ", \"y\": " + std::to_string(f.pixels.front().y);
        if (!f.provinces.empty()) {
            text += ", \"provinces\": [";
            for (std::size_t i = 0; i < f.provinces.size(); ++i)
                text += (i ? ", " : "") + std::to_string(f.provinces[i]);
            text += "]";
        }
        if (f.state >= 0)
            text += ", \"state\": " + std::to_string(f.state);
        text += "}";
    }
    return text + (first ? "]}\n" : "\n]}\n");
}

} // namespace vm::check
