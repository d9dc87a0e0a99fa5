/*
 * Runs the mod check from the command line in place of the map pipeline. RunCheckCommand steps
 * aside when there is no --check; otherwise it parses the arguments with the same rows the help is
 * built from, settles --rules or the folder, runs the checker and prints the findings. The error
 * map comes last, so the findings are out even when the picture cannot be written.
 */
#include "cli/Check.h"

#include "checker/Checker.h"
#include "cli/OptionTable.h"

#include <CLI/CLI.hpp>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vm::cli {

namespace {

// The check's options, as --help lists them and the parser takes them.
const std::vector<OptionRow>& checkRows()
{
    static const std::vector<OptionRow> rows = {
        {{{"--check", "MODDIR"}},
         "check the mod folder MODDIR against the game's map rules; prints\n"
         "one line per finding and \"N errors, M warnings\""},
        {{{"--error-map", "FILE"}}, "with --check: write the error map as PNG"},
        {{{"--json", ""}},
         "with --check: print every finding as JSON (rule, level, message,\n"
         "file, line, x, y where known) and nothing else"},
        {{{"--rules", ""}}, "with --check: print the rule table (id, level, one line each)"},
    };
    return rows;
}

} // namespace

std::string CheckUsageText()
{
    return "\n"
           "Mod check (instead of the pipeline):\n" +
           HelpText(checkRows()) + "  Exit status: 0 no errors, 2 errors found, 1 wrong options.\n";
}

std::optional<int> RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // The empty result tells RunCommandLine to go on and read the arguments as pipeline options.
    if (std::find(args.begin(), args.end(), "--check") == args.end())
        return std::nullopt;
    auto wrong = [&](const std::string& problem) {
        err << "vellmark-cli: " << problem << "\n" << "Try vellmark-cli --help" << std::endl;
        return 1;
    };
    CLI::App app;
    // Takes away CLI11's built-in help flag, so --help beside --check is refused like any other
    // unknown option.
    app.set_help_flag();
    AddOptions(app, checkRows());
    app.get_option("--check")->expected(0, 1); // --check --rules needs no folder
    if (const auto problem = Parse(app, args)) {
        if (problem->kind == ParseProblem::MissingValue)
            return wrong("option " + problem->argument + " needs a value");
        return wrong("--check takes only --error-map FILE, --json and --rules, not " + problem->argument);
    }
    const bool json = app.count("--json") > 0;
    const bool rules = app.count("--rules") > 0;
    // A bare --check reads back as an empty folder name: whether a folder was
    // given is told from the arguments (a value never starts with "--" here).
    const auto last = std::find(args.rbegin(), args.rend(), "--check");
    // Seen backwards, last - 1 is the argument that follows --check. For --check mod --json it is
    // mod, so a folder was given; for --check --json it starts with "--", so none was. When
    // --check is the final argument, last equals rbegin and there is nothing to look at.
    const bool folderGiven = last != args.rbegin() && (last - 1)->rfind("--", 0) != 0;
    const std::optional<std::string> given =
        folderGiven ? ValueOf(app, "--check") : std::optional<std::string>();
    const std::string modDir = given.value_or("");
    const std::string errorMap = ValueOf(app, "--error-map").value_or("");
    if (rules) {
        if (json || app.count("--error-map") > 0 || given)
            return wrong("--check --rules takes no other option");
        out << check::RulesText() << std::flush;
        return 0;
    }
    if (!given)
        return wrong("option --check needs a value");
    // With an error code, a path that cannot be examined counts as no folder instead of throwing.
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
        // The counts line belongs to the plain text form; after the JSON nothing else may be
        // printed, or scripts could not parse the output.
        for (const check::Finding& f : result.findings)
            out << check::FindingLine(f) << "\n";
        out << check::CountsLine(result.findings) << std::endl;
    }
    // Warnings alone leave the status at 0.
    int status = check::CountLevel(result.findings, check::Level::Error) > 0 ? 2 : 0;

    if (!errorMap.empty()) {
        const cv::Mat map = check::DrawErrorMap(result);
        bool written = false;
        if (!map.empty()) {
            // imwrite throws for a file extension it has no encoder for and returns false for
            // other failures; both end in the message below.
            try {
                written = cv::imwrite(errorMap, map);
            } catch (const cv::Exception&) {
                written = false;
            }
        }
        if (!written) {
            err << "vellmark-cli: no error map written to " << errorMap
                << (map.empty() ? " (provinces.bmp could not be read)" : "") << std::endl;
            // A missing error map gives 2 even for a mod without errors.
            status = 2;
        }
    }
    return status;
}

} // namespace vm::cli
