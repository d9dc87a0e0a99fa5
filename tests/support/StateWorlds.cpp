/*
 * Builds worlds for the state tests, from text art or from random draws, and generates states from
 * them in a plain way. The builders fill the land, province and size maps and the province list,
 * with an optional boundary map, and mark them valid. The reference steps then work on one
 * Workspace in a fixed order: region centres, further centres, province anchors, assignment, final
 * picture. StateMap serves twice, as the region picture the middle steps read and at the end as
 * the finished picture.
 */
#include "support/StateWorlds.h"

#include "core/Random.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "states/States.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace vm::test {

namespace {

// ProvinceColour never yields the sea colour, black or blue, since its first two channels are at
// least 60; the lake colour would need an index above nine million.
const cv::Vec3b kSeaProvince(30, 20, 10);
const cv::Vec3b kLakeProvince(120, 110, 0);
const cv::Vec3b kBlack(0, 0, 0);
const cv::Vec3b kBlue(255, 0, 0);

void setValid(Workspace& ws)
{
    ws.LandMapValid = true;
    ws.ProvinceMapValid = true;
    ws.ProvSizeValid = true;
}

} // namespace

// Counts in base 190 through the first two channels, then lowers the third. Index 0 gives (60, 60,
// 250), 190 gives (60, 61, 250) and 36100 gives (60, 60, 249). Colours stay distinct until the
// third channel passes below 0.
cv::Vec3b ProvinceColour(int k)
{
    return cv::Vec3b(static_cast<uchar>(60 + k % 190), static_cast<uchar>(60 + (k / 190) % 190),
                     static_cast<uchar>(250 - k / 36100));
}

// Each character is one pixel: a dot is sea, a tilde lake, and any other character names a
// province. The art needs at least one row, and all rows must be as long as the first. The lines
// picture is empty or has the same size.
void LoadArtWorld(Workspace& ws, const std::vector<std::string>& art, int sizeValue,
                  const std::vector<std::string>& lines)
{
    const int rows = static_cast<int>(art.size());
    const int cols = static_cast<int>(art[0].size());
    ws.LandMap = cv::Mat(rows, cols, CV_8UC3);
    ws.ProvinceMap = cv::Mat(rows, cols, CV_8UC3);
    ws.ProvSizeMap = cv::Mat(rows, cols, CV_8UC3);
    ws.LandProvinces.clear();
    std::map<char, int> index;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const char c = art[y][x];
            cv::Vec3b& land = ws.LandMap.at<cv::Vec3b>(y, x);
            cv::Vec3b& prov = ws.ProvinceMap.at<cv::Vec3b>(y, x);
            cv::Vec3b& size = ws.ProvSizeMap.at<cv::Vec3b>(y, x);
            if (c == '.' || c == '~') {
                land = c == '.' ? colour::Sea : colour::Lake;
                prov = c == '.' ? kSeaProvince : kLakeProvince;
                size = kBlue;
                continue;
            }
            // A province is created where its character first appears in row order, which also
            // becomes its anchor. In a row "aab", a gets index 0 at x = 0 and b index 1 at x = 2.
            // Separate patches of one character stay one province.
            if (!index.count(c)) {
                index[c] = static_cast<int>(ws.LandProvinces.size());
                Prov p;
                p.Position = cv::Point(x, y);
                p.Colour = ProvinceColour(index[c]);
                ws.LandProvinces.push_back(p);
            }
            land = colour::Land;
            prov = ws.LandProvinces[index[c]].Colour;
            size = cv::Vec3b(static_cast<uchar>(sizeValue), static_cast<uchar>(sizeValue),
                             static_cast<uchar>(sizeValue));
        }
    }
    ws.BoundaryValid = !lines.empty();
    if (ws.BoundaryValid) {
        ws.BoundaryMap = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(255));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                if (lines[y][x] == '#')
                    ws.BoundaryMap.at<uchar>(y, x) = 0;
    }
    setValid(ws);
}

