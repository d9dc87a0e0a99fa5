/*
 * Keeps the folder part of a path as the dialogs' start folder.
 */
#include "core/Workspace.h"

namespace vm {

void Workspace::UpdateGlobalPath(const std::string& Path)
{
    const std::size_t slash = Path.rfind('/');
    if (slash == std::string::npos)
        return;
    GlobalPath = Path.substr(0, slash) + "/";
}

} // namespace vm
