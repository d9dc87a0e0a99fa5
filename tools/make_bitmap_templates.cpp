// Draws the templates of the game's indexed bitmaps into a Reference folder:
// terrain.bmp and cities.bmp (255-entry colour tables, pixel data at 1074),
// rivers.bmp and trees.bmp (256 entries, pixel data at 1078). Each is a small
// valid 8-bit bitmap whose first bytes (file header, 40-byte information
// header, colour table) the writers copy.
//
// Entry i of a table is the colour the program writes as index i, so a saved
// terrain.bmp or rivers.bmp shows the map's own colours and loads back to the
// same map. Indices no palette colour uses keep the colours known from the
// game's own files, otherwise black. The rivers template leaves its colour
// count at 0, which the game expects.
//
//   make_bitmap_templates REFERENCE_DIR
#include "imaging/Palettes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

void put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v)
{
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A 4 x 4 bitmap filled with `fill`, with the given colour table.
bool write(const std::string& path, const std::vector<Rgb>& table, std::uint32_t colourCount, unsigned char fill)
{
    const int side = 4;
    const std::size_t offset = 14 + 40 + 4 * table.size();
    std::vector<unsigned char> b(offset + side * side, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, 40);
    put32(b, 18, side);
    put32(b, 22, side);
    put16(b, 26, 1);  // planes
    put16(b, 28, 8);  // bits per pixel
    put32(b, 30, 0);  // no compression
    put32(b, 34, side * side);
    put32(b, 38, 2835); // 72 dpi
    put32(b, 42, 2835);
    put32(b, 46, colourCount);
    put32(b, 50, 0);
    for (std::size_t i = 0; i < table.size(); ++i) {
        b[54 + 4 * i] = table[i].b;
        b[54 + 4 * i + 1] = table[i].g;
        b[54 + 4 * i + 2] = table[i].r;
    }
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(offset), b.end(), fill);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

std::vector<Rgb> tableOf(std::size_t entries, const std::vector<vm::IndexedColour>& palette)
{
    std::vector<Rgb> table(entries, Rgb{0, 0, 0});
    for (const vm::IndexedColour& c : palette)
        table[c.index] = Rgb{c.colour[2], c.colour[1], c.colour[0]};
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bitmap_templates REFERENCE_DIR\n");
        return 1;
    }
    const std::string dir = std::string(argv[1]) + "/";

    std::vector<Rgb> rivers = tableOf(256, vm::RiverColours);
    rivers[5] = Rgb{0x00, 0x96, 0xFF}; // river widths the generator never draws
    rivers[8] = Rgb{0x00, 0x00, 0xE1};

    bool ok = write(dir + "terrain.bmp", tableOf(255, vm::TerrainMapColours), 255, 0);
    ok = write(dir + "rivers.bmp", rivers, 0, 254) && ok;
    ok = write(dir + "cities.bmp", std::vector<Rgb>(255, Rgb{0, 0, 0}), 255, 15) && ok;
    ok = write(dir + "trees.bmp", std::vector<Rgb>(256, Rgb{0, 0, 0}), 0, 0) && ok;
    return ok ? 0 : 1;
}
