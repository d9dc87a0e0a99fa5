#include "provinces/Generator.h"

#include "imaging/Masks.h"
#include "imaging/Palettes.h"
#include "provinces/GenValidColour.h"

#include <opencv2/imgproc.hpp>

namespace vm {

namespace {

const cv::Vec3b kBlack(0, 0, 0);

bool isBlack(const cv::Vec3b& c)
{
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

void seedAt(cv::Mat& Src, cv::Mat& freeMask, const cv::Mat& ProvScaler, int x, int y, int minBrightness,
            int maxBrightness, int minSize, int maxSize, ProvList& ProvinceList, RandomSource& random)
{
    const int r = SeedRadius(minSize, maxSize, ProvScaler.ptr<cv::Vec3b>(y)[x][0]);
    cv::circle(freeMask, cv::Point(x, y), r, cv::Scalar(0), cv::FILLED, cv::LINE_8);
    const cv::Vec3b c = GenValidColour(ProvinceList, minBrightness, maxBrightness, random);
    Src.ptr<cv::Vec3b>(y)[x] = c;
    Prov p;
    p.Position = cv::Point(x, y);
    p.Colour = c;
    p.Size = 0;
    p.Coastal = false;
    p.TerrainColour = kBlack;
    ProvinceList.push_back(p);
}

} // namespace

int SeedRadius(int minSize, int maxSize, int v)
{
    // Left to right in double: (maxSize - minSize) * v, then / 255, then + minSize.
    const double scaled = static_cast<double>(maxSize - minSize) * static_cast<double>(v) / 255.0;
    return static_cast<int>(static_cast<double>(minSize) + scaled);
}

int PruneMinimum(int radius)
{
    // r * r * pi / 10 in single precision, at least 9.
    const float area = static_cast<float>(radius) * static_cast<float>(radius) * 3.1415927f * 0.1f;
    const int m = static_cast<int>(area);
    return m < 9 ? 9 : m;
}

void ProvinceExpand(cv::Mat& Src, const cv::Mat& Mask, ProvList& Province, bool BoundaryMode,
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
            if (BoundaryMode && ExpandMask.ptr<uchar>(y)[x] <= 9)
                continue;
            bool open[4];
            bool any = false;
            for (int d = 0; d < 4; ++d) {
                const int nx = x + dx[d];
                const int ny = y + dy[d];
                open[d] = nx >= 0 && ny >= 0 && nx < cols && ny < rows && isBlack(Src.ptr<cv::Vec3b>(ny)[nx]) &&
                          Mask.ptr<uchar>(ny)[nx] == 255;
                if (open[d] && BoundaryMode && d != 1 && d != 3 && ExpandMask.ptr<uchar>(ny)[nx] <= 9)
                    open[d] = false;
                any = any || open[d];
            }
            if (!any)
                continue;
            int d = random.next() % 4;
            while (!open[d])
                d = (d + 1) % 4;
            next.push_back(e);
            const cv::Point n(x + dx[d], y + dy[d]);
            Src.ptr<cv::Vec3b>(n.y)[n.x] = Src.ptr<cv::Vec3b>(y)[x];
            ++Province[e.index].Size;
            next.push_back({n, e.index});
        }
        frontier.swap(next);
    }
}

int GenerateProvinces(Workspace& ws, cv::Mat& Src, const cv::Mat& ProvScaler, cv::Vec3b Mask, int minBrightness,
                      int maxBrightness, int minSize, int maxSize, ProvList& ProvinceList)
{
    RandomSource& random = ws.random;
    const int rows = Src.rows;
    const int cols = Src.cols;

    // 1. Type mask and free mask.
    const cv::Mat typeMask = MaskFromColour(ws.LandMap, {Mask});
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
    ProvinceExpand(Src, typeMask, ProvinceList, true, ws.ExpandMask, random);

    // 6. Pruning.
    for (std::size_t i = 0; i < ProvinceList.size();) {
        const Prov& p = ProvinceList[i];
        const int r = SeedRadius(minSize, maxSize, ProvScaler.ptr<cv::Vec3b>(p.Position.y)[p.Position.x][0]);
        if (p.Size < PruneMinimum(r)) {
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
                Prov h;
                h.Position = cv::Point(x, y);
                h.Colour = c;
                holes.push_back(h);
            }
        }
    }

    // 8. Growth without barriers.
    ProvinceExpand(Src, typeMask, holes, false, ws.ExpandMask, random);

    // 9. Leftover areas.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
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
                float best = 100000000.0f;
                std::size_t nearest = 0;
                for (std::size_t i = 0; i < ProvinceList.size(); ++i) {
                    const float ddx = static_cast<float>(x - ProvinceList[i].Position.x);
                    const float ddy = static_cast<float>(y - ProvinceList[i].Position.y);
                    const float dist = ddx * ddx + ddy * ddy;
                    if (dist < best) {
                        best = dist;
                        nearest = i;
                    }
                }
                ProvinceList[nearest].TerrainColour = colour::Urban;
            }
        }
    }
    return 0;
}

} // namespace vm
