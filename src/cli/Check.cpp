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
           "  Exit status: 0 no errors, 2 errors found, 1 wrong options.\n";
}

std::optional<int> RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (std::find(args.begin(), args.end(), "--check") == args.end())
        return std::nullopt;
    std::string modDir, errorMap;
    auto wrong = [&](const std::string& problem) {
        err << "vellmark-cli: " << problem << "\n" << "Try vellmark-cli --help" << std::endl;
        return 1;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--check" && a != "--error-map")
            return wrong("--check takes only --error-map FILE, not " + a);
        if (i + 1 >= args.size())
            return wrong("option " + a + " needs a value");
        (a == "--check" ? modDir : errorMap) = args[++i];
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(modDir, ec))
        return wrong("--check needs a mod folder; not a folder: " + modDir);

    const check::ModCheck result = check::CheckModFolder(modDir);
    for (const check::Finding& f : result.findings)
        out << check::FindingLine(f) << "\n";
    out << check::CountsLine(result.findings) << std::endl;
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
