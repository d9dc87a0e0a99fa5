#include "provinces/Coast.h"

#include "imaging/Masks.h"
#include "imaging/Palettes.h"

#include <cstdint>
#include <unordered_map>

namespace vm {

namespace {

// First record of a list by colour, through a hash index built once; the
// last answer is kept since neighbouring pixels mostly share a province.
class ColourLookup {
public:
    explicit ColourLookup(ProvList& list) : list_(list)
    {
        first_.reserve(list.size() * 2);
        for (std::size_t i = 0; i < list.size(); ++i)
            first_.emplace(key(list[i].Colour), i); // keeps the first of equal colours
    }
    Prov* find(const cv::Vec3b& c)
    {
        const std::uint32_t k = key(c);
        if (k != lastKey_) {
            const auto it = first_.find(k);
            last_ = it == first_.end() ? nullptr : &list_[it->second];
            lastKey_ = k;
        }
        return last_;
    }

private:
    static std::uint32_t key(const cv::Vec3b& c)
    {
        return (static_cast<std::uint32_t>(c[0]) << 16) | (static_cast<std::uint32_t>(c[1]) << 8) | c[2];
    }
    ProvList& list_;
    std::unordered_map<std::uint32_t, std::size_t> first_;
    std::uint32_t lastKey_ = 0xFFFFFFFFu;
    Prov* last_ = nullptr;
};

} // namespace

void CoastDetect(Workspace& ws)
{
    const cv::Mat& land = ws.LandMap;
    const int rows = land.rows;
    const int cols = land.cols;
    ColourLookup seaByColour(ws.SeaProvinces);
    ColourLookup landByColour(ws.LandProvinces);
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
            if (Prov* s = seaByColour.find(ws.ProvinceMap.ptr<cv::Vec3b>(sea.y)[sea.x]))
                s->Coastal = true;
            if (Prov* l = landByColour.find(ws.ProvinceMap.ptr<cv::Vec3b>(y)[x]))
                l->Coastal = true;
        }
    }
}

int TerrainFromProv(Workspace& ws)
{
    cv::Mat work = ws.ProvinceMap.clone();
    ws.TerrainInput = ws.ProvinceMap.clone();
    ws.LandMap = ws.ProvinceMap.clone();
    const cv::Vec3b black(0, 0, 0);
    ColourLookup landByColour(ws.LandProvinces);
    ColourLookup seaByColour(ws.SeaProvinces);
    ColourLookup lakeByColour(ws.LakeProvinces);
    for (int y = 0; y < work.rows; ++y) {
        for (int x = 0; x < work.cols; ++x) {
            const cv::Vec3b c = work.ptr<cv::Vec3b>(y)[x];
            if (c == black)
                continue;
            Prov* p = landByColour.find(c);
            if (!p)
                p = seaByColour.find(c);
            if (!p)
                p = lakeByColour.find(c);
            if (!p) {
                ws.ui.information("Definition Error", "Pixel at (" + std::to_string(x) + "," + std::to_string(y) +
                                                          ") has no definition");
                ws.TerrainInput = cv::Mat(10, 10, CV_8UC3, cv::Scalar(240, 240, 240));
                return 1;
            }
            const cv::Point at(x, y);
            FloodFill(work, at, c, black);
            p->Position = at;
            const cv::Vec3b t = p->TerrainColour;
            const cv::Vec3b landColour = t == colour::Ocean ? colour::Sea : t == colour::Lakes ? colour::Lake : colour::Land;
            FloodFill(ws.LandMap, at, c, landColour);
            FloodFill(ws.TerrainInput, at, c, t);
        }
    }
    return 0;
}

} // namespace vm
