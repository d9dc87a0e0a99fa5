// The mod checker's text readers (definitions, script) on any bytes.
#include "checker/ModReaders.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    vm::check::ParseDefinitions(text, problems);
    vm::check::ScriptNode root;
    vm::check::ParseScript(text, root);
    return 0;
}
