/*
 * Gives the handlers their common steps: check that the needed maps are there and agree in size,
 * get a path, read an image, write one. Failures are mostly shown through ws.ui and come back as
 * false or an empty result, so that a handler can stop at once. Loading goes from PathOrAsk to
 * LoadColourImage and then CheckInputSize; saving goes from SaveMapImage through WriteMapImage to
 * WriteImageFile, which shows nothing itself. A read that runs out of memory differs: it throws to
 * the caller.
 */
#include "core/Handlers.h"

#include "core/Platform.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <system_error>
#include <vector>

namespace vm {

namespace {

// While alive, the standard error stream goes nowhere: the image libraries
// print their own complaints (libpng, libjpeg, the decoders' header errors)
// straight to it, and the user gets our message instead. Handlers run one at
// a time and no worker thread runs during a read or write.
class QuietStandardError {
public:
    QuietStandardError()
    {
        // The log level is set once, on first use, and is not put back; the error stream below is
        // silenced and restored for each object.
        static const bool silenced = [] {
            cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
            return true;
        }();
        (void)silenced;
        // Text already buffered must reach the real stream before it is switched.
        std::cerr.flush();
        std::fflush(stderr);
        saved_ = SilenceStandardError();
    }
    ~QuietStandardError()
    {
        // Flush while still silenced, or messages left in the buffers would appear after the
        // restore.
        std::cerr.flush();
        std::fflush(stderr);
        RestoreStandardError(saved_);
    }
    // A copy would restore the same saved stream a second time.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

} // namespace

bool Require(Workspace& ws, bool flag, const std::string& title, const std::string& text)
{
    if (!flag)
        ws.ui.information(title, text);
    // Handing flag back lets guards be chained with &&, which stops at the first failure and so
    // shows one message.
    return flag;
}

bool RequireLandMap(Workspace& ws)
{
    return Require(ws, ws.LandMapValid, "Land Map Error",
                   "Land map required. Go to the Land Input tab and load a valid file.");
}

bool RequireLandSize(Workspace& ws, const cv::Mat& map, const std::string& mapTitle,
                     const std::string& tab)
{
    // Width and height must both match: 2048 x 5632 is refused for a 5632 x 2048 land map. Call
    // this after RequireLandMap, since the land map is the measure.
    if (map.size() == ws.LandMap.size())
        return true;
    ws.ui.information(mapTitle + " Error",
                      "The " + mapTitle + " is " + std::to_string(map.cols) + " x " +
                          std::to_string(map.rows) + " but the land map is " +
                          std::to_string(ws.LandMap.cols) + " x " + std::to_string(ws.LandMap.rows) +
                          ". Go to the " + tab + " tab and load or generate it again.");
    return false;
}

bool RequireLandTerrainHeightProvinces(Workspace& ws)
{
    // The order matters: validity flags are tested before sizes, so a map not yet made is reported
    // as required and not as one of the wrong size.
    return RequireLandMap(ws) &&
           Require(ws, ws.TerrainInputValid, "Terrain Map Error",
                   "Terrain map required. Go to the Terrain Input tab and load a valid file: the terrain input map is "
                 "missing (press Generate Plains World or Open Terrain Input Map there).") &&
           Require(ws, ws.HeightMapValid, "Height Map Error",
                   "Height map required. Go to the Height Map tab and load/generate a valid file.") &&
           Require(ws, ws.ProvinceMapValid, "Province Map Error",
                   "Province map required. Go to the Province Map tab and load/generate a valid file.") &&
           RequireLandSize(ws, ws.TerrainInput, "Terrain Map", "Terrain Input") &&
           RequireLandSize(ws, ws.HeightMap, "Height Map", "Height Map") &&
           RequireLandSize(ws, ws.ProvinceMap, "Province Map", "Province Map");
}

std::string PathOrAsk(Workspace& ws, const std::string& DragPath, const std::string& caption,
                      const std::string& filter)
{
    if (!DragPath.empty())
        return DragPath;
    return ws.ui.openFile(caption, ws.GlobalPath, filter);
}

cv::Mat ReadColourImage(const std::string& path)
{
    // The destructor restores the stream on every way out, the rethrow below included.
    const QuietStandardError quiet;
    try {
        return cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        // A decoder's own refusal reads as "unreadable"; running out of
        // memory is left to the caller's memory report.
        if (e.code == cv::Error::StsNoMem)
            throw;
        return cv::Mat();
    }
}

std::string UnreadableImageText(const std::string& firstLine, const std::string& path)
{
    // The path alone when nothing is there; else what is wrong with what is.
    std::error_code ec;
    // The error_code overloads report failure without throwing, so a path that cannot be queried
    // counts as not there.
    if (path.empty() || !std::filesystem::exists(path, ec))
        return firstLine + path;
    if (std::filesystem::is_directory(path, ec))
        return firstLine + path + "\nThat is a folder: pick an image file in it.";
    // If the size cannot be read, ec is set and the general text at the end is used.
    const auto bytes = std::filesystem::file_size(path, ec);
    if (!ec && bytes == 0)
        return firstLine + path + "\nThe file is empty (0 bytes).";
    return firstLine + path + "\nIts contents are not an image this program reads (PNG, BMP, JPEG or TIFF).";
}

bool LoadColourImage(Workspace& ws, const std::string& path, cv::Mat& slot)
{
    // slot is overwritten before the result is known, so after a failed read it is empty and its
    // former image is gone. Pass a temporary to keep the old one.
    slot = ReadColourImage(path);
    ws.UpdateGlobalPath(path);
    if (slot.empty()) {
        ws.ui.information("Loading Error", UnreadableImageText("No bitmap file could be found at:\n", path));
        return false;
    }
    return true;
}

bool CheckInputSize(Workspace& ws, const cv::Mat& image)
{
    if (image.size() == ws.LandMap.size())
        return true;
    ws.ui.information("Size Error", "Input image size is not equivelent to the land map size. The image is " +
                                        std::to_string(image.cols) + " x " + std::to_string(image.rows) +
                                        " pixels; the land map is " + std::to_string(ws.LandMap.cols) + " x " +
                                        std::to_string(ws.LandMap.rows) + ". Resize the image to the land map's size.");
    return false;
}

bool WriteImageFile(const cv::Mat& map, const std::string& path, bool* outOfMemory)
{
    if (outOfMemory)
        *outOfMemory = false;
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in maps.png/land the dot is at 4 and the
    // slash at 8, so there is no extension and nothing is written.
    if (map.empty() || dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    // The whole file is encoded in memory before it is opened: running out of
    // memory there leaves no file, and the caller reports it.
    std::vector<uchar> bytes;
    try {
        // substr(dot) keeps the dot, as in .bmp, which is the form imencode expects.
        if (!cv::imencode(path.substr(dot), map, bytes))
            return false;
    } catch (const std::bad_alloc&) {
        if (outOfMemory)
            *outOfMemory = true;
        return false;
    } catch (const cv::Exception& e) {
        if (outOfMemory)
            *outOfMemory = e.code == cv::Error::StsNoMem;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show up only here; testing
    // fail() earlier could miss it.
    out.close();
    if (out.fail()) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

std::string WriteMapImage(Workspace& ws, const cv::Mat& map, std::string path)
{
    // The format follows the file name's own extension; a dot in a folder
    // name (maps.png/land) must not count as one.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    bool known = false;
    try {
        // land.png is kept, while land and land.map become land.bmp and land.map.bmp. If
        // haveImageWriter throws, known stays false and .bmp is added as well.
        known = fileName.find('.') != std::string::npos && cv::haveImageWriter(fileName);
    } catch (const cv::Exception&) {
    }
    if (!known)
        path += ".bmp";
    bool written = false, outOfMemory = false;
    {
        // Lives in its own block so that the silence ends before a message is shown.
        const QuietStandardError quiet;
        written = WriteImageFile(map, path, &outOfMemory);
    }
    if (!written) {
        ws.ui.information(outOfMemory ? "Memory Error" : "Save Error",
                          outOfMemory ? "The file could not be written: there is not enough memory to encode the " +
                                            std::to_string(map.cols) + " x " + std::to_string(map.rows) +
                                            " map. Nothing was written to:\n" + path
                                      : "The file could not be written:\n" + path);
        return std::string();
    }
    return path;
}

std::string SaveMapImage(Workspace& ws, bool flag, const std::string& errorTitle,
                         const std::string& errorText, const cv::Mat& map)
{
    if (!Require(ws, flag, errorTitle, errorText))
        return std::string();
    const std::string path = ws.ui.saveFile("Save", ws.GlobalPath, "24-bit Bitmap (*.bmp)");
    if (path.empty())
        return std::string();
    // This may differ from the chosen path, as WriteMapImage can add .bmp, so the caller gets the
    // name really written.
    const std::string written = WriteMapImage(ws, map, path);
    // Runs after a failed write too, with the path as the user chose it.
    ws.UpdateGlobalPath(path);
    return written;
}

} // namespace vm
