// The boundary loader on any bytes dropped as an image.
#include "inputs/Inputs.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("ButtonBoundaryMapLoad_Pressed", "input.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) { vm::ButtonBoundaryMapLoad_Pressed(ws, path); });
    return 0;
}
