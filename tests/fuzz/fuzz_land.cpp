// The land loader on any bytes dropped as an image, with the island check on.
#include "landmap/LandMap.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("LandMapLoad_Pressed", "input.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) {
                            ws.form.setChecked("checkBoxSmallIsland", true);
                            vm::LandMapLoad_Pressed(ws, path);
                        });
    return 0;
}
