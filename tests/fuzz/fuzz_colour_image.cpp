// The colour_image loader on any bytes dropped as an image.
#include "colourmap/ColourMap.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("ButtonGenerateColourMapImage_Pressed", "input.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) { vm::ButtonGenerateColourMapImage_Pressed(ws, path); });
    return 0;
}
