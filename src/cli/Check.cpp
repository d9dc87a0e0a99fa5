#include "cli/Check.h"

#include "checker/Checker.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vm::cli {

std::string CheckUsageText()
{
    return "\n"
           "Mod check (instead of the pipeline):\n"
           "  --check MODDIR            check the mod folder MODDIR against the game's map rules; prints\n"
           "                            one line per finding and \"N errors, M warnings\"\n"
           "  --error-map FILE          with --check: write the error map as PNG\n"
           "  --json                    with --check: print every finding as JSON (rule, level, message,\n"
           "                            file, line, x, y where known) and nothing else\n"
           "  --rules                   with --check: print the rule table (id, level, one line each)\n"
           "  Exit status: 0 no errors, 2 errors found, 1 wrong options.\n";
}

std::optional<int> RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (std::find(args.begin(), args.end(), "--check") == args.end())
        return std::nullopt;
    std::string modDir, errorMap;
    bool json = false, rules = false;
    auto wrong = [&](const std::string& problem) {
        err << "vellmark-cli: " << problem << "\n" << "Try vellmark-cli --help" << std::endl;
        return 1;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json" || a == "--rules") {
            (a == "--json" ? json : rules) = true;
            continue;
        }
        if (a != "--check" && a != "--error-map")
            return wrong("--check takes only --error-map FILE, --json and --rules, not " + a);
        if (a == "--check" && (i + 1 >= args.size() || args[i + 1] == "--rules" || args[i + 1] == "--json") &&
            std::find(args.begin(), args.end(), "--rules") != args.end())
            continue; // --check --rules needs no folder
        if (i + 1 >= args.size())
            return wrong("option " + a + " needs a value");
        (a == "--check" ? modDir : errorMap) = args[++i];
    }
    if (rules) {
        if (json || !errorMap.empty() || !modDir.empty())
            return wrong("--check --rules takes no other option");
        out << check::RulesText() << std::flush;
        return 0;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(modDir, ec))
        return wrong("--check needs a mod folder; not a folder: " + modDir);

    // Scripts read every finding; a person reads the first hundred of a rule.
    check::CheckOptions options;
    if (json)
        options.listedPerRule = 100000;
    const check::ModCheck result = check::CheckModFolder(modDir, options);
    if (json) {
        out << check::FindingsJson(result.findings) << std::flush;
    } else {
        for (const check::Finding& f : result.findings)
            out << check::FindingLine(f) << "\n";
        out << check::CountsLine(result.findings) << std::endl;
    }
    int status = check::CountLevel(result.findings, check::Level::Error) > 0 ? 2 : 0;

    if (!errorMap.empty()) {
        const cv::Mat map = check::DrawErrorMap(result);
        bool written = false;
        if (!map.empty()) {
            try {
                written = cv::imwrite(errorMap, map);
            } catch (const cv::Exception&) {
                written = false;
            }
        }
        if (!written) {
            err << "vellmark-cli: no error map written to " << errorMap
                << (map.empty() ? " (provinces.bmp could not be read)" : "") << std::endl;
            status = 2;
        }
    }
    return status;
}

} // namespace vm::cli
