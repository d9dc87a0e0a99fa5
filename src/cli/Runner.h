#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace vm::cli {

// Runs the headless pipeline for the given arguments (without the program
// name). Messages go to err, --help to out. Returns the exit status: 0 when
// every step ran and left its map valid, 2 when a step refused or left its
// map invalid, 1 for wrong options.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string UsageText();

} // namespace vm::cli
