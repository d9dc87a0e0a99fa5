#include "core/Reference.h"

#include <filesystem>
#include <system_error>

namespace vm {

namespace {
std::string& programDir()
{
    static std::string dir;
    return dir;
}
} // namespace

void SetProgramDir(const std::string& dir)
{
    programDir() = dir;
}

std::string ReferencePath(const std::string& name)
{
    std::error_code ec;
    if (std::filesystem::is_directory("Reference", ec) || programDir().empty())
        return "Reference/" + name;
    return programDir() + "/Reference/" + name;
}

} // namespace vm
