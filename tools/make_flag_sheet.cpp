// Draws a contact sheet of the flags of an exported mod: every
// gfx/flags/TAG.tga (82 x 52, 32-bit uncompressed, rows from the bottom) at
// twice its size, with its tag under it, in tag order. docs/flags.png is the
// sheet of the sample world's flags.
//
//   make_flag_sheet MODDIR OUTFILE.png
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Reads the flags the export writes; an empty picture for anything else.
static cv::Mat readTga(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed TGA header is 18 bytes, so the size test must come first to keep the header reads
    // here and below in range. Type 2 is uncompressed true colour.
    if (b.size() < 18 || b[2] != 2 || static_cast<unsigned char>(b[16]) != 32)
        return cv::Mat();
    // Sizes are 16-bit, low byte first: bytes 44 and 1 give 44 + 256 = 300. Without the casts, a
    // signed char of 128 or more would turn negative and spoil the sum.
    const int w = static_cast<unsigned char>(b[12]) | static_cast<unsigned char>(b[13]) << 8;
    const int h = static_cast<unsigned char>(b[14]) | static_cast<unsigned char>(b[15]) << 8;
    // Byte 0 is the length of an optional ID field between the header and the pixels.
    const std::size_t start = 18 + static_cast<unsigned char>(b[0]);
    // A file cut short is refused; extra bytes after the pixels do no harm.
    if (b.size() < start + static_cast<std::size_t>(w) * h * 4)
        return cv::Mat();
    const bool topDown = (b[17] & 0x20) != 0;
    cv::Mat image(h, w, CV_8UC3);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = start + (static_cast<std::size_t>(row) * w + x) * 4;
            // Pixels are stored blue, green, red, alpha, which is OpenCV's own order, so three
            // bytes copy straight across and alpha is dropped. With 52 rows from the bottom, file
            // row 0 lands in image row 51.
            image.at<cv::Vec3b>(topDown ? row : h - 1 - row, x) =
                cv::Vec3b(static_cast<uchar>(b[at]), static_cast<uchar>(b[at + 1]), static_cast<uchar>(b[at + 2]));
        }
    return image;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_flag_sheet MODDIR OUTFILE.png\n");
        return 1;
    }
    std::vector<fs::path> flags;
    for (const auto& e : fs::directory_iterator(fs::path(argv[1]) / "gfx" / "flags"))
        if (e.is_regular_file() && e.path().extension() == ".tga")
            flags.push_back(e.path());
    // Directory order is unspecified; the sort fixes each flag's cell.
    std::sort(flags.begin(), flags.end());
    if (flags.empty()) {
        std::fprintf(stderr, "no flags in %s/gfx/flags\n", argv[1]);
        return 1;
    }
    const int columns = 8, cellW = 184, cellH = 136;
    // Rounds up: 9 flags give (9 + 7) / 8 = 2 rows.
    const int rows = (static_cast<int>(flags.size()) + columns - 1) / columns;
    cv::Mat sheet(rows * cellH + 8, columns * cellW + 8, CV_8UC3, cv::Scalar(236, 236, 236));
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const cv::Mat flag = readTga(flags[i]);
        // An unreadable flag leaves its cell blank, and the others keep their places.
        if (flag.empty())
            continue;
        cv::Mat big;
        cv::resize(flag, big, cv::Size(flag.cols * 2, flag.rows * 2), 0, 0, cv::INTER_NEAREST);
        // Centres the flag in its cell: 82 pixels double to 164, (176 - 164) / 2 = 6, so column 0
        // starts at x = 14.
        const int x = 8 + static_cast<int>(i % columns) * cellW + (cellW - 8 - big.cols) / 2;
        const int y = 8 + static_cast<int>(i / columns) * cellH;
        cv::rectangle(sheet, cv::Rect(x - 1, y - 1, big.cols + 2, big.rows + 2), cv::Scalar(60, 60, 60));
        // The region is a view into the sheet, so copying into it changes the sheet itself.
        big.copyTo(sheet(cv::Rect(x, y, big.cols, big.rows)));
        cv::putText(sheet, flags[i].stem().string(), cv::Point(x + big.cols / 2 - 20, y + big.rows + 24),
                    cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(40, 40, 40), 1, cv::LINE_AA);
    }
    return cv::imwrite(argv[2], sheet) ? 0 : 1;
}
