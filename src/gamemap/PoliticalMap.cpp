/*
 * Turns the province map into a grid of province ids and paints the countries from it. ProvinceIds
 * does the colour lookups once, and its grid can serve for many pictures. PoliticalLayersOf
 * flattens a GameMap into plain lists by province id and by country, and DrawPoliticalMap works
 * from those lists and the grid alone. Both sides must number provinces alike, from 1 through
 * land, sea and lakes, with 0 for no province. Rows are handled in parallel bands, and each band
 * writes only its own rows.
 */
#include "gamemap/PoliticalMap.h"

#include "gamemap/Internal.h"
#include "relief/RowBands.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace vm::gamemap {

namespace {

// OpenCV stores blue, green, red; the key is 0xRRGGBB. Red 1, green 2, blue 3 gives 0x010203.
std::uint32_t colourKey(const cv::Vec3b& c)
{
    return (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
}

} // namespace

cv::Mat ProvinceIds(const Workspace& ws)
{
    // A missing map or another pixel type yields an empty grid, for which DrawPoliticalMap returns
    // an empty picture in turn.
    const cv::Mat& map = ws.ProvinceMap;
    if (map.empty() || map.type() != CV_8UC3)
        return cv::Mat();
    // Colour to id; with a repeated colour the first record in id order wins, as in BuildModel.
    std::unordered_map<std::uint32_t, int> idOf;
    int id = 0;
    // id advances for each record, even when emplace refuses a repeated colour, so the numbers
    // after it stay in step with the lists.
    for (const ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces})
        for (const Prov& p : *list)
            idOf.emplace(colourKey(p.Colour), ++id);
    cv::Mat ids(map.size(), CV_32SC1);
    // Bands of rows on every core: the lookups only read the table.
    ForRowBands(map.rows, 64, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
            int* out = ids.ptr<int>(y);
            // Remembers the last colour so that a run of equal pixels costs one lookup. The
            // starting value cannot be a key, as keys have 24 bits, so the first pixel of a row is
            // looked up.
            std::uint32_t last = 0xFFFFFFFFu;
            int lastId = 0;
            for (int x = 0; x < map.cols; ++x) {
                const std::uint32_t k = colourKey(row[x]);
                if (k != last) {
                    last = k;
                    const auto it = idOf.find(k);
                    lastId = it == idOf.end() ? 0 : it->second;
                }
                out[x] = lastId;
            }
        }
    });
    return ids;
}

