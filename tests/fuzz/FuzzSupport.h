#pragma once
// Shared pieces of the fuzz targets: a user who says nothing back, a small
// workspace every loader accepts, and the fuzzer's bytes as a file on disk
// (the loaders take paths, as a drop gives them).
#include "core/HandlerGuard.h"
#include "core/UserInterface.h"
#include "core/Workspace.h"
#include "imaging/Palettes.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace vm::fuzz {

// Answers Yes to questions (more of a loader runs that way) and cancels dialogs.
class QuietUserInterface : public UserInterface {
public:
    void information(const std::string&, const std::string&) override {}
    bool question(const std::string&, const std::string&) override { return true; }
    std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string saveFile(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string folder(const std::string&, const std::string&) override { return {}; }
    void showProgress(ProgressBar) override {}
    void setProgress(ProgressBar, int) override {}
    void hideProgress(ProgressBar) override {}
    void showMap(const cv::Mat&, Display, bool) override {}
    void openUrl(const std::string&) override {}
};

// The size of the workspace's maps; the seed images have it, so the fuzzer
// starts past the size checks.
constexpr int kCols = 128;
constexpr int kRows = 64;

inline cv::Scalar Bgr(const cv::Vec3b& c)
{
    return cv::Scalar(c[0], c[1], c[2]);
}

// A valid 128 x 64 land map (sea, a continent with a lake) with a plains
// terrain input and a uniform province size map beside it.
inline void PrepareWorkspace(Workspace& ws)
{
    ws.LandMap = cv::Mat(kRows, kCols, CV_8UC3, Bgr(colour::Sea));
    ws.LandMap(cv::Rect(30, 10, 70, 44)).setTo(Bgr(colour::Land));
    ws.LandMap(cv::Rect(60, 25, 10, 10)).setTo(Bgr(colour::Lake));
    ws.LandMapValid = true;
    ws.TerrainInput = cv::Mat(kRows, kCols, CV_8UC3, Bgr(colour::Ocean));
    ws.TerrainInput(cv::Rect(30, 10, 70, 44)).setTo(Bgr(colour::Plains));
    ws.TerrainInputValid = true;
    ws.ProvSizeMap = cv::Mat(kRows, kCols, CV_8UC3, cv::Scalar(128, 128, 128));
    ws.ProvSizeValid = true;
}

// A file of this process holding the bytes, replaced on every call with the
// same name.
inline std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = std::filesystem::temp_directory_path() / "vellmark-fuzz";
        std::error_code ec;
        std::filesystem::create_directories(d, ec);
        return d;
    }();
    const std::string path = (dir / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// Runs one loader on the bytes as a file, inside the handler guard as the
// window and the runner do.
template <class Loader>
void RunLoader(const char* handler, const std::string& fileName, const std::uint8_t* data, std::size_t size,
               Loader loader)
{
    const std::string path = WriteInput(std::to_string(getpid()) + "-" + fileName, data, size);
    QuietUserInterface ui;
    Workspace ws(ui);
    PrepareWorkspace(ws);
    RunHandler(ws, handler, [&] { loader(ws, path); });
}

} // namespace vm::fuzz
