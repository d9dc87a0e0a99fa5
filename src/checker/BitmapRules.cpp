// Bitmap family: heightmap.bmp, rivers.bmp, terrain, cities, trees and
// world_normal bitmaps, the colour map DDS files, and the map frame.
#include "checker/ModView.h"

#include <algorithm>

namespace vm::check {

// Each entry holds the rule's id, its usual level, a flag, the finding, its effect in the game,
// short tags and the remedy. The flag is true for the rules whose findings come at more than one
// level, such as a missing trees.bmp as a warning and a wrong depth as an error. The checks below
// repeat the ids as plain strings, so an id changed here must be changed there too.
const std::vector<Rule> kBitmapRules = {
    {"bitmap-header", Level::Error, false, "A bitmap with an information header the game does not read",
     "the file is not read (GIMP's colour space header)", "W-MAP",
     "Save the bitmap without colour space information (40-byte header)."},
    {"heightmap-format", Level::Error, true,
     "heightmap.bmp missing, unreadable, not 8-bit grey or not the map's size (missing: WARN on a 5632 x 2048 map)",
     "the base game's relief is drawn; another size breaks the map", "W-MAP",
     "Save heightmap.bmp as 8-bit grey at the province map's size."},
    {"heightmap-palette", Level::Warn, false, "heightmap.bmp's palette is not the grey ramp",
     "heights come from the index, not the colour", "W-MAP", "Save the height map with a grey palette."},
    {"heightmap-sea", Level::Warn, false, "A sea province mostly at or above the water plane (95)",
     "the sea shows as land", "W-MAP, KIT", "Lower the height map under the sea province below 95."},
    {"heightmap-land", Level::Warn, false, "A land province mostly below the water plane (95)",
     "the land shows as water", "W-MAP, KIT", "Raise the height map under the land province to 95 or more."},
    {"rivers-format", Level::Error, true,
     "rivers.bmp missing, unreadable, not 8-bit or not the map's size (missing: WARN on a 5632 x 2048 map)",
     "MAP_ERROR \"Bitdepth of rivers.bmp does not equal 8\" / size, then access violation", "KIT",
     "Save rivers.bmp as 8-bit indexed at the province map's size."},
    {"rivers-palette", Level::Warn, false, "rivers.bmp's palette or colour count is not the game's",
     "\"Palette in rivers.bmp is probably not correct\" (harmless)", "W-MAP",
     "Use the game's river palette and a header colour count of 0."},
    {"river-width", Level::Warn, false, "A river 2 pixels wide", "the river is not drawn correctly", "W-MAP",
     "Thin the river to one pixel."},
    {"river-source", Level::Warn, false, "A river without exactly one green source", "the river is not drawn correctly",
     "W-MAP", "Give each river one green source pixel at its start."},
    {"terrain-format", Level::Error, true,
     "terrain.bmp missing, unreadable, not 8-bit or not the map's size (missing: WARN on a 5632 x 2048 map)",
     "the base game's terrain is drawn; another size breaks the map", "W-MAP",
     "Save terrain.bmp as 8-bit indexed at the province map's size."},
    {"cities-format", Level::Warn, false, "cities.bmp missing, unreadable, not 8-bit or not the map's size",
     "the base game's cities are drawn", "KIT", "Save cities.bmp as 8-bit indexed at the province map's size."},
    {"trees-format", Level::Error, true,
     "trees.bmp not 8-bit indexed (missing or another size than 75/256 of the map: WARN)",
     "the tree map is not read; a missing one draws the base game's forests", "W-MAP",
     "Save trees.bmp as 8-bit indexed at 75/256 of the map's size."},
    {"trees-index", Level::Warn, false, "trees.bmp pixels of an index the game paints no forest with",
     "the base game paints only 2, 3, 5, 6, 11, 28 and 29 (0 is no tree): other indices draw odd models or none",
     "W-MAP, KIT", "Paint trees with the game's tree indices and 0 elsewhere."},
    {"normal-format", Level::Error, true, "world_normal.bmp not 24-bit (missing or not half the map's size: WARN)",
     "the shading is not read; a missing one draws the base game's", "KIT",
     "Save world_normal.bmp as 24-bit at half the map's size."},
    {"colormap-dds", Level::Error, true,
     "The colour map DDS missing or unreadable (missing: WARN on a 5632 x 2048 map)",
     "the base game's colours are painted on the map", "W-MAP",
     "Write map/terrain/colormap_rgb_cityemissivemask_a.dds."},
    {"colormap-pixel-format", Level::Warn, false, "The colour map is not uncompressed 32-bit ARGB",
     "colours or city lights are read wrongly", "W-MAP, KIT", "Save it as uncompressed A8R8G8B8."},
    {"colormap-mips", Level::Warn, false, "The colour map has more than one mip level", "unused levels", "KIT",
     "Save it with one level."},
    {"colormap-size", Level::Error, false, "The colour map is not half the province map's size",
     "the colours do not line up with the map", "W-MAP", "Save it at half the province map's size."},
    {"colormap-upside-down", Level::Warn, false,
     "The colour map's water and land line up with the height map only when flipped",
     "the map's colours stand upside down", "W-MAP, RP",
     "Flip the colour map vertically: its first stored row is the north of the map."},
    {"colormap-water", Level::Warn, false, "A water colour map DDS missing, unreadable or of the wrong size",
     "the base game's sea tint is drawn", "KIT", "Write colormap_water_0/1/2.dds at 1/2, 1/4 and 1/8 size."},
    {"ambient-object", Level::Warn, false, "A map not 2048 pixels high without its own ambient_object.txt",
     "the map frame stands where a 2048-pixel map ends", "RP",
     "Write map/ambient_object.txt with the frame placed for the map's height."},
};

namespace {

// One 8-bit indexed bitmap: a missing file, a wrong depth and a wrong size
// each at their own level.
void checkIndexed(ModView& m, Reporter& r, const std::string& file, const std::string& rule, int w, int h,
                  bool headerStrict, Level missing, Level format, Level size, const std::string& missingText)
{
    // A file that cannot be read gets no depth check, and one of the wrong depth gets no header or
    // size check, so one fault does not bring a string of findings.
    Bmp bmp;
    if (!ReadModBitmap(m, r, file, bmp, false, missing, format, rule, missingText))
        return;
    if (bmp.bitsPerPixel != 8 || bmp.compression != 0) {
        r.report(format, rule, file + " is " + std::to_string(bmp.bitsPerPixel) + " bit; it must be 8-bit indexed",
                 InFile(file));
        return;
    }
    // cities.bmp is held to the strict form; terrain.bmp and trees.bmp may also have the 124-byte
    // header. The finding for other lengths goes under bitmap-header, not under the caller's rule.
    if (headerStrict)
        RequireShortHeader(r, file, bmp);
    else if (bmp.headerSize != 40 && bmp.headerSize != 124)
        r.report("bitmap-header", file + " has a " + std::to_string(bmp.headerSize) + "-byte header (40 or 124)",
                 InFile(file));
    SameSize(m, r, file, bmp, size, rule, w, h);
}

constexpr int kOrientationCell = 16; // colour map texels per side of a cell of the coarse comparison

// How well the colour map's cells part into water and land by the height
// map's cells, when colour map cell row k stands for height cell row rowOf(k):
// the distance of the two mean colours over their spread (a Fisher ratio).
template <class RowOf>
double separation(const std::vector<cv::Vec3d>& colour, const std::vector<double>& water, int gw, int gh, RowOf rowOf)
{
    // Index 0 is water and 1 is land. Sums and sums of squares per channel are enough for means
    // and variances, so one pass over the cells will do.
    cv::Vec3d sum[2], sq[2];
    long long n[2] = {0, 0};
    for (int k = 0; k < gh; ++k)
        for (int c = 0; c < gw; ++c) {
            // The water row is remapped while the colour row stays k, so trying both orientations
            // needs no flipped copy of the picture.
            const double wf = water[static_cast<std::size_t>(rowOf(k)) * gw + c];
            // Cells of at least 90 % water count as water, those of at most 10 % as land. Coastal
            // cells in between mix both colours and would blur the means, so they are left out.
            const int cls = wf >= 0.9 ? 0 : wf <= 0.1 ? 1 : -1;
            if (cls < 0)
                continue;
            const cv::Vec3d& v = colour[static_cast<std::size_t>(k) * gw + c];
            sum[cls] += v;
            sq[cls] += v.mul(v);
            ++n[cls];
        }
    // With fewer than four cells of either kind the means say little. Returning 0 reads as no
    // separation and also keeps the divisions below from meeting a zero count.
    if (n[0] < 4 || n[1] < 4)
        return 0;
    double between = 0, within = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const double m0 = sum[0][ch] / n[0], m1 = sum[1][ch] / n[1];
        between += (m0 - m1) * (m0 - m1);
        // The variance of a class is its mean square less its squared mean, added up here over
        // both classes and the three channels.
        within += sq[0][ch] / n[0] - m0 * m0 + sq[1][ch] / n[1] - m1 * m1;
    }
    // The added 1 keeps perfectly flat colours from dividing by zero. Means 10 apart in one
    // channel, with variances adding up to 49, give 100 / 50 = 2.
    return between / (within + 1.0);
}

// The colour map's first stored row is the north. Compares coarse cells of
// its colours with the height map's water, top row first and flipped.
void checkOrientation(const ModView& m, Reporter& r, const std::string& file, const Dds& dds, std::uint64_t size)
{
    const int dw = static_cast<int>(dds.width), dh = static_cast<int>(dds.height);
    // The integer division drops a partial cell at the right and bottom edges. A colour map of
    // 2816 x 1024 gives 176 x 64 cells.
    const int gw = dw / kOrientationCell, gh = dh / kOrientationCell;
    // m.heightMap is filled by CheckHeightMap(), which has to run first; while it is empty nothing
    // is compared. The exact factor of two lets a colour cell of 16 x 16 texels stand for 32 x 32
    // height pixels.
    if (m.heightMap.empty() || dw * 2 != m.W || dh * 2 != m.H || gw < 2 || gh < 2)
        return;
    // In a DDS file the pixels follow the 4-byte magic and the 124-byte header, and another 20
    // bytes when the DX10 header is present.
    const std::uint64_t offset = dds.dx10 ? 148 : 128;
    // Tested before the whole file is read, and again on the bytes read, since the loops below
    // index the buffer without further tests. The 64-bit cast keeps the product from overflowing
    // int.
    if (size < offset + static_cast<std::uint64_t>(dw) * dh * 4)
        return;
    std::string bytes;
    if (ReadWholeFile(m.path(file), bytes, kMaxBitmapBytes) != ReadStatus::Ok ||
        bytes.size() < offset + static_cast<std::uint64_t>(dw) * dh * 4)
        return;
    const int cellArea = kOrientationCell * kOrientationCell;
    std::vector<cv::Vec3d> colour(static_cast<std::size_t>(gw) * gh);
    std::vector<double> water(static_cast<std::size_t>(gw) * gh, 0.0);
    for (int y = 0; y < gh * kOrientationCell; ++y) {
        const unsigned char* row =
            reinterpret_cast<const unsigned char*>(bytes.data()) + offset + static_cast<std::size_t>(y) * dw * 4;
        for (int x = 0; x < gw * kOrientationCell; ++x) {
            cv::Vec3d& c = colour[static_cast<std::size_t>(y / kOrientationCell) * gw + x / kOrientationCell];
            // The fourth byte, alpha, is left out: it holds the city lights and says nothing about
            // water or land. The order of the three channels does not matter, as separation() adds
            // them up.
            c[0] += row[4 * x];
            c[1] += row[4 * x + 1];
            c[2] += row[4 * x + 2];
        }
    }
    for (cv::Vec3d& c : colour)
        c /= cellArea;
    // Counts the pixels under the water plane in each cell. Height row 40 falls in cell row 40 /
    // 32 = 1, as does colour row 20 with 20 / 16 = 1.
    for (int y = 0; y < gh * kOrientationCell * 2; ++y) {
        const uchar* h = m.heightMap.ptr<uchar>(y);
        double* cells = &water[static_cast<std::size_t>(y / (kOrientationCell * 2)) * gw];
        for (int x = 0; x < gw * kOrientationCell * 2; ++x)
            if (h[x] < kWaterPlane)
                cells[x / (kOrientationCell * 2)] += 1.0;
    }
    // A cell covers 4 * 256 = 1024 height pixels, so this turns the counts into the shares from 0
    // to 1 that separation() compares with 0.9 and 0.1.
    for (double& w : water)
        w /= 4.0 * cellArea;
    const double asStored = separation(colour, water, gw, gh, [](int k) { return k; });
    // With 64 rows of cells, colour row 0 is held against height row 63 here.
    const double flipped = separation(colour, water, gw, gh, [gh](int k) { return gh - 1 - k; });
    // The flipped fit must be good in itself and clearly better than the stored one. A score of
    // 1.5 against 0.4 is reported; 1.5 against 0.9 is not, since it is below 1.8. Maps with too
    // few clear cells score 0 and bring no finding.
    if (flipped > 1.0 && flipped > 2.0 * asStored)
        r.report("colormap-upside-down",
                 "The colour map's water and land line up with the height map only when it is flipped: it is "
                 "stored upside down (its first row must be the north of the map)",
                 InFile(file));
}

} // namespace

