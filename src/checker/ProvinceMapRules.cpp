// Province map family: provinces.bmp read into one province index per pixel,
// then sizes, parts, boxes, neighbours and X-crossings from runs of pixels.
#include "checker/ModView.h"

#include <algorithm>
#include <unordered_map>

namespace vm::check {

// The ids must match the strings passed to report and room below. The level given here is what
// report uses when the caller names none; provinces-format is the exception, as ReadProvinceMap
// picks its level case by case.
const std::vector<Rule> kProvinceMapRules = {
    {"provinces-format", Level::Error, true,
     "provinces.bmp missing, unreadable, or not uncompressed 24-bit (WARN: missing from a mod without a "
     "definition.csv of its own, which keeps the base game's map)",
     "\"We do not support bitdepth at 32\", crash", "W-MAP", "Save provinces.bmp as an uncompressed 24-bit BMP."},
    {"map-size", Level::Error, false, "Map sides that are not multiples of 64", "the map cannot be loaded", "W-MAP",
     "Resize the map to sides that are multiples of 256."},
    {"map-size-256", Level::Warn, false, "Map sides that are not multiples of 256",
     "tools accept 64; the documentation asks for 256", "W-MAP", "Resize the map to sides that are multiples of 256."},
    {"map-area", Level::Error, false, "More pixels than the engine's limit of 13,238,272", "the engine refuses the map",
     "W-MAP", "Make the map smaller."},
    {"colour-undefined", Level::Error, false, "A colour in provinces.bmp without a line in definition.csv",
     "the game invents a province without a continent: MAP_ERROR", "W-MAP, KIT",
     "Add a definition.csv line for the colour or repaint its pixels."},
    {"definition-no-pixels", Level::Error, false, "A definition.csv province without pixels in provinces.bmp",
     "\"Province N has no pixels in provinces.bmp\", cascades", "KIT",
     "Remove the line (renumbering the rest) or paint the province."},
    {"coastal-flag", Level::Warn, false, "The coastal flag disagrees with the bitmap", "logged; the bitmap wins",
     "W-MAP", "Set coastal=true exactly for land touching the sea and sea touching land."},
    {"x-crossing", Level::Error, false, "Four provinces meet at one corner (the map wraps left to right)",
     "MAP_ERROR \"Map invalid X crossing\"", "W-MAP, HMU", "Repaint one of the four pixels."},
    {"province-small", Level::Warn, false, "A province of fewer than 8 pixels", "\"Province X has only N pixels\"",
     "W-MAP, HMU", "Merge the province into a neighbour or make it larger."},
    {"province-split", Level::Warn, false, "A province in several separate parts", "logged", "W-MAP",
     "Join the parts or give each its own colour."},
    {"province-split-far", Level::Error, false, "A province in parts spread over more than an eighth of the map",
     "large gaps crash the game", "W-MAP", "Give each far part its own colour."},
    {"province-box", Level::Warn, false, "A province wider or higher than an eighth of the map", "\"TOO LARGE BOX\"",
     "W-MAP, HBM", "Split the province."},
    {"province-count", Level::Warn, false, "More than about 21,000 provinces", "borders stop being drawn", "W-MAP",
     "Use fewer, larger provinces."},
    {"border-count", Level::Warn, false, "More than 65,536 borders between provinces", "borders stop being drawn",
     "W-MAP", "Use fewer, larger provinces."},
};

namespace {

// A stretch of equal pixels in one row, from x0 to x1 with both ends included; idx is the index
// into provs. The row is not stored, since ScanRuns finds it through rowStart.
struct Run {
    int x0, x1, idx;
};

// Needs the neighbour lists of ScanNeighbours. Land looks for a sea neighbour and sea for a land
// one. Lakes neither get checked nor count as a match, and neighbours of undefined colour are
// ignored because their kind is unknown.
void checkCoastal(const ModView& m, Reporter& r, int idx)
{
    const Province& p = m.provs[idx];
    if (p.kind != Kind::Land && p.kind != Kind::Sea)
        return;
    bool touches = false;
    m.forNeighbours(idx, [&](int n) {
        if (static_cast<std::size_t>(n) < m.defined)
            touches = touches || (p.kind == Kind::Land ? m.provs[n].kind == Kind::Sea : m.provs[n].kind == Kind::Land);
    });
    // The flag is compared as text, so a value other than exactly "true" or "false" is reported
    // whatever the bitmap shows.
    const std::string expected = touches ? "true" : "false";
    if (p.coastal != expected) {
        Loc loc = InFile("map/definition.csv", p.line);
        loc.provinces = {static_cast<int>(p.id)};
        r.report("coastal-flag",
                 "Province " + std::to_string(p.id) + " is marked coastal=" + p.coastal + " but " +
                     (touches ? "touches " : "does not touch ") + (p.kind == Kind::Land ? "the sea" : "land") +
                     " in the bitmap (the bitmap wins)",
                 loc);
    }
}

} // namespace

void ReadProvinceMap(ModView& m, Reporter& r)
{
    const std::string file = "map/provinces.bmp";
    Bmp bmp;
    // Without provinces.bmp and definition.csv of its own the mod keeps the base game's map.
    const bool baseMap = !m.definitionsRead && m.keepsBaseProvinces();
    // With definitionsRead false, keepsBaseProvinces can be true solely because definition.csv is
    // absent, so the milder level applies just when the mod has neither file.
    if (!ReadModBitmap(m, r, file, bmp, true, baseMap ? Level::Warn : Level::Error, Level::Error, "provinces-format",
                       baseMap ? ": the base game's map loads" : ""))
        return;
    // The pixel loop below reads three bytes per pixel as cv::Vec3b, so other depths must not get
    // past this point.
    if (bmp.bitsPerPixel != 24 || bmp.compression != 0) {
        r.report("provinces-format",
                 "provinces.bmp is " + std::to_string(bmp.bitsPerPixel) + " bit" +
                     (bmp.compression != 0 ? ", compressed" : "") + ": the game takes only uncompressed 24-bit bitmaps",
                 InFile(file));
        return;
    }
    if (bmp.headerSize != 40)
        r.report("bitmap-header",
                 file + " has a " + std::to_string(bmp.headerSize) +
                     "-byte header; the game reads only the 40-byte one (save without colour space information)",
                 InFile(file));
    // Set after the format has been accepted. On the earlier returns W stays 0, which SameSize,
    // missingLevel and provinceAt take to mean that there is no map.
    m.W = bmp.width;
    m.H = bmp.height;
    m.provinceMap = bmp.pixels;
    // At most one of the two findings is made. A width of 5632 is 22 * 256 and passes both tests;
    // 5696 is 89 * 64 and gets just the milder one.
    if (m.W % 64 != 0 || m.H % 64 != 0)
        r.report("map-size",
                 "The map is " + std::to_string(m.W) + " x " + std::to_string(m.H) +
                     "; its sides must be multiples of 64",
                 InFile(file));
    else if (m.W % 256 != 0 || m.H % 256 != 0)
        r.report("map-size-256",
                 "The map is " + std::to_string(m.W) + " x " + std::to_string(m.H) +
                     "; the game's documentation asks for sides that are multiples of 256",
                 InFile(file));
    // The cast comes before the multiplication, so the product is formed in 64 bits and cannot
    // overflow int.
    if (static_cast<std::uint64_t>(m.W) * m.H > kMaxArea)
        r.report("map-area",
                 "The map has " + std::to_string(static_cast<std::uint64_t>(m.W) * m.H) +
                     " pixels, more than the engine's limit of 13,238,272",
                 InFile(file));
    // Far beyond the limit the pixel checks would only cost memory.
    if (static_cast<std::uint64_t>(m.W) * m.H > 2 * kMaxArea) {
        // Setting the size back to 0 makes later steps see no map, and the row loops of the scans
        // then have nothing to do.
        m.provinceMap.release();
        m.W = m.H = 0;
        return;
    }

    // Holds an index into provs for each pixel, not a province id; the 32-bit signed type is what
    // the ptr<int> and at<int> calls elsewhere expect. CheckDefinitions must have filled byColour
    // by now, or the defined colours would be taken for undefined ones.
    m.index.create(m.H, m.W, CV_32S);
    int undefinedCatchAll = -1;
    for (int y = 0; y < m.H; ++y) {
        const cv::Vec3b* p = m.provinceMap.ptr<cv::Vec3b>(y);
        int* out = m.index.ptr<int>(y);
        // ColourKey leaves its top byte zero, so this value matches no colour and the first pixel
        // of each row is looked up. After that, the hash lookup is skipped while the colour stays
        // the same.
        std::uint32_t lastKey = 0xFFFFFFFFu;
        int last = -1;
        for (int x = 0; x < m.W; ++x) {
            const std::uint32_t key = ColourKey(p[x]);
            if (key != lastKey) {
                lastKey = key;
                const auto it = m.byColour.find(key);
                if (it != m.byColour.end()) {
                    last = it->second;
                } else if (m.undefined < kMaxUndefinedColours) {
                    // The new entry keeps id -1 and Kind::Other. It is appended, so the provinces
                    // from definition.csv stay in [0, defined) and an index at or above defined
                    // means an undefined colour.
                    Province u;
                    u.bgr = p[x];
                    last = static_cast<int>(m.provs.size());
                    m.provs.push_back(u);
                    m.byColour[key] = last;
                    ++m.undefined;
                } else {
                    // Past the limit, further colours share one entry, so a noisy image cannot
                    // grow provs without bound. Its bgr is that of the first colour put there. It
                    // is not entered in byColour, so those colours come back to this branch each
                    // time.
                    if (undefinedCatchAll < 0) {
                        undefinedCatchAll = static_cast<int>(m.provs.size());
                        Province u;
                        u.bgr = p[x];
                        m.provs.push_back(u);
                    }
                    last = undefinedCatchAll;
                }
            }
            out[x] = last;
        }
    }
}
// Runs of one province along each row: sizes, boxes, and the parts of each
// province (8-connected, wrapping at the left and right edges).
void ScanRuns(ModView& m)
{
    // Works on runs instead of pixels: the first pass cuts the rows into runs and sums up sizes
    // and boxes, the second joins touching runs into parts. Expects index to be filled and the
    // pixel counts still at zero, since it adds to them.
    std::vector<Run> runs;
    // The runs of row y are runs[rowStart[y]] up to, but not including, runs[rowStart[y + 1]]; the
    // extra last element closes the final row.
    std::vector<std::size_t> rowStart(static_cast<std::size_t>(m.H) + 1, 0);
    for (int y = 0; y < m.H; ++y) {
        rowStart[y] = runs.size();
        const int* r = m.index.ptr<int>(y);
        int x = 0;
        while (x < m.W) {
            const int idx = r[x];
            int e = x;
            // A row with indices 5 5 7 7 7 5 gives the runs 0-1, 2-4 and 5-5.
            while (e + 1 < m.W && r[e + 1] == idx)
                ++e;
            runs.push_back({x, e, idx});
            Province& p = m.provs[idx];
            // Rows go from top to bottom and runs from left to right, so first is the leftmost
            // pixel of the province's topmost row.
            if (p.pixels == 0)
                p.first = cv::Point(x, y);
            p.pixels += e - x + 1;
            p.minX = std::min(p.minX, x);
            p.maxX = std::max(p.maxX, e);
            p.minY = std::min(p.minY, y);
            p.maxY = std::max(p.maxY, y);
            x = e + 1;
        }
    }
    rowStart[m.H] = runs.size();

    // A union-find over run numbers: each run starts as its own root, and runs that end up with
    // the same root belong to the same part.
    std::vector<int> parent(runs.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    auto find = [&](int a) {
        while (parent[a] != a) {
            // Points each visited run at its grandparent, which keeps the chains short without a
            // second pass.
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    };
    auto unite = [&](std::size_t a, std::size_t b) {
        const int ra = find(static_cast<int>(a)), rb = find(static_cast<int>(b));
        // The smaller number becomes the root, so a root is the earliest run of its part.
        if (ra != rb)
            parent[std::max(ra, rb)] = std::min(ra, rb);
    };
    for (int y = 0; y < m.H; ++y) {
        const std::size_t b0 = rowStart[y], b1 = rowStart[y + 1];
        // The first and last runs of a row touch at the left and right edges. A row with a single
        // run has nothing to join.
        if (b1 - b0 > 1 && runs[b0].idx == runs[b1 - 1].idx)
            unite(b0, b1 - 1); // across the seam
        if (y == 0)
            continue;
        const std::size_t a0 = rowStart[y - 1], a1 = rowStart[y];
        std::size_t i = a0;
        for (std::size_t j = b0; j < b1; ++j) {
            const Run& b = runs[j];
            // Skips runs of the row above that end too far left to touch b even diagonally. Later
            // runs of this row lie further right, so i never has to move back.
            while (i < a1 && runs[i].x1 < b.x0 - 1)
                ++i;
            // Being one column wider on each side brings in the diagonals: a run over columns 5 to
            // 8 touches runs above that reach into columns 4 to 9. k starts again from i because a
            // run above may touch several runs below. Comparing idx keeps different provinces
            // apart.
            for (std::size_t k = i; k < a1 && runs[k].x0 <= b.x1 + 1; ++k)
                if (runs[k].idx == b.idx)
                    unite(k, j);
        }
        // Diagonal neighbours across the seam.
        if (runs[a1 - 1].idx == runs[b0].idx)
            unite(a1 - 1, b0);
        // The opposite diagonal: the left end of the row above against the right end of this one.
        // Both rows hold at least one run here, since W is above 0 whenever there are rows.
        if (runs[a0].idx == runs[b1 - 1].idx)
            unite(a0, b1 - 1);
    }
    // A part has exactly one root, so counting roots counts parts. Provinces without pixels stay
    // at 0.
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (find(static_cast<int>(i)) == static_cast<int>(i))
            ++m.provs[runs[i].idx].parts;

    // Width around the wrapping seam for the provinces whose plain box is too wide.
    m.wrapWidth.assign(m.provs.size(), 0);
    // Provinces whose box exceeds an eighth of the map's width. The others keep their plain box
    // width, and those without pixels keep 0.
    std::vector<int> wide;
    for (std::size_t i = 0; i < m.provs.size(); ++i) {
        const Province& p = m.provs[i];
        if (p.pixels > 0) {
            m.wrapWidth[i] = p.maxX - p.minX + 1;
            // Multiplying avoids the rounding of a division: on a map 5632 wide, 704 columns are
            // exactly an eighth and pass, 705 do not.
            if (m.wrapWidth[i] * 8 > m.W)
                wide.push_back(static_cast<int>(i));
        }
    }
    if (!wide.empty()) {
        // One flag per map column, kept just for the wide provinces, because doing it for each
        // province would take far more memory.
        std::unordered_map<int, std::vector<char>> columns;
        for (int idx : wide)
            columns[idx].assign(static_cast<std::size_t>(m.W), 0);
        for (const Run& r : runs) {
            const auto it = columns.find(r.idx);
            if (it != columns.end())
                std::fill(it->second.begin() + r.x0, it->second.begin() + r.x1 + 1, 1);
        }
        // A province on columns 0 to 9 and 5622 to 5631 of a 5632-wide map has a plain box of
        // 5632. Its widest empty stretch is 5612 columns, so its real width is 20.
        for (auto& [idx, used] : columns) {
            // The widest empty stretch of columns, going round the seam.
            int gap = 0, best = 0;
            // Going round twice lets a stretch that crosses the seam be counted in one piece. The
            // cap at W keeps a gap from exceeding the map's width.
            for (int k = 0; k < 2 * m.W; ++k) {
                gap = used[k % m.W] ? 0 : gap + 1;
                best = std::max(best, std::min(gap, m.W));
            }
            m.wrapWidth[idx] = m.W - best;
        }
    }
}
// Neighbouring provinces (wrapping at x) and X-crossings in one pass.
void ScanNeighbours(ModView& m, Reporter& r)
{
    // Collects touching pairs as 64-bit keys, then turns them into the adjStart and adj arrays
    // that adjacent and forNeighbours read.
    std::vector<std::uint64_t> pairs;
    // No real key has this value: both halves would be the same index, and link is called just for
    // two different ones.
    std::uint64_t last = ~0ull;
    auto link = [&](int a, int b) {
        // The smaller index goes into the upper half, so link(7, 3) and link(3, 7) give the same
        // key.
        const std::uint64_t key = a < b ? (static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint32_t>(b))
                                        : (static_cast<std::uint64_t>(b) << 32 | static_cast<std::uint32_t>(a));
        // Drops immediate repeats, which are frequent along a straight border, to keep pairs
        // small; the sort and unique below remove the rest.
        if (key != last) {
            pairs.push_back(key);
            last = key;
        }
    };
    for (int y = 0; y < m.H; ++y) {
        const int* r0 = m.index.ptr<int>(y);
        // The last row has none below it, because the map does not wrap from top to bottom.
        const int* r1 = y + 1 < m.H ? m.index.ptr<int>(y + 1) : nullptr;
        for (int x = 0; x < m.W; ++x) {
            // The right neighbour of the last column is column 0. Comparing each pixel with its
            // right and lower neighbours is enough to see each shared edge; a contact at a corner
            // alone does not make two provinces neighbours, although ScanRuns does join parts that
            // way.
            const int xn = x + 1 == m.W ? 0 : x + 1;
            const int a = r0[x], b = r0[xn];
            if (a != b)
                link(a, b);
            if (!r1)
                continue;
            const int c = r1[x];
            if (a != c)
                link(a, c);
            if (a != b && c != a && c != b) {
                const int d = r1[xn];
                // room stands last in the condition because it counts the finding when the rule's
                // list is full; asked earlier, it would count corners that are no crossing.
                if (d != a && d != b && d != c && r.room("x-crossing"))
                    r.report("x-crossing",
                             "Map invalid X crossing: four provinces meet at the corner of " + At({x, y}) + ", " +
                                 At({xn, y}) + ", " + At({x, y + 1}) + " and " + At({xn, y + 1}) +
                                 "; repaint one of the four pixels",
                             AtPixels({{x, y}, {xn, y}, {x, y + 1}, {xn, y + 1}}));
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Each pair is one neighbour for both of its provinces, so both degrees go up.
    std::vector<int> degree(m.provs.size() + 1, 0);
    for (std::uint64_t k : pairs) {
        ++degree[k >> 32];
        ++degree[k & 0xFFFFFFFFu];
    }
    m.adjStart.assign(m.provs.size() + 1, 0);
    // Running sums of the degrees give the start of each province's stretch: degrees 2, 1, 1
    // become 0, 2, 3, 4. The last element is the total length of adj.
    for (std::size_t i = 0; i < m.provs.size(); ++i)
        m.adjStart[i + 1] = m.adjStart[i] + degree[i];
    m.adj.assign(static_cast<std::size_t>(m.adjStart.back()), 0);
    // The next free slot of each province while adj is filled. It is a copy, because adjStart
    // itself must keep the starting positions.
    std::vector<int> fill(m.adjStart.begin(), m.adjStart.end() - 1);
    for (std::uint64_t k : pairs) {
        const int a = static_cast<int>(k >> 32), b = static_cast<int>(k & 0xFFFFFFFFu);
        m.adj[fill[a]++] = b;
        m.adj[fill[b]++] = a;
    }
    // ModView::adjacent does a binary search in each stretch and would miss neighbours if this
    // order were lost.
    for (std::size_t i = 0; i < m.provs.size(); ++i)
        std::sort(m.adj.begin() + m.adjStart[i], m.adj.begin() + m.adjStart[i + 1]);
    // Each pair is counted once, and just when both sides come from definition.csv; borders with
    // undefined colours are left out.
    for (std::uint64_t k : pairs)
        if (static_cast<std::size_t>(k >> 32) < m.defined && static_cast<std::size_t>(k & 0xFFFFFFFFu) < m.defined)
            ++m.borders;
}
// Must come after ReadProvinceMap, ScanRuns and ScanNeighbours have handled a map: it relies on
// their pixel counts, parts, wrapped widths and neighbour lists. Without them the defined
// provinces would be reported as having no pixels.
void CheckProvinces(ModView& m, Reporter& r)
{
    const std::string file = "map/provinces.bmp";
    for (std::size_t i = m.defined; i < m.provs.size(); ++i) {
        const Province& p = m.provs[i];
        // If definition.csv was not read, no colour has a definition, and reporting them one by
        // one would say nothing useful.
        if (!m.definitionsRead)
            break;
        // Asked before the message is built, because regionPixels scans the area's whole box.
        if (!r.room("colour-undefined"))
            continue;
        r.report("colour-undefined",
                 "The colour (" + std::to_string(p.bgr[2]) + ", " + std::to_string(p.bgr[1]) + ", " +
                     std::to_string(p.bgr[0]) + ") covers " + Plural(p.pixels, "pixel", "pixels") + " from " +
                     At(p.first) +
                     " but has no line in definition.csv: the game invents a province without "
                     "a continent",
                 m.regionPixels(static_cast<int>(i)));
    }
    int count = 0;
    for (std::size_t i = 0; i < m.provs.size(); ++i) {
        const Province& p = m.provs[i];
        const int idx = static_cast<int>(i);
        if (i < m.defined) {
            ++count;
            if (p.pixels == 0) {
                // Indices in duplicate get no finding for lacking pixels.
                if (!m.duplicate.count(idx)) {
                    Loc loc = InFile("map/definition.csv", p.line);
                    loc.provinces = {static_cast<int>(p.id)};
                    r.report("definition-no-pixels",
                             "Province " + std::to_string(p.id) + " has no pixels in provinces.bmp", loc);
                }
                continue;
            }
            checkCoastal(m, r, idx);
        }
        // Without pixels there is no position, box or part to judge in the checks below.
        if (p.pixels == 0)
            continue;
        const std::string name = m.subject(idx);
        if (p.pixels < kMinProvincePixels)
            r.report("province-small",
                     name + " at " + At(p.first) + " has only " + Plural(p.pixels, "pixel", "pixels") + " (at least 8)",
                     m.ofProvince(idx));
        // The width is the one measured round the seam, so a province lying across the map edge is
        // not called too large for that alone. The height needs no such care: on a map 2048 high,
        // 256 rows pass and 257 do not.
        const bool tooLarge = m.wrapWidth[i] * 8 > m.W || (p.maxY - p.minY + 1) * 8 > m.H;
        const std::string box = std::to_string(m.wrapWidth[i]) + " x " + std::to_string(p.maxY - p.minY + 1);
        // The three cases exclude each other, so a province gets at most one of these findings,
        // and being both split and too large takes the most severe.
        if (p.parts > 1 && tooLarge)
            r.report("province-split-far",
                     name + " is in " + std::to_string(p.parts) + " parts spread over " + box +
                         " pixels: large gaps crash the game",
                     m.ofProvince(idx));
        else if (p.parts > 1)
            r.report("province-split",
                     name + " is in " + std::to_string(p.parts) + " separate parts (near " + At(p.first) + ")",
                     m.ofProvince(idx));
        else if (tooLarge)
            r.report("province-box", name + " spans " + box + " pixels, more than an eighth of the map: TOO LARGE BOX",
                     m.ofProvince(idx));
    }
    if (count > kMaxProvinces)
        r.report("province-count",
                 "The map has " + std::to_string(count) + " provinces; beyond about 21,000 borders stop being drawn",
                 InFile(file));
    if (m.borders > kMaxBorders)
        r.report("border-count",
                 "The map has " + std::to_string(m.borders) +
                     " borders between provinces; beyond 65,536 they stop being drawn",
                 InFile(file));
}

} // namespace vm::check
