// The terrain_input loader on any bytes dropped as an image.
#include "inputs/Inputs.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("TerrainLoad_Pressed", "input.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) { vm::TerrainLoad_Pressed(ws, path); });
    return 0;
}
