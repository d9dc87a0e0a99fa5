/*
 * Scans a workspace's province map into a model of provinces, their neighbours and states, then
 * runs the later world-building stages on it. The scan takes two passes over rows of province ids,
 * which share one small rolling buffer: the first gathers sizes and sums, the second needs the
 * centres made from them to pick anchors while it counts borders. BuildGameMap applies the
 * workspace's edits to the generated world before coast, economy, regions, supply, weather and
 * names are made, since those follow from the edited states. FirstEditProblem starts from the same
 * generated world but tries a given list of edits and keeps only the first note.
 */
#include "gamemap/Internal.h"

#include "imaging/Palettes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace vm::gamemap {

namespace {

// Packs a blue, green, red pixel into 24 bits with red highest: (1, 2, 3) gives 0x030201. The top
// byte stays zero, which BuildModel relies on for its marker of an id without a colour.
std::uint32_t colourKey(const cv::Vec3b& c)
{
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

// The x sums are kept twice, plain and with the left half of the map moved right by its width (the
// Xs pair), so that the narrower spread can be chosen later. They need 64 bits: at 5632 columns a
// shifted x reaches 8447, and 31 such squares already overflow an int.
struct Accumulator {
    long long sumX = 0, sumX2 = 0, sumXs = 0, sumXs2 = 0, sumY = 0;
};


} // namespace

using namespace detail;

Model BuildModel(const Workspace& ws, const cv::Mat& parts, bool rivers)
{
    Model m;
    const cv::Mat& map = ws.ProvinceMap;
    m.cols = map.cols;
    m.rows = map.rows;
    m.land = static_cast<int>(ws.LandProvinces.size());
    m.sea = static_cast<int>(ws.SeaProvinces.size());
    m.lake = static_cast<int>(ws.LakeProvinces.size());
    const int total = m.land + m.sea + m.lake;
    // Slot 0 stands for pixels whose colour no list holds, so ids index these vectors directly.
    // With 3 land, 2 sea and 1 lake provinces, land is 1..3, sea 4..5 and the lake 6.
    m.prov.assign(total + 1, ProvinceInfo());
    m.adj.assign(total + 1, {});

    // Colour to id; with a repeated colour the first record in id order wins.
    std::unordered_map<std::uint32_t, int> idOf;
    idOf.reserve(static_cast<std::size_t>(total) * 2 + 1);
    int id = 0;
    for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
        const ProvType type = list == &ws.LandProvinces ? ProvType::Land
                              : list == &ws.SeaProvinces ? ProvType::Sea
                                                          : ProvType::Lake;
        for (const Prov& p : *list) {
            m.prov[++id].type = type;
            // emplace leaves an existing entry alone. A later record with the same colour still
            // uses up its id, but owns no pixels.
            idOf.emplace(colourKey(p.Colour), id);
            if (type == ProvType::Land) {
                m.prov[id].urban = p.TerrainColour == colour::Urban;
                m.prov[id].weight = PeopleWeight(p.TerrainColour);
            }
        }
    }
    // The provinces keep their types and land weights here, but have no pixels, and the height map
    // and state list stay empty.
    if (map.empty() || map.type() != CV_8UC3)
        return m;

    const bool heightUsable = !ws.HeightMap.empty() && ws.HeightMap.size() == map.size() && ws.HeightMap.type() == CV_8UC1;
    // Copying a cv::Mat shares its pixels, so a usable height map is the workspace's own data and
    // must not be written through the model. Only the newly allocated fallback is filled, during
    // pass 1.
    m.height = heightUsable ? ws.HeightMap : cv::Mat(map.rows, map.cols, CV_8UC1);
    const bool terrainUsable =
        !ws.TerrainInput.empty() && ws.TerrainInput.size() == map.size() && ws.TerrainInput.type() == CV_8UC3;