// Draws land, splits it into cells and turns each connected piece of a cell into a province. All
// randomness comes from one local source, so adding or moving a draw changes everything built
// after it; skipDraws uses this to give other worlds for the same sizes.
void BuildWorld(Workspace& ws, const WorldOptions& o)
{
    RandomSource rng;
    for (int i = 0; i < o.skipDraws; ++i)
        rng.next();
    // Joins two draws for a wider range than one gives. Both are taken even when n is 0 or less,
    // where the result is 0.
    auto uniform = [&](int n) {
        const int wide = rng.next() * 32768 + rng.next();
        return n > 0 ? wide % n : 0;
    };
    const int rows = o.rows;
    const int cols = o.cols;

    cv::Mat land(rows, cols, CV_8UC1, cv::Scalar(0));
    const int bigRadius = std::max(4, rows / 10);
    // A continent is a random walk of 60 overlapping discs. At 100 rows bigRadius is 10, so radii
    // run from 3 to 12 and each step moves up to 10 pixels either way, held inside the map.
    for (int c = 0; c < o.continents; ++c) {
        cv::Point p(uniform(cols), uniform(rows));
        for (int k = 0; k < 60; ++k) {
            cv::circle(land, p, bigRadius / 3 + uniform(bigRadius), cv::Scalar(255), cv::FILLED);
            p.x = std::clamp(p.x + uniform(2 * bigRadius + 1) - bigRadius, 0, cols - 1);
            p.y = std::clamp(p.y + uniform(2 * bigRadius + 1) - bigRadius, 0, rows - 1);
        }
    }
    const int islandRadius = std::max(2, rows / 100 + 2);
    for (int i = 0; i < o.islands; ++i)
        cv::circle(land, cv::Point(uniform(cols), uniform(rows)), uniform(islandRadius), cv::Scalar(255),
                   cv::FILLED);
    // Lakes get their own mask because a disc may fall on open sea; only its part over land
    // becomes lake.
    cv::Mat lakes(rows, cols, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < o.lakes; ++i)
        cv::circle(lakes, cv::Point(uniform(cols), uniform(rows)), 1 + uniform(3), cv::Scalar(255), cv::FILLED);

    ws.LandMap = cv::Mat(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            ws.LandMap.at<cv::Vec3b>(y, x) = land.at<uchar>(y, x) == 0 ? colour::Sea
                                             : lakes.at<uchar>(y, x) != 0 ? colour::Lake
                                                                          : colour::Land;

    // Jittered-grid Voronoi cells over the land.
    const int cell = o.cell;
    // Rounded up, so a cut-off strip still gets seeds: 100 columns with cells of 16 make 7. The
    // seeds of such a strip are clamped to the last column or row.
    const int gx = (cols + cell - 1) / cell;
    const int gy = (rows + cell - 1) / cell;
    std::vector<cv::Point> seeds(static_cast<std::size_t>(gx) * gy);
    for (int cy = 0; cy < gy; ++cy)
        for (int cx = 0; cx < gx; ++cx)
            seeds[cy * gx + cx] = cv::Point(std::min(cols - 1, cx * cell + uniform(cell)),
                                            std::min(rows - 1, cy * cell + uniform(cell)));
    cv::Mat label(rows, cols, CV_32SC1, cv::Scalar(-1));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            if (ws.LandMap.at<cv::Vec3b>(y, x) != colour::Land)
                continue;
            int best = -1;
            long long bestD = 0;
            // Looks only at the pixel's own grid square and the eight around it, so the label is
            // the nearest seed among those nine. On equal distance the first in grid order stays.
            // The own square is in the grid, so each land pixel gets a label.
            for (int cy = y / cell - 1; cy <= y / cell + 1; ++cy) {
                for (int cx = x / cell - 1; cx <= x / cell + 1; ++cx) {
                    if (cx < 0 || cy < 0 || cx >= gx || cy >= gy)
                        continue;
                    const cv::Point s = seeds[cy * gx + cx];
                    const long long d = 1LL * (s.x - x) * (s.x - x) + 1LL * (s.y - y) * (s.y - y);
                    if (best < 0 || d < bestD) {
                        best = cy * gx + cx;
                        bestD = d;
                    }
                }
            }
            label.at<int>(y, x) = best;
        }
    }

    // One province per 4-connected piece of a cell.
    ws.LandProvinces.clear();
    ws.ProvinceMap = cv::Mat(rows, cols, CV_8UC3);
    // Holds the province index of each pixel, -1 while unassigned and for water. Water can cut a
    // cell in two, and each part then becomes its own province.
    cv::Mat piece(rows, cols, CV_32SC1, cv::Scalar(-1));
    std::vector<cv::Point> queue;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const int l = label.at<int>(y, x);
            if (l < 0 || piece.at<int>(y, x) >= 0)
                continue;
            const int k = static_cast<int>(ws.LandProvinces.size());
            queue.assign(1, cv::Point(x, y));
            // Pixels are marked when queued, not when visited, so none enters the queue twice.
            piece.at<int>(y, x) = k;
            for (std::size_t q = 0; q < queue.size(); ++q) {
                // A copy, since push_back below may move the queue's storage.
                const cv::Point p = queue[q];
                const cv::Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
                for (const cv::Point& n : next) {
                    if (n.x < 0 || n.y < 0 || n.x >= cols || n.y >= rows)
                        continue;
                    if (label.at<int>(n) != l || piece.at<int>(n) >= 0)
                        continue;
                    piece.at<int>(n) = k;
                    queue.push_back(n);
                }
            }
            Prov prov;
            prov.Colour = ProvinceColour(k);
            const cv::Point seed = seeds[l];
            // The seed is the anchor only if it lies in this very piece; it may be in water or in
            // another part of the cell. Otherwise the piece's first pixel in row order serves.
            prov.Position = piece.at<int>(seed) == k ? seed : cv::Point(x, y);
            ws.LandProvinces.push_back(prov);
        }
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const int k = piece.at<int>(y, x);
            const cv::Vec3b l = ws.LandMap.at<cv::Vec3b>(y, x);
            ws.ProvinceMap.at<cv::Vec3b>(y, x) = k >= 0 ? ProvinceColour(k)
                                                 : l == colour::Lake ? kLakeProvince
                                                                     : kSeaProvince;
        }
    }

    // Reads LandMap, so it has to come after the land is painted.
    MercatorSizeMap(ws);

    ws.BoundaryValid = o.boundaryLines > 0;
    if (ws.BoundaryValid) {
        ws.BoundaryMap = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(255));
        for (int i = 0; i < o.boundaryLines; ++i) {
            const cv::Point a(uniform(cols), uniform(rows));
            const cv::Point b(uniform(cols), uniform(rows));
            cv::line(ws.BoundaryMap, a, b, cv::Scalar(uniform(10)), 1, cv::LINE_8);
        }
    }
    setValid(ws);
}

