/*
 * Looks for the Reference folder anew on each call. SetProgramDir stores its directory in a
 * function-local static; while that is empty, only the working directory counts.
 */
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

std::string ReferenceFolder()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory("Reference", ec) || programDir().empty())
        return "Reference";
    const fs::path dir = fs::path(programDir());
    // The parent of /usr/bin is /usr, but that of /usr/bin/ is /usr/bin, so a trailing slash
    // matters.
    for (const fs::path& candidate : {dir / "Reference", dir.parent_path() / "share" / "vellmark" / "Reference"})
        if (fs::is_directory(candidate, ec))
            return candidate.string();
    return "Reference";
}

std::string ReferencePath(const std::string& name)
{
    return ReferenceFolder() + "/" + name;
}

} // namespace vm
