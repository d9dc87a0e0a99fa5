#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

namespace vm::cli {

// One line of the help: the options it introduces, each with the name of its
// value ("" for a flag), and what they do. A '\n' in the text starts a
// continuation line. The parser takes its options from the same rows.
struct OptionRow {
    std::vector<std::pair<std::string, std::string>> options; // "--name", value name
    std::string text;
};

// The rows as the help shows them: "  --name VALUE" padded to a column of 26
// (or followed by three blanks when longer), then the text; continuation
// lines start at that column.
std::string HelpText(const std::vector<OptionRow>& rows);

// Adds the rows' options to app: an option with a value takes exactly one
// (the last one given counts, every one is kept), a flag none.
void AddOptions(CLI::App& app, const std::vector<OptionRow>& rows);

// What was wrong with the command line: an option given last without its
// value, or an argument that no option takes (the first one).
struct ParseProblem {
    enum Kind { MissingValue, Unexpected } kind;
    std::string argument;
};

// Parses args with app (extra arguments are kept, not thrown). Nothing when
// every argument was taken.
std::optional<ParseProblem> Parse(CLI::App& app, const std::vector<std::string>& args);

// The value of a given option (the last one), or nothing when it was not given.
std::optional<std::string> ValueOf(const CLI::App& app, const std::string& name);

} // namespace vm::cli