// Gives land a grey that is darkest at the middle row and lightest at the top and bottom, equal
// across a row. At 100 rows, row 50 gives 0, row 25 gives 75 and row 0 gives 255. Water is blue.
void MercatorSizeMap(Workspace& ws)
{
    const int rows = ws.LandMap.rows;
    const int cols = ws.LandMap.cols;
    ws.ProvSizeMap = cv::Mat(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        const int g = 255 - std::clamp(static_cast<int>(255 * std::cos(3.14159265 * (y - rows / 2) / rows)), 0, 255);
        for (int x = 0; x < cols; ++x)
            ws.ProvSizeMap.at<cv::Vec3b>(y, x) =
                ws.LandMap.at<cv::Vec3b>(y, x) == colour::Land
                    ? cv::Vec3b(static_cast<uchar>(g), static_cast<uchar>(g), static_cast<uchar>(g))
                    : kBlue;
    }
    ws.ProvSizeValid = true;
}

// Makes the first pixel of each region colour, in row order, the seed of a new state and marks a
// disc around it in covered. States are appended in that order. A region whose colour is not in
// StateMap gets none.
void ReferenceRegionCentres(Workspace& ws, const ProvList& regions, cv::Mat& covered)
{
    ProvList remaining = regions;
    for (int y = 0; y < ws.StateMap.rows; ++y) {
        for (int x = 0; x < ws.StateMap.cols; ++x) {
            const cv::Vec3b c = ws.StateMap.at<cv::Vec3b>(y, x);
            if (c == kBlack)
                continue;
            for (std::size_t j = 0; j < remaining.size(); ++j) {
                if (remaining[j].Colour != c)
                    continue;
                const cv::Point p(x, y);
                cv::circle(covered, p, states::DiscRadius(ws, p), cv::Scalar(255), cv::FILLED, cv::LINE_8);
                // Removing the region keeps its later pixels from making more states. The index is
                // invalid afterwards, which the break below respects.
                remaining.erase(remaining.begin() + static_cast<long>(j));
                State state;
                state.Seed = p;
                ws.StateList.push_back(state);
                break;
            }
        }
    }
}

// An anchor on a black pixel has no region colour to match. It moves to the first coloured pixel
// of its own province at or below its row and at or right of its column, so no pixel further left
// is tried. If none is found it stays.
void ReferenceMoveProvinceAnchors(Workspace& ws)
{
    for (Prov& prov : ws.LandProvinces) {
        if (ws.StateMap.at<cv::Vec3b>(prov.Position) != kBlack)
            continue;
        bool found = false;
        for (int y = prov.Position.y; y < ws.StateMap.rows && !found; ++y) {
            for (int x = prov.Position.x; x < ws.StateMap.cols; ++x) {
                if (ws.ProvinceMap.at<cv::Vec3b>(y, x) == prov.Colour && ws.StateMap.at<cv::Vec3b>(y, x) != kBlack) {
                    prov.Position = cv::Point(x, y);
                    found = true;
                    break;
                }
            }
        }
    }
}

