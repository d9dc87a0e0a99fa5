/*
 * Builds a province map in plain steps: for land, sea and lakes in turn it scatters seeds, grows
 * them pixel by pixel, drops the small ones, fills what is left and assigns terrain.
 * ReferenceGenerateAll prepares the expand mask and a black map, runs ReferenceGenerateProvinces
 * per type, then sets coast flags, repairs crossings and drops records whose colour has vanished.
 * Black means a pixel without a province, and the colour ties a pixel to its record. The steps
 * share one random source, so moving a draw changes what follows.
 */
#include "support/ProvinceReference.h"

#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/GenValidColour.h"

#include <opencv2/imgproc.hpp>

#include <set>
#include <tuple>

namespace vm::test {

namespace {

int SeedRadiusRef(int minSize, int maxSize, int v);

const cv::Vec3b kBlack(0, 0, 0);

bool isBlack(const cv::Vec3b& c)
{
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

// Turns a free pixel into a seed. The circle cleared in freeMask keeps later seeds out of that
// radius, which comes from the first channel of ProvScaler. The colour is drawn against the list
// before the new record joins it.
void seedAt(cv::Mat& Src, cv::Mat& freeMask, const cv::Mat& ProvScaler, int x, int y, int minBrightness,
            int maxBrightness, int minSize, int maxSize, ProvList& ProvinceList, RandomSource& random)
{
    const int r = SeedRadiusRef(minSize, maxSize, ProvScaler.ptr<cv::Vec3b>(y)[x][0]);
    cv::circle(freeMask, cv::Point(x, y), r, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    const cv::Vec3b c = GenValidColour(ProvinceList, minBrightness, maxBrightness, random);
    Src.ptr<cv::Vec3b>(y)[x] = c;
    Prov p;
    p.Position = cv::Point(x, y);
    p.Colour = c;
    // The seed pixel is not counted; ReferenceExpand adds one per pixel gained, so 31 pixels mean
    // Size 30.
    p.Size = 0;
    p.Coastal = false;
    p.TerrainColour = kBlack;
    ProvinceList.push_back(p);
}

// Maps v from 0..255 onto minSize..maxSize and cuts off the fraction: with sizes 4 and 10, v = 100
// gives 4 + 2.35, so 6.
int SeedRadiusRef(int minSize, int maxSize, int v)
{
    // Left to right in double: (maxSize - minSize) * v, then / 255, then + minSize.
    const double scaled = static_cast<double>(maxSize - minSize) * static_cast<double>(v) / 255.0;
    return static_cast<int>(static_cast<double>(minSize) + scaled);
}

// Smallest Size that survives pruning, about a tenth of the seed's circle. Radius 10 gives 31;
// radius 5 gives 7, raised to 9.
int PruneMinimumRef(int radius)
{
    // r * r * pi / 10 in single precision, at least 9.
    const float area = static_cast<float>(radius) * static_cast<float>(radius) * 3.1415927f * 0.1f;
    const int m = static_cast<int>(area);
    return m < 9 ? 9 : m;
}

} // namespace

namespace {

// Grows all provinces side by side in rounds. Each frontier pixel claims at most one open
// neighbour per round and stays in the frontier until it finds none open. Open means inside the
// map, black in Src and 255 in Mask.
void ReferenceExpand(cv::Mat& Src, const cv::Mat& Mask, ProvList& Province, bool BoundaryMode,
                    const cv::Mat& ExpandMask, RandomSource& random)
{
    struct Entry {
        cv::Point pos;
        int index;
    };
    const int cols = Src.cols;
    const int rows = Src.rows;
    std::vector<Entry> frontier;
    std::vector<Entry> next;
    frontier.reserve(Province.size());
    for (std::size_t i = 0; i < Province.size(); ++i)
        frontier.push_back({Province[i].Position, static_cast<int>(i)});

    static const int dx[4] = {-1, 1, 0, 0};
    static const int dy[4] = {0, 0, -1, 1};
    while (!frontier.empty()) {
        next.clear();
        for (const Entry& e : frontier) {
            const int x = e.pos.x;
            const int y = e.pos.y;
            // With barriers on, a pixel with a mask value of 9 or less can hold a colour but does
            // not pass it on.
            if (BoundaryMode && ExpandMask.ptr<uchar>(y)[x] <= 9)
                continue;
            bool open[4];
            bool any = false;
            for (int d = 0; d < 4; ++d) {
                const int nx = x + dx[d];
                const int ny = y + dy[d];
                open[d] = nx >= 0 && ny >= 0 && nx < cols && ny < rows && isBlack(Src.ptr<cv::Vec3b>(ny)[nx]) &&
                          Mask.ptr<uchar>(ny)[nx] == 255;
                // A barrier pixel can be entered only by a step right or down (d 1 and 3), so a
                // barrier line takes its colour from its left or upper side.
                if (open[d] && BoundaryMode && d != 1 && d != 3 && ExpandMask.ptr<uchar>(ny)[nx] <= 9)
                    open[d] = false;
                any = any || open[d];
            }
            if (!any)
                continue;
            // One draw, made only when a direction is open, sets where the search starts. With
            // only 0 and 1 open, a start at 2 goes on to 3 and ends at 0.
            int d = random.next() % 4;
            while (!open[d])
                d = (d + 1) % 4;
            next.push_back(e);
            const cv::Point n(x + dx[d], y + dy[d]);
            // Painted at once, so later entries of the same round see the pixel as taken and
            // cannot claim it again.
            Src.ptr<cv::Vec3b>(n.y)[n.x] = Src.ptr<cv::Vec3b>(y)[x];
            ++Province[e.index].Size;
            next.push_back({n, e.index});
        }
        frontier.swap(next);
    }
}

} // namespace

// Runs the steps for the pixels whose land map colour is Mask and appends to ProvinceList. The
// maps are read at the same coordinates, so their sizes must agree, and rows and cols must not be
// 0 because draws are taken modulo them. Returns 0 in every case.
int ReferenceGenerateProvinces(Workspace& ws, cv::Mat& Src, const cv::Mat& ProvScaler, cv::Vec3b Mask, int minBrightness,
                      int maxBrightness, int minSize, int maxSize, ProvList& ProvinceList)
{
    RandomSource& random = ws.random;
    const int rows = Src.rows;
    const int cols = Src.cols;

    // 1. Type mask and free mask.
    const cv::Mat typeMask = MaskFromColour(ws.LandMap, {Mask});
    // A copy, because seeding clears circles in it while later steps still need the whole type
    // area.
    cv::Mat freeMask = typeMask.clone();

    // 2-3. Random seeding.
    for (int i = 0; i < 100000; ++i) {
        const int y = random.next() % rows;
        const int x = random.next() % cols;
        if (freeMask.ptr<uchar>(y)[x] == 255)
            seedAt(Src, freeMask, ProvScaler, x, y, minBrightness, maxBrightness, minSize, maxSize, ProvinceList,
                   random);
    }

    // 4. Sweep seeding.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (freeMask.ptr<uchar>(y)[x] == 255)
                seedAt(Src, freeMask, ProvScaler, x, y, minBrightness, maxBrightness, minSize, maxSize,
                       ProvinceList, random);

    // 5. Growth with barriers.
    ReferenceExpand(Src, typeMask, ProvinceList, true, ws.ExpandMask, random);

    // 6. Pruning.
    for (std::size_t i = 0; i < ProvinceList.size();) {
        const Prov& p = ProvinceList[i];
        const int r = SeedRadiusRef(minSize, maxSize, ProvScaler.ptr<cv::Vec3b>(p.Position.y)[p.Position.x][0]);
        if (p.Size < PruneMinimumRef(r)) {
            // Must come before the erase, since p refers to the erased element. The freed pixels
            // go to neighbours in step 8 or to new provinces in step 9.
            FloodFill(Src, p.Position, p.Colour, kBlack);
            ProvinceList.erase(ProvinceList.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }

    // 7. Hole frontier.
    ProvList holes;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b c = Src.ptr<cv::Vec3b>(y)[x];
            if (isBlack(c) || typeMask.ptr<uchar>(y)[x] != 255)
                continue;
            auto blackOfType = [&](int nx, int ny) {
                return nx >= 0 && ny >= 0 && nx < cols && ny < rows && isBlack(Src.ptr<cv::Vec3b>(ny)[nx]) &&
                       typeMask.ptr<uchar>(ny)[nx] == 255;
            };
            if (blackOfType(x - 1, y) || blackOfType(x + 1, y) || blackOfType(x, y - 1) || blackOfType(x, y + 1)) {
                // An entry here is a pixel to grow from, so one province may appear many times.
                // Step 8 counts into these temporary records, and Size in ProvinceList keeps its
                // value from step 5.
                Prov h;
                h.Position = cv::Point(x, y);
                h.Colour = c;
                holes.push_back(h);
            }
        }
    }

    // 8. Growth without barriers.
    ReferenceExpand(Src, typeMask, holes, false, ws.ExpandMask, random);

    // 9. Leftover areas.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // What is still black touches no coloured pixel of its type, such as an islet whose
            // seed was pruned or that lay inside the circle of a seed elsewhere.
            if (!isBlack(Src.ptr<cv::Vec3b>(y)[x]) || typeMask.ptr<uchar>(y)[x] != 255)
                continue;
            const cv::Vec3b c = GenValidColour(ProvinceList, minBrightness, maxBrightness, random);
            Prov p;
            p.Position = cv::Point(x, y);
            p.Colour = c;
            p.Size = 0;
            p.TerrainColour = kBlack;
            ProvinceList.push_back(p);
            FloodFill(Src, cv::Point(x, y), kBlack, c, typeMask);
        }
    }