    const bool partsUsable = !parts.empty() && parts.size() == map.size() && parts.type() == CV_32SC1;
    const bool riversUsable = rivers && ws.RiverMapValid && ws.RiverMap.size() == map.size() && ws.RiverMap.type() == CV_8UC3;
    // The reverse of idOf. Id 0 and ids that lost a repeated colour keep 0xFFFFFFFF, which no
    // 24-bit key equals, so labelRow falls through to the table for them.
    std::vector<std::uint32_t> keyOf(total + 1, 0xFFFFFFFFu);
    for (const auto& [key, i] : idOf)
        keyOf[i] = key;
    const int cols = map.cols;
    // One row of ids; a run usually continues the province above it, so the
    // colour table is asked only when the colour changes there too. The ids
    // are made again row by row in each pass rather than kept for the map.
    auto labelRow = [&](int y, int* ids, const int* above) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        int x = 0;
        while (x < cols) {
            const cv::Vec3b c = row[x];
            int end = x + 1;
            while (end < cols && row[end] == c)
                ++end;
            const std::uint32_t key = colourKey(c);
            int id = above ? above[x] : 0;
            if (keyOf[id] != key) {
                const auto it = idOf.find(key);
                id = it == idOf.end() ? 0 : it->second;
            }
            std::fill(ids + x, ids + end, id);
            x = end;
        }
    };
    // Three rows are enough: row y + 1 overwrites row y - 2, so the rows above, at and below y are
    // valid together. For y = 7, rows 6, 7 and 8 sit in slots 0, 1 and 2.
    std::vector<int> rowBuffer(static_cast<std::size_t>(cols) * 3);
    auto rowIds = [&](int y) { return rowBuffer.data() + static_cast<std::size_t>(y % 3) * cols; };

    // Pass 1, run by run: sizes, sums for the centres, heights, desert.
    std::vector<Accumulator> acc(total + 1);
    const int half = (cols + 1) / 2; // columns left of it count shifted right for a wrapping province
    for (int y = 0; y < map.rows; ++y) {
        int* ids = rowIds(y);
        labelRow(y, ids, y > 0 ? rowIds(y - 1) : nullptr);
        uchar* h = m.height.ptr<uchar>(y);
        const cv::Vec3b* terrain = terrainUsable ? ws.TerrainInput.ptr<cv::Vec3b>(y) : nullptr;
        const int* label = partsUsable ? parts.ptr<int>(y) : nullptr;
        const cv::Vec3b* riverRow = riversUsable ? ws.RiverMap.ptr<cv::Vec3b>(y) : nullptr;
        int x = 0;
        while (x < cols) {
            const int id = ids[x];
            int end = x + 1;
            while (end < cols && ids[end] == id)
                ++end;
            // Must come before the height sums below, which read these pixels. Id 0 has type None
            // and gets the same height as water.
            if (!heightUsable)
                std::fill(h + x, h + end, static_cast<uchar>(m.prov[id].type == ProvType::Land ? 120 : 89));
            if (id != 0) {
                ProvinceInfo& p = m.prov[id];
                Accumulator& a = acc[id];
                // Zero pixels means not seen yet, so this test has to stay ahead of the addition
                // to p.pixels further down.
                if (p.pixels == 0)
                    p.first = cv::Point(x, y);
                if (label && p.part < 0 && p.type == ProvType::Land)
                    for (int i = x; i < end && p.part < 0; ++i)
                        if (label[i] > 0)
                            p.part = label[i];
                if (riverRow && p.type == ProvType::Land)
                    for (int i = x; i < end; ++i)
                        p.riverPixels += river::IsRiver(riverRow[i]);
                const long long n = end - x;
                long long heights = 0, desert = 0, sumX = 0, sumX2 = 0, sumXs = 0, sumXs2 = 0;
                for (int i = x; i < end; ++i) {
                    heights += h[i];
                    if (terrain && terrain[i] == colour::Desert)
                        ++desert;
                    const long long xs = i < half ? i + cols : i;
                    sumX += i;
                    sumX2 += static_cast<long long>(i) * i;
                    sumXs += xs;
                    sumXs2 += xs * xs;
                }
                p.pixels += n;
                p.heightSum += heights;
                p.desertPixels += desert;
                a.sumX += sumX;
                a.sumX2 += sumX2;
                a.sumXs += sumXs;
                a.sumXs2 += sumXs2;
                a.sumY += n * y;
            }
            x = end;
        }
    }
    // Centres; a province across the seam is measured with its left part shifted right.
    std::vector<cv::Point> target(static_cast<std::size_t>(total + 1) * 5);
    for (int i = 1; i <= total; ++i) {
        ProvinceInfo& p = m.prov[i];
        if (p.pixels == 0)
            continue;
        const Accumulator& a = acc[i];
        const double n = static_cast<double>(p.pixels);
        const double mx = a.sumX / n, mxs = a.sumXs / n;
        const double varX = a.sumX2 / n - mx * mx, varXs = a.sumXs2 / n - mxs * mxs;
        // With 10 columns, pixels at x = 0 and 9 have variance 20.25 plain, but 0.25 as 10 and 9,
        // so the centre is 9.5. A shifted mean of cols or more is folded back onto the map.
        p.cx = varXs < varX ? (mxs >= cols ? mxs - cols : mxs) : mx;
        p.cy = a.sumY / n;
        // Rounding can step past the last column: 9.5 becomes 10, and the modulo brings it to
        // column 0. The row needs none, as a mean row never exceeds the last one.
        const int cx = static_cast<int>(std::llround(p.cx)) % cols, cy = static_cast<int>(std::llround(p.cy));
        // A quarter of the side of a square of equal area: 400 pixels give 5. The targets around
        // the centre may fall outside the province or the map, since pass 2 only looks for the
        // inner pixel nearest to each.
        const int r = std::max(1, static_cast<int>(std::sqrt(n) / 4));
        cv::Point* t = &target[static_cast<std::size_t>(i) * 5];
        t[0] = {cx, cy};
        t[1] = {cx - r, cy};
        t[2] = {cx + r, cy};
        t[3] = {cx, cy - r};
        t[4] = {cx, cy + r};
    }

    // Pass 2, run by run: borders (across the seam too), ports, and anchors:
    // for each target the nearest inner pixel (its four neighbours the same
    // province), earlier rows and then the left one winning ties.
    std::vector<long long> anchorD(static_cast<std::size_t>(total + 1) * 5, -1);
    std::vector<std::vector<std::pair<int, int>>> border(total + 1);
    // A pair is counted under its lower id only, so borders met from either side add up in one
    // entry.
    auto addBorder = [&](int a, int b) {
        if (a > b)
            std::swap(a, b);
        for (auto& e : border[a])
            if (e.first == b) {
                ++e.second;
                return;
            }
        border[a].push_back({b, 1});
    };
    // Callers try both orders, because only land first and sea second matches. The point is the
    // land pixel, and the first match in scan order stays.
    auto port = [&](int a, int b, int x, int y) {
        if (m.prov[a].type == ProvType::Land && m.prov[b].type == ProvType::Sea && m.prov[a].portSea == 0) {
            m.prov[a].portSea = b;
            m.prov[a].port = cv::Point(x, y);
        }
    };
    // Pass 1 left the last rows in the buffer, so row 0 is labelled again; the loop then labels
    // one row ahead.
    if (map.rows > 0)
        labelRow(0, rowIds(0), nullptr);
    for (int y = 0; y < map.rows; ++y) {
        if (y + 1 < map.rows)
            labelRow(y + 1, rowIds(y + 1), rowIds(y));
        const int* ids = rowIds(y);
        const int* up = y > 0 ? rowIds(y - 1) : nullptr;
        const int* down = y + 1 < map.rows ? rowIds(y + 1) : nullptr;
        int x = 0;
        while (x < cols) {
            const int a = ids[x];
            int end = x + 1;
            while (end < cols && ids[end] == a)
                ++end;
            // The right end's neighbour; the last column's is the first column.
            const int xr = end < cols ? end : 0;
            const int right = ids[xr];
            if (a != right && a > 0 && right > 0) {
                addBorder(a, right);
                port(a, right, end - 1, y);
                port(right, a, xr, y);
            }
            // Looking only right and down counts each pixel edge once; the edge above was counted
            // from the previous row.
            if (down)
                for (int i = x; i < end; ++i) {
                    const int below = down[i];
                    if (below != a && a > 0 && below > 0) {
                        addBorder(a, below);
                        port(a, below, i, y);
                        port(below, a, i, y + 1);
                    }
                }
            if (a > 0 && up && down) {
                // Inner pixels of this run lie between its ends (an end counts when
                // the seam joins it to the same province).
                const int first = x > 0 || ids[cols - 1] != a ? x + 1 : x;
                // Away from the seam, a run over columns 3..7 leaves 4..6. A run of one pixel
                // gives first > last and is skipped.
                const int last = end < cols || ids[0] != a ? end - 2 : end - 1;
                auto inner = [&](int i) { return up[i] == a && down[i] == a; };
                const cv::Point* t = &target[static_cast<std::size_t>(a) * 5];
                long long* d = &anchorD[static_cast<std::size_t>(a) * 5];
                cv::Point* anchor = m.prov[a].anchor;
                for (int k = 0; k < 5 && first <= last; ++k) {
                    const long long dy = y - t[k].y;
                    // The row distance alone is no better than the best found, so no pixel of this
                    // row can win, and a tie stays with the earlier row.
                    if (d[k] >= 0 && dy * dy >= d[k])
                        continue;
                    const int xc = std::clamp(t[k].x, first, last);
                    int found = -1;
                    // Searches outwards from the column closest to the target, left before right,
                    // so the first inner pixel found is the nearest in this run. The loop goes on
                    // while either side is still in range.
                    for (int step = 0; found < 0 && (xc - step >= first || xc + step <= last); ++step) {
                        if (xc - step >= first && inner(xc - step))
                            found = xc - step;
                        else if (step > 0 && xc + step <= last && inner(xc + step))
                            found = xc + step;
                    }
                    if (found < 0)
                        continue;
                    const long long dx = found - t[k].x;
                    const long long dd = dx * dx + dy * dy;
                    if (d[k] < 0 || dd < d[k]) {
                        d[k] = dd;
                        anchor[k] = cv::Point(found, y);
                    }
                }
            }
            x = end;
        }
    }
    for (int i = 1; i <= total; ++i) {
        ProvinceInfo& p = m.prov[i];
        // Testing the centre's slot is enough: all five targets search the same pixels, so either
        // each finds an anchor or none does.
        if (anchorD[static_cast<std::size_t>(i) * 5] < 0)
            for (cv::Point& a : p.anchor)
                a = p.first; // too thin for an inner pixel
        // Each border entry sits under its lower id, so it is copied to both provinces; the sort
        // afterwards puts each list in ascending id order.
        for (const auto& [b, count] : border[i]) {
            m.adj[i].push_back({b, count});
            m.adj[b].push_back({i, count});
        }
    }
    for (auto& list : m.adj)
        std::sort(list.begin(), list.end(), [](const Neighbour& x, const Neighbour& y) { return x.id < y.id; });

    // States: land provinces that exist; a province claimed twice stays with the first state.
    m.states.assign(ws.StateList.size(), {});
    for (std::size_t s = 0; s < ws.StateList.size(); ++s)
        for (int index : ws.StateList[s].Provinces) {
            const int pid = index + 1;
            // State lists hold zero-based land indices: with 3 land provinces, index 3 would be id
            // 4, a sea province, and is skipped. The range tests must run before prov is read. A
            // state left with no provinces keeps its place, so state numbers still match
            // StateList.
            if (index < 0 || pid > m.land || m.prov[pid].pixels == 0 || m.prov[pid].state >= 0)
                continue;
            m.prov[pid].state = static_cast<int>(s);
            m.states[s].push_back(pid);
        }
    return m;
}