// Checks depth, header, size and palette, then holds the heights against the kinds of the
// provinces. It also leaves the pixels in m.heightMap for the orientation test, so it must run
// before CheckColourMap().
void CheckHeightMap(ModView& m, Reporter& r)
{
    const std::string file = "map/heightmap.bmp";
    Bmp bmp;
    if (!ReadModBitmap(m, r, file, bmp, true, m.missingLevel(), Level::Error, "heightmap-format",
                       ": the base game's relief is drawn"))
        return;
    if (bmp.bitsPerPixel != 8 || bmp.compression != 0) {
        r.report("heightmap-format",
                 "heightmap.bmp is " + std::to_string(bmp.bitsPerPixel) + " bit; it must be 8-bit grey", InFile(file));
        return;
    }
    RequireShortHeader(r, file, bmp);
    // Without a province index there is nothing to hold the heights against, and m.heightMap is
    // not filled either.
    if (!SameSize(m, r, file, bmp, Level::Error, "heightmap-format", m.W, m.H) || m.index.empty())
        return;
    // A palette of another length than 256 fails at once; otherwise the loop stops at the first
    // entry i that is not (i, i, i). A wrong palette does not end the check, since the heights are
    // the indices.
    bool grey = bmp.palette.size() == 256;
    for (std::size_t i = 0; grey && i < bmp.palette.size(); ++i)
        grey = bmp.palette[i] == cv::Vec3b(static_cast<uchar>(i), static_cast<uchar>(i), static_cast<uchar>(i));
    if (!grey)
        r.report("heightmap-palette",
                 "heightmap.bmp's palette is not the grey ramp 0..255: heights are read from the index", InFile(file));
    // The assignment shares the pixels, and the reference count keeps them alive after bmp is
    // gone.
    m.heightMap = bmp.pixels;
    // A sea province mostly above the water plane shows as land, a land
    // province mostly below it as water. A few pixels either way are usual
    // along coasts.
    std::vector<long long> dry(m.provs.size(), 0);
    // m.index holds each pixel's position in m.provs, so a single pass counts for all provinces at
    // once.
    for (int y = 0; y < m.H; ++y) {
        const int* row = m.index.ptr<int>(y);
        const uchar* h = bmp.pixels.ptr<uchar>(y);
        for (int x = 0; x < m.W; ++x)
            if (h[x] >= kWaterPlane)
                ++dry[row[x]];
    }
    // Entries from m.defined on are counted above but get no finding.
    for (std::size_t i = 0; i < m.defined; ++i) {
        const Province& p = m.provs[i];
        const long long wet = p.pixels - dry[i];
        // More than half, in whole numbers: of 101 pixels, 51 dry ones are reported (102 > 101)
        // and 50 are not. A province without pixels compares 0 > 0 and is passed over, and kinds
        // other than sea and land are not judged.
        if (p.kind == Kind::Sea && dry[i] * 2 > p.pixels)
            r.report("heightmap-sea",
                     "Sea province " + std::to_string(p.id) + " has " + Plural(dry[i], "pixel", "pixels") + " of " +
                         std::to_string(p.pixels) +
                         " at height 95 or more in heightmap.bmp, above the water plane (9.5): it shows as land",
                     m.ofProvince(static_cast<int>(i)));
        else if (p.kind == Kind::Land && wet * 2 > p.pixels)
            r.report("heightmap-land",
                     "Land province " + std::to_string(p.id) + " has " + Plural(wet, "pixel", "pixels") + " of " +
                         std::to_string(p.pixels) +
                         " below height 95 in heightmap.bmp, under the water plane (9.5): it shows as water",
                     m.ofProvince(static_cast<int>(i)));
    }
}

