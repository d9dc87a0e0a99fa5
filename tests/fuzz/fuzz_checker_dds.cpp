// The mod checker's DDS header reader on any bytes.
#include "checker/ModReaders.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vm::check::Dds dds;
    vm::check::ParseDds(bytes, size, dds);
    return 0;
}