namespace {

// The states and countries as generated, before the edits.
GameMap generatedWorld(const Workspace& ws, bool countries)
{
    GameMap gm;
    gm.withCountries = countries;
    gm.fitGame = ws.form.checked("CheckBoxFitGame");
    CountryParts parts;
    // The labels have to exist before BuildModel, which reads each land province's part from them
    // in pass 1.
    if (countries)
        parts = countryParts(ws);
    gm.model = BuildModel(ws, parts.labels, countries);
    // Countries first: merging tiny states and splitting giant ones changes
    // the states that the regions, buildings and supply are made of.
    if (countries)
        buildCountries(gm, ws.form.value("SliderCountrySize"), parts);
    return gm;
}

} // namespace

GameMap BuildGameMap(const Workspace& ws, bool countries)
{
    GameMap gm = generatedWorld(ws, countries);
    // The modder's edits, before anything is made from the states.
    applyEdits(gm, ws.Edits, gm.editNotes, false);
    BuildCoast(gm, ws);
    if (countries)
        buildEconomy(gm, ws); // ports are known now
    buildRegions(gm);
    buildSupply(gm);
    BuildWeather(gm);
    buildNames(gm);
    return gm;
}

std::string FirstEditProblem(const Workspace& ws, bool countries, const std::vector<WorldEdit>& edits)
{
    // Generates a whole world, with both map passes, on every call. The edits change only this
    // local copy, which is dropped on return, and the later stages are not run.
    GameMap gm = generatedWorld(ws, countries);
    std::vector<std::string> notes;
    applyEdits(gm, edits, notes, true);
    return notes.empty() ? std::string() : notes.front();
}

} // namespace vm::gamemap
