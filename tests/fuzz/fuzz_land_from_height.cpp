// The land map derived from a height image on any bytes, as typed into the
// Land Input tab's path box.
#include "landmap/LandMap.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vm::fuzz::RunLoader("LandHeightMapLoad_Pressed", "height.png", data, size,
                        [](vm::Workspace& ws, const std::string& path) {
                            ws.form.setText("TextBoxLandHeightMapPath", path);
                            vm::LandHeightMapLoad_Pressed(ws);
                        });
    return 0;
}
