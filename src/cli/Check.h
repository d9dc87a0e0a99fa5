#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vm::cli {

// "--check MODDIR [--error-map FILE]": checks a mod folder, prints one line per
// finding and the counts to out, and writes the error map as PNG. Returns
// nothing when args hold no --check; otherwise the exit status: 0 without
// errors, 2 with errors (or an error map that could not be written), 1 for
// wrong options.
std::optional<int> RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the check options.
std::string CheckUsageText();

} // namespace vm::cli
