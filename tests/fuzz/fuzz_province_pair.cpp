// The province pair loader on a fuzzed bitmap and definitions file together.
// Input: the bitmap's length (4 bytes, little-endian), the bitmap, then the
// definitions file.
#include "provinces/Provinces.h"
#include "FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::size_t length = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::size_t>(data[3]) << 24;
    length = std::min(length, size - 4);
    const std::string bitmap =
        vm::fuzz::WriteInput(std::to_string(getpid()) + "-provinces.bmp", data + 4, length);
    vm::fuzz::RunLoader("LoadProvinces_Pressed", "definition.csv", data + 4 + length, size - 4 - length,
                        [&](vm::Workspace& ws, const std::string& path) { vm::LoadProvinces_Pressed(ws, path, bitmap); });
    return 0;
}
