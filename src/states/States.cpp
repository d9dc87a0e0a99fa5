/*
 * Turns the land provinces into states, each state being a seed point and a list of indices into
 * LandProvinces. The button handler checks the inputs and then runs the stages in a fixed order:
 * the land is split into coloured regions, discs scattered over them supply the seeds, and each
 * province joins a state near it. StateMap holds the region picture while the stages run and is
 * replaced by the display picture at the end, so everything that looks up region colours must run
 * before that. The disc radii use up random draws, so changing the order or number of placements
 * changes the result for the same random source.
 */
#include "states/States.h"

#include "core/Handlers.h"
#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/GenValidColour.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vm {

namespace {

// Channels are in OpenCV's blue, green, red order, so blue is 255 in the first channel and red is
// 255 in the last.
const cv::Vec3b kBlack(0, 0, 0);
const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kBlue(255, 0, 0);
const cv::Vec3b kRed(0, 0, 255);

int colourKey(const cv::Vec3b& c)
{
    // The first channel takes the highest byte: kRed gives 255 and kBlue gives 16711680. Keys stay
    // below 2^24, which the bit table in boxesOf depends on.
    return (c[0] << 16) | (c[1] << 8) | c[2];
}

bool inside(const cv::Mat& map, cv::Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < map.cols && p.y < map.rows;
}

// Colour of map at p; black outside the image.
cv::Vec3b colourAt(const cv::Mat& map, cv::Point p)
{
    return inside(map, p) ? map.ptr<cv::Vec3b>(p.y)[p.x] : kBlack;
}

// The form values a state disc depends on, read once per generation.
struct DiscSettings {
    int landMin;
    int landMax;
    int stateSize;
    int variation;

    explicit DiscSettings(const Workspace& ws)
        : landMin(ws.form.value("LandMinSize")),
          landMax(ws.form.value("LandMaxSize")),
          stateSize(ws.form.value("SliderStateSize")),
          variation(ws.form.value("SliderStateVar"))
    {
    }

    // Takes one random draw per call. There is no range check on p, so it must lie inside
    // ProvSizeMap.
    int radius(Workspace& ws, cv::Point p) const
    {
        const int v = ws.ProvSizeMap.ptr<cv::Vec3b>(p.y)[p.x][0];
        const int base = states::BaseRadius(landMin, landMax, v);
        const double f = states::SizeFactor(stateSize, variation, ws.Draw());
        // The product is truncated, so a base of 7 with a factor of 1.5 gives 10. The lower bound
        // of 0 is there because cv::circle rejects a negative radius.
        return std::max(0, static_cast<int>(base * f));
    }
};

void drawDisc(cv::Mat& covered, cv::Point centre, int radius)
{
    cv::circle(covered, centre, radius, cv::Scalar(255), cv::FILLED, cv::LINE_8);
}

// Pixels a filled 8-connected circle of radius 1 covers, relative to its centre.
const std::vector<cv::Point>& smallDiscOffsets()
{
    // The shape is taken from cv::circle itself, once, so stamping these offsets matches drawing
    // the circle at each point. The centre (3, 3) leaves room on all sides, so nothing is clipped.
    static const std::vector<cv::Point> offsets = [] {
        cv::Mat canvas(7, 7, CV_8UC1, cv::Scalar(0));
        cv::circle(canvas, cv::Point(3, 3), 1, cv::Scalar(255), cv::FILLED, cv::LINE_8);
        std::vector<cv::Point> result;
        for (int y = 0; y < canvas.rows; ++y)
            for (int x = 0; x < canvas.cols; ++x)
                if (canvas.ptr<uchar>(y)[x] != 0)
                    result.emplace_back(x - 3, y - 3);
        return result;
    }();
    return offsets;
}

// Bounding boxes (inclusive) of the given province colours in the province map.
struct Box {
    // Starts inverted, so a colour that does not occur in the map keeps maxY at -1 and the search
    // loop over its rows does not run.
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
};

std::unordered_map<int, Box> boxesOf(const cv::Mat& provinceMap, const std::vector<int>& keys)
{
    std::unordered_map<int, Box> boxes;
    // One bit per possible 24-bit colour, 2 MiB in all, so that most pixels can be rejected
    // without a hash lookup. Key 255, for example, is bit 63 of word 3.
    std::vector<std::uint64_t> wanted((1u << 24) / 64, 0);
    for (int k : keys) {
        // Provinces sharing a colour share one box, as emplace leaves an existing entry alone.
        boxes.emplace(k, Box());
        wanted[static_cast<unsigned>(k) >> 6] |= std::uint64_t(1) << (k & 63);
    }
    for (int y = 0; y < provinceMap.rows; ++y) {
        const cv::Vec3b* row = provinceMap.ptr<cv::Vec3b>(y);
        for (int x = 0; x < provinceMap.cols; ++x) {
            const int k = colourKey(row[x]);
            if (!(wanted[static_cast<unsigned>(k) >> 6] >> (k & 63) & 1))
                continue;
            // The bit test has passed, so the entry exists and this lookup does not insert one.
            Box& b = boxes[k];
            b.minX = std::min(b.minX, x);
            b.maxX = std::max(b.maxX, x);
            b.minY = std::min(b.minY, y);
            b.maxY = std::max(b.maxY, y);
        }
    }
    return boxes;
}

} // namespace

