#include "provinces/Definitions.h"

namespace vm {

bool ExportDefinitions(const Workspace&, const std::string&)
{
    return false;
}

int ImportDefinitions(Workspace&, const std::string&)
{
    return -1;
}

} // namespace vm