    // 10. Terrain.
    const bool land = Mask == colour::Land;
    for (Prov& p : ProvinceList) {
        p.TerrainColour = ws.TerrainInput.ptr<cv::Vec3b>(p.Position.y)[p.Position.x];
        if (land && p.TerrainColour == colour::Ocean)
            p.TerrainColour = colour::Plains;
    }

    // 11. Urban: each urban pixel marks the province whose position is nearest.
    if (land && !ProvinceList.empty()) {
        for (int y = 0; y < ws.TerrainInput.rows; ++y) {
            for (int x = 0; x < ws.TerrainInput.cols; ++x) {
                if (ws.TerrainInput.ptr<cv::Vec3b>(y)[x] != colour::Urban)
                    continue;
                // The distance to the position decides, not the colour under the pixel, so a city
                // near a border can mark the neighbouring province.
                ProvinceList[ReferenceNearestProvince(ProvinceList, x, y)].TerrainColour = colour::Urban;
            }
        }
    }
    return 0;
}

namespace coastref {

// First record of list with colour c, or null.
Prov* findByColour(ProvList& list, const cv::Vec3b& c)
{
    for (Prov& p : list)
        if (p.Colour == c)
            return &p;
    return nullptr;
}

} // namespace

// Flags the provinces on both sides of a land and sea contact. Per land pixel only the first sea
// neighbour counts, in the order left, right, up, down: with sea to the left and below, it marks
// the left one's province. Lakes make no coast.
void ReferenceCoastDetect(Workspace& ws)
{
    const cv::Mat& land = ws.LandMap;
    const int rows = land.rows;
    const int cols = land.cols;
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* row = land.ptr<cv::Vec3b>(y);
        for (int x = 0; x < cols; ++x) {
            if (row[x] != colour::Land)
                continue;
            cv::Point sea(-1, -1);
            if (x > 0 && row[x - 1] == colour::Sea)
                sea = cv::Point(x - 1, y);
            else if (x + 1 < cols && row[x + 1] == colour::Sea)
                sea = cv::Point(x + 1, y);
            else if (y > 0 && land.ptr<cv::Vec3b>(y - 1)[x] == colour::Sea)
                sea = cv::Point(x, y - 1);
            else if (y + 1 < rows && land.ptr<cv::Vec3b>(y + 1)[x] == colour::Sea)
                sea = cv::Point(x, y + 1);
            if (sea.x < 0)
                continue;
            if (Prov* s = coastref::findByColour(ws.SeaProvinces, ws.ProvinceMap.ptr<cv::Vec3b>(sea.y)[sea.x]))
                s->Coastal = true;
            if (Prov* l = coastref::findByColour(ws.LandProvinces, ws.ProvinceMap.ptr<cv::Vec3b>(y)[x]))
                l->Coastal = true;
        }
    }
}


