/*
 * Ties the help text and the CLI11 parser to one table of option rows, so that an option cannot be
 * parsed without being listed. A caller declares its rows with AddOptions, runs Parse, and then
 * reads values with ValueOf.
 */
#include "cli/OptionTable.h"

#include <CLI/CLI.hpp>

namespace vm::cli {

std::string HelpText(const std::vector<OptionRow>& rows)
{
    constexpr std::size_t kColumn = 26;
    std::string text;
    for (const OptionRow& row : rows) {
        std::string shown;
        for (const auto& [name, value] : row.options)
            shown += (shown.empty() ? "" : " ") + name + (value.empty() ? "" : " " + value);
        // "--json" has 6 characters, so 20 blanks follow and the text starts at column 28, indent
        // included. A name of 24 characters or more gets 3 blanks.
        text += "  " + shown + std::string(shown.size() + 3 <= kColumn ? kColumn - shown.size() : 3, ' ');
        for (const char c : row.text)
            text += c == '\n' ? "\n" + std::string(kColumn + 2, ' ') : std::string(1, c);
        text += "\n";
    }
    return text;
}

void AddOptions(CLI::App& app, const std::vector<OptionRow>& rows)
{
    for (const OptionRow& row : rows)
        for (const auto& [name, value] : row.options) {
            // TakeAll keeps the values of a repeated option in order, which --set relies on.
            if (value.empty())
                app.add_flag(name);
            else
                app.add_option(name)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
}

std::optional<ParseProblem> Parse(CLI::App& app, const std::vector<std::string>& args)
{
    // Options come as "--name value" only: "--name=value" is not one of them.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0)
            continue;
        if (const CLI::Option* option = app.get_option_no_throw(a)) {
            // An option that may stand without a value, such as --check, does not swallow a
            // following argument that starts with "--".
            const bool optionalValue = option->get_expected_min() == 0;
            if (option->get_expected_max() >= 1 && i + 1 < args.size() &&
                !(optionalValue && args[i + 1].rfind("--", 0) == 0))
                ++i; // its value, whatever it looks like
        } else if (a.find('=') != std::string::npos) {
            // Just arguments in option position get here: the value of --set, as in --set A=1, was
            // stepped over above.
            return ParseProblem{ParseProblem::Unexpected, a};
        }
    }
    app.allow_extras();
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 takes them from the back
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
        // Values are taken whatever they look like, so only the last
        // argument can be an option without its value.
        return ParseProblem{ParseProblem::MissingValue, args.back()};
    }
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty())
        return ParseProblem{ParseProblem::Unexpected, extras.front()};
    return std::nullopt;
}

std::optional<std::string> ValueOf(const CLI::App& app, const std::string& name)
{
    // get_option throws for a name that was not added to app.
    const CLI::Option* option = app.get_option(name);
    if (option->count() == 0 || option->results().empty())
        return std::nullopt;
    return option->results().back();
}

} // namespace vm::cli
