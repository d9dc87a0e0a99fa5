// The height loader on any bytes dropped as an image.
#include "relief/Relief.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("HeightMapLoad_Pressed", "input.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) { vm::HeightMapLoad_Pressed(ws, path); });
    return 0;
}