// Checks format and palette, then the drawing itself in two passes. Indices 0 to 11 are river and
// higher ones background. The width pass has to come before the source pass, because the latter
// overwrites the river pixels as it goes.
void CheckRivers(ModView& m, Reporter& r)
{
    const std::string file = "map/rivers.bmp";
    Bmp bmp;
    if (!ReadModBitmap(m, r, file, bmp, true, m.missingLevel(), Level::Error, "rivers-format",
                       ": the base game's rivers are drawn"))
        return;
    if (bmp.bitsPerPixel != 8 || bmp.compression != 0) {
        r.report("rivers-format", "Bitdepth of rivers.bmp is " + std::to_string(bmp.bitsPerPixel) + ", not 8",
                 InFile(file));
        return;
    }
    RequireShortHeader(r, file, bmp);
    if (!SameSize(m, r, file, bmp, Level::Error, "rivers-format", m.W, m.H))
        return;
    // Entry 0, pure green, is the source colour, which the fill below counts by its index.
    static const cv::Vec3b kRiverPalette[12] = {{0, 255, 0},   {0, 0, 255},   {0, 252, 255}, {255, 225, 0},
                                                {255, 200, 0}, {255, 150, 0}, {255, 100, 0}, {255, 0, 0},
                                                {225, 0, 0},   {200, 0, 0},   {150, 0, 0},   {100, 0, 0}};
    // The length is tested first so that the loop does not read past a short palette. Entries from
    // 12 on are not compared.
    bool paletteOk = bmp.palette.size() >= 12;
    for (int i = 0; paletteOk && i < 12; ++i)
        paletteOk = bmp.palette[i] == kRiverPalette[i];
    // One finding covers both faults, and wrong colours are named before a wrong count. The pixel
    // checks go on either way, as they use indices and not colours.
    if (!paletteOk || bmp.coloursUsed != 0)
        r.report("rivers-palette",
                 std::string("Palette in rivers.bmp is probably not correct: ") +
                     (paletteOk ? "the header's colour count is " + std::to_string(bmp.coloursUsed) + ", not 0"
                                : "its first 12 colours are not the game's river colours"),
                 InFile(file));
    if (m.W == 0)
        return;
    cv::Mat& px = bmp.pixels;
    // 2x2 blocks: rivers must be one pixel wide.
    for (int y = 0; y + 1 < m.H; ++y) {
        // A block counts when all four pixels are river. A piece 3 long and 2 wide holds two such
        // blocks, each reported by its top left corner. r.room() stands last, so it is asked only
        // for a real block.
        const uchar* r0 = px.ptr<uchar>(y);
        const uchar* r1 = px.ptr<uchar>(y + 1);
        for (int x = 0; x + 1 < m.W; ++x)
            if (r0[x] <= 11 && r0[x + 1] <= 11 && r1[x] <= 11 && r1[x + 1] <= 11 && r.room("river-width"))
                r.report("river-width",
                         "rivers.bmp has a river 2 pixels wide at " + At({x, y}) + ": rivers must be 1 pixel wide",
                         AtPixels({{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}));
    }
    // Each 4-connected river needs exactly one green source. A pixel taken
    // into a river is marked by its high bit, which no river index has.
    std::vector<cv::Point> stack, part;
    // The scan first meets a river at the leftmost pixel of its top row. The fill then marks the
    // whole river, so no second fill starts in it. Rivers that touch only at a corner count as
    // two.
    for (int y = 0; y < m.H; ++y) {
        for (int x = 0; x < m.W; ++x) {
            if (px.at<uchar>(y, x) > 11)
                continue;
            part.clear();
            stack.assign(1, {x, y});
            // The source test must come before the marking, which turns index 0 into 128.
            int sources = px.at<uchar>(y, x) == 0 ? 1 : 0;
            // Marked pixels run from 128 to 139, above 11, so both the scan and the fill pass them
            // by. The marks stay in this function's own bitmap.
            px.at<uchar>(y, x) |= 0x80;
            long long pixels = 0;
            // An explicit stack in place of recursion, so a long river cannot exhaust the call
            // stack.
            while (!stack.empty()) {
                const cv::Point p = stack.back();
                stack.pop_back();
                // pixels counts the whole river, while part keeps at most kMaxPixelsPerFinding
                // positions, so a large filled area does not swell the finding.
                if (++pixels <= kMaxPixelsPerFinding)
                    part.push_back(p);
                const cv::Point next[4] = {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}};
                for (const cv::Point& q : next)
                    if (q.x >= 0 && q.y >= 0 && q.x < m.W && q.y < m.H && px.at<uchar>(q) <= 11) {
                        sources += px.at<uchar>(q) == 0 ? 1 : 0;
                        // Marked when pushed and not when popped; otherwise a pixel with two river
                        // neighbours could be pushed, and its source counted, twice.
                        px.at<uchar>(q) |= 0x80;
                        stack.push_back(q);
                    }
            }
            // A river with no source is reported like one with two or more. part.front() is the
            // pixel the fill began at.
            if (sources != 1 && r.room("river-source"))
                r.report("river-source",
                         "The river at " + At(part.front()) + " (" + Plural(pixels, "pixel", "pixels") + ") has " +
                             Plural(sources, "green source", "green sources") + " instead of one",
                         AtPixels(part));
        }
    }
}

