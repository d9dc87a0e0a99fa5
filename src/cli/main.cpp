/*
 * Prepares the process before any command runs: it tunes memory, records the program's directory,
 * then hands the arguments to RunCommandLine, whose result becomes the exit status.
 */
#include "cli/Runner.h"
#include "core/Memory.h"
#include "core/Platform.h"
#include "core/Reference.h"

#include <filesystem>
#include <iostream>
#include <system_error>

int main(int argc, char** argv)
{
    vm::TuneMemory();
    std::filesystem::path exe = vm::ExecutablePath();
    std::error_code ec;
    if (exe.empty() && argc > 0)
        exe = std::filesystem::absolute(argv[0], ec);
    if (!exe.empty())
        vm::SetProgramDir(exe.parent_path().string());

    // With argc 0 both ends meet, giving an empty list.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return vm::cli::RunCommandLine(args, std::cout, std::cerr);
}
