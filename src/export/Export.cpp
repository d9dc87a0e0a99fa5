#include "export/Export.h"

namespace vm {

void ExportToGame_Pressed(Workspace&) {}

void ExportOpenFile_Pressed(Workspace& ws)
{
    const std::string path = ws.ui.openFile("Open Colour Map", ws.GlobalPath, "DDS-DX5 (*.dds)");
    if (path.empty())
        return;
    ws.form.setText("TextBoxExportPath", path);
    ws.UpdateGlobalPath(path);
}

} // namespace vm
