// The terrain_map loader on any bytes dropped as an image.
#include "gamefiles/GameFiles.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("LoadTerrainTexture", "input.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) { vm::LoadTerrainTexture(ws, path); });
    return 0;
}