namespace states {

// The result runs from landMin at v = 0 to landMax at v = 255. With 4 and 10, v = 128 gives 4 + 6
// x 0.502 = 7.01, which is cut to 7.
int BaseRadius(int landMin, int landMax, int v)
{
    // Only the quotient is single precision; the product and sum are taken in
    // double, which holds them exactly. A float product would round again and
    // differ when LandMinSize is above LandMaxSize (8, 5 and v = 85: 6, not 7).
    const double share = static_cast<float>(v) / 255.0f;
    return static_cast<int>(landMin + (landMax - landMin) * share);
}

double SizeFactor(int stateSize, int variation, int draw)
{
    // A variation of 10 gives spreads from -5 to 4, and draw 23 gives 3 - 5 = -2. The test for a
    // positive variation also prevents a remainder by zero.
    const int spread = variation > 0 ? draw % variation - variation / 2 : 0;
    // Each step of spread changes the size by 2 percent: size 5 with spread -2 gives 5 x 0.96 =
    // 4.8.
    double f = stateSize * (1.0 + static_cast<double>(spread) / 50.0);
    if (f < 1.0)
        f = 1.0;
    if (f > 20.0)
        f = 20.0;
    return f;
}

int DiscRadius(Workspace& ws, cv::Point p)
{
    // Reads the form values anew on each call; the placing stages build one DiscSettings before
    // their loop instead.
    return DiscSettings(ws).radius(ws, p);
}

void DrawRegionPicture(Workspace& ws)
{
    const cv::Mat& land = ws.LandMap;
    cv::Mat picture(land.rows, land.cols, CV_8UC3, cv::Scalar(0, 0, 0));
    for (int y = 0; y < land.rows; ++y) {
        const cv::Vec3b* in = land.ptr<cv::Vec3b>(y);
        cv::Vec3b* out = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < land.cols; ++x)
            if (in[x] == colour::Land)
                out[x] = kWhite;
    }
    // Boundary lines are painted over the land, so they cut one connected landmass into several
    // regions. Without a valid boundary map only non-land separates regions.
    if (ws.BoundaryValid) {
        for (int y = 0; y < land.rows; ++y) {
            const uchar* line = ws.BoundaryMap.ptr<uchar>(y);
            cv::Vec3b* out = picture.ptr<cv::Vec3b>(y);
            for (int x = 0; x < land.cols; ++x)
                if (line[x] < BoundaryThreshold)
                    out[x] = kBlack;
        }
    }
    ws.StateMap = picture;
}