void ReferenceGenerateAll(Workspace& ws)
{
    ws.ProvinceMapValid = false;
    ws.LandProvinces.clear();
    ws.SeaProvinces.clear();
    ws.LakeProvinces.clear();
    // Cloned because river pixels are written into the mask below and BoundaryMap must keep its
    // content. A mask of 255 has no barriers.
    if (ws.BoundaryValid)
        ws.ExpandMask = ws.BoundaryMap.clone();
    else
        ws.ExpandMask = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(255));
    if (ws.form.checked("ProvRiverCross") && ws.RiverMapValid && ws.RiverMap.size() == ws.LandMap.size()) {
        for (int y = 0; y < ws.RiverMap.rows; ++y)
            for (int x = 0; x < ws.RiverMap.cols; ++x) {
                const cv::Vec3b r = ws.RiverMap.at<cv::Vec3b>(y, x);
                if (r != cv::Vec3b(255, 255, 255) && r != cv::Vec3b(122, 122, 122))
                    ws.ExpandMask.at<uchar>(y, x) = 0;
            }
    }
    ws.ProvinceMap = cv::Mat(ws.LandMap.rows, ws.LandMap.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    ReferenceGenerateProvinces(ws, ws.ProvinceMap, ws.ProvSizeMap, colour::Land, 500, 765,
                               ws.form.value("LandMinSize"), ws.form.value("LandMaxSize"), ws.LandProvinces);
    const cv::Mat distance = ContourFromMask(MaskFromColour(ws.LandMap, {colour::Sea, colour::Lake}));
    cv::Mat distance3;
    // ReferenceGenerateProvinces reads three-channel pixels, so the grey value is repeated in each
    // channel.
    cv::cvtColor(distance, distance3, cv::COLOR_GRAY2BGR);
    ReferenceGenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Sea, 1, 100, ws.form.value("SeaMinSize"),
                               ws.form.value("SeaMaxSize"), ws.SeaProvinces);
    ReferenceGenerateProvinces(ws, ws.ProvinceMap, distance3, colour::Lake, 100, 150, ws.form.value("LakeMinSize"),
                               ws.form.value("LakeMaxSize"), ws.LakeProvinces);
    ReferenceCoastDetect(ws);
    while (FixXCrossings(ws.ProvinceMap, ws.random) != 0) {
    }
    for (;;) {
        // Seam crossings, pixel by pixel in the wrapped 2 x 2 blocks.
        int seam = 0;
        const int last = ws.ProvinceMap.cols - 1;
        if (ws.ProvinceMap.rows >= 2 && ws.ProvinceMap.cols >= 2) {
            for (int y = 1; y < ws.ProvinceMap.rows; ++y) {
                const cv::Vec3b A = ws.ProvinceMap.at<cv::Vec3b>(y - 1, last);
                const cv::Vec3b B = ws.ProvinceMap.at<cv::Vec3b>(y - 1, 0);
                const cv::Vec3b C = ws.ProvinceMap.at<cv::Vec3b>(y, last);
                const cv::Vec3b D = ws.ProvinceMap.at<cv::Vec3b>(y, 0);
                // The last and first columns count as neighbours here. Colours 1 2 over 3 4 become
                // 1 2 over 3 2, and the next row already reads the new value.
                if (A != B && C != D && A != C && B != D) {
                    ++seam;
                    ws.ProvinceMap.at<cv::Vec3b>(y, 0) = B;
                }
            }
        }
        if (seam == 0)
            break;
        // Painting column 0 can form a crossing with column 1, so the inner passes run again
        // before the seam is tested once more.
        while (FixXCrossings(ws.ProvinceMap, ws.random) != 0) {
        }
    }
    // Records whose colour no pixel has any more go, the others keep their order.
    std::set<std::tuple<int, int, int>> present;
    // Repairs can take a province's last pixel, so the surviving colours are read from the
    // finished map.
    for (int y = 0; y < ws.ProvinceMap.rows; ++y)
        for (int x = 0; x < ws.ProvinceMap.cols; ++x) {
            const cv::Vec3b c = ws.ProvinceMap.at<cv::Vec3b>(y, x);
            present.insert({c[0], c[1], c[2]});
        }
    for (ProvList* list : {&ws.LandProvinces, &ws.SeaProvinces, &ws.LakeProvinces}) {
        ProvList kept;
        for (const Prov& p : *list)
            if (present.count({p.Colour[0], p.Colour[1], p.Colour[2]}) != 0)
                kept.push_back(p);
        *list = kept;
    }
    ws.ProvinceMapValid = true;
}

// The start value is the square of 10000 pixels; index 0 comes back if no position is closer or
// the list is empty, so callers must rule out an empty list. Float rounds squares above 16777216,
// so long distances that differ slightly can tie.
std::size_t ReferenceNearestProvince(const ProvList& list, int x, int y)
{
    float best = 100000000.0f;
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const float dx = static_cast<float>(x - list[i].Position.x);
        const float dy = static_cast<float>(y - list[i].Position.y);
        const float dist = dx * dx + dy * dy;
        if (dist < best) {
            best = dist;
            nearest = i;
        }
    }
    return nearest;
}

} // namespace vm::test
