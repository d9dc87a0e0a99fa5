/*
 * Paints the findings of a check onto a dimmed grey copy of the province map. Whole provinces are
 * coloured first, through a table from province id to index and the index stored for each pixel.
 * Single pixels follow, and small marks get a ring so that they survive shrinking. Errors win over
 * warnings in both passes.
 */
#include "checker/Checker.h"

#include <opencv2/imgproc.hpp>

#include <unordered_map>

namespace vm::check {

namespace {

// OpenCV keeps channels in the order blue, green, red, so (0, 0, 255) is red.
const cv::Vec3b kRed(0, 0, 255);
const cv::Vec3b kYellow(0, 255, 255);

// A finding whose marks fit in this many pixels each way shrinks to a dot or
// nothing at a quarter of the size; it gets a ring.
constexpr int kSmallSide = 16;
constexpr int kRingRadius = 24;
constexpr int kRingThickness = 4;

} // namespace

cv::Mat DrawErrorMap(const ModCheck& check)
{
    const cv::Mat& provinces = check.provinceMap;
    // The conversion and the copy below need three 8-bit channels; anything else gives an empty
    // picture, which the caller has to expect.
    if (provinces.empty() || provinces.type() != CV_8UC3)
        return cv::Mat();
    cv::Mat grey;
    cv::cvtColor(provinces, grey, cv::COLOR_BGR2GRAY);
    cv::Mat map(provinces.size(), CV_8UC3);

    // Findings name provinces by id, while the pixel map and the boxes go by index. Negative ids
    // are left out.
    std::unordered_map<int, int> indexOfId;
    for (std::size_t i = 0; i < check.provinceIds.size(); ++i)
        if (check.provinceIds[i] >= 0)
            indexOfId[check.provinceIds[i]] = static_cast<int>(i);
    // 0 unmarked, 1 warning, 2 error, by province index.
    std::vector<unsigned char> mark(check.provinceIds.size(), 0);
    for (const Finding& f : check.findings)
        for (int id : f.provinces) {
            const auto it = indexOfId.find(id);
            if (it != indexOfId.end())
                mark[it->second] = std::max<unsigned char>(mark[it->second], f.level == Level::Error ? 2 : 1);
        }

    // If the index map does not fit the picture, no province is filled, but pixels and rings are
    // still drawn.
    const bool indexed = check.provinceIndex.size() == provinces.size() && check.provinceIndex.type() == CV_32S;
    for (int y = 0; y < map.rows; ++y) {
        const uchar* g = grey.ptr<uchar>(y);
        const int* idx = indexed ? check.provinceIndex.ptr<int>(y) : nullptr;
        cv::Vec3b* out = map.ptr<cv::Vec3b>(y);
        for (int x = 0; x < map.cols; ++x) {
            const int m = idx && idx[x] >= 0 && static_cast<std::size_t>(idx[x]) < mark.size() ? mark[idx[x]] : 0;
            if (m == 2) {
                out[x] = kRed;
            } else if (m == 1) {
                out[x] = kYellow;
            } else {
                // Squeezes the grey into 40 to 135 (255 * 3 / 8 is 95), so the marks stand out
                // against it.
                const uchar v = static_cast<uchar>(40 + g[x] * 3 / 8);
                out[x] = cv::Vec3b(v, v, v);
            }
        }
    }

    const cv::Rect whole(0, 0, map.cols, map.rows);
    // Errors are drawn second, so they lie on top where marks overlap.
    for (Level level : {Level::Warn, Level::Error}) {
        const cv::Vec3b colour = level == Level::Error ? kRed : kYellow;
        for (const Finding& f : check.findings) {
            if (f.level != level)
                continue;
            cv::Rect box;
            for (const cv::Point& p : f.pixels) {
                if (!whole.contains(p))
                    continue;
                map.at<cv::Vec3b>(p) = colour;
                box = box.empty() ? cv::Rect(p, cv::Size(1, 1)) : box | cv::Rect(p, cv::Size(1, 1));
            }
            for (int id : f.provinces) {
                const auto it = indexOfId.find(id);
                if (it == indexOfId.end() || static_cast<std::size_t>(it->second) >= check.provinceBoxes.size())
                    continue;
                const cv::Rect& b = check.provinceBoxes[it->second];
                if (!b.empty())
                    box = box.empty() ? b : box | b;
            }
            // The box spans all the marks of one finding: 16 by 16 pixels gets a ring, 17 by 3
            // does not.
            if (!box.empty() && box.width <= kSmallSide && box.height <= kSmallSide) {
                const cv::Point centre(box.x + box.width / 2, box.y + box.height / 2);
                cv::circle(map, centre, kRingRadius, cv::Scalar(colour[0], colour[1], colour[2]), kRingThickness,
                           cv::LINE_8);
            }
        }
    }
    return map;
}

} // namespace vm::check
