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
            if (value.empty())
                app.add_flag(name);
            else
                app.add_option(name)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        }
}

std::optional<ParseProblem> Parse(CLI::App& app, const std::vector<std::string>& args)
{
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
    const CLI::Option* option = app.get_option(name);
    if (option->count() == 0 || option->results().empty())
        return std::nullopt;
    return option->results().back();
}

} // namespace vm::cli
