/*
 * Produces an uncompressed 32-bit DDS: a fixed header, then the pixels one row at a time through a
 * single row buffer. WriteDds takes the header from DdsHeader and widens 3-channel rows to four
 * bytes per pixel. The colour masks in the header and the byte order of the rows describe the same
 * layout, so neither can change alone.
 */
#include "gamefiles/Dds.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace vm {

namespace {

// Stores the lowest byte first whatever the machine's own order: 0x100F becomes 0F 10 00 00.
void put32(std::string& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

} // namespace

std::string DdsHeader(int width, int height)
{
    std::string h(128, '\0');
    h[0] = 'D';
    h[1] = 'D';
    h[2] = 'S';
    h[3] = ' ';
    put32(h, 4, 124);                                    // header size
    put32(h, 8, 0x100F);                                 // caps, height, width, pitch, pixel format
    put32(h, 12, static_cast<std::uint32_t>(height));
    put32(h, 16, static_cast<std::uint32_t>(width));
    put32(h, 20, static_cast<std::uint32_t>(width) * 4); // pitch
    put32(h, 76, 32);                                    // pixel format size
    put32(h, 80, 0x41);                                  // RGB with alpha
    put32(h, 88, 32);                                    // bits per pixel
    // In a little-endian pixel the lowest byte comes first, so these masks mean blue, green, red,
    // alpha in memory, and 4-channel rows can be copied unchanged.
    put32(h, 92, 0x00FF0000);                            // red mask
    put32(h, 96, 0x0000FF00);                            // green mask
    put32(h, 100, 0x000000FF);                           // blue mask
    put32(h, 104, 0xFF000000);                           // alpha mask
    put32(h, 108, 0x1000);                               // texture
    return h;
}

bool WriteDds(const cv::Mat& image, const std::string& path)
{
    // Tested before the file is opened, so a rejected image leaves an existing file untouched.
    if (image.empty() || image.depth() != CV_8U || (image.channels() != 4 && image.channels() != 3))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::string header = DdsHeader(image.cols, image.rows);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> row(static_cast<std::size_t>(image.cols) * 4);
    for (int i = 0; i < image.rows; ++i) {
        const int y = DdsTopRowFirst ? i : image.rows - 1 - i;
        // Fetched row by row because a cv::Mat may have gaps between its rows.
        const uchar* src = image.ptr<uchar>(y);
        if (image.channels() == 4) {
            std::copy(src, src + row.size(), row.begin());
        } else {
            for (int x = 0; x < image.cols; ++x) {
                row[4 * x] = static_cast<char>(src[3 * x]);
                row[4 * x + 1] = static_cast<char>(src[3 * x + 1]);
                row[4 * x + 2] = static_cast<char>(src[3 * x + 2]);
                row[4 * x + 3] = static_cast<char>(0xFF);
            }
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    // Closing flushes the buffer, so an error that shows only then still counts.
    out.close();
    return !out.fail();
}

} // namespace vm