ProvList FindRegions(Workspace& ws)
{
    ProvList regions;
    cv::Mat& map = ws.StateMap;
    for (int y = 0; y < map.rows; ++y) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        for (int x = 0; x < map.cols; ++x) {
            // White means not yet assigned to a region, and black pixels are passed over, so each
            // white pixel met here starts a new region.
            if (row[x] != kWhite)
                continue;
            Prov region;
            region.Position = cv::Point(x, y);
            region.Colour = GenValidColour(regions, 10, 200, ws.random);
            regions.push_back(region);
            // Filled at once, so that the rest of the area no longer reads as white when the scan
            // gets there. The new colour must be neither white, which would make the area be found
            // again, nor black, which later stages take for a line or sea.
            FloodFill(map, region.Position, kWhite, region.Colour);
        }
    }
    return regions;
}

// A row scan would meet each region first at its first pixel in row order,
// which is its Position, and the regions were found in that same order; so
// the centres go straight to the Positions, one draw each, in list order.
void PlaceRegionCentres(Workspace& ws, const ProvList& regions, cv::Mat& covered)
{
    const DiscSettings disc(ws);
    for (const Prov& region : regions) {
        // Drawn without looking at covered: even a region whose first pixel already lies under
        // another region's disc gets its own state, so AssignProvinces finds a candidate for every
        // region colour.
        drawDisc(covered, region.Position, disc.radius(ws, region.Position));
        State state;
        state.Seed = region.Position;
        ws.StateList.push_back(state);
    }
}

void PlaceFurtherCentres(Workspace& ws, cv::Mat& covered)
{
    const DiscSettings disc(ws);
    const cv::Mat& map = ws.StateMap;
    for (int y = 0; y < map.rows; ++y) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        const uchar* cover = covered.ptr<uchar>(y);
        for (int x = 0; x < map.cols; ++x) {
            // The cover row is read live, so a disc drawn a moment ago already hides the pixels to
            // its right. Discs ignore region borders and may also cover land across a boundary
            // line.
            if (cover[x] != 0 || row[x] == kBlack)
                continue;
            const cv::Point p(x, y);
            // Even radius 0 covers p itself. A draw is taken just for uncovered land pixels, so
            // the number of draws depends on the earlier radii.
            drawDisc(covered, p, disc.radius(ws, p));
            State state;
            state.Seed = p;
            ws.StateList.push_back(state);
        }
    }
}

void MoveProvinceAnchors(Workspace& ws)
{
    const cv::Mat& map = ws.StateMap;
    const cv::Mat& provinces = ws.ProvinceMap;
    std::vector<int> anchored;
    std::vector<int> keys;
    for (std::size_t i = 0; i < ws.LandProvinces.size(); ++i) {
        const Prov& p = ws.LandProvinces[i];
        // The inside test comes first because colourAt also answers black beyond the image;
        // anchors out there are left as they are.
        if (inside(map, p.Position) && colourAt(map, p.Position) == kBlack) {
            anchored.push_back(static_cast<int>(i));
            keys.push_back(colourKey(p.Colour));
        }
    }
    if (anchored.empty())
        return;

    // The search runs down from the anchor's row and right from its column;
    // pixels outside the colour's bounding box cannot match, so it is
    // limited to that box.
    const std::unordered_map<int, Box> boxes = boxesOf(provinces, keys);
    // Every key went into boxes above, so at() finds it. The province map and StateMap are read at
    // the same coordinates and must have the same size.
    for (int i : anchored) {
        Prov& prov = ws.LandProvinces[i];
        const Box& box = boxes.at(colourKey(prov.Colour));
        // The left limit holds for all rows, not just the first: from an anchor at (10, 5), pixel
        // (10, 6) can be chosen but (9, 6) cannot. If nothing matches, the anchor stays on black.
        const int left = std::max(prov.Position.x, box.minX);
        bool found = false;
        for (int y = std::max(prov.Position.y, box.minY); y <= box.maxY && !found; ++y) {
            const cv::Vec3b* prow = provinces.ptr<cv::Vec3b>(y);
            const cv::Vec3b* srow = map.ptr<cv::Vec3b>(y);
            for (int x = left; x <= box.maxX; ++x) {
                if (prow[x] == prov.Colour && srow[x] != kBlack) {
                    prov.Position = cv::Point(x, y);
                    found = true;
                    break;
                }
            }
        }
    }
}