// Checks the format of the terrain, city, tree and normal bitmaps; of these only trees.bmp has its
// pixel values looked at as well.
void CheckOtherBitmaps(ModView& m, Reporter& r)
{
    checkIndexed(m, r, "map/terrain.bmp", "terrain-format", m.W, m.H, false, m.missingLevel(), Level::Error,
                 Level::Error, ": the base game's terrain is drawn");
    checkIndexed(m, r, "map/cities.bmp", "cities-format", m.W, m.H, true, Level::Warn, Level::Warn, Level::Warn,
                 ": the base game's cities are drawn");
    // A map of 5632 x 2048 needs trees of 1650 x 600. The product is 64-bit and the division drops
    // the fraction.
    checkIndexed(m, r, "map/trees.bmp", "trees-format", static_cast<int>(m.W * 75LL / 256),
                 static_cast<int>(m.H * 75LL / 256), false, Level::Warn, Level::Error, Level::Warn,
                 ": the base game's forests are drawn");
    {
        // checkIndexed() keeps its bitmap to itself, so the file is read again for its pixels. A
        // file that fails here is passed over quietly, as the check above deals with its format.
        // The loops go by the bitmap's own rows and columns, so a wrong size does no harm.
        Bmp trees;
        ReadStatus status;
        if (ReadBmpFile(m.path("map/trees.bmp"), trees, true, kMaxBitmapBytes, status).empty() &&
            trees.bitsPerPixel == 8 && trees.pixels.type() == CV_8UC1) {
            long long count[256] = {};
            for (int y = 0; y < trees.pixels.rows; ++y) {
                const uchar* row = trees.pixels.ptr<uchar>(y);
                for (int x = 0; x < trees.pixels.cols; ++x)
                    ++count[row[x]];
            }
            // Gives one finding per unexpected index, with its pixel count, and not one per pixel.
            for (int i = 0; i < 256; ++i)
                if (count[i] > 0 && i != 0 && i != 2 && i != 3 && i != 5 && i != 6 && i != 11 && i != 28 && i != 29)
                    r.report("trees-index",
                             "trees.bmp has " + std::to_string(count[i]) + " pixel(s) of index " + std::to_string(i) +
                                 ", which the game paints no forest with",
                             InFile("map/trees.bmp"));
        }
    }
    const std::string normal = "map/world_normal.bmp";
    Bmp bmp;
    if (ReadModBitmap(m, r, normal, bmp, false, Level::Warn, Level::Error, "normal-format",
                      ": the base game's shading is drawn")) {
        // A wrong depth is an error and ends the check; a wrong size is a warning. For a map of
        // 5632 x 2048 the expected size is 2816 x 1024.
        if (bmp.bitsPerPixel != 24 || bmp.compression != 0)
            r.report("normal-format",
                     "world_normal.bmp is " + std::to_string(bmp.bitsPerPixel) + " bit; it must be 24 bit",
                     InFile(normal));
        else
            SameSize(m, r, normal, bmp, Level::Warn, "normal-format", m.W / 2, m.H / 2);
    }
}

