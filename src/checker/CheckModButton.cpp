#include "checker/CheckModButton.h"

#include "checker/Checker.h"
#include "export/Export.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace vm {

std::string CheckModStartFolder(const Workspace& ws)
{
    std::error_code ec;
    for (const std::string& folder : {ws.LastExportedMod, ws.ModFolder, DefaultModFolder()})
        if (!folder.empty() && std::filesystem::is_directory(folder, ec))
            return folder;
    return ws.GlobalPath;
}

void CheckMod_Pressed(Workspace& ws)
{
    CheckMod_Pressed(ws, CheckModStartFolder(ws));
}

void CheckMod_Pressed(Workspace& ws, const std::string& startFolder)
{
    const std::string folder = ws.ui.folder("Check Mod", startFolder);
    if (folder.empty())
        return;
    ws.UpdateGlobalPath(folder);

    // Short checks finish before the bar would be seen; it appears after a second.
    const auto start = std::chrono::steady_clock::now();
    bool barShown = false;
    const check::ModCheck result = check::CheckModFolder(folder, [&](int percent) {
        if (!barShown && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
            return;
        ws.ui.setProgress(ProgressBar::Export, percent);
        if (!barShown)
            ws.ui.showProgress(ProgressBar::Export);
        barShown = true;
    });
    if (barShown)
        ws.ui.hideProgress(ProgressBar::Export);

    const cv::Mat map = check::DrawErrorMap(result);
    ws.ui.showMap(map, Display::ExportMap, !map.empty());
    std::string text = folder + "\n\n";
    if (result.findings.empty())
        text += "No problems found.\n";
    ws.ui.showReport("Check Mod", text + check::GroupedReport(result.findings));
}

} // namespace vm