// Only the states seeded in a province's region are candidates, so they are
// grouped by region colour, each group in state order: the nearest-first
// search with its strict comparison then picks the same state as a search
// over the whole list. Distances below the cut-off are exact in single
// precision, and larger ones never win, so integers give the same choice.
void AssignProvinces(Workspace& ws)
{
    // The loop below falls back to state 0, so at least one state must exist.
    if (ws.StateList.empty())
        return;
    const cv::Mat& map = ws.StateMap;
    std::unordered_map<int, std::vector<int>> byRegion;
    std::vector<int> all(ws.StateList.size());
    for (std::size_t s = 0; s < ws.StateList.size(); ++s) {
        all[s] = static_cast<int>(s);
        byRegion[colourKey(colourAt(map, ws.StateList[s].Seed))].push_back(static_cast<int>(s));
    }
    static const std::vector<int> none;
    for (std::size_t i = 0; i < ws.LandProvinces.size(); ++i) {
        const cv::Point p = ws.LandProvinces[i].Position;
        const cv::Vec3b c = colourAt(map, p);
        // An anchor still on black or outside the image has no region colour, so all states
        // compete for it.
        const std::vector<int>* candidates = &all;
        if (c != kBlack) {
            const auto it = byRegion.find(colourKey(c));
            candidates = it == byRegion.end() ? &none : &it->second;
        }
        // Distances are compared squared, so the limit stands for 1000 pixels; an offset of (3, 4)
        // counts as 25. On a tie the earlier state in the list stays chosen.
        std::int64_t best = 1000000;
        int chosen = 0;
        for (int s : *candidates) {
            const cv::Point seed = ws.StateList[s].Seed;
            const std::int64_t dx = seed.x - p.x;
            const std::int64_t dy = seed.y - p.y;
            const std::int64_t d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                chosen = s;
            }
        }
        ws.StateList[chosen].Provinces.push_back(static_cast<int>(i));
    }
}

void RemoveEmptyStates(Workspace& ws)
{
    // Keeps the order of the remaining states. States refer to provinces by index and not the
    // other way round, so no index has to be adjusted.
    ws.StateList.erase(std::remove_if(ws.StateList.begin(), ws.StateList.end(),
                                      [](const State& s) { return s.Provinces.empty(); }),
                       ws.StateList.end());
}

void DrawStatePicture(Workspace& ws)
{
    // Works on a copy because the fills below overwrite province colours, and ProvinceMap must
    // keep them.
    cv::Mat merged = ws.ProvinceMap.clone();
    for (const State& state : ws.StateList) {
        if (state.Provinces.size() < 2)
            continue;
        // The whole state takes the colour of its first province, which makes the borders between
        // its provinces vanish from the comparison below.
        const cv::Vec3b first = ws.LandProvinces[state.Provinces[0]].Colour;
        for (std::size_t k = 1; k < state.Provinces.size(); ++k) {
            const Prov& prov = ws.LandProvinces[state.Provinces[k]];
            if (prov.Colour != first)
                FloodFill(merged, prov.Position, prov.Colour, first);
        }
    }

    const int rows = merged.rows;
    const int cols = merged.cols;
    // Everything that is not land becomes one colour, so province borders at sea leave no lines
    // while the coast still counts as a border.
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* land = ws.LandMap.ptr<cv::Vec3b>(y);
        cv::Vec3b* row = merged.ptr<cv::Vec3b>(y);
        for (int x = 0; x < cols; ++x)
            if (land[x] != colour::Land)
                row[x] = kBlue;
    }

    // Borders against the merged picture, then every other state pixel white.
    cv::Mat picture(rows, cols, CV_8UC3);
    // Reads merged and writes to a separate picture, so black already painted cannot affect a
    // neighbour's test. Both sides of a colour change turn black, which makes borders two pixels
    // wide: A A B B becomes white, black, black, white. The image edge itself is no border.
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* above = y > 0 ? merged.ptr<cv::Vec3b>(y - 1) : nullptr;
        const cv::Vec3b* row = merged.ptr<cv::Vec3b>(y);
        const cv::Vec3b* below = y + 1 < rows ? merged.ptr<cv::Vec3b>(y + 1) : nullptr;
        cv::Vec3b* out = picture.ptr<cv::Vec3b>(y);
        for (int x = 0; x < cols; ++x) {
            const cv::Vec3b c = row[x];
            const bool border = (x > 0 && row[x - 1] != c) || (x + 1 < cols && row[x + 1] != c) ||
                                (above && above[x] != c) || (below && below[x] != c);
            if (border)
                out[x] = kBlack;
            else if (c == kBlack || c == kBlue)
                out[x] = c;
            else
                out[x] = kWhite;
        }
    }

    // Drawn last, so the red lines lie on top of state borders and sea. The threshold is the one
    // that split the regions in DrawRegionPicture.
    if (ws.BoundaryValid) {
        const std::vector<cv::Point>& disc = smallDiscOffsets();
        for (int y = 0; y < rows; ++y) {
            const uchar* line = ws.BoundaryMap.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x) {
                if (line[x] >= BoundaryThreshold)
                    continue;
                for (const cv::Point& d : disc) {
                    const int px = x + d.x;
                    const int py = y + d.y;
                    if (px >= 0 && py >= 0 && px < cols && py < rows)
                        picture.ptr<cv::Vec3b>(py)[px] = kRed;
                }
            }
        }
    }
    ws.StateMap = picture;
}

} // namespace states

