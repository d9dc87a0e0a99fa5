#include "landmap/IslandCheck.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vm {

// One pass cuts every row into runs of one colour and joins each run to the
// runs of the same colour that it overlaps in the row above (union-find over
// runs, the smallest run index as root, so a root is its area's first run in
// row order). A second pass over the runs adds up the areas' sizes.
std::vector<cv::Point> FindSmallRegions(const cv::Mat& map, int maxSize, const std::function<void(int)>& onRow)
{
    CV_Assert(map.empty() || map.type() == CV_8UC3);
    const int rows = map.rows;
    const int cols = map.cols;

    std::vector<int> runX;
    std::vector<int> runLength;
    std::vector<int> parent;
    std::vector<int> rowStart(static_cast<std::size_t>(rows) + 1, 0);

    auto find = [&](int i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    auto unite = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a < b)
            parent[b] = a;
        else if (b < a)
            parent[a] = b;
    };

    for (int y = 0; y < rows; ++y) {
        if (onRow)
            onRow(y);
        const int first = static_cast<int>(parent.size());
        rowStart[y] = first;
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        const cv::Vec3b* up = y > 0 ? map.ptr<cv::Vec3b>(y - 1) : nullptr;
        int above = y > 0 ? rowStart[y - 1] : 0;
        const int aboveEnd = first;
        int x = 0;
        while (x < cols) {
            const cv::Vec3b c = row[x];
            int end = x + 1;
            while (end < cols && row[end] == c)
                ++end;
            const int id = static_cast<int>(parent.size());
            runX.push_back(x);
            runLength.push_back(end - x);
            parent.push_back(id);
            // Runs above that end before x cannot touch this run or any later one.
            while (above < aboveEnd && runX[above] + runLength[above] <= x)
                ++above;
            for (int k = above; k < aboveEnd && runX[k] < end; ++k)
                if (up[runX[k]] == c)
                    unite(id, k);
            x = end;
        }
    }
    rowStart[rows] = static_cast<int>(parent.size());

    const int runs = static_cast<int>(parent.size());
    std::vector<int> size(static_cast<std::size_t>(runs), 0);
    for (int i = 0; i < runs; ++i)
        size[find(i)] += runLength[i];

    std::vector<cv::Point> result;
    const cv::Vec3b black(0, 0, 0);
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        for (int i = rowStart[y]; i < rowStart[y + 1]; ++i)
            if (parent[i] == i && size[i] <= maxSize && row[runX[i]] != black)
                result.emplace_back(runX[i], y);
    }
    return result;
}

namespace {

struct Span {
    int dy, dx0, dx1; // offsets from the centre, columns dx0..dx1 inclusive
};

// The ring as runs of pixels, read off one drawing centred on a canvas that
// holds all of it.
const std::vector<Span>& RingSpans()
{
    static const std::vector<Span> spans = [] {
        const int margin = 40;
        cv::Mat canvas = cv::Mat::zeros(2 * margin + 1, 2 * margin + 1, CV_8UC1);
        cv::circle(canvas, cv::Point(margin, margin), 30, cv::Scalar(255), 5, cv::LINE_8, 0);
        std::vector<Span> result;
        for (int y = 0; y < canvas.rows; ++y) {
            const uchar* row = canvas.ptr<uchar>(y);
            for (int x = 0; x < canvas.cols;) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end + 1 < canvas.cols && row[end + 1] != 0)
                    ++end;
                result.push_back({y - margin, x - margin, end - margin});
                x = end + 1;
            }
        }
        return result;
    }();
    return spans;
}

} // namespace

void CircleRegions(cv::Mat& map, const std::vector<cv::Point>& centres)
{
    CV_Assert(map.empty() || map.type() == CV_8UC3);
    const cv::Vec3b red(0, 0, 255);
    const std::vector<Span>& spans = RingSpans();
    int reach = 0;
    for (const Span& s : spans)
        reach = std::max({reach, std::abs(s.dy), std::abs(s.dx0), std::abs(s.dx1)});
    // Whole rings are marked on a mask first, a run at a time, then painted
    // in one pass: a map full of small areas gets thousands of rings.
    cv::Mat mask;
    for (const cv::Point& c : centres) {
        // The drawing clips a ring that crosses the border in its own way, so
        // only whole rings are stamped.
        if (c.x < reach || c.y < reach || c.x + reach >= map.cols || c.y + reach >= map.rows) {
            cv::circle(map, c, 30, cv::Scalar(0, 0, 255), 5, cv::LINE_8, 0);
            continue;
        }
        if (mask.empty())
            mask = cv::Mat::zeros(map.rows, map.cols, CV_8UC1);
        for (const Span& s : spans)
            std::memset(mask.ptr<uchar>(c.y + s.dy) + c.x + s.dx0, 1, static_cast<std::size_t>(s.dx1 - s.dx0 + 1));
    }
    if (mask.empty())
        return;
    for (int y = 0; y < map.rows; ++y) {
        const uchar* m = mask.ptr<uchar>(y);
        cv::Vec3b* row = map.ptr<cv::Vec3b>(y);
        for (int x = 0; x < map.cols; ++x)
            if (m[x])
                row[x] = red;
    }
}

} // namespace vm