// Checks the main colour map from its header, adding the orientation test when the layout allows
// it, and then the three water colour maps. A fault in the main map does not keep the water maps
// from being checked.
void CheckColourMap(ModView& m, Reporter& r)
{
    const std::string file = "map/terrain/colormap_rgb_cityemissivemask_a.dds";
    std::string start;
    std::uint64_t size = 0;
    // The 148 bytes hold the magic, the header and the DX10 header, if there is one. size receives
    // the length of the whole file, which the orientation test needs.
    const ReadStatus s = ReadFileStart(m.path(file), start, 148, size);
    if (s != ReadStatus::Ok) {
        r.report(s == ReadStatus::Missing ? m.missingLevel() : Level::Error, "colormap-dds",
                 file + " " + ReadError(s, m.path(file)) + (s == ReadStatus::Missing ? ": the base game's colours are painted" : ""),
                 InFile(file));
    } else {
        Dds dds;
        const std::string problem = ParseDds(start, size, dds);
        if (!problem.empty()) {
            r.report("colormap-dds", file + " cannot be read: " + problem, InFile(file));
        } else {
            // In a little-endian file these masks mean bytes in the order blue, green, red, alpha,
            // as checkOrientation() reads them. Flag 0x40 marks uncompressed RGB data.
            const bool legacy = !dds.dx10 && (dds.pixelFlags & 0x40) != 0 && dds.bitCount == 32 &&
                                dds.rMask == 0x00FF0000u && dds.gMask == 0x0000FF00u && dds.bMask == 0x000000FFu;
            // These are the DXGI formats B8G8R8A8_UNORM and B8G8R8X8_UNORM, which have the same
            // byte order as the legacy layout.
            const bool modern = dds.dx10 && (dds.dxgiFormat == 87 || dds.dxgiFormat == 88);
            if (!legacy && !modern)
                r.report("colormap-pixel-format",
                         "The colour map is not uncompressed 32-bit 8.8.8.8 ARGB as the game's own", InFile(file));
            else if (legacy && dds.aMask != 0xFF000000u)
                r.report("colormap-pixel-format",
                         "The colour map has no alpha channel: its alpha holds the city lights", InFile(file));
            // A count of 0 passes like 1, both meaning the base level alone.
            if (dds.mipCount > 1)
                r.report("colormap-mips",
                         "The colour map has " + std::to_string(dds.mipCount) + " mip levels; the game's own has one",
                         InFile(file));
            // The orientation test reads raw 4-byte texels, so it runs only when the layout is
            // known to be that. It turns away maps of the wrong size by itself; those are reported
            // next.
            if ((legacy || modern) && dds.mipCount <= 1)
                checkOrientation(m, r, file, dds, size);
            // The size is judged only when there is a province map to compare with, that is when
            // m.W is not 0.
            if (m.W != 0 && (static_cast<int>(dds.width) != m.W / 2 || static_cast<int>(dds.height) != m.H / 2))
                r.report("colormap-size",
                         "The colour map is " + std::to_string(dds.width) + " x " + std::to_string(dds.height) +
                             " but must be half the province map, " + std::to_string(m.W / 2) + " x " +
                             std::to_string(m.H / 2),
                         InFile(file));
        }
    }
    for (int k = 0; k < 3; ++k) {
        const std::string water = "map/terrain/colormap_water_" + std::to_string(k) + ".dds";
        const ReadStatus ws = ReadFileStart(m.path(water), start, 148, size);
        Dds dds;
        // An empty text means that the header was read; a missing file and a damaged one both end
        // up in the same finding below.
        const std::string problem = ws == ReadStatus::Ok ? ParseDds(start, size, dds) : ReadError(ws, m.path(water));
        // Each further map is half the one before: for 5632 x 2048 they are 2816 x 1024, 1408 x
        // 512 and 704 x 256.
        const int w = m.W >> (k + 1), h = m.H >> (k + 1);
        if (!problem.empty())
            r.report("colormap-water",
                     water + (ws == ReadStatus::Ok ? " cannot be read: " : " ") + problem +
                         ": the base game's sea tint is drawn",
                     InFile(water));
        else if (m.W != 0 && (static_cast<int>(dds.width) != w || static_cast<int>(dds.height) != h))
            r.report("colormap-water",
                     water + " is " + std::to_string(dds.width) + " x " + std::to_string(dds.height) + ", not " +
                         std::to_string(w) + " x " + std::to_string(h),
                     InFile(water));
    }
}

void CheckAmbientObject(ModView& m, Reporter& r)
{
    // A height of 0 means there is no map to judge, and at 2048 the game's own frame fits. At
    // other heights the file's presence is enough; its contents are not looked at here.
    if (m.H != 0 && m.H != 2048 && !m.exists("map/ambient_object.txt"))
        r.report("ambient-object",
                 "The map is " + std::to_string(m.H) +
                     " pixels high but has no map/ambient_object.txt of its own: "
                     "the map frame stands where a 2048-pixel map ends",
                 InFile("map/ambient_object.txt"));
}

} // namespace vm::check
