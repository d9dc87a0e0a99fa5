/*
 * Links the pixels of the maps to the province records by colour, each lookup being a linear
 * search of a list. CoastDetect finds where land meets sea in LandMap and reads ProvinceMap at the
 * same coordinates to find the records to flag, so both maps must have the same size.
 * TerrainFromProv derives the land and terrain maps from the province map and the records.
 */
#include "provinces/Coast.h"

#include "imaging/Masks.h"
#include "imaging/Palettes.h"

namespace vm {

namespace {

// First record of list with colour c, or null.
Prov* findByColour(ProvList& list, const cv::Vec3b& c)
{
    for (Prov& p : list)
        if (p.Colour == c)
            return &p;
    return nullptr;
}

} // namespace

// Coastal is only ever set to true here, so a flag left from earlier stays. The left and right map
// edges are not joined.
void CoastDetect(Workspace& ws)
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
            if (Prov* s = findByColour(ws.SeaProvinces, ws.ProvinceMap.ptr<cv::Vec3b>(sea.y)[sea.x]))
                s->Coastal = true;
            if (Prov* l = findByColour(ws.LandProvinces, ws.ProvinceMap.ptr<cv::Vec3b>(y)[x]))
                l->Coastal = true;
        }
    }
}

int TerrainFromProv(Workspace& ws)
{
    // Scratch copy: a finished area is painted black in it, so the scan passes over the rest of
    // that area.
    cv::Mat work = ws.ProvinceMap.clone();
    ws.TerrainInput = ws.ProvinceMap.clone();
    ws.LandMap = ws.ProvinceMap.clone();
    const cv::Vec3b black(0, 0, 0);
    for (int y = 0; y < work.rows; ++y) {
        for (int x = 0; x < work.cols; ++x) {
            const cv::Vec3b c = work.ptr<cv::Vec3b>(y)[x];
            if (c == black)
                continue;
            Prov* p = findByColour(ws.LandProvinces, c);
            if (!p)
                p = findByColour(ws.SeaProvinces, c);
            if (!p)
                p = findByColour(ws.LakeProvinces, c);
            if (!p) {
                ws.ui.information("Definition Error", "Pixel at (" + std::to_string(x) + "," + std::to_string(y) +
                                                          ") has no definition");
                ws.TerrainInput = cv::Mat(10, 10, CV_8UC3, cv::Scalar(240, 240, 240));
                return 1;
            }
            const cv::Point at(x, y);
            FloodFill(work, at, c, black);
            // A province in several separate parts comes by here once per part, so the position of
            // the last one met stays.
            p->Position = at;
            const cv::Vec3b t = p->TerrainColour;
            // Land, sea or lake follows from the record's terrain colour, not from the list it was
            // found in.
            const cv::Vec3b landColour = t == colour::Ocean ? colour::Sea : t == colour::Lakes ? colour::Lake : colour::Land;
            FloodFill(ws.LandMap, at, c, landColour);
            FloodFill(ws.TerrainInput, at, c, t);
        }
    }
    return 0;
}

} // namespace vm
