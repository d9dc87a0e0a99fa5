// The river_map loader on any bytes dropped as an image.
#include "gamefiles/GameFiles.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("ButtonLoadRiverMap_Pressed", "input.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) { vm::ButtonLoadRiverMap_Pressed(ws, path); });
    return 0;
}