namespace {

bool inputsReady(Workspace& ws)
{
    // The checks stop at the first that fails, and validity is tested before sizes are compared.
    // Equal sizes matter because the stages read all these maps at the same coordinates without
    // range checks.
    if (!RequireLandMap(ws) ||
        !Require(ws, ws.ProvinceMapValid, "Province Map Error",
                 "Province map required. Go to the Province Map tab and load/generate a valid file.") ||
        !Require(ws, ws.ProvSizeValid, "Province Size Map Error",
                 "Province size map required. Go to the Province Size Input tab and load a valid file, or press "
                 "Mercator Distribution or Uniform Province Size there."))
        return false;
    return RequireLandSize(ws, ws.ProvinceMap, "Province Map", "Province Map") &&
           RequireLandSize(ws, ws.ProvSizeMap, "Province Size Map", "Province Size Input") &&
           (!ws.BoundaryValid || RequireLandSize(ws, ws.BoundaryMap, "Boundary Map", "Boundary Input"));
}

} // namespace

void ButtonGenerateStates_Pressed(Workspace& ws)
{
    // The old states go before the inputs are checked, so a failed check does not leave them
    // behind.
    ws.StatesValid = false;
    ws.StateList.clear();
    if (inputsReady(ws)) {
        ws.StatesValid = true;
        try {
            states::DrawRegionPicture(ws);
            const ProvList regions = states::FindRegions(ws);
            // Shared by both placing stages: the second fills just the gaps that the first left.
            cv::Mat covered(ws.LandMap.rows, ws.LandMap.cols, CV_8UC1, cv::Scalar(0));
            states::PlaceRegionCentres(ws, regions, covered);
            states::PlaceFurtherCentres(ws, covered);
            // Needs the region picture, and must precede the assignment, which looks up the region
            // under each anchor. The moved positions stay in the workspace after the run.
            states::MoveProvinceAnchors(ws);
            states::AssignProvinces(ws);
            states::RemoveEmptyStates(ws);
            states::DrawStatePicture(ws);
        } catch (const ColourBandExhausted&) {
            // The run can stop with StateMap half coloured, so the result is marked invalid and
            // the list is emptied.
            ws.StatesValid = false;
            ws.StateList.clear();
            ws.ui.information("State Map Error",
                              "The land is split into more separate regions than there are region colours.");
        }
    }
    ws.ui.showMap(ws.StateMap, Display::StateMap, ws.StatesValid);
}

} // namespace vm
