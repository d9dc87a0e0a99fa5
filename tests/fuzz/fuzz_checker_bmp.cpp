// The mod checker's bitmap reader on any bytes, with and without pixels.
#include "checker/ModReaders.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vm::check::Bmp withPixels;
    vm::check::ParseBmp(bytes, withPixels, true);
    vm::check::Bmp headerOnly;
    vm::check::ParseBmp(bytes, headerOnly, false, static_cast<std::uint64_t>(size) * 1000);
    return 0;
}