cv::Mat DrawPoliticalMap(const cv::Mat& provinceIds, const PoliticalLayers& layers, int width)
{
    if (provinceIds.empty() || provinceIds.type() != CV_32SC1)
        return cv::Mat();
    const int cols = provinceIds.cols, rows = provinceIds.rows;
    const int n = static_cast<int>(layers.land.size());
    const cv::Vec3b sea(150, 104, 64), unowned(200, 200, 200), border(40, 40, 40);
    // The colour of each province, and of a state border inside its country.
    std::vector<cv::Vec3b> fillOf(std::max(n, 1), sea), stateLine(std::max(n, 1), sea);
    for (int id = 1; id < n; ++id) {
        if (!layers.land[id])
            continue;
        // An owner beyond the colour list is drawn as unowned instead of reading past the end.
        const int o = id < static_cast<int>(layers.owner.size()) ? layers.owner[id] : -1;
        fillOf[id] = o >= 0 && o < static_cast<int>(layers.colours.size()) ? layers.colours[o] : unowned;
        // Three quarters of each channel, 200 becoming 150. The product is an int, so 600 does not
        // overflow the byte before the division.
        for (int i = 0; i < 3; ++i)
            stateLine[id][i] = static_cast<uchar>(fillOf[id][i] * 3 / 4);
    }
    // Ids outside the land list are painted as sea and make no border, so a grid with more
    // provinces than the layers is accepted.
    auto known = [&](int id) { return id > 0 && id < n; };
    auto ownerOf = [&](int id) { return id < static_cast<int>(layers.owner.size()) ? layers.owner[id] : -1; };
    const bool states = !layers.state.empty();
    auto stateOf = [&](int id) { return id < static_cast<int>(layers.state.size()) ? layers.state[id] : -1; };

    cv::Mat picture(rows, cols, CV_8UC3);
    ForRowBands(rows, 64, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const int* ids = provinceIds.ptr<int>(y);
            // The map does not wrap from bottom to top. In the last row the lower neighbour counts
            // as id 0, which known rejects.
            const int* below = y + 1 < rows ? provinceIds.ptr<int>(y + 1) : nullptr;
            cv::Vec3b* out = picture.ptr<cv::Vec3b>(y);
            for (int x = 0; x < cols; ++x) {
                const int id = ids[x];
                if (!known(id) || !layers.land[id]) {
                    out[x] = sea;
                    continue;
                }
                // Only the right and lower neighbours are compared, so a border is drawn on one
                // side and stays one pixel wide.
                cv::Vec3b c = fillOf[id];
                // A border where the right or lower neighbour (the map wraps left to right) is
                // land of another owner, or of another state of the same one.
                for (const int other : {ids[x + 1 < cols ? x + 1 : 0], below ? below[x] : 0}) {
                    if (other == id || !known(other) || !layers.land[other])
                        continue;
                    // A country border ends the check. A state line does not, so a country border
                    // towards the second neighbour can still replace it.
                    if (ownerOf(other) != ownerOf(id)) {
                        c = border;
                        break;
                    }
                    if (states && stateOf(other) != stateOf(id))
                        c = stateLine[id];
                }
                out[x] = c;
            }
        }
    });

    if (width <= 0 || width == cols)
        width = cols;
    cv::Mat small;
    if (width == cols) {
        // Both headers share the same pixels. That is fine here because picture is not used again.
        small = picture;
    } else {
        // Keeps the proportions: 5632 x 2048 drawn 1408 across becomes 512 high. The product is
        // taken in 64 bits, and a very flat map still gets one row.
        const int height = std::max(1, static_cast<int>(static_cast<long long>(rows) * width / cols));
        // Area averaging lets thin borders fade when the picture shrinks, where plain sampling
        // would drop parts of them.
        cv::resize(picture, small, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    }
    const double scale = static_cast<double>(width) / cols;
    // Marks and names at the size they have on a 1408-pixel picture, larger on a larger one.
    const double size = std::max(1.0, width / 1408.0);

    for (std::size_t k = 0; k < layers.capitals.size(); ++k) {
        const cv::Point2d p = layers.capitals[k] * scale;
        if (layers.capitals[k].x < 0)
            continue;
        // At 2816 pixels across size is 2, so the ring has radius 8 and the dot inside it 2.
        const int r = static_cast<int>(4 * size);
        cv::circle(small, p, r, cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_AA);
        cv::circle(small, p, r, cv::Scalar(20, 20, 20), static_cast<int>(size), cv::LINE_AA);
        cv::circle(small, p, std::max(1, r / 4), cv::Scalar(20, 20, 20), cv::FILLED, cv::LINE_AA);
    }
    for (std::size_t k = 0; k < layers.names.size() && k < layers.middles.size(); ++k) {
        const std::string& name = layers.names[k];
        // The limit is measured on the full map, not on the scaled picture: at 5632 x 2048 a
        // country needs 28,836 pixels. One without a pixel count gets 0 and no label.
        const long long pixels = k < layers.pixels.size() ? layers.pixels[k] : 0;
        if (name.empty() || pixels * 400 < static_cast<long long>(rows) * cols)
            continue;
        const cv::Point2d mid = layers.middles[k] * scale;
        const double font = 0.42 * size;
        const int thin = std::max(1, static_cast<int>(size));
        int base = 0;
        const cv::Size text = cv::getTextSize(name, cv::FONT_HERSHEY_SIMPLEX, font, thin, &base);
        // putText takes the left end of the baseline, so half the text width is subtracted to
        // centre the name, and the baseline lies 12 * size below the middle.
        const cv::Point at(static_cast<int>(mid.x) - text.width / 2, static_cast<int>(mid.y + 12 * size));
        // The thick white pass has to come first; the thin dark one on top then leaves a light
        // outline around the letters.
        cv::putText(small, name, at, cv::FONT_HERSHEY_SIMPLEX, font, cv::Scalar(255, 255, 255), 3 * thin, cv::LINE_AA);
        cv::putText(small, name, at, cv::FONT_HERSHEY_SIMPLEX, font, cv::Scalar(30, 30, 30), thin, cv::LINE_AA);
    }
    return small;
}

// Slot 0 of the province lists keeps its defaults, since id 0 is no province. Each country adds
// one entry to every per-country list, even without a capital, so that one index fits them all.
PoliticalLayers PoliticalLayersOf(const GameMap& gm)
{
    const Model& m = gm.model;
    PoliticalLayers l;
    const int n = static_cast<int>(m.prov.size());
    l.land.assign(n, 0);
    l.owner.assign(n, -1);
    l.state.assign(n, -1);
    for (int id = 1; id < n; ++id) {
        l.land[id] = m.prov[id].type == ProvType::Land;
        const int s = m.prov[id].state;
        l.state[id] = s;
        // Without countries the owner stays -1 and the land is drawn grey.
        if (s >= 0 && s < static_cast<int>(gm.fill.size()) && gm.withCountries)
            l.owner[id] = gm.fill[s].country;
    }
    for (const Country& c : gm.countries) {
        l.colours.push_back(c.colour);
        cv::Point2d capital(-1, -1);
        // A capital is a state index, and the mark sits on that state's victory province. Adding
        // 0.5 moves it to the middle of the pixel, and a negative x tells the drawing to skip it.
        if (c.capital >= 0 && c.capital < static_cast<int>(gm.fill.size())) {
            const cv::Point a = m.prov[gm.fill[c.capital].victoryProvince].anchor[0];
            capital = cv::Point2d(a.x + 0.5, a.y + 0.5);
        }
        l.capitals.push_back(capital);
        l.names.push_back(c.name);
        // The name goes to the centre of all the country's provinces weighted by their pixels, so
        // large provinces pull it towards them.
        detail::CentreSum sum;
        for (int s : c.states)
            for (int id : m.states[s])
                sum.add(m.prov[id].cx, m.prov[id].cy, static_cast<double>(m.prov[id].pixels), m.cols);
        l.middles.push_back(sum.centre(m.cols));
        l.pixels.push_back(c.pixels);
    }
    return l;
}

cv::Mat PoliticalMap(const GameMap& gm, const cv::Mat& provinceIds, int width)
{
    return DrawPoliticalMap(provinceIds, PoliticalLayersOf(gm), width);
}

} // namespace vm::gamemap
