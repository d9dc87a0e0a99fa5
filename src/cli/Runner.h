#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vm::cli {

// Runs the headless pipeline for the given arguments (without the program
// name). Messages go to err, --help to out. Returns the exit status: 0 when
// every step ran and left its map valid, 2 when a step refused or left its
// map invalid, 1 for wrong options. With --timings each step's wall time
// follows the run on out.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string UsageText();

// The --timings table: one line per step name with its wall time in seconds,
// then the total.
std::string TimingsText(const std::vector<std::pair<std::string, double>>& timings);

} // namespace vm::cli