// Gives each province to the state with the nearest seed in the same region. A province whose
// anchor is still on black may go to any state. Indices are added in rising order, so a state's
// first province is its lowest.
void ReferenceAssignProvinces(Workspace& ws)
{
    for (std::size_t i = 0; i < ws.LandProvinces.size(); ++i) {
        // Without this the fallback to state 0 below would index an empty list.
        if (ws.StateList.empty())
            return;
        const cv::Point p = ws.LandProvinces[i].Position;
        const cv::Vec3b c = ws.StateMap.at<cv::Vec3b>(p);
        // Squared distance, so only seeds nearer than 1000 pixels can win; if none qualifies,
        // state 0 takes the province. Equal distances keep the earlier state.
        float best = 1000000.0f;
        std::size_t chosen = 0;
        for (std::size_t s = 0; s < ws.StateList.size(); ++s) {
            const cv::Point seed = ws.StateList[s].Seed;
            if (c != kBlack && ws.StateMap.at<cv::Vec3b>(seed) != c)
                continue;
            const float dx = static_cast<float>(seed.x - p.x);
            const float dy = static_cast<float>(seed.y - p.y);
            const float d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                chosen = s;
            }
        }
        ws.StateList[chosen].Provinces.push_back(static_cast<int>(i));
    }
}

namespace {

void referencePicture(Workspace& ws)
{
    // Starts again from the province colours, dropping the region picture. Each state's provinces
    // are then filled with the colour of its first one, which erases the borders inside the state.
    ws.StateMap = ws.ProvinceMap.clone();
    for (const State& state : ws.StateList) {
        for (std::size_t k = 1; k < state.Provinces.size(); ++k) {
            const Prov& prov = ws.LandProvinces[state.Provinces[k]];
            const cv::Vec3b first = ws.LandProvinces[state.Provinces[0]].Colour;
            if (prov.Colour != first)
                FloodFill(ws.StateMap, prov.Position, prov.Colour, first);
        }
    }
    for (int y = 0; y < ws.StateMap.rows; ++y)
        for (int x = 0; x < ws.StateMap.cols; ++x)
            if (ws.LandMap.at<cv::Vec3b>(y, x) != colour::Land)
                ws.StateMap.at<cv::Vec3b>(y, x) = kBlue;
    // Borders are judged on an unpainted copy; otherwise each black pixel just written would
    // differ from its neighbours and spread the border on. Both sides of a change turn black,
    // coast water included, but the map edge does not count.
    const cv::Mat snapshot = ws.StateMap.clone();
    for (int y = 0; y < snapshot.rows; ++y) {
        for (int x = 0; x < snapshot.cols; ++x) {
            const cv::Vec3b c = snapshot.at<cv::Vec3b>(y, x);
            const bool border = (x > 0 && snapshot.at<cv::Vec3b>(y, x - 1) != c) ||
                                (x + 1 < snapshot.cols && snapshot.at<cv::Vec3b>(y, x + 1) != c) ||
                                (y > 0 && snapshot.at<cv::Vec3b>(y - 1, x) != c) ||
                                (y + 1 < snapshot.rows && snapshot.at<cv::Vec3b>(y + 1, x) != c);
            if (border)
                ws.StateMap.at<cv::Vec3b>(y, x) = kBlack;
        }
    }
    for (int y = 0; y < snapshot.rows; ++y) {
        for (int x = 0; x < snapshot.cols; ++x) {
            cv::Vec3b& c = ws.StateMap.at<cv::Vec3b>(y, x);
            if (c != kBlack && c != kBlue)
                c = cv::Vec3b(255, 255, 255);
        }
    }
    // Drawn last, so the red boundary marks cover borders, land and water alike.
    if (ws.BoundaryValid)
        for (int y = 0; y < snapshot.rows; ++y)
            for (int x = 0; x < snapshot.cols; ++x)
                if (ws.BoundaryMap.at<uchar>(y, x) < BoundaryThreshold)
                    cv::circle(ws.StateMap, cv::Point(x, y), 1, cv::Scalar(0, 0, 255), cv::FILLED, cv::LINE_8);
}

} // namespace

// The order matters: covered passes from the region centres to the further centres, and anchors
// must be moved before assignment reads them. The final picture comes last because it overwrites
// the StateMap colours that the steps before it compare.
void ReferenceGenerateStates(Workspace& ws)
{
    ws.StateList.clear();
    ws.StatesValid = true;
    states::DrawRegionPicture(ws);
    const ProvList regions = states::FindRegions(ws);
    cv::Mat covered(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(0));
    ReferenceRegionCentres(ws, regions, covered);
    states::PlaceFurtherCentres(ws, covered);
    ReferenceMoveProvinceAnchors(ws);
    ReferenceAssignProvinces(ws);
    states::RemoveEmptyStates(ws);
    referencePicture(ws);
}

} // namespace vm::test
