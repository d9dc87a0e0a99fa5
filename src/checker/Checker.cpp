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
    step(5);
    ReadProvinceMap(m, r);
    step(20);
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
    m.heightMap.release();
    step(85);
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
    step(100);

    ModCheck result;
    result.findings = r.finish();
    result.provinceMap = m.provinceMap;
    result.provinceIndex = m.index;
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
    return f.more > 0 ? f.more : 1;
}

const char* levelWord(Level level)
{
    return level == Level::Error ? "ERROR" : "WARN";
}

std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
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
    std::map<std::string, Group> byRule;
    for (const Finding& f : findings) {
        Group& g = byRule[f.rule];
        g.rule = f.rule;
        if (f.level == Level::Error)
            g.level = Level::Error;
        g.count += weight(f);
        g.items.push_back(&f);
    }
    std::vector<const Group*> groups;
    for (const auto& [rule, g] : byRule)
        groups.push_back(&g);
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
