/*
 * Lets the user pick a folder, refuses one that is plainly no mod, and otherwise runs the checker
 * on it and shows the results. The one-argument CheckMod_Pressed works out a start folder and
 * hands over to the other, which stops early on a cancelled dialog or when NotAModText returns a
 * reason. Past that point it feeds the checker's percentages to the progress bar, then shows the
 * error map before the grouped report.
 */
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

std::string NotAModText(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(fs::path(folder) / "descriptor.mod", ec))
        return std::string();
    for (const char* part : {"map", "common", "history", "localisation", "localization", "gfx", "interface",
                             "events"})
        if (fs::is_directory(fs::path(folder) / part, ec))
            return std::string();
    // Descriptors beside folders: the launcher's mod folder, holding mods.
    std::string example;
    // Counts a .mod file only when a folder of the same stem lies beside it: alpha.mod with alpha/
    // is one mod, alpha.mod alone is none. If the folder cannot be listed, the count stays 0 and
    // the general text below is returned.
    int mods = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".mod" && fs::is_directory(p.parent_path() / p.stem(), ec)) {
            ++mods;
            // Directory order is unspecified, so the smallest name is taken to keep the message
            // the same on every run.
            if (example.empty() || p.stem().string() < example)
                example = p.stem().string();
        }
    }
    if (mods > 0)
        return folder + "\n\nThis is a folder of " + std::to_string(mods) + (mods == 1 ? " mod" : " mods") +
               ", not a mod: pick one of the mods in it (for example " + example + ").";
    return folder + "\n\nThis is not a mod: it has no descriptor.mod and none of the folders a mod gives the game "
                    "(map, common, history, localisation, gfx, interface, events). Pick the mod's own folder.";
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
    const std::string notMod = NotAModText(folder);
    if (!notMod.empty()) {
        ws.ui.information("Check Mod", notMod);
        return;
    }

    // Short checks finish before the bar would be seen; it appears after a second.
    const auto start = std::chrono::steady_clock::now();
    bool barShown = false;
    const check::ModCheck result = check::CheckModFolder(folder, [&](int percent) {
        if (!barShown && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
            return;
        // The value is set before the bar is first shown, so that it opens at the current
        // percentage.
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
